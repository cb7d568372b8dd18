// rpc_ee.cpp -- stand-in RPC client: binding and synchronous commands.
#include "port/standin/rpc_ee.h"

#include <cstdio>
#include <cstring>

#include "console/ee/kernel.h"
#include "console/ee/sif.h"

namespace
{
constexpr int BUFFER_SIZE = 4096;

sceSifClientData s_client;
alignas(64) uint8_t s_send[BUFFER_SIZE];
alignas(64) uint32_t s_reply[BUFFER_SIZE / 4];
int s_bound = 0;
} // namespace

void eeRpcInit(int bootFromDisc)
{
  // The server registers its service from its own thread once loaded: wait for it.
  while (sceSifBindRpc(&s_client, PORT_SERVER_RPC_ID, 0) < 0 || !s_client.server)
    console::ee::WaitVBlankStart();
  s_bound = 1;
  const uint32_t word = static_cast<uint32_t>(bootFromDisc);
  eeRpcSendCommand(0x80000001, &word, 4);
}

const uint32_t* eeRpcSendCommand(uint32_t command, const void* arguments, int size, int replySize)
{
  if (!s_bound || size < 0 || size > BUFFER_SIZE || replySize < 0 || replySize > BUFFER_SIZE)
    return nullptr;
  if (size)
    std::memcpy(s_send, arguments, static_cast<size_t>(size));
  const int function = static_cast<int>(command & ~0x40000000u);
  if (sceSifCallRpc(&s_client, function, 0, s_send, size, s_reply, replySize, nullptr, nullptr) < 0)
    return nullptr;
  return s_reply;
}

int eeRpcIsBound()
{
  return s_bound;
}
