// attract_overlay_test.cpp -- the demo races' two overlays over the data image's generated 74
// glyphs: the high-score grid's cells (places, initials, boat icons, each time field clamped on
// its own, a track out of range), the view button's steps, a missing glyph switching both off,
// and both overlays drawn headless through the render back end against golden pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "boat/engine/file.h"
#include "boat/engine/glide.h"
#include "boat/engine/obsys.h"
#include "boat/engine/r2.h"
#include "boat/engine/text.h"
#include "boat/engine/tmu.h"
#include "boat/game/attract.h"
#include "boat/game/gameloop.h"
#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "port/ps2Helper.h"
#include "tests/boat/engine/backend_fixture.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/support/boat/zelvo_fonts.h"
#include "tools/mkhudart/hud_art.h"
#include "tools/mkloaderdata/canvas.h"
#include "tools/mktps/picture_writer.h"
#include "tools/mkzelvodata/attract_content.h"

// The frame loop's swap, which a stage load's redraw calls; the loop itself is not linked here.
void gameloop_SwapBuffers() {}

namespace
{
using zelvofonts::Fonts;

// The glyphs (less the names left out) as the world file, their pictures beside it; true when
// every glyph loaded.
bool LoadGlyphs(const std::vector<std::string>& leaveOut = {})
{
  meshtest::Start();
  // The display's present paces on the field count, which the game's start counts.
  static const bool counting = []
  {
    console::ee::AddIntcHandler(console::ee::INTC_VBLANK_START, ps2VBlankHandler, 0);
    console::ee::EnableIntc(console::ee::INTC_VBLANK_START);
    return true;
  }();
  (void)counting;
  std::string error;
  const std::vector<r2build::Entry> entries = zelvoattract::GlyphEntries(Fonts(), leaveOut);
  EXPECT_TRUE(meshtest::WriteWorld("glyphs.r2", entries, &error)) << error;
  const std::string root = console::GetSetting("CONSOLE_HOST_ROOT");
  std::filesystem::create_directories(root + "/ps2data/textures");
  for (const auto& [file, bytes] : hudart::Tps(entries, &error))
    EXPECT_TRUE(pictools::WriteFile(root + "/ps2data/textures/" + file, bytes)) << file;
  EXPECT_EQ(error, "");
  file_Init();
  r2_Init();
  EXPECT_EQ(r2_Open("glyphs.r2"), 1);
  obsys_Init();
  attract_Overlay = AttractOverlay{};
  testing::internal::CaptureStdout();
  const bool loaded = attract_LoadOverlayGlyphs();
  testing::internal::GetCapturedStdout();
  tex_ResolvePending();
  if (loaded)
    attract_ResetOverlay();
  return loaded;
}

int Digit(int d)
{
  return ATTRACT_GLYPH_DIGITS + d + 1;
}

// Track 0's table: row r has boat r, "AB" + a letter and 60 + r seconds, but for the rows below.
void FillTrack0()
{
  for (int r = 0; r < HISCORE_ENTRIES; ++r)
  {
    HiscoreEntry& e = hiscore_Tables[0][r];
    e.initials[0] = static_cast<char>(r);
    e.initials[1] = 'A';
    e.initials[2] = 'B';
    e.initials[3] = static_cast<char>('C' + r);
    e.time = 60.0f + static_cast<float>(r);
  }
  // 100 minutes and 12.5 s: the minutes held at 99, the rest as it is.
  hiscore_Tables[0][7].time = 6012.5f;
  // Two hours: every field at its limit.
  hiscore_Tables[0][8].time = 7199.996f;
  // Characters without a glyph, a boat past the last, a time that is not a number.
  std::memcpy(hiscore_Tables[0][9].initials,
              "\x0f"
              "a?!",
              4);
  hiscore_Tables[0][9].time = std::numeric_limits<float>::quiet_NaN();
}

std::string TimeOf(int row)
{
  std::string s;
  for (int cell = 9; cell <= 16; ++cell)
  {
    const int g = attract_Grid[row][cell] - 1;
    if (g >= ATTRACT_GLYPH_DIGITS && g < ATTRACT_GLYPH_DIGITS + 10)
      s += static_cast<char>('0' + g - ATTRACT_GLYPH_DIGITS);
    else if (g == ATTRACT_GLYPH_COLON)
      s += ':';
    else if (g == ATTRACT_GLYPH_POINT)
      s += '.';
    else
      s += '_';
  }
  return s;
}

class AttractOverlayTest : public testing::Test
{
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(LoadGlyphs()); }
  void SetUp() override
  {
    attract_ResetOverlay();
    FillTrack0();
  }
};

TEST_F(AttractOverlayTest, TheTableGridFromTheTracksScores)
{
  testing::internal::CaptureStdout();
  attract_StartOverlay(1, ATTRACT_OVERLAY_HISCORE, 0, 13);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error in attract mode script, hi score display track num invalid, using track 0 ");
  EXPECT_EQ(attract_Overlay.track, 0u);
  EXPECT_EQ(attract_Overlay.item, ATTRACT_GLYPH_TRACK_TITLES + 0);
  EXPECT_EQ(attract_Overlay.counter, 0);

  // Places " 1" to " 9" as a blank and a digit, "10" as two digits.
  EXPECT_EQ(attract_Grid[0][0], 0);
  EXPECT_EQ(attract_Grid[0][1], Digit(1));
  EXPECT_EQ(attract_Grid[8][0], 0);
  EXPECT_EQ(attract_Grid[8][1], Digit(9));
  EXPECT_EQ(attract_Grid[9][0], Digit(1));
  EXPECT_EQ(attract_Grid[9][1], Digit(0));
  // Blanks between the fields.
  for (int row = 0; row < ATTRACT_GRID_ROWS; ++row)
    for (int cell : {2, 6, 8})
      EXPECT_EQ(attract_Grid[row][cell], 0) << row << " " << cell;
  // Initials and boat icons.
  EXPECT_EQ(attract_Grid[2][3], ATTRACT_GLYPH_LETTERS + 0 + 1);
  EXPECT_EQ(attract_Grid[2][5], ATTRACT_GLYPH_LETTERS + ('E' - 'A') + 1);
  EXPECT_EQ(attract_Grid[2][7], ATTRACT_GLYPH_BOATS + 2 + 1);
  EXPECT_EQ(attract_Grid[9][3], 0) << "a lower-case letter has no glyph";
  EXPECT_EQ(attract_Grid[9][4], ATTRACT_GLYPH_QUESTION + 1);
  EXPECT_EQ(attract_Grid[9][5], ATTRACT_GLYPH_EXCLAMATION + 1);
  EXPECT_EQ(attract_Grid[9][7], ATTRACT_GLYPH_BOATS + 1) << "a boat past the last shows boat 0";

  // Times: each field clamped on its own.
  const struct
  {
    int row;
    const char* shown;
  } times[] = {{0, "01:00.00"}, {5, "01:05.00"}, {7, "99:12.50"}, {8, "99:59.99"}, {9, "00:00.00"}};
  for (const auto& t : times)
    EXPECT_EQ(TimeOf(t.row), t.shown) << "row " << t.row;

  // A track in range prints nothing; the overlay counts on at every update.
  testing::internal::CaptureStdout();
  attract_StartOverlay(1, ATTRACT_OVERLAY_HISCORE, 0, 12);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(attract_Overlay.item, ATTRACT_GLYPH_TRACK_TITLES + 12);
  for (int i = 0; i < 30; ++i)
    attract_UpdateOverlay();
  EXPECT_EQ(attract_Overlay.counter, 30);
  attract_StartOverlay(0, 0, 0, 0);
  EXPECT_EQ(attract_Overlay.item, 0);
  attract_UpdateOverlay();
  EXPECT_EQ(attract_Overlay.counter, 30) << "an overlay switched off stands still";
}

TEST_F(AttractOverlayTest, TheViewButtonStepsThroughTheThreeViews)
{
  attract_StartOverlay(1, ATTRACT_OVERLAY_VIEW, 5, 0);
  EXPECT_EQ(attract_Overlay.boat, 5u);
  EXPECT_EQ(attract_Overlay.item, 3);
  EXPECT_EQ(attract_Overlay.blink, 1);
  // The highlighted item after each update, and the blink toggling on every fourth.
  const struct
  {
    int counter, item;
  } steps[] = {{1, 3},   {124, 3}, {125, 2}, {249, 2}, {250, 1},
               {375, 2}, {500, 3}, {624, 3}, {625, 0}};
  int blinks = 0, lastBlink = attract_Overlay.blink;
  for (const auto& s : steps)
  {
    while (attract_Overlay.counter < s.counter && attract_Overlay.item)
    {
      attract_UpdateOverlay();
      if (attract_Overlay.blink != lastBlink)
      {
        ++blinks;
        lastBlink = attract_Overlay.blink;
        EXPECT_EQ(attract_Overlay.counter & 3, 3);
      }
    }
    EXPECT_EQ(attract_Overlay.item, s.item) << "at " << s.counter;
  }
  EXPECT_EQ(blinks, 625 / 4);
  attract_UpdateOverlay();
  EXPECT_EQ(attract_Overlay.counter, 625) << "the demonstration is over";
}

std::string Picture(const std::string& name)
{
  attract_DrawOverlay();
  grBufferSwap(1);
  uint32_t w = 0, h = 0;
  const std::vector<uint32_t> pixels = backtest::Frame(&w, &h);
  return backtest::MatchGolden(name, w, h, pixels);
}

void RunTo(int counter)
{
  while (attract_Overlay.counter < counter)
    attract_UpdateOverlay();
}

TEST_F(AttractOverlayTest, PicturesOfBothOverlays)
{
  // The view button with the high view lit, then the low one in its blink's dark half.
  testing::internal::CaptureStdout();
  attract_StartOverlay(1, ATTRACT_OVERLAY_VIEW, 0, 0);
  EXPECT_EQ(Picture("attract_view_button_high"), "");
  RunTo(126);
  ASSERT_EQ(attract_Overlay.item, 2);
  ASSERT_EQ(attract_Overlay.blink, 0);
  EXPECT_EQ(Picture("attract_view_button_low_dark"), "");
  // The table of a script's track 13 (track 0's): its rows sliding in, then waving with the
  // headings and the track's plate; the tenth row's "10" and the clamped times.
  attract_StartOverlay(1, ATTRACT_OVERLAY_HISCORE, 0, 13);
  RunTo(5);
  EXPECT_EQ(Picture("attract_hiscore_sliding"), "");
  RunTo(40);
  EXPECT_EQ(Picture("attract_hiscore_waving"), "");
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find("texture missing"), std::string::npos) << said;
}

TEST(AttractOverlayGlyphs, AMissingGlyphSwitchesBothOverlaysOff)
{
  EXPECT_FALSE(LoadGlyphs({"GWWFONT_QH0"}));
  EXPECT_EQ(attract_Overlay.glyphsLoaded, 0);
  attract_StartOverlay(1, ATTRACT_OVERLAY_VIEW, 0, 0);
  EXPECT_EQ(attract_Overlay.item, 0);
  attract_StartOverlay(1, ATTRACT_OVERLAY_HISCORE, 0, 3);
  EXPECT_EQ(attract_Overlay.item, 0);
}
} // namespace
