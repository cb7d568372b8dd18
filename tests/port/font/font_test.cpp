// font_test.cpp -- the glyph table against its fixed entries and the texture's rows, and the
// printer's layout: glyph rectangles, blanks, codes without a glyph, line wrap.
#include "port/font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/sprite.h"
#include "port/texture.h"

namespace
{
std::vector<std::pair<SprVertex, SprVertex>> g_drawn;
int g_texture = -1;
} // namespace

// The sprite layer and texture manager as the printer sees them.
void sprDrawTexSprite(int textureIndex, const SprVertex* from, const SprVertex* to)
{
  g_texture = textureIndex;
  g_drawn.emplace_back(*from, *to);
}
int texLoad(const char* name)
{
  return std::string(name) == "defaultfont" ? 7 : -1;
}

namespace
{
TEST(FontGlyphs, FixedEntriesAndRows)
{
  struct Case
  {
    int code;
    FontGlyph glyph;
  };
  for (const Case& c :
       {Case{32, {1, 1, 10, 36}}, Case{'A', {161, 38, 17, 36}}, Case{'W', {1, 112, 21, 36}},
        Case{127, {55, 186, 18, 36}}, Case{128, {75, 186, 21, 36}}, Case{140, {177, 223, 29, 36}}})
  {
    const FontGlyph& g = g_fontGlyphs[c.code];
    EXPECT_EQ(g.u, c.glyph.u) << c.code;
    EXPECT_EQ(g.v, c.glyph.v) << c.code;
    EXPECT_EQ(g.width, c.glyph.width) << c.code;
    EXPECT_EQ(g.height, c.glyph.height) << c.code;
  }
  // Every glyph is 36 texels high in one of the seven rows, inside the texture, and does not
  // overlap the glyph before it in its row; codes outside 32..140 have none.
  for (int code = 0; code < 256; code++)
  {
    const FontGlyph& g = g_fontGlyphs[code];
    if (code < 32 || code > 140)
    {
      EXPECT_EQ(g.width, 0) << code;
      continue;
    }
    EXPECT_EQ(g.height, 36) << code;
    EXPECT_EQ((g.v - 1) % 37, 0) << code;
    EXPECT_LE(g.u + g.width, 256) << code;
    const FontGlyph& before = g_fontGlyphs[code - 1];
    if (code > 32 && before.v == g.v)
    {
      EXPECT_GE(g.u, before.u + before.width) << code;
    }
  }
}

TEST(FontLayout, GlyphsBlanksMissingCodesAndWrap)
{
  fontLoadDefault();
  fontSetColour(240, 230, 220, 255);
  fontSetScale(1.0f, 1.0f);
  fontSetLineWidth(640);
  g_drawn.clear();
  fontDrawText(100, 50, "A A");
  ASSERT_EQ(g_drawn.size(), 2u); // the blank draws nothing
  EXPECT_EQ(g_texture, 7);
  const SprVertex& from = g_drawn[0].first;
  const SprVertex& to = g_drawn[0].second;
  EXPECT_FLOAT_EQ(from.x, 100);
  EXPECT_FLOAT_EQ(to.x, 117);
  EXPECT_FLOAT_EQ(to.y, 86);
  EXPECT_FLOAT_EQ(from.z, 10.0f);
  EXPECT_FLOAT_EQ(from.r, 240);
  EXPECT_FLOAT_EQ(from.b, 220);
  EXPECT_FLOAT_EQ(from.s, 161.0f / 256);
  EXPECT_FLOAT_EQ(from.t, 38.0f / 256);
  EXPECT_FLOAT_EQ(to.s, 178.0f / 256);
  EXPECT_FLOAT_EQ(to.t, 74.0f / 256);
  // "A" advances 18, the blank 11.
  EXPECT_FLOAT_EQ(g_drawn[1].first.x, 100 + 18 + 11);

  // Scaled: the pen advances by int(x + scale x (width + 1)).
  g_drawn.clear();
  fontSetScale(0.5f, 0.5f);
  fontDrawText(10, 10, "AA");
  ASSERT_EQ(g_drawn.size(), 2u);
  EXPECT_FLOAT_EQ(g_drawn[1].first.x, 19);
  EXPECT_FLOAT_EQ(g_drawn[0].second.y, 28);

  // A code without a glyph draws an empty rectangle and advances one scaled unit.
  g_drawn.clear();
  fontSetScale(2.0f, 2.0f);
  fontDrawText(10, 10,
               "\xC8"
               "A");
  ASSERT_EQ(g_drawn.size(), 2u);
  EXPECT_FLOAT_EQ(g_drawn[0].first.x, g_drawn[0].second.x);
  EXPECT_FLOAT_EQ(g_drawn[1].first.x, 12);

  // Past the line width the pen returns to the start, 37 scaled units lower.
  g_drawn.clear();
  fontSetScale(1.0f, 1.0f);
  fontSetLineWidth(150);
  fontDrawText(100, 50, "AAAA");
  ASSERT_EQ(g_drawn.size(), 4u);
  EXPECT_FLOAT_EQ(g_drawn[2].first.x, 136);
  EXPECT_FLOAT_EQ(g_drawn[3].first.x, 100);
  EXPECT_FLOAT_EQ(g_drawn[3].first.y, 87);
}
} // namespace
