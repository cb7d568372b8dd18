// server_support.cpp -- the in-process port server for tests.
#include "tests/portserver/server_support.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "console/base/scheduler.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/ee/sif.h"
#include "console/hw/spu2.h"
#include "console/iop/iop_local.h"
#include "console/iop/libsd.h"
#include "iop/portserver/rpc_iop.h"
#include "tests/iop/iop_fixture.h"

namespace ps_test
{
namespace fs = std::filesystem;

namespace
{
bool s_started = false;
sceSifClientData s_client;
uint8_t* s_send = nullptr;
uint8_t* s_recv = nullptr;
fs::path s_host;
fs::path s_disc;

void WriteFile(const fs::path& path, const Bytes& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void RemoveHost()
{
  std::error_code ec;
  fs::remove_all(s_host, ec);
}
} // namespace

Args& Args::W(uint32_t word)
{
  for (int i = 0; i < 4; ++i)
    m_bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
  return *this;
}

Args& Args::S(const std::string& text)
{
  m_bytes.insert(m_bytes.end(), text.begin(), text.end());
  m_bytes.push_back(0);
  return *this;
}

Args& Args::Raw(const Bytes& bytes)
{
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

void StartServer(bool fromDisc)
{
  if (s_started)
    return;
  s_started = true;
  s_host = fs::temp_directory_path() / ("portserver_host_" + std::to_string(getpid()));
  fs::create_directories(s_host);
  std::atexit(RemoveHost);
  setenv("CONSOLE_HOST_ROOT", s_host.c_str(), 1);
  iop_test::InitConsole();
  console::ee::InitHeap();
  s_disc = iop_test::MakeDisc("portserver");
  console::iop::sd::Attach(&Spu());
  iop_test::RunOnIop([] { ASSERT_EQ(rpcIopStart(0, nullptr), 0); }, 8);
  sceSifInitRpc(0);
  ASSERT_EQ(sceSifBindRpc(&s_client, RPC_IOP_SID, 0), 0);
  ASSERT_NE(s_client.server, nullptr);
  s_send = EeBuffer(4096);
  s_recv = EeBuffer(4096);
  Call(RPC_CMD_INIT, Args().W(fromDisc ? 1 : 0));
}

console::hw::spu2::Spu2& Spu()
{
  static console::hw::spu2::Spu2& spu = *new console::hw::spu2::Spu2;
  return spu;
}

fs::path HostFolder()
{
  return s_host;
}

fs::path DiscFolder()
{
  return s_disc;
}

void WriteHostFile(const std::string& name, const Bytes& bytes)
{
  WriteFile(s_host / name, bytes);
}

void WriteDiscFile(const std::string& name, const Bytes& bytes)
{
  WriteFile(s_disc / name, bytes);
  iop_test::InsertDisc(s_disc);
}

std::vector<uint32_t> Call(uint32_t word, const Args& args, int reply_bytes)
{
  const Bytes& b = args.bytes();
  EXPECT_LE(b.size(), 4096u);
  std::memset(s_send, 0, 4096);
  if (!b.empty())
    std::memcpy(s_send, b.data(), b.size());
  const int send = static_cast<int>((b.size() + 15) & ~size_t{15});
  const int recv = (reply_bytes + 15) & ~15;
  EXPECT_EQ(sceSifCallRpc(&s_client, static_cast<int>(word), 0, s_send, send,
                          recv ? s_recv : nullptr, recv, nullptr, nullptr),
            0);
  std::vector<uint32_t> words(static_cast<size_t>(reply_bytes) / 4);
  if (!words.empty())
    std::memcpy(words.data(), s_recv, words.size() * 4);
  return words;
}

void SendBatch(const Bytes& bytes)
{
  EXPECT_LE(bytes.size(), 4096u);
  if (!bytes.empty())
    std::memcpy(s_send, bytes.data(), bytes.size());
  EXPECT_EQ(sceSifCallRpc(&s_client, static_cast<int>(RPC_CMD_BATCH), 0, s_send,
                          static_cast<int>(bytes.size()), nullptr, 0, nullptr, nullptr),
            0);
}

uint8_t* EeBuffer(uint32_t size)
{
  return static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, size));
}

uint32_t EeAddress(const void* p)
{
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
} // namespace ps_test
