// gameseed.cpp -- the game-seed sequence, the race set-up from the merged seeds and the
// high-score stage.
#include "boat/game/gameseed.h"
#include "boat/game/menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/timer.h"
#include "boat/engine/track.h"
#include "boat/engine/watchdog.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/hud.h"
#include "boat/game/llstream.h"
#include "boat/game/nvram.h"
#include "boat/game/race.h"
#include "boat/game/audio.h"
#include "boat/game/link.h"
#include "boat/game/attract.h"
#include "boat/game/coins.h"
#include "boat/game/credits.h"
#include "boat/game/hiscore.h"
#include "boat/game/lamps.h"
#include "boat/game/settings.h"
#include "boat/game/statemgr.h"
#include "boat/sim/game.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "car/portglue/loadscr.h"
#include "port/ps2LoadEffect.h"

namespace
{
constexpr int SOUND_SELECT_MUSIC = 0x164;
constexpr int SOUND_SEED_WAIT = 0x17e;
constexpr int SOUND_STARTER_BOAT = 0x17d;
constexpr int SOUND_OTHER_BOAT = 0x17c;
constexpr uint32_t START_BUTTONS = 0x12;
constexpr uint32_t FAST_BUTTON = 0x10;
// The go wait: at most this many ticks before the silent units are left behind; the go is
// resent every 301.
constexpr uint32_t GO_WAIT_TICKS = 600;
constexpr uint32_t GO_RESEND_TICKS = 301;

struct SeedSequence
{
  int phase;
  uint32_t calls;
  int announcement;
};
SeedSequence s_seq;
int s_hiscorePhase = 0;
int s_consecutiveWins = 0;

StateMgrVars& V = statemgr_Vars;

// The four boats a new player is offered first.
bool StarterBoat(int boat)
{
  return boat >= 0 && boat < 4;
}

int OurUnit()
{
  return netlink_Module().unit & 3;
}

float ShownSeconds()
{
  return static_cast<float>(timer_GetElapsed(V.timer)) / 60.0f;
}

void SendMessage(int type)
{
  netlink_Send(type, 0, 0);
}

// The loading screen's hint by the progress groups.
const char* ProgressMessage()
{
  const uint32_t* g = track_GetGroupFlags();
  if (!g[0])
    return "finish_easy";
  if (!g[1])
    return "finish_mid";
  if (g[2] && g[3] && g[4])
    return "all_tracks_unlocked";
  if (g[2] || g[3] || g[4])
    return "finish_next";
  return "finish_hard";
}

void Phase0()
{
  watchdog_SetTimeout(10000);
  netlink_ResetGroup(0);
  netlink_PrepareGameSeed();
  netlink_LockGroup(0);
  SendMessage(NETLINK_SELECT_BOAT);
  // The loading thread (the blinking pictures of a linked group are not built); its race
  // screen is set up once the seed has picked the track.
  loadEffectStart();
  SendMessage(NETLINK_SELECT_BOAT);
  netlink_UpdateSelectMask(1, netlink_GetOurMask());
  s_seq = SeedSequence{};
  s_seq.phase = 1;
}

void Phase1()
{
  if (ShownSeconds() < 0.5f)
    return;
  SendMessage(NETLINK_GAMESEED_GROUPSIZE);
  netlink_Seeds.groupSizeMask =
      static_cast<uint16_t>(netlink_Seeds.groupSizeMask | (1u << OurUnit()));
  ++netlink_Seeds.groupSizeCount;
  audio_FadeOutId(SOUND_SELECT_MUSIC, 1.25f);
  audio_Call(SOUND_SEED_WAIT, 0xff, 0, 5, 0x6e);
  timer_Set(V.timer, 0);
  netlink_LockGroup(1);
  s_seq.phase = 2;
}

void Phase2()
{
  if (netlink_GetGroupCount() != netlink_Seeds.groupSizeCount)
  {
    if (s_seq.calls % 25 == 24)
      SendMessage(NETLINK_GAMESEED_GROUPSIZE);
    return;
  }
  if (StarterBoat(V.chosenBoat[0]))
  {
    s_seq.announcement = SOUND_STARTER_BOAT;
    audio_Call(SOUND_STARTER_BOAT, 0xb9, 0xaf, 5, 0x6e);
  }
  else
  {
    s_seq.announcement = SOUND_OTHER_BOAT;
    audio_Call(SOUND_OTHER_BOAT, 0xb9, 0x96, 5, 0x6e);
  }
  netlink_ElectMaster();
  netlink_SendGameSeed();
  s_seq.phase = 3;
  s_seq.calls = 0;
  // The boat selection's scene boats leave the physics list before its memory is released.
  menu_ExitScene();
  hiscore_UnloadScene();
  attract_Reset();
  statemgr_ReleaseToMarks();
  watchdog_SetTimeout(30000);
}

int SeedCount()
{
  int n = 0;
  for (int u = 0; u < SEED_UNITS; ++u)
    n += (netlink_Seeds.mask & (1u << u)) && netlink_Seeds.arrived[u];
  return n;
}

void Phase3()
{
  ++s_seq.calls;
  if (netlink_GetGroupCount() != SeedCount() || s_seq.calls < 6)
  {
    if (s_seq.calls == 4 || s_seq.calls % 75 == 74)
      netlink_SendGameSeed();
    return;
  }
  watchdog_SetTimeout(30000);
  statemgr_SetupGame();
  const char* hint = ProgressMessage();
  std::printf("STATEMGR: race loading screen: track %d, boat %d, %s\n", statemgr_Merged.track,
              V.chosenBoat[0], hint);
  loadscr_BeginRace(statemgr_Merged.track, V.chosenBoat[0], hint);
  std::printf("STATEMGR: race loading screen shown\n");
  race_Start(1);
  std::printf("STATEMGR: race set up\n");
  llClose();
  netlink_ElectMaster();
  netlink_Seeds.goMask = static_cast<uint16_t>(netlink_Seeds.goMask | (1u << OurUnit()));
  ++netlink_Seeds.goCount;
  netlink_Send(NETLINK_GAMESEED_GO, 2, 2);
  s_seq.phase = 4;
  // The wait for the go count, on the clock: bounded, and alone it is met at once.
  const uint32_t begin = netlink_Ticks();
  uint32_t waited = 0;
  uint32_t resent = 0;
  while (netlink_GetGroupCount() > netlink_Seeds.goCount && waited < GO_WAIT_TICKS)
  {
    netlink_Idle();
    netcomm_ProcessReceived();
    waited = netlink_Ticks() - begin;
    if (waited - resent >= GO_RESEND_TICKS)
    {
      netlink_Send(NETLINK_GAMESEED_GO, 2, 2);
      resent = waited;
    }
  }
  if (netlink_GetGroupCount() > netlink_Seeds.goCount)
    std::printf("STATEMGR: %d of %d units gave no go, racing without them\n",
                netlink_GetGroupCount() - netlink_Seeds.goCount, netlink_GetGroupCount());
  audio_FadeOutId(SOUND_SEED_WAIT, 1.75f);
  audio_FadeOutId(s_seq.announcement, 1.75f);
  statemgr_SwitchMode(STATEMGR_RACE);
  watchdog_SetTimeout(10000);
}

void ToTable()
{
  V.creditsShown = 1;
  credits_ResetPrompt();
  controls_ClearPressed();
  nvram_Save();
  V.shownSeconds = V.hiscoreSeconds;
  timer_Set(V.timer, 0);
  s_hiscorePhase = 2;
}
} // namespace

// ---- the game seed ------------------------------------------------------------------------------

void statemgr_Select(int first)
{
  if (first)
  {
    s_seq = SeedSequence{};
    return;
  }
  switch (s_seq.phase)
  {
  case 0:
    Phase0();
    break;
  case 1:
    Phase1();
    break;
  case 2:
    ++s_seq.calls;
    Phase2();
    break;
  default:
    Phase3();
    break;
  }
}

void statemgr_SetupGame()
{
  MergedSetup& m = statemgr_Merged;
  // 1-2. The merged set-up and its track.
  gameseed_Merge(netlink_Seeds, &m);
  track_Select(m.track);
  // Race control's difficulty below reads the track's times and laps from the race state.
  race_ShareTrack();
  // 3. Humans and the racer table.
  const uint32_t humans = menu_TwoPlayer ? 2u : static_cast<uint32_t>(std::max(m.racerCount, 1));
  racer_InitAll();
  controls_Clear(&racer_Table[0].controls);
  // 4. Boats and drones.
  humanCount = humans;
  if (menu_TwoPlayer)
  {
    racer_Table[0].boat = static_cast<uint16_t>(V.chosenBoat[0]);
    racer_Table[1].boat = static_cast<uint16_t>(V.chosenBoat[1]);
    droneCount = 0;
  }
  else
  {
    racer_Table[0].boat = static_cast<uint16_t>(V.chosenBoat[0]);
    // A linked group: each unit's racer takes the boat its seed chose.
    if (m.racerCount >= 2)
      for (int i = 0; i < m.racerCount && i < SEED_UNITS; ++i)
        if (m.racers[i].unit >= 0 && m.racers[i].unit < SEED_UNITS)
          racer_Table[m.racers[i].unit].boat = static_cast<uint16_t>(m.racers[i].boat);
    droneCount = (m.twoBit & 1u) ? 0u : RACER_COUNT - humans;
  }
  racerCount = humanCount + droneCount;
  for (uint32_t i = 0; i < RACER_COUNT; ++i)
  {
    racer_Table[i].flags =
        i < humanCount ? (RACER_FLAG_HUMAN | (i == 0 || menu_TwoPlayer ? RACER_FLAG_LOCAL : 0u))
                       : 0u;
    racerList[i] = i < racerCount ? &racer_Table[i] : nullptr;
  }
  // The humans lead the list: each player's view, camera and HUD follow their own record.
  for (uint32_t i = 0; i < 4; ++i)
    humanSlots[i] = i < humanCount ? i : 0;
  race_State.twoPlayer = menu_TwoPlayer ? 1 : 0;
  nvram_StartRaceTimer();
  // 5. The untimed flag (the race start sets it again) and the world-object set-up.
  hud_Untimed = m.flagsA;
  racectl_SetupDifficulty(m.opF, m.byteD, m.opC, m.opE, m.sim[0], m.sim[1]);
  // 6. Grid positions by sort key.
  SeedRacer sorted[SEED_UNITS];
  const int n = std::min(m.racerCount, SEED_UNITS);
  for (int i = 0; i < n; ++i)
  {
    int at = i;
    for (; at > 0 && sorted[at - 1].key > m.racers[i].key; --at)
      sorted[at] = sorted[at - 1];
    sorted[at] = m.racers[i];
  }
  for (int i = 0; i < n; ++i)
    if (sorted[i].unit >= 0 && sorted[i].unit < RACER_COUNT)
      racer_Table[sorted[i].unit].gridPosition = static_cast<uint32_t>(i + 1);
  // 7. A linked group's merged table.
  if (m.racerCount >= 2 && m.track >= 0 && m.track < HISCORE_TRACKS)
  {
    std::sort(m.hiscores, m.hiscores + m.hiscoreCount,
              [](const SeedHiscore& a, const SeedHiscore& b) { return a.time < b.time; });
    for (int i = 0; i < HISCORE_ENTRIES && i < m.hiscoreCount; ++i)
      hiscore_Tables[m.track][i] = m.hiscores[i];
  }
  // 8. Drone level and the racers' options.
  race_SetDroneLevel(m.random);
  if (m.twoBit & 2u)
    racer_SetCatchUp(1);
  racer_SetFreeRaceOffer(m.twoBit, humans);
}

// ---- the high-score stage
// -----------------------------------------------------------

void statemgr_HiscoreStage(int first)
{
  // The first step loads the scene at once: entering the mode is the loading phase that the
  // caller's stream ("menu_hiscore.lin", "end_race_hiscore.lin") brackets.
  if (first)
    s_hiscorePhase = 0;
  switch (s_hiscorePhase)
  {
  case 0:
  {
    const RacerRecord& local = racer_Table[localSlot < RACER_COUNT ? localSlot : 0];
    hiscore_Enter(V.hiscoreFromRace, V.chosenTrack < 0 ? 0 : V.chosenTrack, local.boat,
                  local.finishTime);
    timer_Set(V.timer, 0);
    s_consecutiveWins = local.place == 1 ? s_consecutiveWins + 1 : 0;
    if (hiscore_IsEntryOver())
      ToTable();
    else
    {
      V.shownSeconds = V.initialsSeconds;
      V.creditsShown = 0;
      s_hiscorePhase = 1;
    }
    break;
  }
  case 1:
  {
    hiscore_Update();
    const float left = std::max(0.0f, V.initialsSeconds - ShownSeconds());
    V.shownSeconds = left;
    const bool timeUp = !(left > 0.0f);
    if (timeUp && netlink_GetGroupCount() <= 1)
      hiscore_ForceFinish();
    if (hiscore_IsEntryOver())
      hiscore_FinishEntry();
    if (timeUp || hiscore_IsEntryOver())
      ToTable();
    break;
  }
  case 2:
    // The mode's update runs the table's display (its camera steps) until it reports done.
    hiscore_Update();
    if (hiscore_IsTableShown())
    {
      timer_Set(V.timer, 0);
      s_hiscorePhase = 3;
    }
    break;
  default:
  {
    hiscore_Update();
    if ((gameloop_FrameCounter & 3u) == 3u && (controls_Players[0].buttons & FAST_BUTTON))
    {
      timer_Set(V.timer, timer_GetElapsed(V.timer) + 45);
    }
    V.shownSeconds = std::max(0.0f, V.hiscoreSeconds - ShownSeconds());
    if (controls_GetPressed(START_BUTTONS, 0) & START_BUTTONS)
    {
      const int fromRace = V.hiscoreFromRace;
      audio_Call(0x168, 0xff, 0x7f, 14, 0x68);
      if (fromRace)
        audio_Call(0x161, 0xe1, 0, 5, 0x6e);
      hiscore_UnloadScene();
      V.cameFromAttract = fromRace ? 0 : 1;
      V.hiscoreFromRace = 0;
      statemgr_SwitchMode(STATEMGR_FRONTEND);
      audio_FadeOutId(0x161, 0.5f);
    }
    break;
  }
  }
}
