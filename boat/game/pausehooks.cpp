// pausehooks.cpp -- the pause overlay's hooks into the boat racer.
#include "boat/game/pausehooks.h"

#include "boat/engine/flow.h"
#include "boat/engine/padio.h"
#include "boat/game/audio.h"
#include "boat/game/audiodrv.h"
#include "boat/game/gameloop.h"
#include "boat/game/statemgr.h"
#include "car/frontend/pause.h"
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

// The overlay's sounds are the pause bank's four that have versions of their own to play while
// the game is paused (any other sound is dropped then): opening is the options sound the
// title's SQUARE plays, the rest its sounds 5, 21 and 19 (call-table ids 0-29 are bank 41's).
constexpr int OVERLAY_SOUNDS[] = {72, 5, 21, 19};
constexpr int OVERLAY_VOLUME = 0xff, OVERLAY_PAN = 0x9b, OVERLAY_CHANNEL = 5,
              OVERLAY_PRIORITY = 0x6e;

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

int pause_SoundGameId(int sound)
{
  return sound >= PAUSE_SOUND_OPEN && sound <= PAUSE_SOUND_CURSOR ? OVERLAY_SOUNDS[sound] : -1;
}

void pause_PlaySound(int sound)
{
  const int id = pause_SoundGameId(sound);
  if (id >= 0)
    audio_Call(id, OVERLAY_VOLUME, OVERLAY_PAN, OVERLAY_CHANNEL, OVERLAY_PRIORITY);
}
