// menu_output_test.cpp -- the pause menu drawn through the GS over a game picture, half grown
// and fully open, compared exactly with checked-in PNGs.
//
// UPDATE_GOLDEN=1 rewrites tests/framework/golden/pause_menu*.png (run from the project
// root); look at the pictures before committing them.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/base/settings.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/hw/gs.h"
#include "framework/source/InGameUI.h"
#include "framework/source/ZOR2resource.h"
#include "framework/source/platfile.h"
#include "framework/source/ps2/PS2Framework.h"
#include "framework/source/ps2/builtin_font.h"
#include "framework/source/resfile.h"
#include "tests/framework/fw_test_support.h"

namespace
{
namespace fs = std::filesystem;

// An ".ia" picture: a frame of colour 1 around colour 0, in the given two colours.
std::vector<char> FramedPicture(uint32_t w, uint32_t h, const uint8_t inside[4],
                                const uint8_t border[4])
{
  // Five header bytes, with width and height in one byte each, so neither may exceed 255. Two
  // four-byte colours and one index byte per pixel follow: 63 by 46 gives 5 + 8 + 2898 = 2911
  // bytes.
  std::vector<char> v = {'i', 'a', static_cast<char>(w), static_cast<char>(h), 2};
  for (const uint8_t* c : {inside, border})
    v.insert(v.end(), c, c + 4);
  // Only the outermost row or column on each side gets index 1, so the frame stays one pixel thick
  // at any size.
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++)
      v.push_back(x == 0 || y == 0 || x == w - 1 || y == h - 1 ? 1 : 0);
  return v;
}

using fwtest::DrawAndRead;
using fwtest::ExpectGolden;
using fwtest::Fw;

TEST(MenuOutput, PauseMenuHalfGrownAndOpen)
{
  PS2Framework& fw = Fw();
  const fs::path root = fs::temp_directory_path() / ("menu-output-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "ui");
  // The fourth value is alpha: the insides are partly transparent, so the blend with what lies
  // behind them is compared too, while the edges are opaque.
  const uint8_t panel_in[4] = {20, 30, 80, 220}, panel_edge[4] = {200, 200, 230, 255};
  const uint8_t bar_in[4] = {200, 150, 30, 160}, bar_edge[4] = {255, 220, 90, 255};
  const std::pair<const char*, std::vector<char>> entries[] = {
      {"pausemenu.ia", FramedPicture(63, 46, panel_in, panel_edge)},
      {"pausehighlight.ia", FramedPicture(57, 4, bar_in, bar_edge)},
      {"padconf1.ia", FramedPicture(8, 8, panel_in, panel_edge)},
      {"padconf2.ia", FramedPicture(8, 8, panel_in, panel_edge)},
      {"backbutton.wav", std::vector<char>(64)},
      {"popup.wav", std::vector<char>(64)},
      {"selectbutton.wav", std::vector<char>(64)},
      {"scroll.wav", std::vector<char>(64)},
  };
  std::string infos;
  for (const auto& [name, data] : entries)
  {
    // The stream is a temporary, closed at the end of this statement, so the data is on disk
    // before mksr reads the folder.
    std::ofstream(root / "ui" / name, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
    // Sounds are raw bytes without a header, so their format goes on the command line: one
    // channel, 22050 Hz, 16 bits.
    if (std::strstr(name, ".wav"))
      infos += std::string(" --info ") + name + "=1,22050,16";
  }
  fs::create_directories(root / "host/classic");
  ASSERT_EQ(std::system((std::string(MKSR_BIN) + infos + " " +
                         (root / "host/classic/uitar.sr").string() + " " + (root / "ui").string())
                            .c_str()),
            0);
  console::SetSetting("CONSOLE_HOST_ROOT", (root / "host").string());
  SetMediaMode(MEDIA_HOST);
  // Set before the menu opens, because the title depends on it: game 4 adds the player to PAUSE
  // MENU, game 3 does not.
  fw.m_nGameId = 4;
  gScreenRect = gFullScreenRect;
  LoadUIResources();
  // The game's picture behind the menu: coloured stripes over the whole screen.
  Layer* game = fw.CreateLayer(5, MakeDesc(0, 0, 64, 64), 10, 1);
  game->m_virtualRect = MakeDesc(0, 0, 640, 480);
  game->m_destRect = MakeDesc(0, 0, 640, 480);
  // Bits 0, 1 and 2 of the index switch red, green and blue: index 5 gives 255, 60, 255.
  for (int i = 0; i < 8; i++)
  {
    uint8_t* e = game->m_pPalette + 4 * i;
    e[0] = static_cast<uint8_t>(i & 1 ? 255 : 60);
    e[1] = static_cast<uint8_t>(i & 2 ? 255 : 60);
    e[2] = static_cast<uint8_t>(i & 4 ? 255 : 60);
    e[3] = 255;
  }
  uint8_t* px = game->GetBuffer();
  // Diagonal stripes eight pixels wide: x 20, y 20 gives 40 / 8 = 5. The mask keeps to the eight
  // colours set above.
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++)
      px[y * game->m_nPitch + x] = static_cast<uint8_t>(((x + y) / 8) & 7);

  InGameMenuManager& m = *gInGameMenuManager;
  m.Reset();
  m.Init();
  m.OpenMenu(InGameMenuManager::eMenuPause, 0);
  // Six of the eleven opening steps, made by hand so that the picture does not depend on timing.
  for (int i = 0; i < 6; i++)
    m.m_pauseMenu.UpdateTransition();
  ExpectGolden("pause_menu_half", 640, 448, DrawAndRead(640, 448));
  while (m.m_pauseMenu.UpdateTransition())
  {
  }
  // Item 3 is EXIT GAME. Writing the cursor bypasses the input code, so Layout must run to move
  // the highlight.
  m.m_pauseMenu.m_nCursor = 3;
  m.m_pauseMenu.Layout();
  ExpectGolden("pause_menu", 640, 448, DrawAndRead(640, 448));

  // Menus and UI resources refer to layers, so they are reset before the layers are destroyed.
  m.Reset();
  ResetUIResources();
  UnloadResFile();
  fw.DestroyLayers();
  fs::remove_all(root);
}
} // namespace
