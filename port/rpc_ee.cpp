// rpc_ee.cpp -- the port server's RPC client: bind, synchronous and batched commands, status.
#include "port/rpc_ee.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ee/kernel.h"
#include "console/ee/sif.h"
#include "port/ps2Helper.h"

namespace
{
constexpr const char* MODULE = "rpc_ee";

struct RpcClient
{
  uint8_t initialised = 0;
  sceSifClientData client;
  alignas(64) uint8_t send[RPC_BUFFER_BYTES];
  alignas(64) uint8_t reply[RPC_BUFFER_BYTES];
  alignas(64) uint8_t batch[RPC_BUFFER_BYTES];
  uint8_t* sendCursor = send;
  uint8_t* batchCursor = batch;
  IopStatusBlock status{};
  int error = 0;
  uint32_t failures = 0;
};

RpcClient s_rpc;

void PutWord(uint8_t* at, uint32_t value)
{
  std::memcpy(at, &value, 4);
}

int32_t RoundUp16(int32_t n)
{
  return (n + 15) & ~15;
}

// The system group's own arguments.
void SystemSendCommand(RpcMarshal& m, va_list* args)
{
  switch (m.command)
  {
  case RPC_CMD_INIT:
    PutWord(m.args, va_arg(*args, uint32_t));
    m.sendSize = 4;
    break;
  case RPC_CMD_TICK_ON:
  case RPC_CMD_TICK_OFF:
    break;
  case RPC_CMD_STATUS:
    m.recvSize = sizeof(IopStatusBlock);
    break;
  case RPC_CMD_COPY_TO_EE:
    for (int i = 0; i < 3; ++i)
      PutWord(m.args + 4 * i, va_arg(*args, uint32_t));
    m.sendSize = 12;
    break;
  default:
    std::printf("eeRpcSendCommand: unkown command, cmd=0x%x\n", m.command);
    PORT_RPC_CHECK(MODULE, false);
    break;
  }
}

// Waits until the client has no call in flight, then makes one synchronous call. A refused or
// failed call clears the bytes the caller would read, so no earlier reply passes for this one.
bool Call(uint32_t function, void* send, int32_t sendSize, int32_t recvSize)
{
  RpcClient& r = s_rpc;
  console::ee::SyncDCache(send, static_cast<uint8_t*>(send) + sendSize);
  while (sceSifCheckStatRpc(&r.client))
  {
  }
  const int result = sceSifCallRpc(&r.client, static_cast<int>(function), 0, send, sendSize,
                                   recvSize ? r.reply : nullptr, recvSize, nullptr, nullptr);
  if (result < 0)
  {
    std::printf("eeRpcSendCommand: rpc call failed, cmd=0x%x, error=%d\n", function, result);
    std::memset(r.reply, 0, static_cast<size_t>(recvSize));
    r.error = result;
    ++r.failures;
    return false;
  }
  r.error = 0;
  return true;
}

bool Marshal(RpcMarshal& m, va_list* args)
{
  switch (m.command & RPC_GROUP_MASK)
  {
  case RPC_GROUP_SOUND:
    sndRpcSendCommand(m, args);
    return true;
  case RPC_GROUP_NOARGS:
    return true;
  case RPC_GROUP_DI:
    diRpcSendCommand(m, args);
    return true;
  case RPC_GROUP_SYSTEM:
    SystemSendCommand(m, args);
    return true;
  default:
    std::printf("eeRpcSendCommand: unkown command type, cmd=0x%x\n", m.command);
    PORT_RPC_CHECK(MODULE, false);
    return false;
  }
}
} // namespace

void eeRpcAssertFailed(const char* module, int line)
{
  std::printf("rpcAssert failed: %s[%d]\n", module, line);
  char why[96];
  std::snprintf(why, sizeof why, "a check of %s failed (line %d)", module, line);
  ps2Stop(why);
}

void eeRpcInit(int bootFromDisc)
{
  RpcClient& r = s_rpc;
  if (r.initialised)
    return;
  r.sendCursor = r.send;
  r.batchCursor = r.batch;
  const int bound = sceSifBindRpc(&r.client, PORT_SERVER_RPC_ID, 0);
  PORT_RPC_CHECK(MODULE, bound >= 0);
  PORT_RPC_CHECK(MODULE, r.client.server != nullptr);
  if (bound < 0 || !r.client.server)
    std::printf("eeRpcInit: no server for 0x%x\n", PORT_SERVER_RPC_ID);
  eeRpcSendCommand(RPC_CMD_INIT, static_cast<uint32_t>(bootFromDisc));
  r.status.clockMs = 0;
  r.initialised = 1;
}

const void* eeRpcSendCommand(uint32_t command, ...)
{
  RpcClient& r = s_rpc;
  bool batch = (command & RPC_CMD_BATCH) != 0;
  if (batch && (command & RPC_CMD_SYNC))
  {
    std::printf("eeRpcSendCommand: command=0x%x, marked as sync, batch flag is discarded!\n",
                command);
    batch = false;
  }
  command &= ~RPC_CMD_BATCH;
  PORT_RPC_CHECK(MODULE, r.sendCursor == r.send);

  // Batched arguments are marshalled into the idle send buffer first, so that an entry that
  // would not fit can flush the batch before it is appended.
  RpcMarshal m{command, r.send, 0, 0};
  va_list args;
  va_start(args, command);
  const bool known = Marshal(m, &args);
  va_end(args);
  if (!known)
    return nullptr;

  if (batch)
  {
    PORT_RPC_CHECK(MODULE, m.recvSize == 0);
    const int32_t entry = 4 + m.sendSize;
    if (eeRpcBatchBytes() + entry + 4 > RPC_BUFFER_BYTES)
      eeRpcFlushBatch();
    PutWord(r.batchCursor, command);
    std::memcpy(r.batchCursor + 4, r.send, static_cast<size_t>(m.sendSize));
    r.batchCursor += entry;
    return nullptr;
  }

  PORT_RPC_CHECK(MODULE, m.sendSize >= 0 && m.sendSize <= RPC_BUFFER_BYTES);
  const bool ok = Call(command, r.send, RoundUp16(m.sendSize), RoundUp16(m.recvSize));
  r.sendCursor = r.send;
  return ok ? r.reply : nullptr;
}

void eeRpcFlushBatch()
{
  RpcClient& r = s_rpc;
  if (r.batchCursor != r.batch)
  {
    PutWord(r.batchCursor, RPC_BATCH_END);
    const int32_t size = eeRpcBatchBytes() + 4;
    PORT_RPC_CHECK(MODULE, size <= RPC_BUFFER_BYTES);
    Call(RPC_CMD_BATCH_RUN, r.batch, size, 0);
    r.batchCursor = r.batch;
  }
  if (const void* reply = eeRpcSendCommand(RPC_CMD_STATUS))
    std::memcpy(&r.status, reply, sizeof(IopStatusBlock));
}

const IopStatusBlock& eeRpcGetStatus()
{
  return s_rpc.status;
}

int eeRpcGetError()
{
  return s_rpc.error;
}

uint32_t eeRpcGetFailureCount()
{
  return s_rpc.failures;
}

int eeRpcIsBound()
{
  return s_rpc.client.server != nullptr;
}

int32_t eeRpcBatchBytes()
{
  return static_cast<int32_t>(s_rpc.batchCursor - s_rpc.batch);
}
