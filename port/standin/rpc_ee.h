// rpc_ee.h -- stand-in of the port server's RPC client (service 0x19740310) as far as the
// start-up uses it: binding, the init command and single synchronous commands.
#pragma once

#include <cstdint>

constexpr uint32_t PORT_SERVER_RPC_ID = 0x19740310;

// Binds the service (waiting until the server has registered it) and sends 0x80000001 with
// bootFromDisc. Called once by the start-up.
void eeRpcInit(int bootFromDisc);
// Sends command with size bytes of arguments and waits; the reply buffer (replySize bytes), or
// nullptr when the service is not bound or the call failed. The batch bit is cleared before
// the word leaves.
const uint32_t* eeRpcSendCommand(uint32_t command, const void* arguments = nullptr, int size = 0,
                                 int replySize = 0);
// 1 once eeRpcInit has bound the service.
int eeRpcIsBound();
