// echo_server.cpp -- the echo server's thread and service function.
#include "tests/iop/echo/echo_server.h"

#include <cstring>

#include "console/iop/module.h"
#include "console/iop/sifrpc.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"

namespace echo
{
namespace
{
namespace iop = console::iop;

// Everything a 32-bit word may point at lives in I/O-processor RAM.
struct ServerState
{
  iop::SifRpcDataQueue queue;
  iop::SifRpcServerData server;
  EchoInfo last;
  EchoInfo previous;
};

ServerState* s_state = nullptr;
uint8_t* s_receive = nullptr;
uint8_t* s_reply = nullptr;

void* Serve(int function, void* data, int size)
{
  ServerState& st = *s_state;
  st.previous = st.last;
  uint32_t sum = 0;
  for (int i = 0; i < size; ++i)
    sum += static_cast<const uint8_t*>(data)[i];
  st.last = {function, size, st.previous.calls + 1, sum};
  if (function == ECHO_FN_HOLD && size >= 4)
  {
    uint32_t us;
    std::memcpy(&us, data, 4);
    iop::DelayThread(us);
  }
  if (function == ECHO_FN_INFO)
    std::memcpy(s_reply, &st.previous, sizeof(EchoInfo));
  else
    std::memcpy(s_reply, data, static_cast<size_t>(size));
  return s_reply;
}

void ServerThread(void*)
{
  iop::sceSifInitRpc(0);
  iop::sceSifSetRpcQueue(&s_state->queue, iop::GetThreadId());
  iop::sceSifRegisterRpc(&s_state->server, static_cast<int>(ECHO_SID), Serve, s_receive, nullptr,
                         nullptr, &s_state->queue);
  iop::Printf("echo server registered\n");
  iop::sceSifRpcLoop(&s_state->queue);
}
} // namespace

int EchoStart(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-fail") == 0)
      return iop::NO_RESIDENT_END;
  void* state = iop::AllocSysMemory(iop::ALLOC_FIRST, sizeof(ServerState), nullptr);
  s_receive =
      static_cast<uint8_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, iop::RPC_BUFFER_SIZE, nullptr));
  s_reply =
      static_cast<uint8_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, iop::RPC_BUFFER_SIZE, nullptr));
  if (!state || !s_receive || !s_reply)
    return iop::NO_RESIDENT_END;
  s_state = new (state) ServerState{};
  iop::ThreadParam param;
  param.entry = ServerThread;
  param.priority = ECHO_PRIORITY;
  param.stack_size = 0x1000;
  param.name = "echo";
  const int thread = iop::CreateThread(param);
  if (thread <= 0 || iop::StartThread(thread, nullptr) < 0)
    return iop::NO_RESIDENT_END;
  return iop::RESIDENT_END;
}
} // namespace echo
