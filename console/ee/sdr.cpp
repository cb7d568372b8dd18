// sdr.cpp -- the remote sound library's RPC client.
#include "console/ee/sdr.h"

#include <atomic>
#include <cstdarg>

#include "console/base/log.h"
#include "console/ee/kernel.h"
#include "console/ee/sif.h"
#include "console/iop/sdrdrv.h"
#include "console/iop/sound.h"

namespace console::ee::sdr
{
namespace
{
namespace isdr = console::iop::sdr;

// Send and receive buffers must lie in main memory or the program's image: static data.
alignas(64) isdr::SdrRequest s_request;
alignas(64) int32_t s_reply[4];
sceSifClientData s_client;
std::atomic<bool> s_bound{false};
int s_lock = 0; // a kernel semaphore: a thread blocked in a call keeps the others out

void ForgetBinding(void*)
{
  s_bound = false;
}
} // namespace

int RemoteInit()
{
  static const bool s_once = []
  {
    AddIopRebootHook(ForgetBinding, nullptr);
    s_lock = CreateSema({1, 1});
    return true;
  }();
  (void)s_once;
  console::iop::StartSoundClock();
  s_bound = false;
  if (sceSifBindRpc(&s_client, isdr::SDR_RPC_SID, 0) < 0 || !s_client.server)
  {
    Log("sdr: the remote sound service is not registered (is SDRDRV loaded?)");
    return ERR_NOT_BOUND;
  }
  s_bound = true;
  return 0;
}

int32_t Remote(uint32_t command, uint32_t arg0, uint32_t arg1, uint32_t arg2, uint32_t arg3,
               uint32_t arg4)
{
  if (!s_bound)
  {
    Log("sdr: remote command 0x%x before RemoteInit", command);
    return ERR_NOT_BOUND;
  }
  WaitSema(s_lock);
  s_request = {{arg0, arg1, arg2, arg3, arg4}};
  const int rc = sceSifCallRpc(&s_client, static_cast<int>(command), 0, &s_request,
                               sizeof(s_request), s_reply, sizeof(s_reply[0]), nullptr, nullptr);
  const int32_t result = rc < 0 ? ERR_RPC : s_reply[0];
  SignalSema(s_lock);
  if (rc < 0)
    Log("sdr: remote command 0x%x failed (%d)", command, rc);
  return result;
}
} // namespace console::ee::sdr

extern "C" int sceSdRemoteInit()
{
  return console::ee::sdr::RemoteInit();
}

extern "C" int sceSdRemote(int arg_count, int command, ...)
{
  uint32_t args[5] = {};
  if (arg_count < 0 || arg_count > 5)
  {
    console::Log("sdr: remote command 0x%x with %d arguments (at most 5)", command, arg_count);
    return console::ee::sdr::ERR_RPC;
  }
  va_list list;
  va_start(list, command);
  for (int i = 0; i < arg_count; ++i)
    args[i] = va_arg(list, uint32_t);
  va_end(list);
  return console::ee::sdr::Remote(static_cast<uint32_t>(command), args[0], args[1], args[2],
                                  args[3], args[4]);
}
