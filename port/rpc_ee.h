// rpc_ee.h -- the port server's RPC client (service 0x19740310): binding, synchronous commands,
// the per-frame command batch and the server's status block.
//
// A command word carries bit 31 (synchronous, may get a reply), bit 30 (batched: collected in
// the 4 KB batch buffer and sent by the next eeRpcFlushBatch; cleared before the word leaves
// this processor), the group in bits 16-27 and the function in bits 0-15. Main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "port/port_program.h"

constexpr uint32_t PORT_SERVER_RPC_ID = 0x19740310;
constexpr uint32_t RPC_CMD_SYNC = 0x80000000;
constexpr uint32_t RPC_CMD_BATCH = 0x40000000;
constexpr uint32_t RPC_GROUP_MASK = 0x0FFF0000;
constexpr uint32_t RPC_GROUP_SYSTEM = 0x00000;
constexpr uint32_t RPC_GROUP_DI = 0x10000;
constexpr uint32_t RPC_GROUP_NOARGS = 0x20000;
constexpr uint32_t RPC_GROUP_SOUND = 0x30000;

constexpr uint32_t RPC_CMD_INIT = 0x80000001;
constexpr uint32_t RPC_CMD_TICK_ON = 0x80000003;
constexpr uint32_t RPC_CMD_TICK_OFF = 0x80000004;
constexpr uint32_t RPC_CMD_BATCH_RUN = 0x80000005;
constexpr uint32_t RPC_CMD_STATUS = 0x80000007;
constexpr uint32_t RPC_CMD_COPY_TO_EE = 0x80000009;
constexpr uint32_t RPC_BATCH_END = 6; // ends an RpcBatch

constexpr int32_t RPC_BUFFER_BYTES = 4096;

// The reply of the status command: five words the server writes, then bytes an earlier reply
// left behind (no meaning).
struct IopStatusBlock
{
  uint32_t clockMs;     // I/O-processor clock, milliseconds
  uint32_t freeMemory;  // total free I/O-processor memory, bytes
  uint32_t largestFree; // largest free block, bytes
  uint32_t endFlags[2]; // SPU2 voice end flags of cores 0 and 1 at the latest commit
  uint32_t leftOver[9];
};
static_assert(sizeof(IopStatusBlock) == 56);
static_assert(__builtin_offsetof(IopStatusBlock, endFlags) == 12);

// Handed to a group's marshaller: it writes the arguments at args and says how many bytes it
// wrote and how many reply bytes the command expects.
struct RpcMarshal
{
  uint32_t command; // bit 30 already cleared
  uint8_t* args;
  int32_t sendSize;
  int32_t recvSize;
};

// Binds the service and sends the init command with bootFromDisc; once (a second call does
// nothing). Called by the platform start-up.
void eeRpcInit(int bootFromDisc);

// Sends or batches one command; the arguments are 32-bit values, strings or record pointers as
// the group's marshaller takes them. Returns the reply buffer for a command sent at once, or
// null for a batched one. A call the platform refuses or fails also gives null: the reply
// buffer is cleared rather than left holding an earlier reply, and eeRpcGetError tells why.
// A batched command that would not fit in the batch buffer flushes the batch first.
const void* eeRpcSendCommand(uint32_t command, ...);

// Sends the collected batch (if any), then fetches the status block. Once per frame, from the
// sound client's frame update.
void eeRpcFlushBatch();

// The status block of the latest successful status command.
const IopStatusBlock& eeRpcGetStatus();

// The SIF error of the latest call (0 when it succeeded), and how many calls have failed.
int eeRpcGetError();
uint32_t eeRpcGetFailureCount();
// 1 once eeRpcInit has bound the service to a server.
int eeRpcIsBound();

// Bytes waiting in the batch buffer (terminator not counted).
int32_t eeRpcBatchBytes();

// The port layer's precondition stop: "rpcAssert failed: %s[%d]\n" with the module name and
// the line. Only the launcher's build checks; the others go on.
[[noreturn]] void eeRpcAssertFailed(const char* module, int line);

#if PORT_PROGRAM == PORT_PROGRAM_HUB
#define PORT_RPC_CHECKED 1
#else
#define PORT_RPC_CHECKED 0
#endif

#define PORT_RPC_CHECK(module, condition)                                                          \
  do                                                                                               \
  {                                                                                                \
    if (PORT_RPC_CHECKED && !(condition))                                                          \
      eeRpcAssertFailed(module, __LINE__);                                                         \
  } while (0)

// The group marshallers (di_rpc_ee, sound_rpc_ee).
void diRpcSendCommand(RpcMarshal& m, va_list* args);
void sndRpcSendCommand(RpcMarshal& m, va_list* args);
