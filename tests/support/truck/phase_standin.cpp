// phase_standin.cpp -- main's loading phase over the file layer's linear loading.
#include <cstdio>

#include "port/bgm_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "tests/support/truck/truck_main.h"

namespace truck_support
{
namespace
{
LoadingPhase s_kind = LoadingPhase::Direct;
int32_t s_liner = -1;
} // namespace

LoadingPhase BeginLoadingPhase(const char* name)
{
  s_kind = LoadingPhase::Direct;
  // Recording wins when both are given: the replay would serve the reads being recorded.
  if (GSettings.bLinearSave)
  {
    GSettings.bLinearLoad = 0;
    if (ps2LinerRecordOpen(name))
      s_kind = LoadingPhase::Record;
  }
  else if (GSettings.bLinearLoad)
  {
    eeLinerEnable(0);
    s_liner = eeLinerOpen(name, 1);
    if (s_liner > 0)
      s_kind = LoadingPhase::Replay;
    else
      std::printf("failed to open lin: %s\n", name);
  }
  ps2LinerTakeDelivered();
  if (s_kind == LoadingPhase::Direct)
    sysfile_BeginDirect();
  return s_kind;
}

LoadingPhaseEnd EndLoadingPhase()
{
  LoadingPhaseEnd end{s_kind, 0, 0};
  if (s_kind == LoadingPhase::Record)
    end.bytes = ps2LinerRecordClose();
  else if (s_kind == LoadingPhase::Replay)
  {
    end.bytes = ps2LinerTakeDelivered();
    // From where the replay stopped, the bytes to the liner's end.
    end.left = eeGdfSeek(s_liner, 0, 2);
    eeLinerClose();
    s_liner = -1;
  }
  if (!sysfile_IsDirect())
    sysfile_BeginDirect();
  s_kind = LoadingPhase::Direct;
  return end;
}
} // namespace truck_support
