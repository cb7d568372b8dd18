// msgscreen_boot_test.cpp -- the message-screen probe booted from its test disc: the platform
// starts with the port server, the box and font textures come from the launcher's data image,
// and the controller-removed notice is on screen, each line where the glyph table puts it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "port/font.h"
#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

struct Shot
{
  std::string log;
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels; // 0xAABBGGRR
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

const Shot& Boot()
{
  static const Shot shot = []
  {
    Shot s;
    const fs::path dir = fs::temp_directory_path() / ("msgscreen_boot_" + std::to_string(getpid()));
    fs::create_directories(dir);
    s.log = bootrun::Run({.disc = "msgscreen",
                          .frames = 3000,
                          .env = "CONSOLE_SCREENSHOTS=" + dir.string(),
                          .unset = {"CONSOLE_WAV"}})
                .out;
    gstest::ReadPng((dir / "last.png").string(), s.width, s.height, s.pixels);
    fs::remove_all(dir);
    return s;
  }();
  return shot;
}

// The text's light grey (the box's border is as light but blue).
bool Bright(uint32_t p)
{
  const int r = p & 0xFF, g = p >> 8 & 0xFF, b = p >> 16 & 0xFF;
  return r > 120 && g > 120 && b < r + 40;
}

// The CROSS symbol's blue.
bool Blue(uint32_t p)
{
  const int r = p & 0xFF, b = p >> 16 & 0xFF;
  return b > 150 && b > r + 40;
}

// Where the printer puts a line: the pen's start of every glyph and the right end of the
// last one, in screen pixels (the virtual screen is the real one at 640 x 448).
struct Layout
{
  std::vector<float> pens;
  float end = 0;
};

Layout Lay(float x, const std::string& text, float scale)
{
  Layout l;
  for (unsigned char c : text)
  {
    const FontGlyph& g = g_fontGlyphs[c];
    l.pens.push_back(x);
    l.end = x + scale * static_cast<float>(g.width);
    x = static_cast<float>(static_cast<int>(x + scale * static_cast<float>(g.width + 1)));
  }
  return l;
}

TEST(MsgScreenBoot, StartsFromTheDiscWithTheDataImagesTextures)
{
  const Shot& s = Boot();
  // Both textures are streamed from the disk image (the file layer names them as it opens).
  for (const char* line :
       {"---: ps2data\\textures\\defaultfont.tps open",
        "---: ps2data\\textures\\pausemenu.tps open",
        "probe: textures pausemenu 1, defaultfont loaded", "probe: notice 10 shown for 30 frames"})
    EXPECT_NE(s.log.find(line), std::string::npos) << line << "\n" << s.log;
  EXPECT_EQ(s.log.find("texture missing"), std::string::npos) << s.log;
  EXPECT_EQ(s.log.find("assert failed"), std::string::npos) << s.log;
  EXPECT_EQ(s.log.find("failed to load loader.img"), std::string::npos) << s.log;
}

TEST(MsgScreenBoot, TheNoticesLinesAreOnScreenWhereTheGlyphTablePutsThem)
{
  const Shot& s = Boot();
  ASSERT_EQ(s.width, 640u) << s.log;
  ASSERT_EQ(s.height, 448u);

  // Black around the box, the box's dark inside.
  for (const auto& [x, y] : {std::pair{10, 10}, {630, 10}, {10, 440}, {630, 440}, {320, 420}})
    EXPECT_EQ(s.At(x, y) & 0xFFFFFF, 0u) << x << "," << y;
  EXPECT_FALSE(Bright(s.At(320, 330)));
  EXPECT_NE(s.At(320, 330) & 0xFFFFFF, 0u) << "the box is drawn";

  // The NTSC lines without a multitap; glyph 127 is the trademark, 128 the CROSS symbol.
  struct Line
  {
    float x, y, scale;
    std::string text;
  };
  const std::vector<Line> lines = {
      {100, 53, 1.0f, "CONTROLLER REMOVED"},
      {95, 130, 0.95f,
       "The DUALSHOCK\x7F"
       "2 analog controller is not"},
      {95, 160, 0.95f,
       "detected. Please insert a DUALSHOCK\x7F"
       "2"},
      {95, 190, 0.95f, "analog controller to controller port 1,"},
      {95, 220, 0.95f, "and press \x80 to continue."},
  };
  for (const Line& line : lines)
  {
    const Layout l = Lay(line.x, line.text, line.scale);
    // Rows of the glyphs' bodies, clear of the line above's descenders.
    const int top = static_cast<int>(line.y + 6), bottom = static_cast<int>(line.y + 26);
    int lit = 0, left = 640, right = -1;
    for (int y = top; y < bottom; y++)
      for (int x = static_cast<int>(line.x) - 4; x < 566; x++)
        if (Bright(s.At(x, y)))
        {
          lit++;
          left = std::min(left, x);
          right = std::max(right, x);
        }
    EXPECT_GT(lit, static_cast<int>(line.text.size()) * 12) << line.text;
    EXPECT_NEAR(left, line.x, 4) << line.text;
    EXPECT_LE(right, l.end + 1) << line.text;
    EXPECT_GE(right, l.end - 12) << line.text;
    // The special glyphs stand where their codes are.
    for (size_t i = 0; i < line.text.size(); i++)
    {
      const auto c = static_cast<unsigned char>(line.text[i]);
      if (c != FONT_GLYPH_TRADEMARK && c != FONT_GLYPH_CROSS)
        continue;
      const int x0 = static_cast<int>(l.pens[i]);
      const int x1 = static_cast<int>(l.pens[i] + line.scale * g_fontGlyphs[c].width);
      // The sign is a ring as tall as a capital: rows of it are lit from top to bottom, where
      // a "~" in its place would light a few rows in the middle.
      int rows = 0, blue = 0;
      for (int y = top; y < bottom; y++)
      {
        bool lit_row = false;
        for (int x = x0; x < x1; x++)
        {
          lit_row = lit_row || Bright(s.At(x, y));
          blue += Blue(s.At(x, y));
        }
        rows += lit_row;
      }
      if (c == FONT_GLYPH_CROSS)
        EXPECT_GT(blue, 40) << "the CROSS symbol in " << line.text;
      else
        EXPECT_GE(rows, 10) << "the trademark sign in " << line.text;
    }
  }

  // Nothing is written below the last line.
  int stray = 0;
  for (int y = 262; y < 370; y++)
    for (int x = 90; x < 550; x++)
      stray += Bright(s.At(x, y));
  EXPECT_EQ(stray, 0);
}
} // namespace
