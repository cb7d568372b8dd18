// sdrdrv.cpp -- the SDRDRV built-in: its RPC server thread and the commands it runs.
#include "console/iop/sdrdrv.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/base/log.h"
#include "console/iop/libsd.h"
#include "console/iop/loadcore.h"
#include "console/iop/sifrpc.h"
#include "console/iop/sound.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"

namespace console::iop::sdr
{
namespace
{
constexpr int SERVER_PRIORITY = 24;

// Everything the RPC layer keeps a 32-bit word of lives in I/O-processor RAM.
struct ServerState
{
  SifRpcDataQueue queue;
  SifRpcServerData server;
  int32_t reply[4];
  uint8_t receive[RPC_BUFFER_SIZE];
};

ServerState* s_state = nullptr;

void* Dispatch(int function, void* data, int size)
{
  SdrRequest request{};
  std::memcpy(&request, data, std::min<size_t>(sizeof(request), size > 0 ? size : 0));
  s_state->reply[0] = Serve(static_cast<uint32_t>(function), request);
  return s_state->reply;
}

void ServerThread(void*)
{
  sceSifInitRpc(0);
  sceSifSetRpcQueue(&s_state->queue, GetThreadId());
  sceSifRegisterRpc(&s_state->server, static_cast<int>(SDR_RPC_SID), Dispatch, s_state->receive,
                    nullptr, nullptr, &s_state->queue);
  sceSifRpcLoop(&s_state->queue);
}

int SdrdrvStart(int, char**)
{
  if (!IsModuleLoaded("LIBSD"))
  {
    Log("sdrdrv: LIBSD is not resident; load it first");
    return NO_RESIDENT_END;
  }
  void* memory = AllocSysMemory(ALLOC_FIRST, sizeof(ServerState), nullptr);
  if (!memory)
    return NO_RESIDENT_END;
  s_state = new (memory) ServerState{};
  ThreadParam param;
  param.entry = ServerThread;
  param.priority = SERVER_PRIORITY;
  param.stack_size = 0x800;
  param.name = "sdrdrv";
  const int thread = CreateThread(param);
  if (thread <= 0 || StartThread(thread, nullptr) < 0)
    return NO_RESIDENT_END;
  StartSoundClock();
  return RESIDENT_END;
}

void SdrdrvReset()
{
  s_state = nullptr; // its memory went with the reboot
}

[[maybe_unused]] const bool s_registered = []
{
  RegisterBuiltinModule({"SDRDRV", SdrdrvStart, SdrdrvReset, 0x6C00});
  return true;
}();
} // namespace

int32_t Serve(uint32_t command, const SdrRequest& r)
{
  const uint32_t* a = r.args;
  // Entry words and transfer modes are 16 bits wide: a wider one is refused, not truncated.
  auto narrow = [&](int i, uint16_t* out)
  {
    if (a[i] > 0xFFFF)
    {
      Log("sdrdrv: command 0x%x: argument %d (0x%x) does not fit 16 bits", command, i, a[i]);
      return false;
    }
    *out = static_cast<uint16_t>(a[i]);
    return true;
  };
  uint16_t word = 0;
  switch (command)
  {
  case CMD_SET_PARAM:
  case CMD_SET_SWITCH:
  case CMD_SET_ADDR:
    if (!narrow(0, &word))
      return sd::ERR_BAD_ENTRY;
    break;
  case CMD_VOICE_TRANS:
  case CMD_BLOCK_TRANS:
    if (!narrow(1, &word))
      return sd::ERR_BAD_MODE;
    break;
  default:
    break;
  }
  switch (command)
  {
  case CMD_INIT:
    return sd::Init(static_cast<int>(a[0]));
  case CMD_SET_PARAM:
    return sd::SetParam(word, static_cast<uint16_t>(a[1])); // the register keeps 16 bits
  case CMD_SET_SWITCH:
    return sd::SetSwitch(word, a[1]);
  case CMD_SET_ADDR:
    return sd::SetAddr(word, a[1]);
  case CMD_VOICE_TRANS:
    return sd::VoiceTransIop(static_cast<int>(a[0]), word, a[2], a[3], a[4]);
  case CMD_BLOCK_TRANS:
    return sd::BlockTrans(static_cast<int>(a[0]), word, a[2], a[3], a[4]);
  case CMD_BLOCK_TRANS_STATUS:
    return static_cast<int32_t>(
        sd::BlockTransStatus(static_cast<int>(a[0]), static_cast<int>(a[1])));
  default:
    Log("sdrdrv: remote command 0x%x is not served", command);
    return ERR_UNKNOWN_COMMAND;
  }
}
} // namespace console::iop::sdr
