// screens_picture_test.cpp -- the port screens drawn by the boat racer's build into frames of
// the headless GS with the platform font: the controller-removed screen, the pause menu and the
// screen-size bands, the title prompt. Each frame goes to a PNG in the build folder; the checks
// find the texts' light pixels on the lines where the layout puts them and the black bands at the
// edges.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "car/frontend/pause.h"
#include "car/portglue/loadscr.h"
#include "car/portglue/padq.h"
#include "car/portglue/screensize.h"
#include "car/portglue/titleprompt.h"
#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/kernel.h"
#include "port/d2d_main.h"
#include "port/dmaPkt.h"
#include "port/font.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/ps2LoadEffect.h"
#include "port/texture.h"
#include "tests/support/shown_pixel.h"
#include "tests/support/scratch.h"

namespace
{
namespace ee = console::ee;
namespace fs = std::filesystem;
} // namespace

// The game side: nothing is running behind the screens.
int pause_IsAllowed()
{
  return 1;
}
void pause_SetPaused(int) {}
int pause_IsPaused()
{
  return 0;
}
void pause_OnPause(int) {}
void pause_OnExitConfirm(int, int) {}
void pause_RestoreAllow() {}
int pause_RaceRunning()
{
  return 0;
}
int pause_PadsNeeded()
{
  return 1;
}
void pause_PlaySound(int) {}
void race_End(int, int) {}
void attract_ExitToLauncher() {}
void menu_StoreSettings() {}
void loadscr_Content(int, const void*) {}
void llSetMode(int) {}
void* mem_Alloc(uint32_t size)
{
  return ee::HeapAllocAligned(64, size);
}

namespace
{
using shown_pixel::Rgb;
using shown_pixel::Shown;

bool Light(const Rgb& c)
{
  return c.r > 150 && c.g > 150 && c.b > 150;
}

// Light pixels in the band of rows [y0, y1) between x0 and x1.
int LightIn(int x0, int x1, int y0, int y1)
{
  int n = 0;
  for (int y = y0; y < y1; y += 1)
    for (int x = x0; x < x1; x += 2)
      n += Light(Shown(x, y)) ? 1 : 0;
  return n;
}

// One frame as the port programs build it: prologue with the clear, the drawing, the chain
// sent, then the draw buffer presented.
void Frame(const std::function<void()>& draw, const std::string& png = "")
{
  gsPktBeginFrame(1);
  draw();
  dmaPktEnd();
  dmaPktKick();
  dmaPktBegin();
  dmaPktClearFlag();
  sceGsSyncV(0);
  d2dPresent(0);
  sceGsSyncV(0);
  if (png.empty())
    return;
  fs::create_directories(FRAMES_DIR);
  EXPECT_TRUE(ee::GsDumpFramePng(std::string(FRAMES_DIR) + "/" + png + ".png"));
}

class Screens : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    const fs::path root = scratch::Path("screens");
    fs::create_directories(root / "ps2data" / "textures");
    fs::copy_file(DEFAULTFONT, root / "ps2data" / "textures" / "defaultfont.tps",
                  fs::copy_options::overwrite_existing);
    console::SetSetting("CONSOLE_CLOCK", "virtual");
    console::SetSetting("CONSOLE_VIDEO", "headless");
    console::SetSetting("CONSOLE_HOST_ROOT", root.string());
    ee::InitKernel();
    static char arg0[] = "screens", arg1[] = "-hdd";
    static char* argv[] = {arg0, arg1};
    ps2ParseArgs(2, argv);
    ee::GsResetGraph(ee::GS_INTERLACE, ee::GS_NTSC, ee::GS_FIELD);
    ee::AddIntcHandler(ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
    ee::EnableIntc(ee::INTC_VBLANK_START);
    d2dInitScreen(0);
    d2dInitBuffers16();
    d2dSetOutput(1);
    dmaPktInit();
    texInit();
    ps2FileInit();
    fontLoadDefault();
    // The first chain sets the display up; the screens' frames follow it.
    Frame([] {});
  }
};

TEST_F(Screens, ControllerRemoved)
{
  GSettings.bPal = 0;
  Frame([] { ctrl_DrawRemovedScreen(1); }, "removed_ntsc");
  // The title at y 45 and the port line at 210 carry text; the rows between the lines do not.
  EXPECT_GT(LightIn(120, 400, 45, 65), 40);
  EXPECT_GT(LightIn(125, 450, 210, 228), 40);
  EXPECT_EQ(LightIn(125, 500, 100, 112), 0);
  EXPECT_EQ(LightIn(0, 100, 0, 448), 0);
}

TEST_F(Screens, PauseMenuAndScreenSizeBands)
{
  pause_Overlay = {};
  pause_Overlay.active = 1;
  pause_Overlay.page = PAUSE_PAGE_MENU;
  Frame([] { pause_DrawOverlay(); }, "pause_menu");
  EXPECT_GT(LightIn(120, 300, 45, 62), 20);   // "PAUSE MENU"
  EXPECT_GT(LightIn(268, 360, 110, 128), 20); // "RESUME"
  EXPECT_GT(LightIn(248, 380, 230, 248), 20); // "EXIT GAME"
  // "EXIT RACE" is grey outside a race: no light pixels on its line.
  EXPECT_EQ(LightIn(252, 380, 200, 218), 0);

  fade_SetLevel(40);
  Frame([] { fade_Draw(0); }, "bands_40");
  // Bands 40 pixels left and right, 30 top and bottom, black; the clear's slate colour inside.
  const Rgb band = Shown(20, 200), top = Shown(320, 10), inside = Shown(320, 200);
  EXPECT_LT(band.r + band.g + band.b, 20);
  EXPECT_LT(top.r + top.g + top.b, 20);
  EXPECT_GT(inside.r + inside.g + inside.b, 60);
  fade_SetLevel(0);
}

TEST_F(Screens, TitlePrompt)
{
  titleprompt_ResetTimer();
  Frame([] { titleprompt_Draw(0); }, "title_prompt");
  EXPECT_GT(LightIn(90, 250, 20, 38), 20);    // the game's title
  EXPECT_GT(LightIn(162, 440, 300, 318), 40); // "Press START button to Play"
  EXPECT_GT(LightIn(200, 420, 325, 343), 20); // "Press [] for Options"
  EXPECT_EQ(LightIn(100, 540, 200, 280), 0);  // no controller picture loaded: nothing there
}
} // namespace
