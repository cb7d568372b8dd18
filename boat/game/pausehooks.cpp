// pausehooks.cpp -- the pause overlay's hooks into the boat racer.
#include "boat/game/pausehooks.h"

#include "boat/engine/flow.h"
#include "boat/engine/padio.h"
#include "boat/game/audiodrv.h"
#include "boat/game/gameloop.h"
#include "boat/game/statemgr.h"
#include "car/portglue/sndstream.h"
#include "port/sound_rpc_ee.h"

namespace
{
int32_t s_allowed;
int32_t s_allowedBefore;

bool SoundModes()
{
  return statemgr_GameState == STATEMGR_ATTRACT || statemgr_GameState == STATEMGR_RACE ||
         statemgr_GameState == STATEMGR_HISCORE;
}

void StopBothVibrations()
{
  padio_StopVibration(0);
  padio_StopVibration(1);
}
} // namespace

void pause_Allow(int flag)
{
  s_allowedBefore = s_allowed;
  s_allowed = flag;
}

void pause_RestoreAllow()
{
  s_allowed = s_allowedBefore;
}

int pause_IsAllowed()
{
  return s_allowed;
}

void pause_SetPaused(int paused)
{
  gameloop_PauseFlags[GAMELOOP_PAUSED] = paused ? 1u : 0u;
}

int pause_IsPaused()
{
  return gameloop_PauseFlags[GAMELOOP_PAUSED] != 0;
}

int pause_IsFrozen()
{
  return gameloop_PauseFlags[GAMELOOP_FROZEN] != 0;
}

void pause_OnPause(int pausing)
{
  if (!SoundModes())
    return;
  if (pausing)
  {
    sndPauseVoiceStream();
    sndStreamPause();
    StopBothVibrations();
    padio_UseMenuConfig();
    return;
  }
  if (pause_IsFrozen())
    return;
  sndStreamResume();
  sndResumeVoiceStream();
  if (statemgr_GameState == STATEMGR_RACE)
    padio_UseRaceConfig();
}

void pause_OnExitConfirm(int open, int keepMuted)
{
  if (open)
  {
    sndMute();
    sndStreamPause();
    StopBothVibrations();
    gameloop_PauseFlags[GAMELOOP_FROZEN] = 1;
    padio_UseMenuConfig();
    return;
  }
  sndStreamResume();
  if (!keepMuted)
    sndUnmute();
  padio_UseRaceConfig();
  gameloop_PauseFlags[GAMELOOP_FROZEN] = 0;
}

int pause_RaceRunning()
{
  return statemgr_GameState == STATEMGR_RACE;
}

int pause_PadsNeeded()
{
  return game_TwoPlayer ? 2 : 1;
}
