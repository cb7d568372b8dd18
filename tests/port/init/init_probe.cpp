// init_probe.cpp -- a probe program that runs the launcher's start-up on a test disc and prints
// each step, with a stand-in of the port server that prints the commands it is sent.
#include <cstdio>
#include <cstring>

#include "console/ee/kernel.h"
#include "console/iop/loadcore.h"
#include "console/iop/module.h"
#include "console/iop/sifrpc.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "port/ps2Helper.h"
#include "port/ps2init.h"
#include "port/rpc_ee.h"

namespace
{
namespace iop = console::iop;

struct ServerState
{
  iop::SifRpcDataQueue queue;
  iop::SifRpcServerData server;
};
ServerState* s_state = nullptr;
uint8_t* s_receive = nullptr;
uint32_t* s_reply = nullptr;

void* Serve(int function, void*, int size)
{
  iop::Printf("hub_d: command 0x%08x, %d bytes\n", static_cast<unsigned>(function), size);
  s_reply[0] = 0; // the disk image's handle
  return s_reply;
}

void ServerThread(void*)
{
  iop::sceSifInitRpc(0);
  iop::sceSifSetRpcQueue(&s_state->queue, iop::GetThreadId());
  iop::sceSifRegisterRpc(&s_state->server, static_cast<int>(PORT_SERVER_RPC_ID), Serve, s_receive,
                         nullptr, nullptr, &s_state->queue);
  iop::sceSifRpcLoop(&s_state->queue);
}

int HubStart(int, char**)
{
  void* state = iop::AllocSysMemory(iop::ALLOC_FIRST, sizeof(ServerState), nullptr);
  s_receive =
      static_cast<uint8_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, iop::RPC_BUFFER_SIZE, nullptr));
  s_reply =
      static_cast<uint32_t*>(iop::AllocSysMemory(iop::ALLOC_FIRST, iop::RPC_BUFFER_SIZE, nullptr));
  if (!state || !s_receive || !s_reply)
    return iop::NO_RESIDENT_END;
  s_state = new (state) ServerState{};
  iop::ThreadParam param;
  param.entry = ServerThread;
  param.priority = 19;
  param.stack_size = 0x1000;
  param.name = "hub_d";
  const int thread = iop::CreateThread(param);
  if (thread <= 0 || iop::StartThread(thread, nullptr) < 0)
    return iop::NO_RESIDENT_END;
  return iop::RESIDENT_END;
}

void Trace(const char* step)
{
  std::printf("init: %s\n", step);
}
} // namespace

int main(int argc, char** argv)
{
  console::ee::InitKernel();
  // The disc's HUB_D.IRX is a stand-in file; this program serves it.
  iop::RegisterBuiltinModule({"HUB_D", HubStart, nullptr, 0x4000});
  ps2SetInitTrace(Trace);
  ps2Init(argc, argv);
  std::printf("probe: start-up done, disk image open %d\n", ps2IsDiImageOpen());
  std::fflush(stdout);
  return 0;
}
