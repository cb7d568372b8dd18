// klvrn_main.cpp -- the truck racer's program entry (KLVRN_VX.ELF): the start-up, the engine on
// main's two blocks, the port's textures and the world file, the game modules, the title
// screen, then the main loop.
#include <cstdio>

#include "car/portglue/optmenu.h"
#include "car/portglue/titleprompt.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "port/font.h"
#include "port/handoff.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/ps2pad.h"
#include "port/texture.h"
#include "truck/engine/flow.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/r2.h"
#include "truck/engine/sys.h"
#include "truck/engine/tmu.h"
#include "truck/sim/racer_calls.h"
#include "truck/game/controls.h"
#include "truck/game/game.h"
#include "truck/game/gameinit.h"
#include "truck/game/gameloop.h"
#include "truck/game/later.h"
#include "truck/game/liner.h"
#include "truck/game/meshmem.h"
#include "truck/game/pads.h"
#include "truck/game/port.h"
#include "truck/game/saveimage.h"
#include "truck/game/titlescreen.h"

namespace ee = console::ee;

namespace
{
constexpr uint32_t LEVEL_HEAP_BYTES = 0xA80000;
constexpr uint32_t SAMPLE_BYTES = 0x880000;
constexpr int GAME_INDEX = 2; // this game's place in the port's tables
constexpr uint32_t OPTIONS_SOUND = 0x55C41D57;
constexpr int TITLE_SETTLE_FIELDS = 10;
constexpr uint32_t MESH_MEMORY_BYTES = 4u << 20;

const char* const PORT_TEXTURE_NAMES[PORT_TEXTURES] = {
    "WHITE000000", "pgtex", "padklvrn_vx1", "padklvrn_vx2", "PAUSESELECT", "PAUSE_BACK0", "opbar"};
bool s_portTexturesLoaded = false;

// The options the menu edits: this game's record of the option area the start-up took from the
// hand-off block (or its defaults).
GameOptionInfo& s_options = g_stGameOptionInfo[SAVEIMAGE_OPTION_RECORD];

void LoadPortTextures()
{
  if (s_portTexturesLoaded)
    return;
  // Kept: the texture manager's start in the module walk frees every texture not kept.
  for (int i = 0; i < PORT_TEXTURES; ++i)
  {
    Game_aPortTextures[i] = texLoad(PORT_TEXTURE_NAMES[i]);
    texKeep(Game_aPortTextures[i]);
  }
  // The back end's white texture record carries the same name at 16 x 16.
  static const uint32_t white[4] = {};
  ps2draw_WhiteTexture = tex_LoadTexture("WHITE000000", 16, 16, 0, white, 0, nullptr);
  if (Game_aPortTextures[PORT_TEX_WHITE] >= 0)
    ps2draw_WhiteEntry = texGetEntry(Game_aPortTextures[PORT_TEX_WHITE]);
  if (Game_aPortTextures[PORT_TEX_PANEL] >= 0)
    texGetEntry(Game_aPortTextures[PORT_TEX_PANEL])->flags |= 0x20;
  s_portTexturesLoaded = true;
}

void FreePortTextures()
{
  if (!s_portTexturesLoaded)
    return;
  for (int i = PORT_TEX_WHITE; i <= PORT_TEX_PAD2; ++i)
    if (Game_aPortTextures[i] >= 0)
      texFree(Game_aPortTextures[i]);
  s_portTexturesLoaded = false;
}

enum class Title
{
  Title,
  Options,
  Start,
};

// The title loop: the options menu on SQUARE, the game on CROSS or START.
void TitleLoop()
{
  Title state = Title::Title;
  while (state != Title::Start)
  {
    pads_Read();
    if (Game_bControllerRemoved)
      pads_DisableMenuInput();
    else
      pads_EnableMenuInput();
    ps2disp_FrameStart();
    if (state == Title::Title)
    {
      titlescreen_Draw(GAME_INDEX);
      if (pads_OptionsHeld())
      {
        sound_Spawn(OPTIONS_SOUND, 255, 128, 255, 1, nullptr);
        state = Title::Options;
      }
      if ((pads_Port(0).pressed & PADS_CROSS) || pads_StartOrCrossHeld())
        state = Title::Start;
    }
    else if (state == Title::Options && optmenu_Run(GAME_INDEX, &s_options) != 0)
      state = Title::Title;
    if (!Pad_bCheckSuppressed && (!(pads_Connected() & 16) || Game_bControllerRemoved))
    {
      gameloop_DrawRemovedScreen();
      Game_bControllerRemoved = 1;
      if (pausemenu_ContinueCheck())
        Game_bControllerRemoved = 0;
      if (Game_bControllerRemoved && state == Title::Start)
        state = Title::Title;
    }
    ps2disp_EndFrame();
    sound_Update();
  }
}
} // namespace

int main(int argc, char** argv)
{
  port_Boot(argc, argv);
  void* levelBlock = ee::HeapAllocAligned(64, LEVEL_HEAP_BYTES);
  void* sampleBlock = ee::HeapAllocAligned(64, SAMPLE_BYTES);
  stream_Init();
  if (levelBlock == nullptr)
    return -1;
  meshmem_Init(ee::HeapAllocAligned(64, MESH_MEMORY_BYTES), MESH_MEMORY_BYTES);
  const int engine = sys_Init(levelBlock, LEVEL_HEAP_BYTES, sampleBlock, SAMPLE_BYTES);
  LoadPortTextures();
  r2_Open("gd3.r2");
  sound_SetEnabled(1);
  if (!gameinit_InitModules())
  {
    // A module that did not start leaves the game without its tables: stop here.
    std::printf("klvrn: the game modules did not start; the program stops\n");
    std::fflush(stdout);
    ps2Stop("a game module did not start");
    return -3;
  }
  game_Start(0);
  // The port font, after the texture manager's start.
  fontLoadDefault();

  optmenu_Reset();
  optmenu_LoadTextures();
  pads_Read();
  loadEffectStop();
  controls_SetTitleSeen(1);
  for (int i = 0; i < TITLE_SETTLE_FIELDS; ++i)
  {
    pads_Read();
    sceGsSyncV(0);
  }
  titleprompt_ResetTimer();
  TitleLoop();

  Pad_bCheckSuppressed = 0;
  std::printf("g_stGameOptionInfo.vibration : %d\n", s_options.vibration);
  std::printf("g_stGameOptionInfo.pad_config : %d\n", s_options.pad_config);
  std::printf("g_stGameOptionInfo.autosave : %d\n", s_options.autosave);
  controls_SetPadLayout(s_options.pad_config + 1);
  save_SetAutosave(s_options.autosave);
  padq_SetVibrationEnabled(static_cast<int>(s_options.vibration));
  optmenu_FreeTextures();
  liner_Open(nullptr);
  if (engine != 1)
  {
    ee::HeapFree(levelBlock);
    return -2;
  }
  gameloop_Run();
  FreePortTextures();
  sys_Shutdown();
  ee::HeapFree(levelBlock);
  return 0;
}
