// gameloop_run.cpp -- the frame loop's start (row 0), the title stage and the endless frame
// loop with its timing rings and development overlays.
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/glide.h"
#include "boat/engine/light.h"
#include "boat/engine/padio.h"
#include "boat/engine/r2.h"
#include "boat/engine/rstate.h"
#include "boat/engine/timer.h"
#include "boat/engine/tmu.h"
#include "boat/engine/watchdog.h"
#include "boat/game/controls.h"
#include "boat/game/ps2disp.h"
#include "boat/game/gameinit.h"
#include "boat/game/gameloop.h"
#include "boat/game/llstream.h"
#include "boat/game/nvram.h"
#include "boat/game/pausehooks.h"
#include "boat/game/save.h"
#include "boat/game/audio.h"
#include "boat/game/link.h"
#include "boat/game/attract.h"
#include "boat/game/coins.h"
#include "boat/game/credits.h"
#include "boat/game/hiscore.h"
#include "boat/game/lamps.h"
#include "boat/game/menu.h"
#include "boat/game/settings.h"
#include "boat/game/statemgr.h"
#include "boat/game/zelvo_start.h"
#include "boat/sim/physdata.h"
#include "car/frontend/pause.h"
#include "car/portglue/optmenu.h"
#include "car/portglue/padq.h"
#include "car/portglue/screensize.h"
#include "car/portglue/titleprompt.h"
#include "car/profiles/mcsave.h"
#include "console/ee/kernel.h"
#include "port/font.h"
#include "port/handoff.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"

namespace
{
constexpr uint32_t WATCHDOG_TIMEOUT = 10000;
constexpr float DEFAULT_FRAME_VALUE = 1.0f / 30.0f;
constexpr int TITLE_UNLOCK_FRAMES = 5;
// The title stage's states: the prompt, the options menu, done.
constexpr int TITLE_PROMPT = 0, TITLE_OPTIONS = 1, TITLE_DONE = 3;
// Pad-word bits of the title prompt (the controls' game word).
constexpr uint32_t WORD_SQUARE = 0x10, WORD_CROSS = 0x2;
// The options menu's opening sound.
constexpr int SOUND_OPTIONS = 0x48;
constexpr int ADJ_AUDIO_VOLUME = 11;
constexpr int ADJ_OVERLAYS = 49;
constexpr int TIMER_TITLE = 2;

float s_frameValue = DEFAULT_FRAME_VALUE;
double s_runningTotal;
GameOptionInfo s_options;
uint64_t s_lastPresent;

float Clock()
{
  return timer_GetSeconds();
}

void ResetRings()
{
  std::memset(&gameloop_Timing, 0, sizeof gameloop_Timing);
}

void PrintOptions()
{
  std::printf("g_stGameOptionInfo.vibration : %d\n", static_cast<int>(s_options.vibration));
  std::printf("g_stGameOptionInfo.pad_config : %d\n", static_cast<int>(s_options.pad_config));
  std::printf("g_stGameOptionInfo.autosave : %d\n", static_cast<int>(s_options.autosave));
}

// The save data of the hand-off block, once, in the first pass of the title stage: the block
// itself was read back from graphics memory by the start-up, before anything was uploaded.
void TakeSaveData()
{
  std::printf("**QT**:RET = %d\n", zelvo_HandoffReadBack());
  save_DataValid = GSettings.bVrv ? 1 : 0;
  // The launcher passes on the save it read from the card; one cut short is no save.
  if (save_DataValid && !handoffIsValid())
    handoff_ClearSave();
  std::printf("**QT**:bdatavalid:%d\n", static_cast<int>(save_DataValid));
  if (!save_DataValid)
  {
    if (GSettings.bLoader)
      handoff_ClearSave();
    else
    {
      const int ret2 = handoffLoadSave(0) & handoffLoadSave(1);
      std::printf("**QT**:ret2 = %d\n", ret2);
      if (ret2 == -1)
      {
        handoffSetDefaults(1, 1);
        handoff_ClearSave();
        std::printf("**MC**:No memcard, or No speical directory!\n");
      }
    }
  }
  GetGameOptionInfo(&s_options, sizeof s_options);
  PrintOptions();
  save_DataValid = 1;
}

void EndFrame()
{
  gameloop_SwapBuffers();
  audio_driver_Update();
}

// The exit path: the bookkeeping image written, the state manager and audio ended.
int ExitPath(int result)
{
  std::printf("Gameloop exited.\n");
  nvram_Save();
  statemgr_Shutdown();
  audio_Shutdown();
  return result;
}

bool TitleStage()
{
  for (int i = 0; i < TITLE_UNLOCK_FRAMES; ++i)
  {
    controls_ReadPadUnlock();
    console::ee::WaitVBlankStart();
  }
  pause_SetPaused(1);
  int state = TITLE_PROMPT;
  bool first = true;
  while (state != TITLE_DONE)
  {
    controls_ReadPadUnlock();
    if (first)
    {
      TakeSaveData();
      first = false;
    }
    if (save_DataValid)
      menu_ApplySavedSettings();
    if (ctrl_removed)
      padq_Disable();
    else
      padq_Enable();

    if (state == TITLE_PROMPT)
    {
      titleprompt_Draw(0);
      if (controls_Pads[0].released & WORD_SQUARE)
      {
        audio_Call(SOUND_OPTIONS, 0xff, 0x9b, 5, 0x6e);
        state = TITLE_OPTIONS;
      }
      else if ((controls_Pads[0].released & WORD_CROSS) || controls_StartReleased())
        state = TITLE_DONE;
    }
    else if (state == TITLE_OPTIONS)
    {
      ps2disp_ClearScreen();
      if (optmenu_Run(0, &s_options))
        state = TITLE_PROMPT;
    }

    if (!optmenu_IsOpen() && (ctrl_removed || padq_PortsMask(1)))
    {
      ctrl_removed = 1;
      pause_ApplyScreenOffset();
      if (ctrl_RemovedScreen(1))
        ctrl_removed = 0;
    }
    EndFrame();
  }
  return true;
}

void AfterTitleStage()
{
  pause_SetPaused(0);
  PrintOptions();
  padio_SetPadConfig(0, static_cast<int>(s_options.pad_config));
  pause_Autosave = static_cast<int32_t>(s_options.autosave);
  pause_Vibration = static_cast<int32_t>(s_options.vibration);
  controls_ReadPadUnlock();
  titleprompt_FreePressStart();
  optmenu_FreeTextures();
  timer_Sample();
  timer_Set(TIMER_TITLE, 0);
  llOpen("pausmen.lin");
  pause_LoadTextures();
  llClose();
  mcRefreshStatus();
}
} // namespace

int gameloop_Init()
{
  gameloop_ResetFrameCounter();
  gameloop_FramesToRun = 1;
  s_frameValue = DEFAULT_FRAME_VALUE;
  ResetRings();
  s_runningTotal = 0.0;
  gameloop_InstallPair(statemgr_Update, statemgr_Draw);
  return 1;
}

int gameloop_RunFrame()
{
  // 7. A controller of those in use went missing: the pause overlay shows the removed screen.
  const int needed = game_TwoPlayer ? 2 : 1;
  if (!optmenu_IsOpen() && padq_PortsMask(needed) && !ctrl_removed)
  {
    ctrl_removed = 1;
    pause_Allow(1);
  }
  // 8-9. The staged pair made active; the link's frames to run.
  timer_Update();
  gameloop_ApplyStagedPair();
  const GameLoopPair pair = gameloop_ActivePair();
  const float start = Clock();
  timer_Sample();
  gameloop_FramesToRun = netlink_ReceiveGameMsgs(gameloop_FramesToRun);
  const float link = Clock() - start;

  // 10. The update passes, controls, link message, audio and light colours.
  const int passes = gameloop_FramesToRun;
  for (int i = 0; i < passes; ++i)
  {
    if (pair.update)
      pair.update(pair.updateArgument);
    if (i + 1 < passes)
      gameloop_AdvanceFrame(1);
  }
  controls_ReadPads();
  controls_LatchPrevious();
  netlink_SendGameMsg();
  audio_Update();
  light_AnimateColors();

  // 11. A new update was staged: this frame draws and presents nothing.
  if (gameloop_TakeSwitchRequest())
    return 0;

  // 12. Drawing, overlays, present, clock and rings.
  const float update = Clock() - link - start;
  if (pause_Update() && pair.draw)
    pair.draw(pair.drawArgument);
  pause_DrawOverlay();
  audio_driver_Update();
  if (controls_ExitRequested())
    return 1;
  gameloop_FrameOverlay();
  gameloop_TimingOverlay();
  gameloop_SwapBuffers();
  gameloop_AdvanceFrame(1);
  const float end = Clock();
  const float draw = end - link - update - start;
  gameloop_FramesToRun = 1;
  s_frameValue = end - start;
  s_runningTotal += s_frameValue;
  GameLoopTiming& t = gameloop_Timing;
  t.frameStart[t.cursor] = start;
  t.link[t.cursor] = link;
  t.update[t.cursor] = update;
  t.draw[t.cursor] = draw;
  t.frame[t.cursor] = s_frameValue;
  t.cursor = t.cursor + 1 < GAMELOOP_RING ? t.cursor + 1 : 0;
  return 0;
}

int gameloop_Run()
{
  watchdog_SetTimeout(WATCHDOG_TIMEOUT);
  gameinit_SetFPUMode(0);
  std::printf("Gameloop started.\n");
  tex_Init();
  gameinit_InitCollisionTable();
  llOpen("booting.lin");

  watchdog_SetTimeout(WATCHDOG_TIMEOUT);
  // Without its world data or its sound index the game cannot run: the run stops saying which
  // file is at fault, and the launcher that started it takes over.
  menu_OpenWorld();
  if (!audio_Init())
  {
    llClose();
    ExitPath(0);
    console::ee::StopProgram("the sound index of the world data \"zq.r2\" is missing or damaged");
  }
  audio_SetMasterVolume(static_cast<int>(game_Adjustments[ADJ_AUDIO_VOLUME]));
  watchdog_SetTimeout(WATCHDOG_TIMEOUT);
  phys_LoadData(0, 1);
  statemgr_Init();
  gameloop_FramesToRun = 1;

  watchdog_SetTimeout(WATCHDOG_TIMEOUT);
  optmenu_Reset();
  optmenu_LoadTextures();
  titleprompt_LoadTextures();
  fontLoadDefault(); // the prompt's lines are printed in the platform font
  llClose();
  loadEffectStop();
  titleprompt_ResetTimer();

  TitleStage();
  AfterTitleStage();
  // The platform font and the pause overlay's pictures serve the whole run: a release of the
  // engine's textures (a race load releases to marks taken before any was loaded) would free
  // them, and the next loads take their entries.
  tex_KeepPortTextures();

  for (;;)
  {
    watchdog_SetTimeout(WATCHDOG_TIMEOUT);
    if (gameloop_RunFrame())
      return ExitPath(1);
  }
}

// ---- presenting -------------------------------------------------------------------------------

void gameloop_SwapBuffers()
{
  fade_Draw(0);
  grBufferSwap(0);
  // Paced to the frame's ticks of fields: a frame that ended late starts the next at once.
  const uint64_t due = s_lastPresent + gameloop_FrameTicks;
  while (ps2GetFrameCount() < due)
    console::ee::WaitVBlankStart();
  s_lastPresent = ps2GetFrameCount();
}

void gameloop_ResetGrStates()
{
  // Glide's values: no culling, depth buffer on with less-than test and writes, source-over
  // blending, alpha test always passing, no chroma key, 4x4 dither, fog off.
  grCullMode(0);
  grDepthBufferMode(1);
  grDepthBufferFunction(1);
  grDepthMask(1);
  grAlphaBlendFunction(4, 0, 4, 0);
  grAlphaTestFunction(7);
  grChromakeyMode(0);
  grFogMode(0);
}

// ---- development overlays
// ------------------------------------------------------------------------

namespace
{
void Bar(float x0, float y0, float x1, float y1, uint32_t argb)
{
  rstate_SetConstantColor(argb);
  ScreenVertex a{}, b{}, c{}, d{};
  a.x = x0, a.y = y0, b.x = x1, b.y = y0, c.x = x1, c.y = y1, d.x = x0, d.y = y1;
  grDrawTriangle(&a, &b, &c);
  grDrawTriangle(&a, &c, &d);
}

void Line(float x0, float y0, float x1, float y1, uint32_t argb)
{
  rstate_SetConstantColor(argb);
  ScreenVertex a{}, b{};
  a.x = x0, a.y = y0, b.x = x1, b.y = y1;
  grDrawLine(&a, &b);
}

void BeginOverlay()
{
  rstate_Push();
  rstate_SetColorCombine(1, 0, 1, 0, 0); // the constant colour alone
  rstate_SetAlphaCombine(1, 0, 1, 0, 0);
}

float Average10(const float* ring)
{
  float sum = 0.0f;
  for (int k = 1; k <= 10; ++k)
    sum += ring[(gameloop_Timing.cursor - k + GAMELOOP_RING) % GAMELOOP_RING];
  return sum / 10.0f;
}
} // namespace

void gameloop_FrameOverlay()
{
  if (!game_Adjustments[ADJ_OVERLAYS])
    return;
  BeginOverlay();
  constexpr float X = 40.0f, Y = 40.0f, W = 200.0f, H = 16.0f;
  constexpr uint32_t GREY = 0xFFB4B4B4;
  Line(X, Y, X + W, Y, GREY);
  Line(X, Y + 2 * H, X + W, Y + 2 * H, GREY);
  for (int k = 0; k <= 10; ++k)
    Line(X + k * W / 10.0f, Y, X + k * W / 10.0f, Y + 2 * H, GREY);
  // The mesh renderer keeps no per-frame counts in this build: both bars stay empty.
  const uint32_t counts[2] = {0, 0};
  const auto clamp = [](float v) { return v > 199.0f ? 199.0f : v; };
  Bar(X, Y, X + clamp(static_cast<float>(counts[0]) / 8.0f), Y + H, 0xFFFF0000);
  Bar(X, Y + H, X + clamp(static_cast<float>(counts[1]) / 10.0f), Y + 2 * H, 0xFFFFFF00);
  rstate_Pop(1);
}

void gameloop_TimingOverlay()
{
  if (!game_Adjustments[ADJ_OVERLAYS])
    return;
  BeginOverlay();
  constexpr float X = 40.0f, Y = 80.0f, H = 12.0f, SCALE = 2000.0f, CAP = 200.0f;
  Bar(X, Y, X + CAP, Y + H, 0xFF000000);
  const float parts[4] = {Average10(gameloop_Timing.draw), Average10(gameloop_Timing.update),
                          Average10(gameloop_Timing.link), Average10(gameloop_Timing.frameStart)};
  const uint32_t colours[4] = {0xFFFF0000, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00};
  float at = 0.0f;
  for (int i = 0; i < 4; ++i)
  {
    const float end = at + parts[i] * SCALE > CAP ? CAP : at + parts[i] * SCALE;
    if (end > at)
      Bar(X + at, Y, X + end, Y + H, colours[i]);
    at = end;
  }
  for (float t = 0.0f; t <= CAP; t += 10.0f)
    Line(X + t, Y + H, X + t, Y + H + 3.0f, 0xFFFFFFFF);
  for (float t : {33.33f, 40.0f, 50.0f, 66.67f, 100.0f, 200.0f})
    Line(X + t, Y - 4.0f, X + t, Y + H + 6.0f, 0xFFFFFFFF);
  rstate_Pop(1);
}
