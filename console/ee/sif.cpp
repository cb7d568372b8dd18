// sif.cpp -- the main processor's SIF library over the I/O processor stand-in.
#include "console/ee/sif.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "console/base/log.h"
#include "console/base/scheduler.h"
#include "console/ee/kernel.h"
#include "console/ee/memory.h"
#include "console/iop/iop_local.h"
#include "console/iop/modload.h"
#include "console/iop/ram.h"
#include "console/iop/reboot.h"
#include "console/iop/sif_local.h"
#include "console/iop/sifman.h"
#include "console/iop/sifrpc.h"
#include "console/iop/sysmem.h"
#include "console/iop/vblank.h"

namespace
{
namespace iop = console::iop;
using console::Log;

// How long a blocking bind waits for the server to register, in console time.
constexpr uint64_t BIND_WAIT_NS = 1000000000;

// The 32-bit main-memory address of a buffer of size bytes, or false.
bool EeAddress(const void* p, uint32_t size, uint32_t* addr)
{
  const auto host = reinterpret_cast<uintptr_t>(p);
  if (host > 0xFFFFFFFFu)
    return false;
  *addr = static_cast<uint32_t>(host);
  return console::ee::Translate(*addr, size) != nullptr;
}

// The I/O processor sees the same vertical blanks as the main processor. Attached by the first
// SIF call of a main-processor program, whose kernel then runs the field clock.
void IopFieldStart(uint64_t, void*)
{
  iop::OnVBlankStart();
}

void IopFieldEnd(uint64_t, void*)
{
  iop::OnVBlankEnd();
}

void AttachIopToFieldClock()
{
  static std::once_flag s_once;
  if (console::sched::Ee().CurrentThread() == 0)
    return; // the kernel would adopt this thread as the program's main thread
  std::call_once(s_once,
                 []
                 {
                   console::ee::AddFieldHook(IopFieldStart, nullptr);
                   console::ee::AddFieldEndHook(IopFieldEnd, nullptr);
                 });
}

// Waits until service sid registers or console time reaches deadline_ns, whichever comes
// first. The waiter sleeps on its own processor (or the host, for a thread of neither), woken
// by the registration itself or by a clock event at the deadline.
void WaitForService(uint32_t sid, uint64_t deadline_ns)
{
  namespace sched = console::sched;
  // Shared with the registration's and the timer's callbacks, which may outlive the wait (a
  // cancelled clock event is dropped later, under the scheduler's lock): so it holds nothing
  // whose end takes a lock, and the waiter closes it before it deletes its semaphore.
  struct Wake
  {
    std::mutex mutex;
    std::condition_variable cv;
    sched::Cpu* cpu = nullptr;
    int sema = 0;
    bool signalled = false;
    bool closed = false;
    void Signal()
    {
      std::lock_guard lock(mutex);
      if (signalled || closed)
        return;
      signalled = true;
      if (cpu)
        cpu->SignalSema(sema);
      else
        cv.notify_all();
    }
  };
  auto wake = std::make_shared<Wake>();
  for (sched::Cpu* cpu : {&sched::Ee(), &sched::Iop()})
    if (cpu->CurrentThread() != 0 && !sched::Clock::InInterrupt())
    {
      const int sema = cpu->CreateSema(0, 1);
      if (sema > 0)
      {
        wake->cpu = cpu;
        wake->sema = sema;
      }
      break;
    }
  const uint64_t token = iop::WatchRpcService(sid, [wake] { wake->Signal(); });
  if (token != 0)
  {
    sched::Clock& clock = sched::Clock::Get();
    const uint64_t timer = clock.Schedule(deadline_ns, [wake] { wake->Signal(); });
    if (wake->cpu)
      wake->cpu->WaitSema(wake->sema);
    else
    {
      std::unique_lock lock(wake->mutex);
      wake->cv.wait(lock, [&] { return wake->signalled; });
    }
    iop::UnwatchRpcService(token);
    clock.Cancel(timer);
  }
  {
    std::lock_guard lock(wake->mutex);
    wake->closed = true;
  }
  if (wake->cpu)
    wake->cpu->DeleteSema(wake->sema);
}
} // namespace

extern "C"
{
  void sceSifInitRpc(int)
  {
    AttachIopToFieldClock();
    iop::sceSifInit();
  }

  void sceSifExitRpc() {}

  void sceSifInitCmd()
  {
    iop::sceSifInit();
  }

  void sceSifExitCmd() {}

  int sceSifBindRpc(sceSifClientData* client, unsigned rpc_number, unsigned mode)
  {
    if (!client)
      return SIF_RPCE_NOSERVER;
    client->rpc_number = rpc_number;
    client->server = nullptr;
    const uint64_t deadline = console::sched::Clock::Get().NowNanos() + BIND_WAIT_NS;
    for (;;)
    {
      iop::SifRpcServerData* server = nullptr;
      uint64_t generation = 0;
      if (iop::FindRpcService(rpc_number, &server, &generation))
      {
        client->server = server;
        client->generation = generation;
        return 0;
      }
      if (mode & SIF_RPC_M_NOWAIT)
        return 0;
      if (console::sched::Clock::Get().NowNanos() >= deadline)
      {
        Log("sif: service 0x%x did not register within %llu ms; the client stays unbound",
            rpc_number, static_cast<unsigned long long>(BIND_WAIT_NS / 1000000));
        return 0;
      }
      WaitForService(rpc_number, deadline);
    }
  }

  int sceSifCallRpc(sceSifClientData* client, int function, unsigned mode, void* send, int ssize,
                    void* recv, int rsize, SifEndFunc end, void* end_param)
  {
    if (!client || !client->server)
    {
      Log("sif: call of function 0x%x on a client bound to no server (service 0x%x)",
          static_cast<unsigned>(function), client ? client->rpc_number : 0);
      return SIF_RPCE_NOSERVER;
    }
    if (client->generation != iop::IopGeneration())
    {
      Log("sif: service 0x%x went with a reboot of the I/O processor; bind it again",
          client->rpc_number);
      client->server = nullptr;
      return SIF_RPCE_STALE;
    }
    if (ssize < 0 || rsize < 0 || static_cast<uint32_t>(ssize) > SIF_RPC_MAX_SEND)
    {
      Log("sif: service 0x%x function 0x%x: send %d / receive %d bytes (the server takes at most "
          "%u)",
          client->rpc_number, static_cast<unsigned>(function), ssize, rsize, SIF_RPC_MAX_SEND);
      return SIF_RPCE_SIZE;
    }
    uint32_t send_addr = 0, recv_addr = 0;
    if ((ssize > 0 && !EeAddress(send, static_cast<uint32_t>(ssize), &send_addr)) ||
        (rsize > 0 && !EeAddress(recv, static_cast<uint32_t>(rsize), &recv_addr)))
    {
      Log("sif: service 0x%x function 0x%x: buffer %p (%d bytes) or %p (%d bytes) lies outside "
          "main memory",
          client->rpc_number, static_cast<unsigned>(function), send, ssize, recv, rsize);
      return SIF_RPCE_ADDRESS;
    }
    if (client->busy.exchange(1) != 0)
      return SIF_RPCE_BUSY;
    auto* request = new iop::RpcRequest;
    request->sid = client->rpc_number;
    request->generation = client->generation;
    request->function = function;
    if (ssize > 0)
      request->data.assign(static_cast<const uint8_t*>(send),
                           static_cast<const uint8_t*>(send) + ssize);
    request->recv_addr = recv_addr;
    request->recv_size = static_cast<uint32_t>(rsize);
    request->end_func = end;
    request->end_param = end_param;
    request->busy = &client->busy;
    int status = iop::RPC_OK;
    const bool wait = !(mode & SIF_RPC_M_NOWAIT);
    iop::CrossWait done;
    if (wait)
    {
      request->done = &done;
      request->status = &status;
    }
    if (!iop::SubmitRpc(request))
    {
      delete request;
      client->busy = 0;
      Log("sif: service 0x%x is no longer registered", client->rpc_number);
      return SIF_RPCE_STALE;
    }
    if (!wait)
      return 0;
    done.Wait();
    switch (status)
    {
    case iop::RPC_OK:
      return 0;
    case iop::RPC_DROPPED:
      return SIF_RPCE_STALE;
    default:
      return SIF_RPCE_FAILED;
    }
  }

  int sceSifCheckStatRpc(sceSifClientData* client)
  {
    console::sched::Clock::Get().Poll();
    return client && client->busy.load() ? 1 : 0;
  }

  unsigned sceSifSetDma(const sceSifDmaData* transfers, int count)
  {
    static std::atomic<unsigned> s_next{1};
    if (!transfers || count <= 0)
      return 0;
    for (int i = 0; i < count; ++i)
    {
      const sceSifDmaData& t = transfers[i];
      if (t.size < 0 || !console::ee::Translate(t.data, static_cast<uint32_t>(t.size)) ||
          !iop::IsRamRange(t.addr, static_cast<uint32_t>(t.size)))
      {
        Log("sif: sceSifSetDma from 0x%08x to I/O-processor 0x%08x of %d bytes: a range lies "
            "outside its memory",
            t.data, t.addr, t.size);
        return 0;
      }
    }
    for (int i = 0; i < count; ++i)
      if (!iop::SifCopyToIop(transfers[i].addr, transfers[i].data,
                             static_cast<uint32_t>(transfers[i].size), "sceSifSetDma"))
        return 0;
    unsigned id = s_next++;
    return id ? id : s_next++;
  }

  int sceSifDmaStat(unsigned)
  {
    // Finished at set-up: the poll only lets virtual time move (see the I/O processor's side).
    if (console::sched::Clock::Get().IsVirtual())
      console::sched::Clock::Get().Poll();
    return -1;
  }

  int sceSifInitIopHeap()
  {
    return 0;
  }

  void* sceSifAllocIopHeap(unsigned size)
  {
    const uint32_t addr = iop::AllocSysMemoryAddr(iop::ALLOC_FIRST, size);
    if (addr == iop::BAD_ADDR)
      return nullptr;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(addr));
  }

  int sceSifFreeIopHeap(void* iop_addr)
  {
    const auto addr = reinterpret_cast<uintptr_t>(iop_addr);
    if (addr >= iop::RAM_SIZE)
    {
      Log("sif: sceSifFreeIopHeap of %p, outside I/O-processor RAM", iop_addr);
      return -1;
    }
    return iop::FreeSysMemoryAddr(static_cast<uint32_t>(addr));
  }

  unsigned sceSifQueryMaxFreeMemSize()
  {
    return iop::QueryMaxFreeMemSize();
  }

  unsigned sceSifQueryTotalFreeMemSize()
  {
    return iop::QueryTotalFreeMemSize();
  }

  int sceSifRebootIop(const char* path)
  {
    AttachIopToFieldClock();
    const std::string command = std::string("rom0:UDNL ") + (path ? path : "");
    return iop::RebootIop(command.c_str()) ? 1 : 0;
  }

  int sceSifSyncIop()
  {
    // The reboot completes inside sceSifRebootIop; the poll still lets time move.
    console::sched::Clock::Get().Poll();
    return 1;
  }

  int sceSifLoadModule(const char* path, int arg_len, const char* args)
  {
    std::vector<const char*> argv;
    for (int i = 0; args && i < arg_len;)
    {
      argv.push_back(args + i);
      i += static_cast<int>(strnlen(args + i, static_cast<size_t>(arg_len - i))) + 1;
    }
    int result = 0;
    const int id = iop::LoadStartModule(path, static_cast<int>(argv.size()), argv.data(), &result);
    return id;
  }
}

namespace console::ee
{
int IopWrite(uint32_t iop_dst, const void* src, uint32_t size)
{
  uint32_t addr;
  if (!EeAddress(src, size, &addr))
  {
    Log("sif: IopWrite from %p: not main memory", src);
    return SIF_RPCE_ADDRESS;
  }
  sceSifDmaData t;
  t.data = addr;
  t.addr = iop_dst;
  t.size = static_cast<int32_t>(size);
  const unsigned id = sceSifSetDma(&t, 1);
  if (!id)
    return SIF_RPCE_ADDRESS;
  while (sceSifDmaStat(id) >= 0)
  {
  }
  return 0;
}

int IopRead(void* dst, uint32_t iop_src, uint32_t size)
{
  uint32_t addr;
  if (!EeAddress(dst, size, &addr))
  {
    Log("sif: IopRead into %p: not main memory", dst);
    return SIF_RPCE_ADDRESS;
  }
  iop::SifDmaTransfer t;
  t.src = iop_src;
  t.dest = addr;
  t.size = static_cast<int32_t>(size);
  const unsigned id = iop::sceSifSetDma(&t, 1);
  if (!id)
    return SIF_RPCE_ADDRESS;
  while (iop::sceSifDmaStat(id) >= 0)
  {
  }
  return 0;
}

void AddIopRebootHook(void (*fn)(void* context), void* context)
{
  iop::AddRebootHook(fn, context);
}
} // namespace console::ee
