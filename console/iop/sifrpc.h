// sifrpc.h -- the server side of SIF RPC on the I/O processor: sceSifInitRpc,
// sceSifSetRpcQueue, sceSifRegisterRpc, sceSifRpcLoop.
//
// A server thread sets up a request queue on itself, registers a service number with its
// function and a receive buffer of RPC_BUFFER_SIZE bytes in I/O-processor RAM, and loops:
// each request's data is copied into the buffer, the function runs with (function number,
// buffer, size) and returns the reply, of which the client receives exactly the size it asked
// for. The reply must lie in I/O-processor RAM. Records live in the module's memory.
#pragma once

#include <cstdint>

namespace console::iop
{
constexpr uint32_t RPC_BUFFER_SIZE = 4096;

using SifRpcFunc = void* (*)(int function, void* data, int size);

struct SifRpcDataQueue;

struct SifRpcServerData
{
  int sid = 0;
  SifRpcFunc func = nullptr;
  void* buffer = nullptr;
  SifRpcFunc cfunc = nullptr;
  void* cbuffer = nullptr;
  SifRpcDataQueue* queue = nullptr;
  SifRpcServerData* next = nullptr; // services of the same queue
};

struct SifRpcDataQueue
{
  int thread_id = 0;
  SifRpcServerData* link = nullptr; // first service of the queue
  int sema = 0;                     // counts waiting requests
};

void sceSifInitRpc(int mode);
// Sets up queue for the thread (the caller's id); requests for its services wait there.
void sceSifSetRpcQueue(SifRpcDataQueue* queue, int thread_id);
// Registers service sid; buffer must hold RPC_BUFFER_SIZE bytes of I/O-processor RAM (else
// the service is refused with a message and nullptr is returned). Returns server.
SifRpcServerData* sceSifRegisterRpc(SifRpcServerData* server, int sid, SifRpcFunc func,
                                    void* buffer, SifRpcFunc cfunc, void* cbuffer,
                                    SifRpcDataQueue* queue);
// Withdraws a service; returns it, or nullptr when it was not registered.
SifRpcServerData* sceSifRemoveRpc(SifRpcServerData* server, SifRpcDataQueue* queue);
// Serves the queue's requests for ever.
[[noreturn]] void sceSifRpcLoop(SifRpcDataQueue* queue);
// One step of the loop: waits for the next request and serves it. Returns its service.
SifRpcServerData* sceSifServeNextRequest(SifRpcDataQueue* queue);
} // namespace console::iop
