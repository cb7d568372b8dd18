// main.cpp -- start-up, the main loop and the frame driver.
#include "car/core/main.h"

#include <cstdio>

#include "car/core/clock.h"
#include "car/core/file.h"
#include "car/core/camera.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/input.h"
#include "car/core/inst.h"
#include "car/core/mode.h"
#include "car/core/pkt.h"
#include "car/core/race.h"
#include "car/core/services.h"
#include "car/core/view.h"
#include "car/portglue/titleprompt.h"
#include "console/ee/gs_lib.h"
#include "port/font.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2pad.h"

// Carries the program from set-up into its endless frame loop. game_MainLoop runs the start-up
// screen once, then game_LoopFrame opens a frame, repeats game_Frame until it answers 1 and
// presents the result. Each game_Frame pass updates clock and input, applies the mode, runs menus,
// pad checks or race logic, and either ends the frame or leaves a mode change to the next pass.
// The steps share state through globals such as g_gameMode, g_padsMissing and g_inRaceMenuArmed.
uint32_t g_optionsLoaded = 0;
uint32_t g_saveDataValid = 0;
uint8_t g_inRaceMenuArmed = 0;
uint32_t g_inRaceMenuArmed32 = 0;
uint32_t g_padsMissing = 0;
uint32_t g_pausedForPads = 0;
uint8_t g_videoRate60 = 1;
GameOptionInfo g_gameOptionTable[HANDOFF_OPTION_RECORDS] = {};
// A reference, not a copy: a write through it changes record 1 of the table.
GameOptionInfo& g_stGameOptionInfo = g_gameOptionTable[1];
uint32_t g_padConfig = 0;
uint32_t g_autosave = 0;
int g_argc = 0;
char** g_argv = nullptr;

namespace
{
constexpr int PROMPT = 0, OPTION_MENU = 1, DONE = 3;
constexpr int DETECT_ROUNDS = 10;

void WaitVBlank()
{
  sceGsSyncV(0);
}

// Polls for ten vertical blanks first, then tests bit 0x10; while the bit is set no pad counts as
// present, and up to ten more polls wait for it to clear.
void DetectController()
{
  for (int i = 0; i < DETECT_ROUNDS; i++)
  {
    padRead();
    WaitVBlank();
  }
  if (!(padq_PortsMask(1) & 0x10))
    return;
  for (int i = 0; i < DETECT_ROUNDS; i++)
  {
    padRead();
    WaitVBlank();
    if (!(padq_PortsMask(1) & 0x10))
    {
      std::printf("pad detected! %d\n", i);
      return;
    }
  }
}

void LoadOptions()
{
  handoffLoadFromVram();
  g_saveDataValid = static_cast<uint32_t>(GSettings.bVrv);
  if (!g_saveDataValid)
  {
    if (GSettings.bLoader)
      handoffClearSave();
    else
    {
      mcRefreshStatus();
      handoffClearSave();
      const int options = handoffLoadSave(0);
      const int save = handoffLoadSave(2);
      // The port layer answers -1 for a file it could not read.
      if (!(options > 0 && save > 0))
      {
        handoffSetDefaults(1, 1);
        handoffClearSave();
        std::printf("**MC**:No memcard, or No speical directory!\n");
      }
    }
  }
  GetGameOptionInfo(g_gameOptionTable, sizeof g_gameOptionTable);
  // Set whichever way the data came, defaults included; the earlier value only chose the path.
  g_saveDataValid = 1;
  g_optionsLoaded = 1;
}

// In race set-up modes, rate mode 3 with two or more views goes to 30 and rate mode 0 with fewer
// than two goes to 60; other pairs stay as they are. Elsewhere everything but mode 3 is set to 60.
void ChooseFrameRate()
{
  const int mode = gs_GetFrameRateMode();
  if (g_gameMode & MODE_RACE_SETUP_MASK)
  {
    if (mode == 3 && g_numViews >= 2)
      gs_SetFrameRate(30);
    else if (mode == 0 && g_numViews < 2)
      gs_SetFrameRate(60);
  }
  else if (mode != 3)
    gs_SetFrameRate(60);
}
} // namespace

void game_ResetDisplay()
{
  gs_StartFrameBuffers();
  inst_ResetTables();
  ui_ResetSprites();
  camera_ResetAndPublish();
}

void game_Init()
{
  portinit_Start();
  profile_InitAll();
  game_ResetDisplay();
  font_Init();
  file_Init();
  sound_Init(64, 1, 5, 64, 1.0f, 200.0f, 1);
  sound_SetReverbSource(race_ReverbRequest);
  input_InitButtonMap();
  input_SetPortInMenus(-1, 0);
  gameopt_InitPlayers();
  clock_Init();
}

void game_StartupScreen()
{
  pause_LoadTextures();
  fontLoadDefault();
  optmenu_Reset();
  optmenu_LoadTextures();
  loadEffectStop();
  if (!g_optionsLoaded)
    LoadOptions();
  titleprompt_ResetTimer();
  DetectController();
  int state = PROMPT;
  bool removed = false;
  // Choosing DONE still finishes the pass, so the packet opened in it is closed and kicked before
  // the loop ends.
  while (state != DONE)
  {
    padRead();
    pkt_Open();
    gs_WriteFrameSetup();
    if (removed)
      padq_Disable();
    else
      padq_Enable();
    if (state == OPTION_MENU)
    {
      if (optmenu_Run(1, &g_stGameOptionInfo))
        state = PROMPT;
    }
    else if (state == PROMPT)
    {
      titleprompt_Draw(1);
      if (padq_Pressed(0, 0x80))
      {
        sound_Play(7, 0, 1, 0);
        loadEffectStop();
        state = OPTION_MENU;
      }
      // CROSS or START in the same pass overrides the option menu.
      if (padq_AnyAccept())
        state = DONE;
    }
    // `removed` latches: once a pad is missing the screen stays up, even after the pad is back,
    // until ctrl_RemovedScreen answers non-zero.
    if (!g_padCheckSuspended && ((padq_PortsMask(1) & 0x10) || removed))
    {
      removed = true;
      pause_ApplyScreenOffset();
      if (ctrl_RemovedScreen(1))
        removed = false;
    }
    pkt_Close();
    pkt_Kick();
    gs_FlipFrame();
    sound_Update();
  }
  g_padCheckSuspended = 0;
  std::printf("g_stGameOptionInfo.vibration : %d\n",
              static_cast<int>(g_stGameOptionInfo.vibration));
  std::printf("g_stGameOptionInfo.pad_config : %d\n",
              static_cast<int>(g_stGameOptionInfo.pad_config));
  std::printf("g_stGameOptionInfo.autosave : %d\n", static_cast<int>(g_stGameOptionInfo.autosave));
  // Taken after the loop, when the option menu can no longer change the record.
  g_padConfig = g_stGameOptionInfo.pad_config;
  profile_ApplyDefaultControls(0);
  g_autosave = g_stGameOptionInfo.autosave;
  padq_SetVibrationEnabled(static_cast<int>(g_stGameOptionInfo.vibration));
  padRead();
  optmenu_LoadBackgrounds();
}

void game_LoopFrame()
{
  ChooseFrameRate();
  gs_StartFrame();
  // A 0 means a mode change is pending; running another pass before presenting lets mode_Apply act
  // on it within the same displayed frame.
  while (!game_Frame())
  {
  }
  gs_PresentFrame();
}

void game_MainLoop()
{
  game_StartupScreen();
  for (;;)
    game_LoopFrame();
}

int game_Frame()
{
  clock_Update();
  input_Read();
  hook_RunAll();
  mode_Apply();
  if (g_gameMode & MODE_FRONTEND_MASK)
  {
    if (!g_pauseMenuOpen && !g_padsMissing)
      game_DispatchFrontEnd();
    pause_Update();
  }
  if ((g_gameMode & (MODE_HISCORE | MODE_RACE_END)) && !g_padsMissing && !g_modeReturnPending)
  {
    // Game type 2 checks one port whatever the number of players.
    const int ports = g_gameType == 2 ? 1 : g_numPlayers;
    if (!g_padCheckSuspended && padq_PortsMask(ports))
    {
      g_padsMissing = 1;
      // With a menu already open nothing is paused here, and g_pausedForPads is left alone so that
      // it marks only a pause made by this block.
      if (!g_inRaceMenuState && !g_pauseMenuOpen)
      {
        clock_Pause();
        sound_StopAll();
        music_Pause();
        race_Pause();
        tobj_ClearContacts();
        g_pausedForPads = 1;
      }
    }
  }
  const bool raceRunning = (g_gameMode & MODE_RACE_RUNNING_MASK) != 0;
  if (raceRunning && g_inRaceMenuArmed)
  {
    if (!g_pauseMenuOpen && !g_padsMissing)
      inrace_Run();
    pause_Update();
  }
  else if (!raceRunning)
    g_inRaceMenuArmed = 0;
  if ((!(g_gameMode & MODE_RACE_COUNTDOWN) || g_inRaceMenuArmed) && !g_padsMissing)
    game_CheckControllers();
  // Set after the menu block above, so the first running pass only arms it and inrace_Run starts
  // on the next one. Leaving the running modes disarms it.
  if (raceRunning)
    g_inRaceMenuArmed = 1;
  g_inRaceMenuArmed32 = g_inRaceMenuArmed;
  // An open menu or a missing pad ends the frame here: the picture is still drawn, but the race
  // state machine does not advance.
  if ((raceRunning && g_inRaceMenuState) || g_pauseMenuOpen || g_padsMissing)
  {
    game_UpdatePadPrompt();
    game_EndFrame(1, 1);
    return 1;
  }
  if (g_gameMode & MODE_RACE_MASK)
    game_RaceStateMachine();
  // They differ when a step of this pass asked for another mode.
  if (g_gameModeNext == g_gameMode)
  {
    game_UpdatePadPrompt();
    game_EndFrame(1, 1);
    return 1;
  }
  rend_RenderFrameNoScene();
  return 0;
}

void game_EndFrame(int runCallbacks, int runAttachments)
{
  if (runCallbacks)
    ui_RunCallbacks();
  if (runAttachments)
    fx_RunAttachments();
  // Published after the callbacks and attachments, so camera changes they make show in this frame.
  camera_Publish();
  rend_RenderFrame(0);
}

// One frame for loops that run outside game_Frame. It returns with the next frame already started
// and fresh input read, and it never calls mode_Apply, so a requested mode waits until the
// caller's loop is over.
void game_IdleFrame()
{
  game_UpdatePadPrompt();
  game_EndFrame(0, 0);
  game_CheckControllers();
  gs_PresentFrame();
  gs_StartFrame();
  clock_Update();
  input_Read();
  hook_RunAll();
}

void clock_SetVideoRate(int rate60)
{
  // Two frames are presented before the tick length changes. The two tick values below must change
  // together, as their product is one second: 50 x 0.02 = 1.
  for (int i = 0; i < 2; i++)
  {
    gs_PresentFrame();
    gs_StartFrame();
  }
  g_videoRate60 = rate60 ? 1 : 0;
  g_ticksPerSecond = rate60 ? 60 : 50;
  g_secondsPerTick = rate60 ? 1.0f / 60.0f : 0.02f;
}

void game_DebugHook() {}

void game_DrawOverlayHook() {}
