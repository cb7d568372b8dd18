// fake_server.cpp -- the in-process stand-in for the port server.
#include "tests/port/rpc/fake_server.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "console/ee/sif.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "console/iop/sifrpc.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "tests/iop/iop_fixture.h"
#include "tools/mkimg/img_builder.h"

namespace fake_server
{
namespace
{
namespace iop = console::iop;
namespace sd = console::iop::sd;

struct Request
{
  bool used = false;
  Read read;
  int polls = 0;
};

struct IopSide
{
  iop::SifRpcDataQueue queue;
  iop::SifRpcServerData server;
};

IopSide* s_iop = nullptr;
uint8_t* s_receive = nullptr;
uint8_t* s_reply = nullptr;
Request s_request[10];
uint32_t s_keyOn[2] = {};

std::string Normal(const std::string& name)
{
  std::string n;
  for (char c : name)
    n += c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!n.empty() && n[0] == '\\')
    n.erase(0, 1);
  return n;
}

int FindFile(const std::string& name)
{
  Server& s = Get();
  for (size_t i = 0; i < s.files.size(); ++i)
    if (Normal(s.files[i].name) == Normal(name))
      return static_cast<int>(i);
  return -1;
}

uint32_t Word(const uint8_t* at)
{
  uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

void Reply(int index, uint32_t value)
{
  std::memcpy(s_reply + 4 * index, &value, 4);
}

// Lands a read in main memory: the file's stored bytes, shortened to its end rounded up to 16
// (bytes past the end read as zeros).
void Land(const Read& r)
{
  const File& f = Get().files[static_cast<size_t>(r.file)];
  const int32_t stored = static_cast<int32_t>(f.stored.size());
  const int32_t end = std::min(r.offset + r.size, (stored + 15) & ~15);
  auto* dst = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(r.eeDst));
  if (r.offset < 0 || end <= r.offset)
  {
    for (int32_t at = r.offset; at < end; ++at)
      dst[at - r.offset] = at < stored ? f.stored[static_cast<size_t>(at)] : 0;
    return;
  }
  // Whole spans, not byte by byte: replays land tens of kilobytes a read.
  const int32_t copied = std::max(0, std::min(end, stored) - r.offset);
  if (copied > 0)
    std::memcpy(dst, f.stored.data() + r.offset, static_cast<size_t>(copied));
  std::memset(dst + copied, 0, static_cast<size_t>(end - r.offset - copied));
}

void SetVoice(uint32_t core, uint32_t voice, uint16_t reg, uint32_t value)
{
  sd::SetParam(sd::VoiceEntry(static_cast<int>(core), static_cast<int>(voice), reg),
               static_cast<uint16_t>(value));
}

void PlayVoice(uint32_t core, uint32_t voice, uint32_t address, uint32_t pitch, uint32_t left,
               uint32_t right)
{
  if (!Get().spu)
    return;
  SetVoice(core, voice, sd::PITCH, pitch);
  sd::SetAddr(sd::VoiceEntry(static_cast<int>(core), static_cast<int>(voice), sd::SSA), address);
  SetVoice(core, voice, sd::ADSR1, 15);
  SetVoice(core, voice, sd::ADSR2, 0);
  SetVoice(core, voice, sd::VOLL, left);
  SetVoice(core, voice, sd::VOLR, right);
  s_keyOn[core & 1] |= 1u << (voice % 24);
}

// Runs one command; the bytes of arguments it consumed.
int32_t Process(uint32_t word, const uint8_t* a, int32_t available, bool batched, uint32_t batch)
{
  Server& s = Get();
  int32_t used = 0;
  auto str = [&](int32_t from) { return std::string(reinterpret_cast<const char*>(a + from)); };
  switch (word)
  {
  case 0x80000001:
    used = 4;
    break;
  case 0x80000007:
  {
    Reply(0, static_cast<uint32_t>(console::ee::ConsoleTimeMicros() / 1000));
    Reply(1, iop::QueryTotalFreeMemSize());
    Reply(2, iop::QueryMaxFreeMemSize());
    Reply(3, s.spu ? sd::GetSwitch(sd::CoreEntry(0, sd::ENDX)) : 0);
    Reply(4, s.spu ? sd::GetSwitch(sd::CoreEntry(1, sd::ENDX)) : 0);
    break;
  }
  case 0x80010002:
    used = static_cast<int32_t>(str(0).size() + 1);
    Reply(0, 0);
    break;
  case 0x80010004:
    used = static_cast<int32_t>(str(0).size() + 1);
    Reply(0, static_cast<uint32_t>(FindFile(str(0))));
    break;
  case 0x80010005:
  {
    used = static_cast<int32_t>(str(0).size() + 1);
    const int i = FindFile(str(0));
    Reply(0, static_cast<uint32_t>(i));
    if (i >= 0)
    {
      const File& f = s.files[static_cast<size_t>(i)];
      Reply(1, static_cast<uint32_t>(f.size));
      Reply(2, static_cast<uint32_t>(i) * 0x100000u);
      Reply(3, static_cast<uint32_t>(f.stored.size()));
      Reply(4, f.flags);
    }
    break;
  }
  case 0x80010010:
  {
    used = 20;
    const Read r{static_cast<int32_t>(Word(a)), Word(a + 4), static_cast<int32_t>(Word(a + 8)),
                 static_cast<int32_t>(Word(a + 12))};
    s.reads.push_back(r);
    int id = -1;
    for (int i = 0; i < 10 && id < 0; ++i)
      if (!s_request[i].used)
        id = i;
    if (id >= 0)
      s_request[id] = {true, r, 0};
    Reply(0, static_cast<uint32_t>(id));
    break;
  }
  case 0x80010011:
  {
    used = 4;
    Request& q = s_request[Word(a) % 10];
    const bool done = !q.used || ++q.polls >= s.pollsUntilDone;
    if (q.used && done)
    {
      Land(q.read);
      q.used = false;
    }
    Reply(0, done ? 1 : 0);
    Reply(1, 0);
    break;
  }
  case 0x80010012:
  {
    used = 8;
    Request& q = s_request[Word(a) % 10];
    if (q.used && Word(a + 4))
      Land(q.read);
    q.used = false;
    break;
  }
  case 0x80010020:
    used = 4;
    break;
  case 0x80010021:
    used = static_cast<int32_t>(str(0).size() + 1);
    break;
  case 0x80030001:
  {
    used = 16;
    const int32_t bank = static_cast<int32_t>(Word(a)), sub = static_cast<int32_t>(Word(a + 4));
    char name[64];
    if (sub < 0)
      std::snprintf(name, sizeof(name), "loader\\bnk_%02d.sb", bank);
    else
      std::snprintf(name, sizeof(name), "loader\\bnk_%02d_%02d.sb", bank, sub);
    const int i = FindFile(name);
    Reply(0, i >= 0 ? 1 : 0);
    if (i >= 0 && s.spu)
      s.spu->WriteMemory(Word(a + 8), s.files[static_cast<size_t>(i)].stored.data(), Word(a + 12));
    break;
  }
  case 0x00030002:
    used = 28;
    PlayVoice(Word(a), Word(a + 4), Word(a + 8), Word(a + 12), Word(a + 16), Word(a + 20));
    break;
  case 0x00030003:
    used = 20;
    break;
  case 0x00030004:
    used = 8;
    break;
  case 0x00030005:
    used = 12; // mode, depth, volume
    break;
  case 0x00030006:
    used = 40;
    PlayVoice(Word(a), Word(a + 8), Word(a + 16), Word(a + 24), Word(a + 28), 0);
    PlayVoice(Word(a + 4), Word(a + 12), Word(a + 20), Word(a + 24), 0, Word(a + 32));
    break;
  case 0x00030007:
    used = 28;
    break;
  case 0x00030008:
    used = 16;
    break;
  case 0x8003000B:
    used = static_cast<int32_t>(str(0).size() + 1 + 12);
    s.streamOpen = true;
    s.statusPolls = 0;
    break;
  case 0x8003000C:
    Reply(0, s.statusPollsUntilReady >= 0 && ++s.statusPolls >= s.statusPollsUntilReady ? 1 : 0);
    break;
  case 0x8003000D:
  case 0x80030011:
  case 0x00030011: // the car racer's music volume, sent without waiting
    used = 4;
    s.volumes.push_back({console::ee::ConsoleTimeMicros(), static_cast<int>(Word(a))});
    break;
  case 0x8003000E:
    s.streamOpen = false;
    break;
  case 0x80030012:
    Reply(0, static_cast<uint32_t>(s.atEnd));
    break;
  default:
    break;
  }
  used = std::min(used, std::max(available, 0));
  s.log.push_back({word, Bytes(a, a + used), batched, batch});
  return used;
}

void* Serve(int function, void* data, int size)
{
  Server& s = Get();
  std::lock_guard g(s.lock);
  const uint32_t batch = s.requests++;
  auto* bytes = static_cast<uint8_t*>(data);
  if (static_cast<uint32_t>(function) == 0x80000005)
  {
    int32_t at = 0;
    while (at + 4 <= size && Word(bytes + at) != 6)
      at += 4 + Process(Word(bytes + at), bytes + at + 4, size - at - 4, true, batch);
  }
  else
    Process(static_cast<uint32_t>(function), bytes, size, false, batch);
  // The commit: key-ons collected during the request, one write per core.
  for (int core = 0; core < 2; ++core)
    if (s_keyOn[core] && s.spu)
    {
      sd::SetSwitch(sd::CoreEntry(core, sd::KON), s_keyOn[core]);
      s_keyOn[core] = 0;
    }
  return s_reply;
}

void ServerThread(void*)
{
  iop::sceSifInitRpc(0);
  iop::sceSifSetRpcQueue(&s_iop->queue, iop::GetThreadId());
  iop::sceSifRegisterRpc(&s_iop->server, 0x19740310, Serve, s_receive, nullptr, nullptr,
                         &s_iop->queue);
  iop::sceSifRpcLoop(&s_iop->queue);
}
} // namespace

Server& Get()
{
  static Server& s = *new Server;
  return s;
}

void Start()
{
  static bool s_started = false;
  if (s_started)
    return;
  s_started = true;
  iop_test::InitConsole();
  console::ee::InitHeap();
  iop_test::MakeDisc("port_rpc");
  iop_test::RebootWithImage();
  iop_test::RunOnIop(
      []
      {
        void* state = iop::AllocSysMemory(iop::ALLOC_FIRST, sizeof(IopSide), nullptr);
        s_receive = static_cast<uint8_t*>(
            iop::AllocSysMemory(iop::ALLOC_FIRST, iop::RPC_BUFFER_SIZE, nullptr));
        s_reply = static_cast<uint8_t*>(
            iop::AllocSysMemory(iop::ALLOC_FIRST, iop::RPC_BUFFER_SIZE, nullptr));
        s_iop = new (state) IopSide{};
        iop::ThreadParam param;
        param.entry = ServerThread;
        param.priority = 19;
        param.stack_size = 0x1000;
        param.name = "fake port server";
        iop::StartThread(iop::CreateThread(param), nullptr);
      });
  sceSifInitRpc(0);
}

void AddFile(const std::string& name, const Bytes& bytes, bool packed)
{
  Server& s = Get();
  std::lock_guard g(s.lock);
  File f{name, packed ? mkimg::PackBytes(bytes) : bytes, static_cast<int32_t>(bytes.size()),
         packed ? 1u : 0u};
  for (File& old : s.files)
    if (Normal(old.name) == Normal(name))
    {
      old = f;
      return;
    }
  s.files.push_back(f);
}

void RemoveFile(const std::string& name)
{
  Server& s = Get();
  std::lock_guard g(s.lock);
  for (File& f : s.files)
    if (Normal(f.name) == Normal(name))
      f.name = "\x01removed";
}

std::vector<Command> Commands(uint32_t word)
{
  Server& s = Get();
  std::lock_guard g(s.lock);
  std::vector<Command> out;
  for (const Command& c : s.log)
    if (c.word == word)
      out.push_back(c);
  return out;
}

void ClearLog()
{
  Server& s = Get();
  std::lock_guard g(s.lock);
  s.log.clear();
  s.reads.clear();
}

Bytes Mixed(size_t size, uint32_t seed)
{
  std::mt19937 rng(seed);
  Bytes out;
  out.reserve(size);
  static const char* words[] = {"boat ", "wave ", "engine ", "track ", "sector ", "light "};
  while (out.size() < size)
  {
    if (rng() % 3 == 0)
      for (int i = 0, n = static_cast<int>(rng() % 200); i < n; ++i)
        out.push_back(static_cast<uint8_t>(rng()));
    else
      for (int i = 0, n = static_cast<int>(rng() % 40); i < n; ++i)
        for (const char* w = words[rng() % 6]; *w; ++w)
          out.push_back(static_cast<uint8_t>(*w));
  }
  out.resize(size);
  return out;
}
} // namespace fake_server
