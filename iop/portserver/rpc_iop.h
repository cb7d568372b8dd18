// rpc_iop.h -- the port server's RPC service 0x19740310: module start, the service function,
// command records, batches, the status block and the tick.
//
// A command word (RpcCommand): bit 31 synchronous (part of the word's identity), bits 16-27
// the group (0 system, 1 disk image, 3 sound), bits 0-15 the function. Arguments follow as
// little-endian words and zero-terminated strings packed without padding.
#pragma once

#include <cstdint>

constexpr uint32_t RPC_IOP_SID = 0x19740310;
constexpr uint32_t RPC_GROUP_MASK = 0x0FFF0000;
constexpr uint32_t RPC_GROUP_SYSTEM = 0x00000000;
constexpr uint32_t RPC_GROUP_DI = 0x00010000;
constexpr uint32_t RPC_GROUP_SOUND = 0x00030000;
constexpr uint32_t RPC_BATCH_END = 6; // the word that ends an RpcBatch
constexpr uint32_t RPC_IOP_BUFFER = 4096;
constexpr uint32_t RPC_STATUS_WORDS = 5;

// System words.
constexpr uint32_t RPC_CMD_INIT = 0x80000001;
constexpr uint32_t RPC_CMD_TICK_ON = 0x80000003;
constexpr uint32_t RPC_CMD_TICK_OFF = 0x80000004;
constexpr uint32_t RPC_CMD_BATCH = 0x80000005;
constexpr uint32_t RPC_CMD_STATUS = 0x80000007;
constexpr uint32_t RPC_CMD_SEND_TO_EE = 0x80000009;

// One executed command. The handler reads its arguments through the helpers below, which
// never read past argsSize (the bytes received after the command word); a read that would
// sets `fault` and the command has no effect.
struct IopCommandRecord
{
  uint32_t command;
  const uint8_t* args;
  uint8_t* reply;
  int32_t replyLen;
  int32_t argsUsed;
  uint32_t argsSize;
  bool fault;
};

// The next argument word (0 and fault when it is not all there).
uint32_t rpcArgWord(IopCommandRecord* rec);
// The next argument string, in place; nullptr and fault when its terminator is not inside the
// received bytes.
const char* rpcArgString(IopCommandRecord* rec);
// Writes reply word n.
void rpcReplyWord(IopCommandRecord* rec, int n, uint32_t value);

// The module entry: starts the RPC server thread; 0 (resident).
int rpcIopStart(int argc, char** argv);

// The service function: runs one request (a batch for RPC_CMD_BATCH) and commits the sound
// changes; returns the reply buffer.
void* rpcIopServe(int function, void* data, int size);

// Executes one command; false when its word is unknown (a batch is then abandoned).
bool process_cmd(IopCommandRecord* rec);
