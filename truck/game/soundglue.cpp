// soundglue.cpp -- the sound modules' entries as the engine's start-up table and the game loop
// call them.
#include "port/bgm_rpc_ee.h"
#include "truck/engine/flow.h"
#include "truck/game/later.h"
#include "truck/game/sample.h"

namespace
{
constexpr int BANK_ROW = 1000;
} // namespace

// The engine's start-up entry for the sample banks.
int sound_InitBanks()
{
  return sample_Init();
}

// The game loop's general files: in its level-heap area (the area is not used, so no bytes) with
// their banks sent here, since the in-area load sends none; or as files of their own.
uint32_t samples_LoadBank(const char* name, void* dest)
{
  sample_SetGeneral(1);
  if (dest)
  {
    eeBgmLoadBank(BANK_ROW, 0, name);
    sample_LoadFileInArea(name, dest, 0);
  }
  else
    sample_LoadFile(name);
  sample_SetGeneral(0);
  return 0;
}

// The game loop's pause of the driver's voices (kind 5: every voice that plays) and its resume.
void sounddrv_PauseType(int type)
{
  eeBgmPauseAll(type, 0);
}

void sounddrv_ResumeType(int type)
{
  eeBgmResumeAll(type, 0);
}
