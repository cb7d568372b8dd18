// standins_race.cpp -- STAND-INS of the game seed, the race and the results stage.
#include "tests/support/boat/standins_race.h"

#include <cstring>

#include "boat/engine/timer.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/link.h"
#include "boat/game/link_host.h"
#include "boat/game/llstream.h"
#include "boat/game/nvram.h"
#include "boat/game/pausehooks.h"
#include "boat/game/audio.h"
#include "tests/support/boat/standins_screens.h"
#include "boat/game/statemgr.h"
#include "boat/sim/racer.h"
#include "tests/support/call_log.h"

namespace
{
constexpr uint32_t START_BUTTONS = 0x12;

std::vector<std::string> s_log;
int s_raceFrames = 90;
int s_qualified = 0;
int s_races = 0;
int s_frame = 0;
int s_racing = 0;
int s_seedPhase = 0;
int s_hiscorePhase = 0;

const test_support::CallLog Record{&s_log};
} // namespace

namespace standin_race
{
void Reset()
{
  s_log.clear();
  s_raceFrames = 90;
  s_qualified = 0;
  s_races = 0;
  s_frame = 0;
  s_racing = 0;
  s_seedPhase = 0;
  s_hiscorePhase = 0;
}

std::vector<std::string>& Log()
{
  return s_log;
}

void SetRaceFrames(int frames)
{
  s_raceFrames = frames;
}

void SetQualified(int qualified)
{
  s_qualified = qualified;
}

int Races()
{
  return s_races;
}
} // namespace standin_race

__attribute__((weak)) void statemgr_Select(int first)
{
  if (first)
  {
    s_seedPhase = 0;
    return;
  }
  // Alone there is nobody to wait for: set up and start at once.
  Record("statemgr_Select");
  statemgr_SetupGame();
  race_Start(1);
  llClose();
  statemgr_SwitchMode(STATEMGR_RACE);
}

__attribute__((weak)) void statemgr_SetupGame()
{
  Record("statemgr_SetupGame %d %d", statemgr_Vars.chosenTrack, statemgr_Vars.chosenBoat[0]);
  // A race of one: the player alone.
  racerCount = humanCount = 1;
  droneCount = localSlot = 0;
  racer_Table[0] = RacerRecord{};
  racer_Table[0].boat = static_cast<uint16_t>(statemgr_Vars.chosenBoat[0]);
  nvram_StartRaceTimer();
}

__attribute__((weak)) void race_Start(int)
{
  Record("race_Start");
  ++s_races;
  s_frame = 0;
  s_racing = 1;
  gameloop_SetUpdateMode(race_Update, 0);
  gameloop_SetDrawMode(race_Draw, 0);
}

__attribute__((weak)) void race_Update(int32_t)
{
  if (s_racing && ++s_frame >= s_raceFrames)
  {
    // The player finishes first as the race runs out.
    racer_Table[0].place = 1;
    racer_Table[0].finishTime = static_cast<float>(s_frame) / 60.0f;
    race_End(1, s_qualified);
  }
}

void race_Draw(int32_t) {}

__attribute__((weak)) void race_End(int toStateManager, int qualified)
{
  if (!s_racing)
    return;
  s_racing = 0;
  Record("race_End %d %d", toStateManager, qualified);
  if (toStateManager)
    statemgr_RaceOver(qualified);
}

__attribute__((weak)) void statemgr_HiscoreStage(int first)
{
  StateMgrVars& v = statemgr_Vars;
  if (first)
    s_hiscorePhase = 0;
  if (s_hiscorePhase == 0)
  {
    hiscore_Enter(v.hiscoreFromRace, v.chosenTrack < 0 ? 0 : v.chosenTrack, v.chosenBoat[0], 0.0f);
    timer_Set(v.timer, 0);
    // The stand-in asks for no initials: straight to the table.
    v.creditsShown = 1;
    credits_ResetPrompt();
    controls_ClearPressed();
    nvram_Save();
    v.shownSeconds = v.hiscoreSeconds;
    s_hiscorePhase = 3;
    return;
  }
  float left = v.hiscoreSeconds - static_cast<float>(timer_GetElapsed(v.timer)) / 60.0f;
  if (left < 0.0f)
    left = 0.0f;
  v.shownSeconds = left;
  if ((controls_GetPressed(START_BUTTONS, 0) & START_BUTTONS) || left <= 0.0f)
  {
    const int fromRace = v.hiscoreFromRace;
    audio_Call(0x168, 0xff, 0x7f, 14, 0x68);
    if (fromRace)
      audio_Call(0x161, 0xe1, 0, 5, 0x6e);
    hiscore_UnloadScene();
    v.cameFromAttract = fromRace ? 0 : 1;
    v.hiscoreFromRace = 0;
    statemgr_SwitchMode(STATEMGR_FRONTEND);
    audio_FadeOutId(0x161, 0.5f);
  }
}

// The race's part of the machine link's host: no race, no racers.
__attribute__((weak)) void linkhost_LocalRacerControls(uint8_t out[28])
{
  std::memset(out, 0, 28);
}
__attribute__((weak)) void linkhost_SetRacerControls(int, const uint8_t*) {}
__attribute__((weak)) void linkhost_ClearRacerControls(int) {}
__attribute__((weak)) void linkhost_CopyPlayer0ToLocal() {}
__attribute__((weak)) void linkhost_Snapshot(int, NetlinkSnapshot* out)
{
  *out = NetlinkSnapshot{};
}
__attribute__((weak)) void linkhost_ShowOutOfSync(int) {}
