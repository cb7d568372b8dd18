// echo_server.h -- a small I/O-processor RPC server for tests: it answers each call with the
// data it was sent, or with a record of what it saw.
#pragma once

#include <cstdint>

namespace echo
{
constexpr uint32_t ECHO_SID = 0x0EC40001;
constexpr int ECHO_FN_ECHO = 1; // reply = the data sent
constexpr int ECHO_FN_INFO = 2; // reply = EchoInfo of the previous call
constexpr int ECHO_FN_HOLD = 3; // waits word 0 microseconds, then echoes
constexpr int ECHO_PRIORITY = 19;

// Reply of ECHO_FN_INFO.
struct EchoInfo
{
  int32_t function;
  int32_t size;
  uint32_t calls;
  uint32_t checksum; // sum of the bytes received
};
static_assert(sizeof(EchoInfo) == 16);

// The module's start: starts the server thread and stays resident; with the argument "-fail"
// it gives up at once (NO_RESIDENT_END), as a module whose thread cannot be made.
int EchoStart(int argc, char** argv);
} // namespace echo
