// sifrpc.cpp -- service registry, request queues and the serving loop.
#include "console/iop/sifrpc.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "console/base/fifo.h"
#include "console/base/log.h"
#include "console/base/scheduler.h"
#include "console/ee/memory.h"
#include "console/iop/iop_local.h"
#include "console/iop/ram.h"
#include "console/iop/sif_local.h"

namespace console::iop
{
namespace
{
struct Service
{
  SifRpcServerData* server;
  uint64_t generation;
};

struct Rpc
{
  std::mutex mutex;
  std::map<uint32_t, Service> services;
  std::map<SifRpcDataQueue*, Fifo<uint64_t>> queues; // request ids in arrival order
  // Submitted and not yet finished, by id (ids rise, so in order). A handful at a time: a list
  // whose room stays allocates nothing per call, as a map's nodes did.
  std::vector<std::pair<uint64_t, RpcRequest*>> in_flight;
  // Clients waiting for a service to register: token -> (service, notify).
  std::map<uint64_t, std::pair<uint32_t, std::function<void()>>> watchers;
  uint64_t next_watcher = 1;
  uint64_t next_request = 1;
  uint64_t generation = 1;
};

Rpc& State()
{
  // Never destroyed: the clock's interrupt thread may still call in while the process exits.
  static Rpc& s = *new Rpc;
  return s;
}

// Ends a request: clears the client's busy flag, tells a waiting client, calls the client's
// end function. Only the thread that takes the request out of in_flight finishes it, so a
// reboot and a server never both do.
void Finish(RpcRequest* r, int status)
{
  if (r->status)
    *r->status = status;
  void (*end_func)(void*) = r->end_func;
  void* end_param = r->end_param;
  std::atomic<int>* busy = r->busy;
  CrossWait* done = r->done;
  delete r;
  if (busy)
    busy->store(0);
  if (done)
    done->Signal();
  if (end_func && status == RPC_OK)
  {
    sched::Clock& clock = sched::Clock::Get();
    clock.Schedule(clock.NowNanos(), [end_func, end_param] { end_func(end_param); });
  }
}

std::vector<std::pair<uint64_t, RpcRequest*>>::iterator FindInFlight(Rpc& s, uint64_t id)
{
  auto it = s.in_flight.begin();
  while (it != s.in_flight.end() && it->first != id)
    ++it;
  return it;
}

RpcRequest* TakeInFlight(Rpc& s, uint64_t id)
{
  std::lock_guard lock(s.mutex);
  const auto it = FindInFlight(s, id);
  if (it == s.in_flight.end())
    return nullptr;
  RpcRequest* r = it->second;
  s.in_flight.erase(it);
  return r;
}

// What the server thread takes out of a request while it serves it; the request itself may
// be dropped by a reboot meanwhile.
struct Work
{
  uint64_t id = 0;
  uint32_t sid = 0;
  int function = 0;
  std::vector<uint8_t> data;
  uint32_t recv_addr = 0;
  uint32_t recv_size = 0;
};

void Serve(Work& w, SifRpcServerData* server)
{
  Rpc& s = State();
  const uint32_t size = static_cast<uint32_t>(w.data.size());
  if (size)
    std::memcpy(server->buffer, w.data.data(), size);
  void* reply = server->func(w.function, server->buffer, static_cast<int>(size));
  RpcRequest* r = TakeInFlight(s, w.id);
  if (!r)
    return; // dropped by a reboot: nothing goes back
  int status = RPC_OK;
  if (w.recv_size)
  {
    const uint32_t from = AddrOf(reply);
    if (from == BAD_ADDR)
    {
      Log("sif: service 0x%x function 0x%x replied from %p, outside I/O-processor RAM", w.sid,
          static_cast<unsigned>(w.function), reply);
      status = RPC_FAILED;
    }
    else
    {
      // The client receives exactly the bytes it asked for.
      void* dst = ee::Translate(w.recv_addr, w.recv_size);
      const void* src = Translate(from, w.recv_size);
      if (dst && src)
        std::memcpy(dst, src, w.recv_size);
      else
      {
        Log("sif: service 0x%x function 0x%x: reply of %u bytes from 0x%06x overruns a memory",
            w.sid, static_cast<unsigned>(w.function), w.recv_size, from);
        status = RPC_FAILED;
      }
    }
  }
  Finish(r, status);
}
} // namespace

void sceSifInitRpc(int) {}

void sceSifSetRpcQueue(SifRpcDataQueue* queue, int thread_id)
{
  if (!queue)
    return;
  queue->thread_id = thread_id;
  queue->link = nullptr;
  queue->sema = sched::Iop().CreateSema(0, 1 << 30);
  Rpc& s = State();
  std::lock_guard lock(s.mutex);
  s.queues[queue].clear();
}

SifRpcServerData* sceSifRegisterRpc(SifRpcServerData* server, int sid, SifRpcFunc func,
                                    void* buffer, SifRpcFunc cfunc, void* cbuffer,
                                    SifRpcDataQueue* queue)
{
  if (!server || !func || !queue)
  {
    Log("sif: sceSifRegisterRpc of service 0x%x without a server record, function or queue",
        static_cast<unsigned>(sid));
    return nullptr;
  }
  if (!IsRamPointer(buffer, RPC_BUFFER_SIZE))
  {
    Log("sif: service 0x%x: its receive buffer %p is not %u bytes of I/O-processor RAM",
        static_cast<unsigned>(sid), buffer, RPC_BUFFER_SIZE);
    return nullptr;
  }
  server->sid = sid;
  server->func = func;
  server->buffer = buffer;
  server->cfunc = cfunc;
  server->cbuffer = cbuffer;
  server->queue = queue;
  server->next = nullptr;
  Rpc& s = State();
  std::vector<std::function<void()>> notify;
  {
    std::lock_guard lock(s.mutex);
    SifRpcServerData** tail = &queue->link;
    while (*tail)
      tail = &(*tail)->next;
    *tail = server;
    s.services[static_cast<uint32_t>(sid)] = {server, s.generation};
    for (auto it = s.watchers.begin(); it != s.watchers.end();)
    {
      if (it->second.first == static_cast<uint32_t>(sid))
      {
        notify.push_back(std::move(it->second.second));
        it = s.watchers.erase(it);
      }
      else
        ++it;
    }
  }
  for (auto& fn : notify)
    fn();
  return server;
}

SifRpcServerData* sceSifRemoveRpc(SifRpcServerData* server, SifRpcDataQueue* queue)
{
  if (!server || !queue)
    return nullptr;
  Rpc& s = State();
  std::lock_guard lock(s.mutex);
  const auto it = s.services.find(static_cast<uint32_t>(server->sid));
  if (it == s.services.end() || it->second.server != server)
    return nullptr;
  s.services.erase(it);
  for (SifRpcServerData** p = &queue->link; *p; p = &(*p)->next)
  {
    if (*p == server)
    {
      *p = server->next;
      break;
    }
  }
  return server;
}

SifRpcServerData* sceSifServeNextRequest(SifRpcDataQueue* queue)
{
  Rpc& s = State();
  for (;;)
  {
    if (sched::Iop().WaitSema(queue->sema) < 0)
      return nullptr;
    Work w;
    SifRpcServerData* server = nullptr;
    bool stale = false;
    {
      std::lock_guard lock(s.mutex);
      auto& q = s.queues[queue];
      if (q.empty())
        continue;
      w.id = q.front();
      q.pop_front();
      const auto req = FindInFlight(s, w.id);
      if (req == s.in_flight.end())
        continue;
      RpcRequest& r = *req->second;
      const auto it = s.services.find(r.sid);
      if (it != s.services.end() && it->second.generation == r.generation)
        server = it->second.server;
      stale = !server;
      w.sid = r.sid;
      w.function = r.function;
      w.data = std::move(r.data);
      w.recv_addr = r.recv_addr;
      w.recv_size = r.recv_size;
    }
    if (stale)
    {
      if (RpcRequest* r = TakeInFlight(s, w.id))
        Finish(r, RPC_DROPPED);
      continue;
    }
    Serve(w, server);
    return server;
  }
}

void sceSifRpcLoop(SifRpcDataQueue* queue)
{
  for (;;)
    if (!sceSifServeNextRequest(queue))
      sched::Iop().Sleep(); // the queue is gone: nothing will ever arrive
}

bool FindRpcService(uint32_t sid, SifRpcServerData** server, uint64_t* generation)
{
  Rpc& s = State();
  std::lock_guard lock(s.mutex);
  const auto it = s.services.find(sid);
  if (it == s.services.end())
    return false;
  if (server)
    *server = it->second.server;
  if (generation)
    *generation = it->second.generation;
  return true;
}

uint64_t WatchRpcService(uint32_t sid, std::function<void()> notify)
{
  Rpc& s = State();
  std::lock_guard lock(s.mutex);
  if (s.services.count(sid))
    return 0;
  const uint64_t token = s.next_watcher++;
  s.watchers[token] = {sid, std::move(notify)};
  return token;
}

void UnwatchRpcService(uint64_t token)
{
  Rpc& s = State();
  std::function<void()> dropped;
  {
    std::lock_guard lock(s.mutex);
    const auto it = s.watchers.find(token);
    if (it == s.watchers.end())
      return;
    dropped = std::move(it->second.second);
    s.watchers.erase(it);
  }
}

bool SubmitRpc(RpcRequest* request)
{
  Rpc& s = State();
  int sema;
  {
    std::lock_guard lock(s.mutex);
    const auto it = s.services.find(request->sid);
    if (it == s.services.end() || it->second.generation != request->generation)
      return false;
    SifRpcDataQueue* queue = it->second.server->queue;
    const uint64_t id = s.next_request++;
    s.queues[queue].push_back(id);
    s.in_flight.emplace_back(id, request);
    sema = queue->sema;
  }
  sched::Iop().SignalSema(sema);
  return true;
}

uint64_t IopGeneration()
{
  Rpc& s = State();
  std::lock_guard lock(s.mutex);
  return s.generation;
}

void ResetRpc()
{
  Rpc& s = State();
  std::vector<std::pair<uint64_t, RpcRequest*>> dropped;
  {
    std::lock_guard lock(s.mutex);
    dropped.swap(s.in_flight);
    s.services.clear();
    s.queues.clear();
    s.generation++;
  }
  for (auto& [id, r] : dropped)
    Finish(r, RPC_DROPPED);
}
} // namespace console::iop
