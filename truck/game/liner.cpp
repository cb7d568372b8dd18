// liner.cpp -- the loading phases' batches over the music and archive driver's liner files and
// the file layer's recording.
#include "truck/game/liner.h"

#include <cstdio>
#include <cstring>

#include "port/bgm_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"

namespace
{
int32_t s_handle = -1;
bool s_archiveMode = false;
char s_hostName[128];
LinerPhase s_phase = LinerPhase::None;
// The phase reads the archive directly because its batch did not open under "-ll": a missing
// batch costs time, not the phase's files.
bool s_directForMissing = false;

char s_name[128];

void EndPhase()
{
  if (s_handle >= 0)
  {
    const int32_t delivered = ps2LinerTakeDelivered();
    // From where the replay stopped, the batch's bytes to its end: a stale recording when not 0.
    const int32_t left = eeGdfSeek(s_handle, 0, 2);
    eeLinerClose();
    std::printf("liner: replayed %d bytes of %s, %d left over\n", delivered, s_name, left);
  }
  s_handle = -1;
  if (s_phase == LinerPhase::Record)
    std::printf("liner: recorded %d bytes into %s\n", ps2LinerRecordClose(), s_hostName);
  if (s_directForMissing)
    sysfile_EndDirect();
  s_directForMissing = false;
  s_phase = LinerPhase::None;
}
} // namespace

void liner_Open(const char* name)
{
  if (name == nullptr)
  {
    const bool open = s_handle >= 0;
    EndPhase();
    if (open)
      std::printf("***Close* the liner file!\n");
    s_hostName[0] = '\0';
    return;
  }
  EndPhase();
  if (!s_archiveMode)
  {
    eeLinerEnable(0);
    s_archiveMode = true;
  }
  const bool fromDisc = GSettings.bCd != 0;
  if (!fromDisc && GSettings.bLinearSave)
  {
    // Recording: the replay would serve the reads being recorded.
    GSettings.bLinearLoad = 0;
    std::snprintf(s_hostName, sizeof(s_hostName), "%s", name);
    s_phase = ps2LinerRecordOpen(s_hostName) ? LinerPhase::Record : LinerPhase::Direct;
    std::printf("***Open* the liner file : %s \n", name);
    return;
  }
  // The driver answers 0 for a batch the archive does not hold.
  ps2LinerTakeDelivered();
  std::snprintf(s_name, sizeof(s_name), "%s", name);
  s_handle = eeLinerOpen(name, 1);
  if (s_handle == 0)
    s_handle = -1;
  if (fromDisc)
  {
    if (s_handle < 0)
      std::printf("***ERROR***: cann't open the liner file:%s\n", name);
    std::printf("\n***Open* the liner file : %s \n", name);
  }
  else
  {
    std::snprintf(s_hostName, sizeof(s_hostName), "%s", name);
    std::printf("***Open* the liner file : %s \n", name);
  }
  if (!GSettings.bLinearLoad)
    s_phase = LinerPhase::Direct;
  else if (s_handle >= 0)
    s_phase = LinerPhase::Replay;
  else
  {
    // Every read of the phase would fail against a batch that is not there.
    if (!sysfile_IsDirect())
    {
      sysfile_BeginDirect();
      s_directForMissing = true;
    }
    s_phase = LinerPhase::Direct;
  }
}

int32_t liner_Handle()
{
  return s_handle;
}

LinerPhase liner_Phase()
{
  return s_phase;
}

const char* liner_HostName()
{
  return s_hostName;
}
