// statemgr.cpp -- the top-level modes, their timers and the transitions between them.
#include "boat/game/statemgr.h"

#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/padio.h"
#include "boat/engine/text.h"
#include "boat/engine/timer.h"
#include "boat/engine/track.h"
#include "boat/engine/watchdog.h"
#include "boat/game/controls.h"
#include "boat/game/gameloop.h"
#include "boat/game/llstream.h"
#include "boat/game/nvram.h"
#include "boat/game/pausehooks.h"
#include "boat/game/audio.h"
#include "boat/game/link.h"
#include "boat/game/gameseed.h"
#include "boat/game/race.h"
#include "boat/game/attract.h"
#include "boat/game/coins.h"
#include "boat/game/credits.h"
#include "boat/game/hiscore.h"
#include "boat/game/lamps.h"
#include "boat/game/menu.h"
#include "boat/game/settings.h"
#include "console/ee/gs_lib.h"
#include "port/ps2LinearLoad.h"
#include "port/ps2LoadEffect.h"
#include "port/texture.h"

// Changes last in statemgr_SwitchMode, so whatever a switch calls still reads the mode being left.
// The alias below is a second symbol for the same storage. It needs this definition in the same
// source file and at global scope, where the symbol carries the plain name.
int32_t statemgr_GameState;
// The simulation reads the same word by this name.
extern int32_t StateMgrMode __attribute__((alias("statemgr_GameState")));
StateMgrVars statemgr_Vars;

namespace
{
constexpr uint32_t WATCHDOG = 10000;
constexpr uint32_t BOOTUP_TICKS = 260;
constexpr uint32_t BOOTUP_ONLINE_FROM = 241;
constexpr int HELLOS = 3;
// Counted on top of the stage's own length: a 600-tick still picture gives up waiting for the
// group once more than 2600 ticks have passed.
constexpr uint32_t ATTRACT_SYNC_GRACE = 2000;
// The two start buttons in game button bits.
constexpr uint32_t GAME_START_MASK = 0x12;
constexpr uint32_t TRACK_CHOSEN_TICKS = 120;
constexpr uint32_t BOAT_CHOSEN_TICKS = 85;
constexpr uint32_t OPTION_CHOSEN_TICKS = 120;
constexpr uint32_t VOLUME_LEFT_TICKS = 120;
constexpr int SOUND_ATTRACT_MUSIC = 350;
constexpr int SOUND_GAME_START = 0x161;
constexpr int SOUND_BACK = 0x168;
// The link wait starts the frame counter at 70, and relink messages go out at multiples of 75, so
// the first is due five counts after entry.
constexpr int LINKWAIT_FRAME_COUNTER = 70;
constexpr int LINKWAIT_PERIOD = 75;

StateMgrVars& V = statemgr_Vars;

bool Paused()
{
  return gameloop_PauseFlags[GAMELOOP_PAUSED] != 0 || gameloop_PauseFlags[GAMELOOP_FROZEN] != 0;
}

void RestartTimer()
{
  timer_Set(V.timer, 0);
}

uint32_t Elapsed()
{
  return timer_GetElapsed(V.timer);
}

// Share of a timed transition, held at 1 when a frame lands past the end: 60 of 120 ticks gives
// 0.5, 130 of 120 gives 1. The divisor must not be zero; the callers pass fixed lengths.
float Fraction(uint32_t elapsed, uint32_t ticks)
{
  const float f = static_cast<float>(elapsed) / static_cast<float>(ticks);
  return f > 1.0f ? 1.0f : f;
}

// Some adjustment words hold the bits of a float. Copying the four bytes reinterprets them without
// breaking the aliasing rules, so 0x41F00000 reads as 30.0; an ordinary cast would convert the
// integer value instead.
float AdjustmentFloat(int index)
{
  float f;
  __builtin_memcpy(&f, &game_Adjustments[index], 4);
  return f;
}

// The fault a failed start-up check stands for (0: none or no check failed).
int16_t FaultOf(uint32_t status)
{
  if (!(status & NETLINK_CHECK_FAILED))
    return 0;
  // The pair is tested before its single flags. Behind them it could never be reached, and a unit
  // differing in both program and world would be reported as a program fault alone.
  if ((status & (NETLINK_OTHER_PROGRAM | NETLINK_OTHER_WORLD)) ==
      (NETLINK_OTHER_PROGRAM | NETLINK_OTHER_WORLD))
    return STATEMGR_FAULT_PROGRAM_WORLD;
  if (status & NETLINK_OTHER_PROGRAM)
    return STATEMGR_FAULT_PROGRAM;
  if (status & NETLINK_OTHER_WORLD)
    return STATEMGR_FAULT_WORLD_FILE;
  if (status & NETLINK_SAME_UNIT)
    return STATEMGR_FAULT_UNIT_NUMBER;
  return 0;
}

bool Fault()
{
  const int16_t fault = FaultOf(netlink_Module().status);
  if (!fault)
    return false;
  // Stored before the switch, because entering the link error mode resets the link whose status
  // the code was derived from.
  V.fault = fault;
  statemgr_SwitchMode(STATEMGR_LINKERROR);
  return true;
}

// The link's attract requests are one-shot: each attract update acts on them and then clears them.
// Entering attract mode clears them too, so a request left from earlier cannot restart or advance
// the new sequence.
void ClearAttractRequests()
{
  netlink_Module().attractEntered = netlink_Module().attractReset =
      netlink_Module().attractAdvance = 0;
}

void PlayBackSound()
{
  audio_Call(SOUND_BACK, 0xff, 0x7f, 14, 0x68);
}

// A new attract stage became current: its length, a fresh timer, no synchronisation pending.
void AttractStageBegun()
{
  V.stageTicks = attract_GetStageFrames();
  RestartTimer();
  V.attractSynced = 0;
  netlink_Module().attractCount = 0;
  // Alone (no group of two) the lamp show stays off.
  if (netlink_GetGroupCount() >= 2)
    lamp_StartShow(netlink_GetOnlineMask(), static_cast<int>(game_Adjustments[0]), 1);
  else
    lamp_StartShow(0, 0, 0);
}

// Rewinds to stage 0 but leaves the stage length and timer alone. Callers must set those
// afterwards, through AttractStageBegun or, in statemgr_SwitchMode, by hand.
void RestartAttractSequence()
{
  attract_Reset();
  attract_Init();
  attract_Begin();
  V.attractMusic = attract_GetStageMusic(0);
}

// Runs the start-up window of 260 ticks, then goes to attract mode. A failed check is handled
// before the time limit and ends the update, so attract mode is not entered while that flag is
// set.
void UpdateBootup()
{
  watchdog_SetTimeout(WATCHDOG);
  const uint32_t elapsed = Elapsed();
  netcomm_ProcessReceived();
  if (netlink_Module().status & NETLINK_CHECK_FAILED)
  {
    Fault();
    return;
  }
  if (elapsed >= V.stageTicks)
  {
    if (Fault())
      return;
    std::printf("STATEMGR: Times up, switching to ATTRACT mode!\n");
    statemgr_SwitchMode(STATEMGR_ATTRACT);
    return;
  }
  const bool odd = gameloop_OddFrame != 0;
  // Sent on odd frames only, which spaces the repeats out. The switch into this mode already sent
  // and counted the first one, so at most two more follow here.
  if (odd && V.hellosSent[0] < HELLOS)
  {
    netlink_Send(NETLINK_HEREIAM, 0, 0);
    ++V.hellosSent[0];
  }
  if (odd && elapsed >= BOOTUP_ONLINE_FROM && V.hellosSent[1] < HELLOS)
  {
    netlink_Send(NETLINK_ONLINE, 0, 0);
    ++V.hellosSent[1];
  }
  V.shownSeconds = static_cast<float>(elapsed) / 60.0f;
}

// One attract frame: take in link messages, restart or advance the stage, then look for a reason
// to leave. A dropped unit is checked before credits, so a start in that same frame does not open
// the front end.
void UpdateAttract()
{
  netcomm_ProcessReceived();
  // The attract timer stands still while paused.
  if (Paused())
    timer_Set(V.timer, V.attractSaved);
  const uint32_t elapsed = Elapsed();
  V.attractSaved = elapsed;
  NetlinkModule& link = netlink_Module();
  if (link.attractEntered || link.attractReset)
  {
    RestartAttractSequence();
    AttractStageBegun();
    if (!game_Adjustments[10])
      audio_FadeOutId(V.attractMusic, 2.5f);
    lamp_StartShow(0, 0, 0);
  }
  else if (link.attractAdvance || elapsed >= V.stageTicks)
  {
    const int next = attract_GetNextStage();
    // After a demo race or the credits the next stage starts at once; a still picture is
    // where a linked group meets (alone there is no group to wait for).
    if ((attract_GetStageType() & 3u) || netlink_GetGroupCount() < 2)
    {
      attract_StartStage(next);
      attract_SetStage(next);
      V.attractMusic = attract_GetStageMusic(next);
      AttractStageBegun();
    }
    else
    {
      // A synchronised stage: our own sync counts once, then the wait lasts until every unit
      // of the group has sent its own.
      if (!V.attractSynced)
      {
        // The next stage is loaded while the current one stays on screen. attractSynced limits the
        // load, the count and the message to one per stage, although this branch runs on every
        // frame of the wait.
        attract_StartStage(next);
        ++link.attractCount;
        netlink_Send(NETLINK_ATTRACT_SYNC, 0, 0);
        V.attractSynced = 1;
      }
      if (link.attractCount >= netlink_GetGroupCount())
      {
        attract_SetStage(next);
        V.attractMusic = attract_GetStageMusic(next);
        AttractStageBegun();
      }
      else if (elapsed > V.stageTicks + ATTRACT_SYNC_GRACE)
      {
        netlink_Send(NETLINK_ATTRACT_RESET, 0, 0);
        RestartAttractSequence();
        AttractStageBegun();
      }
    }
  }
  ClearAttractRequests();
  V.shownSeconds = static_cast<float>(Elapsed()) / 60.0f;
  if (link.status & NETLINK_UNIT_DROPPED)
  {
    // Switched off before leaving by either exit; entering attract mode switches it on again.
    controls_SetButtonInterrupt(0, GAME_START_MASK);
    statemgr_SwitchMode(STATEMGR_LINKWAIT);
    lamp_StartShow(0, 0, 0);
  }
  else if (credits_Update(0, 1))
  {
    controls_SetButtonInterrupt(0, GAME_START_MASK);
    if (!game_Adjustments[10] && V.attractMusic != SOUND_ATTRACT_MUSIC)
      audio_FadeOutId(V.attractMusic, 1.25f);
    audio_driver_StopStreamVoice();
    audio_Call(SOUND_GAME_START, 0xe1, 0, 5, 0x6e);
    attract_Reset();
    // Must be set before the switch, which reads it to open the option choice instead of the track
    // choice.
    V.cameFromAttract = 1;
    statemgr_SwitchMode(STATEMGR_FRONTEND);
    audio_FadeOutId(SOUND_GAME_START, 0.5f);
    lamp_StartShow(0, 0, 0);
    nvram_SetGameKind1();
  }
  else
  {
    attract_Update();
    lamp_UpdateShow();
  }
}

void EnterTrackChoice()
{
  menu_EnterTrackSelect(0, 0, V.extraFlag);
  menu_SelectDefault(FRONTEND_CHOOSE_TRACK);
  menu_SetScreen(FRONTEND_CHOOSE_TRACK);
}

void EnterOptionChoice()
{
  menu_EnterOptionSelect();
  menu_SetScreen(FRONTEND_CHOOSE_OPTION);
}

// The high scores from the option choice: their own loading phase with the loading screen up.
void EnterHiscoresFromMenu()
{
  V.hiscoreFromRace = 0;
  track_UnloadAll();
  // The loader's suspend state is saved and put back at the end, so this nested load leaves it as
  // it was found, suspended or not.
  const int32_t suspended = s_ll.suspended;
  llSuspend();
  loadEffectStart();
  llOpen("menu_hiscore.lin");
  // The switch runs the high-score stage's first call before it returns, so that call falls
  // between opening and closing the linear file, with the loading screen still up.
  statemgr_SwitchMode(STATEMGR_HISCORE);
  llClose();
  loadEffectStop();
  s_ll.suspended = suspended;
}

// Runs the selection screens as pairs: a choosing stage waits for a confirmation, then a chosen
// stage plays a timed transition with menu input off and opens the next screen. The elapsed time
// is read once at the top, so a timer restart below takes effect from the next frame.
void UpdateFrontEnd()
{
  if (statemgr_HandleBackButton())
    return;
  watchdog_SetTimeout(WATCHDOG);
  const uint32_t elapsed = Elapsed();
  netcomm_ProcessReceived();
  int64_t shown = elapsed;
  const bool counterBit1 = (gameloop_FrameCounter & 2u) != 0;
  switch (menu_GetScreen())
  {
  case FRONTEND_CHOOSE_TRACK:
  {
    pause_Allow(0);
    const int chosen = menu_CheckConfirm(0);
    if (chosen != -1)
    {
      V.chosenTrack = chosen;
      menu_Confirm(chosen);
      menu_SetInputEnabled(0);
      menu_SelectDefault(FRONTEND_TRACK_CHOSEN);
      menu_SetScreen(FRONTEND_TRACK_CHOSEN);
      RestartTimer();
      pause_Allow(1);
    }
    // Time left, in signed 64-bit arithmetic. With a limit of 1800 and 1860 ticks elapsed it gives
    // -60, shown as -1 second; unsigned 32-bit arithmetic would wrap to a huge number.
    shown = static_cast<int64_t>(V.trackTicks) - elapsed;
    break;
  }
  case FRONTEND_TRACK_CHOSEN:
    pause_Allow(1);
    V.progress = Fraction(elapsed, TRACK_CHOSEN_TICKS);
    if (elapsed >= TRACK_CHOSEN_TICKS)
    {
      menu_EnterBoatSelect(0, 0, V.extraFlag, 1);
      menu_SetInputEnabled(1);
      menu_SelectDefault(FRONTEND_CHOOSE_BOAT);
      menu_SetScreen(FRONTEND_CHOOSE_BOAT);
      RestartTimer();
    }
    break;
  case FRONTEND_CHOOSE_BOAT:
  {
    const int player = V.choosingPlayer;
    const int chosen = menu_CheckConfirm(player);
    if (chosen != -1)
    {
      V.chosenBoat[player & 1] = chosen;
      menu_Confirm(chosen);
      menu_SetInputEnabled(0);
      menu_SetScreen(FRONTEND_BOAT_CHOSEN);
      RestartTimer();
    }
    shown = static_cast<int64_t>(V.boatTicks) - elapsed;
    break;
  }
  case FRONTEND_BOAT_CHOSEN:
    V.progress = Fraction(elapsed, BOAT_CHOSEN_TICKS);
    if (elapsed >= BOAT_CHOSEN_TICKS)
    {
      // With two players the first pass raises this from 0 to 1 and reopens the boat choice for
      // the second. The next pass reaches 2, starts the game seed and returns the count to 0 for
      // the next selection.
      ++V.choosingPlayer;
      const int players = menu_TwoPlayer ? 2 : 1;
      if (V.choosingPlayer >= players)
      {
        V.extraFlag = menu_GetContext();
        statemgr_SwitchMode(STATEMGR_GAMESEED);
        V.choosingPlayer = 0;
      }
      else
      {
        menu_ReenterBoatSelect();
        menu_SetInputEnabled(1);
        menu_SetScreen(FRONTEND_CHOOSE_BOAT);
        RestartTimer();
        controls_ClearPressed();
      }
    }
    break;
  case FRONTEND_CHOOSE_OPTION:
  {
    const int chosen = menu_CheckConfirm(0);
    if (chosen != -1)
    {
      menu_Confirm(chosen);
      menu_SetInputEnabled(0);
      menu_SetScreen(FRONTEND_OPTION_CHOSEN);
      RestartTimer();
      pause_Allow(1);
    }
    break;
  }
  case FRONTEND_OPTION_CHOSEN:
    V.progress = Fraction(elapsed, OPTION_CHOSEN_TICKS);
    // Both the ticks and a frame with counter bit 1 clear: it may take one frame more.
    if (elapsed >= OPTION_CHOSEN_TICKS && !counterBit1)
    {
      const int entry = menu_GetSelection();
      if (entry == 0)
        EnterHiscoresFromMenu();
      else if (entry == 3)
      {
        menu_EnterVolumeSelect();
        menu_SetScreen(FRONTEND_VOLUME);
      }
      else
        EnterTrackChoice();
      controls_ClearPressed();
    }
    break;
  case FRONTEND_VOLUME:
    // Only entry 2 leaves the volume screen; other results are ignored here. Leaving this way does
    // not call menu_RestoreVolumes, unlike the back button.
    if (menu_CheckConfirm(0) == 2)
    {
      menu_Confirm(2);
      menu_SetInputEnabled(0);
      menu_SetScreen(FRONTEND_VOLUME_LEFT);
      RestartTimer();
    }
    break;
  case FRONTEND_VOLUME_LEFT:
    // Waits for counter bit 1 to be set, the opposite of the option stage: a counter of 120 has it
    // clear, 122 has it set.
    if (elapsed >= VOLUME_LEFT_TICKS && counterBit1)
    {
      menu_LeaveVolumeSelect();
      EnterOptionChoice();
      RestartTimer();
      controls_ClearPressed();
    }
    break;
  default:
    break;
  }
  V.shownSeconds = static_cast<float>(shown) / 60.0f;
  // A stage that left the front end (the seed, the high scores) does not update the menus.
  if (statemgr_GameState == STATEMGR_FRONTEND)
    menu_Update(V.progress);
}

// Stays here while a unit is dropped, repeating the relink message and still running the credits
// update. Once the flag clears, it announces the end of relinking, forgets the chosen track and
// returns to attract mode.
void UpdateLinkWait()
{
  if (netlink_Module().status & NETLINK_UNIT_DROPPED)
  {
    if (gameloop_FrameCounter % LINKWAIT_PERIOD == 0)
      netlink_Send(NETLINK_RELINK, 0, 0);
    credits_Update(0, 0);
    return;
  }
  netlink_Send(NETLINK_END_RELINK, 0, 0);
  controls_ClearPressed();
  V.chosenTrack = -1;
  netlink_Module().gameFlag = 0;
  statemgr_SwitchMode(STATEMGR_ATTRACT);
}
} // namespace

int statemgr_ModuleInit()
{
  statemgr_GameState = STATEMGR_NONE;
  V = StateMgrVars{};
  V.timer = -1;
  // The adjustment is in seconds and the timers count 60 ticks a second, so 30.0 becomes 1800; a
  // fraction of a tick is cut off.
  V.trackTicks = static_cast<uint32_t>(60.0f * AdjustmentFloat(5));
  V.boatTicks = static_cast<uint32_t>(60.0f * AdjustmentFloat(6));
  V.initialsSeconds = AdjustmentFloat(7);
  V.hiscoreSeconds = AdjustmentFloat(12);
  V.extraFlag = static_cast<int32_t>(game_Adjustments[47]);
  V.chosenTrack = -1;
  V.cameFromAttract = 1;
  V.frontTexture = -1;
  return 1;
}

void statemgr_ReloadFrontEnd()
{
  // The marks come before the loads, so releasing to them also drops what those loads took from
  // the marked memory. Call this again after statemgr_ReleaseToMarks, before the front end draws
  // text.
  V.levelMark = level_GetMark();
  V.objectMark = obsys_GetMark();
  V.meshMark = obsys_GetMeshMark();
  text_Reset();
  text_LoadFont(0);
  text_LoadFont(1);
  V.frontTexture = texLoad("twwopti_z20");
  track_SaveMarks();
  gameloop_ResetFrameTiming();
  track_SetDefaultProjection();
}

void statemgr_ReleaseToMarks()
{
  level_Release(V.levelMark);
  obsys_Release(V.objectMark);
  obsys_ReleaseMeshMem(V.meshMark);
}

void statemgr_Init()
{
  V.initialised = 1;
  V.updateCount = 0;
  // Needed before the first mode switch, since entering boot-up or attract mode restarts this
  // timer. A sound bank that fails to load is only reported and does not stop the start.
  V.timer = timer_Alloc();
  audio_StopAll();
  if (!audio_LoadBank(22))
    std::printf("STATEMGR: COULD NOT LOAD THE WRAPPER BANK\n");
  if (!audio_LoadBank(24))
    std::printf("STATEMGR: ERROR, COULD NOT LOAD THE COMMON BANK\n");
  if (!audio_LoadBank(23))
    std::printf("STATEMGR: ERROR, COULD NOT LOAD THE GAME COMMON BANK\n");
  statemgr_ReloadFrontEnd();
  padio_UseMenuConfig();
  V.creditsShown = 0;
  if (netlink_Init())
    statemgr_SwitchMode(LINK_BOOTUP);
  else if (netlink_Module().status & NETLINK_OFF)
    statemgr_SwitchMode(STATEMGR_ATTRACT);
  else if (netlink_Module().status & NETLINK_OPEN_FAILED)
  {
    V.fault = STATEMGR_FAULT_NO_LINK;
    statemgr_SwitchMode(STATEMGR_LINKERROR);
  }
}

// Does nothing unless statemgr_Init has run, so a second call is harmless. The farewell message
// goes out before the link is reset.
void statemgr_Shutdown()
{
  if (!V.initialised)
    return;
  netlink_SendError(4, netlink_Module().unit);
  timer_Free(V.timer);
  V.timer = -1;
  V.fault = 0;
  netlink_Reset();
  V.creditsShown = 0;
  V.hellosSent[0] = V.hellosSent[1] = 0;
  V.initialised = 0;
}

// Waits for the vertical blank and for drawing to finish, then does the new mode's entry work, and
// only then stores the mode. The entry work may depend on the mode being left, which is why that
// is kept in a local first.
void statemgr_SwitchMode(int32_t mode)
{
  sceGsSyncV(0);
  ps2disp_WaitDrawing();
  audio_driver_Update();
  const int32_t previous = statemgr_GameState;
  switch (mode)
  {
  case LINK_BOOTUP:
    std::printf("STATEMGR: Switching to LINK_BOOTUP mode!\n");
    netlink_Send(NETLINK_HEREIAM, 0, 0);
    V.hellosSent[0] = 1;
    RestartTimer();
    V.stageTicks = BOOTUP_TICKS;
    break;
  case STATEMGR_ATTRACT:
    pause_Allow(1);
    RestartTimer();
    RestartAttractSequence();
    ClearAttractRequests();
    // Not announced when attract mode is the first mode after start-up.
    if (previous != STATEMGR_NONE)
      netlink_Send(NETLINK_ATTRACT_ENTER, 0, 0);
    V.stageTicks = attract_GetStageFrames();
    V.attractSynced = 0;
    credits_ResetPrompt();
    V.creditsShown = 1;
    controls_ClearPressed();
    controls_SetButtonInterrupt(1, GAME_START_MASK);
    V.attractMusic = 0;
    break;
  case STATEMGR_FRONTEND:
    pause_Allow(0);
    // Only these two origins rebuild the menu and restart its timer here; from other modes the
    // menu's screen is left as it stands.
    if (previous == STATEMGR_HISCORE || previous == STATEMGR_ATTRACT)
    {
      netlink_Module().raceFlag = 0;
      netlink_Send(NETLINK_SELECT_ENTER, 0, 0);
      if (V.cameFromAttract)
        EnterOptionChoice();
      else
        EnterTrackChoice();
      menu_SetInputEnabled(1);
      RestartTimer();
    }
    credits_ResetPrompt();
    netlink_Send(NETLINK_SELECT_ENTER, 0, 0);
    V.creditsShown = 0;
    break;
  case STATEMGR_GAMESEED:
  {
    std::printf("STATEMGR: Switching to STATEMGR_GAMESEED mode!\n");
    char name[32];
    // Two digits, zero padded: track 3 opens "track_03.lin". A track must have been chosen, as the
    // start value is -1.
    std::snprintf(name, sizeof(name), "track_%02d.lin", V.chosenTrack);
    llOpen(name);
    // An argument of 1 marks the entry call; statemgr_Update then passes 0 every frame. The
    // high-score stage follows the same pattern.
    statemgr_Select(1);
    break;
  }
  case STATEMGR_RACE:
    loadEffectStop();
    std::printf("STATEMGR: Switching to STATEMGR_RACE mode!\n");
    break;
  case STATEMGR_HISCORE:
    pause_Allow(0);
    std::printf("STATEMGR: Switching to STATEMGR_HISCORE mode!\n");
    statemgr_HiscoreStage(1);
    break;
  case STATEMGR_LINKERROR:
    netlink_SendError(1, netlink_Module().unit);
    netlink_Reset();
    break;
  case STATEMGR_LINKWAIT:
    audio_StopId(SOUND_ATTRACT_MUSIC);
    attract_Reset();
    gameloop_ResetFrameTiming();
    // The integer counter, its float copy and the odd-frame flag are set together so that they
    // agree: 70 is even, so the flag becomes 0.
    gameloop_FrameCounter = LINKWAIT_FRAME_COUNTER;
    gameloop_FrameCounterF = static_cast<float>(LINKWAIT_FRAME_COUNTER);
    gameloop_OddFrame = LINKWAIT_FRAME_COUNTER & 1;
    nvram_CountModeSwitch();
    break;
  default:
    break;
  }
  statemgr_GameState = mode;
  audio_driver_Update();
}

void statemgr_Update(int32_t)
{
  ++V.updateCount;
  switch (statemgr_GameState)
  {
  case LINK_BOOTUP:
    UpdateBootup();
    break;
  case STATEMGR_ATTRACT:
    UpdateAttract();
    break;
  case STATEMGR_FRONTEND:
    UpdateFrontEnd();
    break;
  case STATEMGR_GAMESEED:
    V.shownSeconds = static_cast<float>(Elapsed()) / 60.0f;
    statemgr_Select(0);
    break;
  case STATEMGR_HISCORE:
    if (Paused())
      break;
    // For this mode the handler returns 0 even after it has acted, so the mode word is compared
    // afterwards instead of the result.
    statemgr_HandleBackButton();
    // The handler may have left for the front end: the stage's scene is gone then.
    if (statemgr_GameState != STATEMGR_HISCORE)
      break;
    watchdog_SetTimeout(WATCHDOG);
    V.shownSeconds = static_cast<float>(Elapsed()) / 60.0f;
    statemgr_HiscoreStage(0);
    break;
  case STATEMGR_LINKERROR:
    watchdog_SetTimeout(WATCHDOG);
    break;
  case STATEMGR_LINKWAIT:
    UpdateLinkWait();
    break;
  default:
    break;
  }
}

void statemgr_Draw(int32_t)
{
  switch (statemgr_GameState)
  {
  case LINK_BOOTUP:
  {
    // The bar fills in 4 seconds, or 240 ticks. A held start button restarts the timer up to 235
    // ticks (0.979); from 236 (0.983) the boot-up runs on regardless.
    float progress = V.shownSeconds / 4.0f;
    if (progress > 1.0f)
      progress = 1.0f;
    // Holding a start button keeps the boot-up screen waiting.
    if (progress < 0.98f && (controls_Players[0].buttons & GAME_START_MASK))
      RestartTimer();
    break;
  }
  case STATEMGR_ATTRACT:
    attract_Draw(V.shownSeconds);
    if (V.creditsShown)
      attract_DrawCredits(0);
    break;
  case STATEMGR_FRONTEND:
    menu_Draw(V.shownSeconds);
    break;
  case STATEMGR_HISCORE:
    hiscore_Draw(V.shownSeconds);
    if (V.creditsShown)
      credits_DrawOtherModes();
    break;
  case STATEMGR_LINKWAIT:
    for (int unit = 0; unit < 4; ++unit)
      netlink_GetUnitStatus(unit);
    credits_DrawCount();
    break;
  default:
    break;
  }
  text_Flush();
}

int statemgr_HandleBackButton()
{
  if (Paused() || !(controls_GetPressed(CONTROLS_BACK, 0) & CONTROLS_BACK))
    return 0;
  const int32_t mode = statemgr_GameState;
  // Voices stop before the back sound is played, so it is not cut off. High scores reached from a
  // race keep their voices, since back does nothing there.
  if (!(mode == STATEMGR_HISCORE && V.hiscoreFromRace))
    audio_StopAllVoices();
  if (mode == STATEMGR_FRONTEND)
  {
    switch (menu_GetScreen())
    {
    case FRONTEND_VOLUME:
      // Backing out undoes the volume changes, then continues as from the track choice, back to
      // the option choice.
      menu_RestoreVolumes();
      menu_LeaveVolumeSelect();
      [[fallthrough]];
    case FRONTEND_CHOOSE_TRACK:
      PlayBackSound();
      menu_SetInputEnabled(1);
      EnterOptionChoice();
      return 1;
    case FRONTEND_CHOOSE_OPTION:
      PlayBackSound();
      statemgr_SwitchMode(STATEMGR_ATTRACT);
      return 1;
    case FRONTEND_CHOOSE_BOAT:
      // Everything the selection loaded goes: back to the marks, then fresh marks.
      menu_ExitScene();
      hiscore_UnloadScene();
      attract_Reset();
      track_UnloadAllAndGame();
      // Release first, then reload: the reload takes new marks, and in the other order the release
      // would free only what came after them, keeping the old selection's memory.
      statemgr_ReleaseToMarks();
      statemgr_ReloadFrontEnd();
      PlayBackSound();
      menu_SetInputEnabled(1);
      EnterTrackChoice();
      return 1;
    default:
      return 0;
    }
  }
  if (mode == STATEMGR_HISCORE && !V.hiscoreFromRace)
  {
    PlayBackSound();
    hiscore_UnloadScene();
    statemgr_SwitchMode(STATEMGR_FRONTEND);
    menu_SetInputEnabled(1);
    // The switch opens the track choice when cameFromAttract is clear. High scores opened from the
    // option choice must return there, so that case is corrected here.
    if (menu_GetScreen() != FRONTEND_CHOOSE_OPTION)
      EnterOptionChoice();
  }
  return 0;
}
