// demo_text_test.cpp -- the demo image's five fonts drawn headless through the text queue: a
// page with a line in each font, right-aligned and centred lines among them (golden).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/glide.h"
#include "boat/engine/r2.h"
#include "boat/engine/text.h"
#include "console/base/settings.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"

namespace
{
namespace fs = std::filesystem;

// Loads the data folder into the host root, opens it as the game would, draws eight lines and
// compares one finished frame with the stored image demo_text_page.
TEST(BoatDemoText, APageOfTheFiveFonts)
{
  meshtest::Start();
  const fs::path root = console::GetSetting("CONSOLE_HOST_ROOT");
  // The copy has to come before r2_Open, which asks for zq.r2 by bare name; overwrite_existing
  // lets a rerun replace files left from an earlier one.
  fs::copy(BOAT_DATA_FOLDER, root,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  file_Init();
  r2_Init();
  ASSERT_EQ(r2_Open("zq.r2"), 1);
  text_Init();
  for (int f = 0; f < TEXT_FONTS; ++f)
    ASSERT_EQ(text_LoadFont(f), 1) << f;

  // Capture starts after the fonts are loaded, so the search for "Unhandled" below sees just what
  // drawing and the swap print.
  testing::internal::CaptureStdout();
  const struct
  {
    int font;
    uint32_t layout;
    float x, y;
    const char* text;
  } lines[] = {
      {0, TEXT_PROPORTIONAL, 100, 40, "FONT 0: ABCDEFGHIJKLM"},
      {0, TEXT_PROPORTIONAL, 100, 70, "NOPQRSTUVWXYZ 1234567890"},
      {1, TEXT_PROPORTIONAL, 100, 110, "FONT 1: QUICK FOX! (123) +-:.*/#$?"},
      {2, TEXT_PROPORTIONAL | TEXT_RIGHT, 540, 150, "RIGHT 2"},
      {2, TEXT_PROPORTIONAL | TEXT_CENTRE_X, 320, 210, "CENTRED 2"},
      {3, TEXT_PROPORTIONAL, 100, 270, "LAP 3 - 4"},
      {4, TEXT_PROPORTIONAL | TEXT_CENTRE_X, 320, 330, "FONT 4 (90)"},
      {1, 0, 100, 400, "FIXED PITCH 0123"},
  };
  for (const auto& l : lines)
  {
    ASSERT_EQ(text_SetFont(l.font), 1);
    text_SetFlags(l.layout);
    // Fonts 3 and 4 get their own tints, (255, 200, 255) and (255, 255, 120); the other fonts stay
    // at 255 throughout.
    text_SetColor(0x80, 255, l.font == 3 ? 200 : 255, l.font == 4 ? 120 : 255);
    text_Print(l.text, l.x, l.y);
  }
  // Printed text sits in a queue, so it must be flushed before the swap, and the frame is read
  // back after both.
  text_Flush();
  grBufferSwap(1);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("Unhandled"), std::string::npos) << said;
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> pixels = backtest::Frame(&w, &h);
  ASSERT_EQ(pixels.size(), size_t{w} * h);
  EXPECT_EQ(backtest::MatchGolden("demo_text_page", w, h, pixels), "");
}
} // namespace
