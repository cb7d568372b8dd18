// gameloop.cpp -- the main loop.
#include "truck/game/gameloop.h"

#include <cstdio>
#include <initializer_list>

#include "port/font.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"
#include "port/sprite.h"
#include "port/texture.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/light.h"
#include "truck/engine/particle.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/shadow.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
#include "truck/sim/gamecoll.h"
#include "truck/sim/racecam.h"
#include "truck/sim/sky.h"
#include "truck/game/clock.h"
#include "truck/game/controls.h"
#include "truck/game/game.h"
#include "truck/game/gameinit.h"
#include "truck/game/gametext.h"
#include "truck/game/later.h"
#include "truck/game/audits.h"
#include "truck/game/coins.h"
#include "truck/game/mproc.h"
#include "truck/game/pads.h"
#include "truck/game/port.h"
#include "truck/game/text.h"
#include "truck/game/timer.h"

// Runs the game frame by frame until Gameloop_bExit is set, and shows the controller-removed
// screen. A frame steps the timers, runs the process lists, draws the scene and its overlays, then
// settles the pause state and ends the display frame. Game_bPauseMenu and Game_bControllerRemoved
// hold back the clock and the master and game lists while drawing goes on. gameloop_ModuleInit has
// to run before the loop, as it sets the frame timing and loads the sounds.
int Gameloop_bMusicOn = 1;
int Gameloop_bExit = 0;
int Gameloop_bDrawing = 0;
int Pad_bCheckSuppressed = 0;
RacerBlink Gameloop_aRacerBlink[RACER_BLINKS] = {};

namespace
{
constexpr int TICKS_PER_FRAME = 2;
// The driver's sound type the controller screen and the pause menu hold.
constexpr int PAUSED_SOUND_TYPE = 5;

uint32_t s_frameWords[2] = {};
// 0 before any load, 1 while gameloop_LoadModeSounds is working, 2 when it is done.
int s_soundPhase = 0;
int s_multitap = 0;

// The second row is the multitap wording. The null ends the drawing loop, and each line needs a
// height in the matching y table.
const char* const EUROPEAN[2][5] = {
    {"The analog controller (DUALSHOCK~2) is", "not detected. Please attach the analog",
     "controller (DUALSHOCK~2) to controller", "port 1, and press ~ to continue.", nullptr},
    {"The analog controller (DUALSHOCK~2) is", "not detected. Please attach the analog",
     "controller (DUALSHOCK~2) to controller", "port 1-A, and press ~ to continue.", nullptr},
};
const float EUROPEAN_Y[4] = {140, 180, 220, 260};
const char* const OTHER[2][6] = {
    {"The DUALSHOCK~2 analog controller is", "not detected. Please insert the",
     "DUALSHOCK~2 analog controller to", "controller port 1, and press ~ to", "continue.", nullptr},
    {"The DUALSHOCK~2 analog controller is", "not detected. Please insert the",
     "DUALSHOCK~2 analog controller to", "controller port 1-A, and press ~ to", "continue.",
     nullptr},
};
const float OTHER_Y[5] = {120, 150, 180, 210, 240};

// A line with its marks: the first "~" is the font's registered mark (0x7F); in a "press ~"
// line the "~" after "press" is the CROSS picture (0x80).
void DrawLine(float x, float y, const char* text)
{
  char line[64];
  int n = 0;
  bool first = true;
  // Stops at 63 characters to leave room for the closing zero.
  for (const char* p = text; *p != '\0' && n < 63; ++p)
  {
    char c = *p;
    if (c == '~')
    {
      // The offset test comes first so that p[-6] cannot reach before the start of the text.
      const bool press = p - text >= 6 && p[-1] == ' ' && p[-2] == 's' && p[-6] == 'p';
      c = press ? '\x80' : (first ? '\x7F' : c);
      if (!press)
        first = false;
    }
    line[n++] = c;
  }
  line[n] = '\0';
  fontDrawText(x, y, line);
}

void Panel()
{
  const int panel = Game_aPortTextures[PORT_TEX_PANEL];
  if (panel < 0)
    return;
  SprVertex from{57, 24, 10, 128, 128, 128, 128, 0, 0};
  SprVertex to{583, 424, 10, 128, 128, 128, 128, 1, 1};
  sprDrawTexSprite(panel, &from, &to);
}

void PauseMusic()
{
  // The flag lets the pause through once, though the paused screens call this every frame.
  if (Gameloop_bMusicOn)
  {
    sounddrv_PauseType(PAUSED_SOUND_TYPE);
    Gameloop_bMusicOn = 0;
  }
}

void RemovedScreen()
{
  gameloop_DrawRemovedScreen();
  Game_bControllerRemoved = 1;
  Game_bPaused = 1;
  // Only the removed flag is cleared here; gameloop_Frame clears Game_bPaused later in the same
  // frame if the pause menu is closed.
  if (pausemenu_ContinueCheck())
    Game_bControllerRemoved = 0;
}
} // namespace

void gameloop_DrawRemovedScreen()
{
  Panel();
  // The multitap counts as there only while port 1 reports it.
  s_multitap = g_padMultitapConnected ? 1 : 0;
  fontSetColour(255, 255, 255, 255);
  fontSetLineWidth(640);
  fontSetScale(0.85f, 0.85f);
  fontDrawText(110, 54, "CONTROLLER REMOVED");
  const float* ys = nullptr;
  const char* const* lines = gameloop_RemovedLines(GSettings.bPal, s_multitap, &ys);
  for (int i = 0; lines[i] != nullptr; ++i)
    DrawLine(125, ys[i], lines[i]);
  PauseMusic();
}

const char* const* gameloop_RemovedLines(int european, int multitap, const float** ys)
{
  *ys = european ? EUROPEAN_Y : OTHER_Y;
  return european ? EUROPEAN[multitap ? 1 : 0] : OTHER[multitap ? 1 : 0];
}

int gameloop_ModuleInit()
{
  Gameloop_bExit = 0;
  s_frameWords[0] = s_frameWords[1] = 0;
  gameloop_ResetFrameTiming();
  gameloop_SetTickRate(TICKS_PER_FRAME);
  gameloop_LoadModeSounds();
  return 1;
}

void gameloop_LoadModeSounds()
{
  s_soundPhase = 1;
  if (levelheap_BytesFree() != 0)
  {
    for (const char* bank :
         {"DG_SOUND100", "DG_SOUND200", "DG_SOUND300", "DG_SOUND400", "DG_SOUND600"})
    {
      // Each bank goes in at the heap's current end 0, which is then moved past it, so the next
      // bank follows instead of overwriting it.
      void* low = levelheap_GetEnd(0);
      const uint32_t used = samples_LoadBank(bank, low);
      levelheap_SetEnd(static_cast<uint8_t*>(low) + used, 0);
    }
  }
  else
  {
    samples_LoadBank("DG_SOUND803", nullptr);
    samples_LoadBank("DG_SOUND900", nullptr);
  }
  s_soundPhase = 2;
}

int gameloop_SoundPhase()
{
  return s_soundPhase;
}

void gameloop_StepRacerBlinks()
{
  for (RacerBlink& b : Gameloop_aRacerBlink)
  {
    // With a step of 1 a level climbs to 26, turns, falls to 1 and turns again. The turn comes
    // before the move: a level set to 1 with a step of +1 goes to 0 and stays there.
    if (b.level >= 26 || b.level == 1)
      b.step = -b.step;
    if (b.level > 0)
      b.level += b.step;
  }
}

int gameloop_Frame()
{
  // Reads the flags afresh at each call, so a change made during the frame counts from the next
  // test on.
  const auto held = [] { return Game_bPauseMenu || Game_bControllerRemoved; };
  gameloop_StepRacerBlinks();
  timer_StartFrame();
  if (!held())
    clock_Tick();
  coins_Update();
  ps2draw_ResetBatches();
  ps2draw_ResetDeferred();
  xlucent_Reset();
  if (!held())
    mproc_Run(&mproc_MasterList);
  controls_Update();
  light_AnimateAll();
  worldob_UpdateAll(1);
  // Game_bPaused alone stops just this list; the clock and the master list stop only for the menu
  // or the removed screen.
  if (!Game_bPaused && !held())
    mproc_Run(&mproc_GameList);
  shadow_UpdateAll();
  Gameloop_bDrawing = 1;
  mproc_Run(&mproc_DrawList);
  Gameloop_bDrawing = 0;
  xlucent_Draw();
  sky_Draw();
  hud_Draw();
  if (!held())
    racecam_FlushSprites();
  particle_FreeFrameSlots();
  gametext_DrawAll(0);
  // An exit raised earlier in the frame leaves here, before the fade, the pad check and
  // ps2disp_EndFrame.
  if (Gameloop_bExit)
    return 0;
  camera_DrawFade();
  gametext_DrawAll(1);
  text_Flush();
  const bool padMissing = !(pads_Connected() & 16);
  // The removed flag keeps the screen up after the pad is back, until the continue check clears
  // it. This branch goes first, so the pause menu does not run at the same time.
  if ((Game_bControllerRemoved || padMissing) && !Pad_bCheckSuppressed)
    RemovedScreen();
  else if (Game_bPauseMenu && !Game_bControllerRemoved)
  {
    Game_bPaused = 1;
    Panel();
    PauseMusic();
    pausemenu_Run();
  }
  // Comes after both screens, so a pause that ended in this frame is undone in this frame. A
  // Game_bPaused set elsewhere while the music is on is left alone.
  if (!Game_bControllerRemoved && !Game_bPauseMenu && !Gameloop_bMusicOn)
  {
    sounddrv_ResumeType(PAUSED_SOUND_TYPE);
    Game_bPaused = 0;
    Gameloop_bMusicOn = 1;
  }
  ps2disp_EndFrame();
  // Copied once the frame's pause state is settled and before gameloop_AdvanceFrame runs.
  gameloop_Paused = Game_bPaused;
  gameloop_AdvanceFrame(1, 0);
  audits_UpdateTime();
  timer_FrameSeconds();
  return 1;
}

void gameloop_Run()
{
  gameinit_SetFPUMode(0);
  std::printf("Gameloop started.\n");
  std::fflush(stdout);
  gamecoll_SetHandlers();
  // An exit raised after the test inside gameloop_Frame lets that frame finish and ends the loop
  // here.
  while (!Gameloop_bExit)
    if (!gameloop_Frame())
      break;
  std::printf("Gameloop exited.\n");
}
