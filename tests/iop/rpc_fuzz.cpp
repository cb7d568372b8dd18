// rpc_fuzz.cpp -- fuzzes RPC calls (sizes, modes, payloads) against the echo server running in
// process, and SIF reads from arbitrary I/O-processor ranges.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/base/scheduler.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/ee/sif.h"
#include "console/iop/iop_local.h"
#include "tests/iop/echo/echo_server.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
constexpr int BUFFER = 8192;
sceSifClientData g_client;
uint8_t* g_send = nullptr;
uint8_t* g_recv = nullptr;

// Reads n bytes, lowest first, by folding from the last byte down: 01 10 gives 0x10, then 0x1001.
// n may be at most 4, or the top bytes are shifted out of the result.
uint32_t Le(const uint8_t* p, int n)
{
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i)
    v = (v << 8) | p[i];
  return v;
}

// An input: flags (bit 0 no wait, bit 1 the info call), send and reply sizes, an I/O-processor
// range to read, then the payload.
std::vector<uint8_t> Call(uint8_t flags, uint16_t ssize, uint16_t rsize, uint32_t src,
                          uint32_t read, size_t payload)
{
  // The header is 1 + 2 + 2 + 4 + 4 = 13 bytes, low byte first. LLVMFuzzerTestOneInput reads the
  // same offsets, so both must change together.
  std::vector<uint8_t> v = {flags};
  for (int i = 0; i < 2; i++)
    v.push_back(static_cast<uint8_t>(ssize >> (8 * i)));
  for (int i = 0; i < 2; i++)
    v.push_back(static_cast<uint8_t>(rsize >> (8 * i)));
  for (int i = 0; i < 4; i++)
    v.push_back(static_cast<uint8_t>(src >> (8 * i)));
  for (int i = 0; i < 4; i++)
    v.push_back(static_cast<uint8_t>(read >> (8 * i)));
  for (size_t i = 0; i < payload; i++)
    v.push_back(static_cast<uint8_t>(i * 7 + 1));
  return v;
}

void WriteSeeds()
{
  fuzz_seeds::Write("echo_16", Call(0, 16, 16, 0x1000, 64, 16));
  fuzz_seeds::Write("echo_4096_nowait", Call(1, 4096, 4096, 0, 0, 4096));
  // The payload is shorter than the send size, so bytes 301 to 4094 go out as zeros, and only the
  // 33 reply bytes are compared.
  fuzz_seeds::Write("echo_odd_sizes", Call(0, 4095, 33, 0x1FFFF0, 0x20, 301));
  // 4097 is one byte past the largest send that is accepted, so this seed takes the SIF_RPCE_SIZE
  // branch.
  fuzz_seeds::Write("echo_too_large", Call(0, 4097, 16, 0x3FFF00, 0x200, 64));
  fuzz_seeds::Write("info", Call(2, 0, 64, 0x100000, 0x3FFF, 0));
  fuzz_seeds::Write("info_nowait", Call(3, 8, 0, 0x200000, 16, 8));
}

// Runs EchoStart on an I/O-processor thread and blocks until it has succeeded, so the bind that
// follows finds the service. The wait also keeps done alive while the thread holds a reference to
// it.
void StartEcho()
{
  console::iop::CrossWait done;
  console::sched::Cpu& iop = console::sched::Iop();
  const int id = iop.CreateThread(
      [&](void*)
      {
        char name[] = "echo";
        char* argv[] = {name, nullptr};
        if (echo::EchoStart(1, argv) != 0)
          std::abort();
        done.Signal();
      },
      8, "start");
  iop.StartThread(id, nullptr);
  done.Wait();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  console::ee::InitMemory();
  console::ee::InitHeap();
  console::sched::Ee().AdoptCurrentThread(1, "fuzz");
  StartEcho();
  // A bind can return 0 and still leave server null, so both are checked.
  if (sceSifBindRpc(&g_client, echo::ECHO_SID, 0) != 0 || !g_client.server)
    std::abort();
  g_send = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, BUFFER));
  g_recv = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, BUFFER));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 13)
    return 0;
  const uint8_t flags = data[0];
  // The mask keeps sizes up to 16383, past BUFFER on purpose of the fits test below: 0x5001
  // becomes 0x1001, or 4097.
  const int ssize = static_cast<int>(Le(data + 1, 2)) & 0x3FFF;
  const int rsize = static_cast<int>(Le(data + 3, 2)) & 0x3FFF;
  const uint32_t iop_src = Le(data + 5, 4) & 0x3FFFFF;
  const uint32_t read_size = Le(data + 9, 4) & 0x3FFF;
  const uint8_t* payload = data + 13;
  const size_t payload_size = size - 13;

  // Clearing first makes the sent bytes depend on this input alone, not on a longer payload from
  // an earlier run.
  std::memset(g_send, 0, BUFFER);
  std::memcpy(g_send, payload, payload_size < BUFFER ? payload_size : BUFFER);
  const int function = (flags & 2) ? echo::ECHO_FN_INFO : echo::ECHO_FN_ECHO;
  const unsigned mode = (flags & 1) ? unsigned{SIF_RPC_M_NOWAIT} : 0u;
  // If either size exceeds BUFFER, both are replaced by 16, and the call must then succeed.
  const bool fits = ssize <= BUFFER && rsize <= BUFFER;
  const int rc = sceSifCallRpc(&g_client, function, mode, g_send, fits ? ssize : 16, g_recv,
                               fits ? rsize : 16, nullptr, nullptr);
  if (ssize > 4096 && fits)
  {
    if (rc != SIF_RPCE_SIZE)
      std::abort();
  }
  else if (rc != 0)
  {
    std::abort();
  }
  // A no-wait call returns before its reply is in, so g_recv and g_client are left alone until the
  // call has ended.
  while (sceSifCheckStatRpc(&g_client))
  {
  }
  if (rc == 0 && fits && function == echo::ECHO_FN_ECHO)
  {
    // Only the shorter of the two sizes was both sent and returned.
    const int n = ssize < rsize ? ssize : rsize;
    if (std::memcmp(g_send, g_recv, static_cast<size_t>(n)) != 0)
      std::abort();
  }
  // Reads of any I/O-processor range: refused outside RAM, never a crash.
  console::ee::IopRead(g_recv, iop_src, read_size);
  return 0;
}
