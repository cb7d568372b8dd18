// standins_seed.cpp -- STAND-INS of the game seed, the high-score stage and the race's part of
// the machine link's host; their calls go to the race stand-in's log.
#include <cstring>

#include "boat/engine/timer.h"
#include "boat/game/audio.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/link.h"
#include "boat/game/link_host.h"
#include "boat/game/llstream.h"
#include "boat/game/nvram.h"
#include "boat/game/pausehooks.h"
#include "boat/game/statemgr.h"
#include "boat/sim/racer.h"
#include "tests/support/boat/standins_race.h"
#include "tests/support/boat/standins_screens.h"
#include "tests/support/call_log.h"

namespace
{
constexpr uint32_t START_BUTTONS = 0x12;

int s_hiscorePhase = 0;

const test_support::CallLog Record{&standin_race::Log()};
} // namespace

void statemgr_Select(int first)
{
  if (first)
    return;
  // Alone there is nobody to wait for: set up and start at once.
  Record("statemgr_Select");
  statemgr_SetupGame();
  race_Start(1);
  llClose();
  statemgr_SwitchMode(STATEMGR_RACE);
}

void statemgr_SetupGame()
{
  Record("statemgr_SetupGame %d %d", statemgr_Vars.chosenTrack, statemgr_Vars.chosenBoat[0]);
  // A race of one: the player alone.
  racerCount = humanCount = 1;
  droneCount = localSlot = 0;
  racer_Table[0] = RacerRecord{};
  racer_Table[0].boat = static_cast<uint16_t>(statemgr_Vars.chosenBoat[0]);
  nvram_StartRaceTimer();
}

void statemgr_HiscoreStage(int first)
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
void linkhost_LocalRacerControls(uint8_t out[28])
{
  std::memset(out, 0, 28);
}
void linkhost_SetRacerControls(int, const uint8_t*) {}
void linkhost_ClearRacerControls(int) {}
void linkhost_CopyPlayer0ToLocal() {}
void linkhost_Snapshot(int, NetlinkSnapshot* out)
{
  *out = NetlinkSnapshot{};
}
void linkhost_ShowOutOfSync(int) {}
