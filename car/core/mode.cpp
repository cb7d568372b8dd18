// mode.cpp -- the mode word, its leave and enter chains, the front-end dispatcher, the pad
// prompt and the controller-removed screen.
#include "car/core/mode.h"

#include <cstdio>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/main.h"
#include "car/core/race.h"
#include "car/core/res.h"
#include "car/core/services.h"
#include "car/core/view.h"
#include "car/visuals/font.h"
#include "car/visuals/sprite.h"
#include "car/visuals/text.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"

// Switches the program between modes, runs the current front-end screen and watches for missing
// controllers. A request only stores g_gameModeNext; mode_Apply then releases what the old mode
// held, changes g_gameMode and sets up the new one. The leave, enter and dispatch chains each take
// the first matching bit, so the order of their tests matters. Controller checks either show a
// scrolling prompt through a sprite callback or hold the game in a loop of its own until the pad
// returns or time runs out.
uint32_t g_gameMode = 0xFFFFFFFF;
uint32_t g_gameModeNext = MODE_STARTUP;
uint32_t g_gameModeMark = MODE_STARTUP;
uint32_t g_modeReturnPending = 0;
int32_t g_padPromptX = 320;
uint64_t g_padPromptVblank = 0;
SpriteNode* g_padPromptGroup = nullptr;
uint8_t g_viewPadSeen[4] = {};
int32_t g_removedView = 0;

namespace
{
// The sets the front end keeps loaded and held: "attract.lzs", "selcom.lzs", "selopt.lzs".
constexpr int HELD_SETS[] = {40, 44, 45};
constexpr uint32_t MARK_KEEPS_PROFILES = 0x7CDFC0;
constexpr int FRONTEND_FOG = 19;
constexpr float REMOVED_SCREEN_SECONDS = 4.0f;

int PadPromptCallback(SpriteNode*)
{
  return game_PadPromptTicker();
}
// The prompt's one node: an empty fill whose callback prints the scrolling text.
const SpriteDesc PAD_PROMPT_DESC[] = {
    {nullptr, 0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 255, PadPromptCallback, 0, nullptr}};

// A set already in a slot is reused rather than loaded again; either way it is then retained.
// ReleaseHeldSets is the counterpart, called before res_UnloadAll on entry to attract and to a
// fresh race.
void LoadHeldSets()
{
  for (int index : HELD_SETS)
  {
    int slot = res_Find(index);
    if (slot < 0)
      slot = res_Load(index, 0, 0, 0, nullptr);
    res_Retain(slot);
  }
}

void ReleaseHeldSets()
{
  for (int index : HELD_SETS)
    res_Release(res_Find(index));
}

// Only the first controller drives the menus.
void MenuPorts()
{
  input_SetPortInMenus(-1, 0);
  input_SetPortInMenus(0, 1);
}

// With two players, ports 0 and 1 join the menus and 2 and 3 are taken out. The port flag is set
// for players only and left as it was for the others.
void PlayerPorts()
{
  for (int n = 0; n < 4; n++)
  {
    const bool human = n < g_numPlayers;
    input_SetPortInMenus(n, human ? 1 : 0);
    if (human)
      input_SetPortFlag(n, 1);
  }
}

// Starts the load effect but does not stop it. The series and race setup entries stop it
// themselves; the car select entry leaves it running.
void LoadScreenSet(int index)
{
  loadEffectStart();
  loadscr_BeginGame();
  res_Load(index, 0, 0, 0, nullptr);
}

// Game type 2 examines only port 0, whatever the player count.
int ExaminedPorts()
{
  return g_gameType == 2 ? 1 : g_numPlayers;
}

bool AllExaminedPresent()
{
  for (int p = 0; p < ExaminedPorts(); p++)
    if (!input_PortPresent(p))
      return false;
  return true;
}
} // namespace

// g_gameMode keeps its old value until the next mode_Apply, so code later in the same frame still
// sees the old mode.
void mode_Request(uint32_t mode)
{
  g_gameModeNext = mode;
}

void mode_Apply()
{
  // Requesting the current mode does nothing: its resources are neither released nor reloaded.
  if (g_gameModeNext == g_gameMode)
    return;
  std::printf("mode: 0x%x -> 0x%x (frame %d)\n", g_gameMode, g_gameModeNext, g_frameCounter);
  // The order matters: mode_Leave reads the old g_gameMode and mode_Enter the new one. A request
  // made inside mode_Enter waits for the next call.
  mode_Leave();
  g_gameMode = g_gameModeNext;
  // Arriving at the marked mode completes the pending return.
  if (g_gameMode == g_gameModeMark)
    g_modeReturnPending = 0;
  mode_Enter();
}

// Undoes the loads of mode_Enter: sets 43, 42 and 46 belong to series, car select and race setup.
// Modes without a branch release nothing here.
void mode_Leave()
{
  // The first match ends the chain; the all-ones start value takes the series branch.
  if (g_gameMode & MODE_SERIES)
    res_UnloadFile(43);
  else if (g_gameMode & MODE_CARSEL)
  {
    res_UnloadFile(42);
    res_UnloadAll();
  }
  else if (g_gameMode & MODE_RACESETUP)
    res_UnloadFile(46);
  else if (g_gameMode & MODE_CARDCHECK_LEFT)
    font_ReleaseAll();
}

void mode_Enter()
{
  trail_Init();
  const uint32_t m = g_gameMode;
  if (m & MODE_STARTUP)
  {
    frontend_ResetOnceFlags();
    res_UnloadAll();
    g_numPlayers = 1;
    g_numViews = 1;
    gameopt_StoreToProfiles();
    clock_TimerStart(30.0f);
    voicerpc_LoadBanksForMode("common.kat", 1);
    progress_ResetAllTables();
    // Startup is passed through: the next mode_Apply moves on to the logo.
    g_gameModeNext = MODE_LOGO;
  }
  else if (m & MODE_LOGO)
  {
    font_ReleaseAll();
    res_UnloadAll();
    LoadHeldSets();
    MenuPorts();
    input_SetPortFlag(-1, 1);
    loadEffectStop();
  }
  else if (m & MODE_BOOT)
  {
    // The boot screen's own handler does the work; its entry does nothing.
  }
  else if (m & MODE_INTRO)
  {
    font_ReleaseAll();
    res_UnloadAll();
    LoadHeldSets();
    // Profiles have their busy state cleared only when the marked mode shares no bit with the
    // mask.
    if (!(g_gameModeMark & MARK_KEEPS_PROFILES))
      for (int n = 0; n < g_numPlayers; n++)
        if (g_playerControls[n].profile)
          pak_SetBusy(n, 0);
    sound_StopMusic();
    voicerpc_LoadBanksForMode("front.kat", 0);
    MenuPorts();
    input_SetPortFlag(-1, 1);
    g_screenInverted = 0;
  }
  else if (m & MODE_ATTRACT)
  {
    ReleaseHeldSets();
    font_ReleaseAll();
    res_UnloadAll();
  }
  else if (m & MODE_TITLE)
  {
    MenuPorts();
    input_SetPortFlag(-1, 1);
  }
  else if (m & MODE_PROFILES)
    PlayerPorts();
  else if (m & MODE_MAINMENU)
    MenuPorts();
  else if (m & (0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | MODE_BTNSEQ))
  {
    // The option, controls, audio, display, statistics and button-sequence screens load
    // nothing of their own.
  }
  else if (m & MODE_SERIES)
  {
    LoadScreenSet(43);
    loadEffectStop();
  }
  else if (m & MODE_CARSEL)
  {
    LoadScreenSet(42);
    PlayerPorts();
  }
  else if (m & MODE_RACESETUP)
  {
    LoadScreenSet(46);
    MenuPorts();
    loadEffectStop();
  }
  else if (m & MODE_RACE_REQUESTED)
  {
    // A restart skips this whole block, so the sets and sound banks already loaded stay in place
    // and only the port flag below changes.
    if (!g_raceRestart)
    {
      ReleaseHeldSets();
      font_ReleaseAll();
      res_UnloadAll();
      profile_SaveAll(1);
      sound_StopMusic();
      musicStopAndWait();
      voicerpc_LoadBanksForMode("gamecommon.kat", 0);
      voicerpc_LoadBanksForMode("engines.kat", 0);
      // Type 6 loads the battle bank and type 4 neither bank. Other types load the race bank,
      // preceded by track3.kat when the zero-based track index is 2.
      if (g_gameType == 6)
        voicerpc_LoadBanksForMode("battle.kat", 0);
      else if (g_gameType != 4)
      {
        if (g_trackIndex == 2)
          voicerpc_LoadBanksForMode("track3.kat", 0);
        voicerpc_LoadBanksForMode("race.kat", 0);
      }
    }
    input_SetPortFlag(-1, 0);
  }
  else if (m & MODE_RACE_FINISHED)
    input_SetPortFlag(-1, 1);
  else if (m & MODE_RACE_END)
  {
    profile_SyncCards(1, 0);
    profile_SaveAll(0);
  }
  else if (m & MODE_CARDCHECK_LEFT)
  {
    // Nothing else leaves the card check's cancel: go on to the intro, as the boot would.
    mode_Request(MODE_INTRO);
  }
  // The mask leaves out the startup bit and the race bits, so those modes keep their fog. Both
  // views are set even when only one is in use.
  if (m & MODE_FRONTEND_MASK)
  {
    const uint8_t* black = g_fogColorTable[FRONTEND_FOG];
    for (int v = 0; v < 2; v++)
      view_SetFog(0, 0, black[0], black[1], black[2], 255, v);
  }
}

void game_DispatchFrontEnd()
{
  const uint32_t m = g_gameMode;
  if (m & MODE_LOGO)
    logo_Run();
  else if (m & MODE_BOOT)
    res_ModeBoot();
  else if (m & MODE_INTRO)
    intro_Run();
  else if (m & MODE_ATTRACT)
    attract_Run();
  else if (m & MODE_TITLE)
  {
    // The mirror flag is cleared before set 40 is synchronised and the title runs, so a mirrored
    // race does not carry over.
    g_mirrorTrack = 0;
    res_SyncMirrorFlag(res_Find(40));
    title_Run();
  }
  else if (m & 0x2000)
    statscr_Run();
  else if (m & MODE_PROFILES)
    profscr_Run();
  else if (m & MODE_MAINMENU)
    mainmenu_Run();
  else if (m & MODE_SERIES)
    series_Run();
  else if (m & MODE_RACESETUP)
    racesetup_Run();
  else if (m & MODE_CARSEL)
    carsel_Run();
  else if (m & 0x200)
    optscr_Run();
  else if (m & 0x400)
    ctrlscr_Run();
  else if (m & 0x800)
    audioscr_Run();
  else if (m & 0x1000)
    dispscr_Run();
  else if (m & MODE_CARDCHECK)
    cardcheck_Run();
  else if (m & MODE_BTNSEQ)
    btnseq_Run();
  menubg_Animate();
  profile_SyncCards(0, 0);
}

// Creates the group only when there is none and frees it only when there is one, so it can be
// called every frame.
void game_UpdatePadPrompt()
{
  const bool allPresent = AllExaminedPresent();
  if (!allPresent && !g_padPromptGroup)
    g_padPromptGroup = ui_CreateGroup(0, 0, PAD_PROMPT_DESC, 1);
  else if (allPresent && g_padPromptGroup)
    game_FreePadPrompt();
}

int game_PadPromptTicker()
{
  if (AllExaminedPresent())
    return 1;
  uint8_t text[4];
  text_Copy(text, sizeof text, TextBytes("  "));
  font_SetDepthLayer(0.0f);
  font_Select(11);
  text_SetColorPreset(TEXT_PULSE);
  constexpr uint32_t QUIET_MODES = 0x1 | 0x2 | MODE_BOOT | 0x4 | 0x8;
  // In these modes the text is not printed, yet its position below still advances.
  if (!(g_gameMode & QUIET_MODES))
    text_Print(static_cast<int>(g_padPromptX), 194, text);
  // The text moves at most one pixel per vertical blank, and wraps once it has left the screen.
  if (g_vblankCount != g_padPromptVblank)
  {
    g_padPromptX--;
    g_padPromptVblank = g_vblankCount;
  }
  // With a text width of 200, x runs from 320 down to -200; at -201 it returns to 320.
  if (g_padPromptX < -font_StringWidth(text, -1))
    g_padPromptX = 320;
  font_SetDepthLayer(-1.0f);
  return 1;
}

// Clearing the pointer makes a second call harmless and lets game_UpdatePadPrompt build a new
// group.
void game_FreePadPrompt()
{
  if (g_padPromptGroup)
    ui_DestroyGroup(g_padPromptGroup);
  g_padPromptGroup = nullptr;
}

void game_CheckControllers()
{
  for (int v = 0; v < g_numViews; v++)
  {
    const bool present = input_PortPresent(v);
    if (present)
      g_viewPadSeen[v] = 1;
    else if (g_viewPadSeen[v])
    {
      // Cleared before the screen runs, so one removal triggers it once. The controller must be
      // seen again before another removal counts.
      g_viewPadSeen[v] = 0;
      g_removedView = v;
      game_ControllerRemovedScreen();
    }
    else
      break; // a controller never seen hides the views after it from this check
  }
}

// Blocks its caller, doing the frame's work itself. Fog is saved per view and restored at the end;
// the arrays hold four views, so g_numViews must not exceed 4.
void game_ControllerRemovedScreen()
{
  // The caller has already cleared the seen flag, so a removal during these modes is not reported
  // later.
  if (g_gameMode & (MODE_INTRO | MODE_ATTRACT))
    return;
  int16_t fog[4][2];
  uint8_t colour[4][4];
  for (int v = 0; v < g_numViews; v++)
  {
    view_GetFog(&fog[v][0], &fog[v][1], &colour[v][0], &colour[v][1], &colour[v][2], &colour[v][3],
                v);
    view_SetFog(0, 0, 0, 0, 0, 255, v);
  }
  const float start = ps2GetSeconds();
  clock_Pause();
  for (;;)
  {
    if (input_PortPresent(g_removedView))
      break;
    // Boot mode has no time limit and waits for the controller. The limit is measured with
    // ps2GetSeconds, while the game clock is paused.
    if (!(g_gameMode & MODE_BOOT) && ps2GetSeconds() - start >= REMOVED_SCREEN_SECONDS)
      break;
    game_UpdatePadPrompt();
    game_EndFrame(0, 0);
    gs_PresentFrame();
    gs_StartFrame();
    clock_Update();
    input_Read();
    hook_RunAll();
    profile_SyncCards(0, 0);
  }
  clock_Resume();
  for (int v = 0; v < g_numViews; v++)
    view_SetFog(fog[v][0], fog[v][1], colour[v][0], colour[v][1], colour[v][2], colour[v][3], v);
  // Frees the prompt if all examined controllers are back; after a timeout it stays up.
  game_UpdatePadPrompt();
}

int game_KeepOverlay()
{
  return 1;
}

void game_SkipIntro() {}
