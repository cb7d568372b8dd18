// sif_local.h -- the SIF as both processors' libraries share it: copies across the two
// memories and the RPC request that travels from a main-processor client to a server queue.
// Only console/iop/sif*.cpp and console/ee/sif.cpp include it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace console::iop
{
class CrossWait;
struct SifRpcServerData;

// Copies between main memory and I/O-processor RAM in 16-byte units, checking both ranges.
// False (with a message naming who asked) when a range lies outside its memory.
bool SifCopyToEe(uint32_t ee_dst, uint32_t iop_src, uint32_t size, const char* who);
bool SifCopyToIop(uint32_t iop_dst, uint32_t ee_src, uint32_t size, const char* who);

enum RpcStatus : int
{
  RPC_OK = 0,
  RPC_FAILED = -1,  // the reply could not be delivered
  RPC_DROPPED = -2, // the I/O processor rebooted under the call
};

struct RpcRequest
{
  uint32_t sid = 0;
  uint64_t generation = 0; // of the service when the client bound
  int function = 0;
  std::vector<uint8_t> data; // what the client sent, taken at the call
  uint32_t recv_addr = 0;    // main-memory address of the reply, 0 for none
  uint32_t recv_size = 0;
  void (*end_func)(void*) = nullptr;
  void* end_param = nullptr;
  std::atomic<int>* busy = nullptr; // the client's call-in-progress flag, cleared at the end
  CrossWait* done = nullptr;        // signalled at the end (synchronous calls)
  int* status = nullptr;            // receives an RpcStatus (synchronous calls)
};

// The server record and generation of a registered service; false when none is.
bool FindRpcService(uint32_t sid, SifRpcServerData** server, uint64_t* generation);
// Calls notify (from the registering thread, once) when service sid registers. Returns 0 and
// does nothing when it is registered already, else a token for UnwatchRpcService, which the
// watcher calls whether or not notify ran.
uint64_t WatchRpcService(uint32_t sid, std::function<void()> notify);
void UnwatchRpcService(uint64_t token);
// Hands a request to its service's queue; false (request untouched) when the service is gone.
bool SubmitRpc(RpcRequest* request);
// A generation that changes at every reboot.
uint64_t IopGeneration();
} // namespace console::iop
