// text_test.cpp -- fonts, layout, the glyph queue, the formatters and the debug queues: the
// character map, widths, alignment and centring, queue and string limits, font loading (font
// 4's change to the shared table), the glyph corners, the format table and its bounds, the
// debug line limit and the screen clip.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstring>
#include <string>

#include "boat/engine/debugdraw.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/text.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"
#include "tests/boat/engine/mesh3d_fixture.h"

namespace
{
std::string Format(const char* f, ...)
{
  va_list args;
  va_start(args, f);
  std::string s = text_Format(f, args);
  va_end(args);
  return s;
}

class Text : public testing::Test
{
protected:
  void SetUp() override
  {
    meshtest::Start();
    static Xform view;
    xform_Identity(&view);
    view_SetXform(&view);
    text_Init();
  }
};

TEST_F(Text, FormatTable)
{
  const std::string big(1000, 'x');
  struct
  {
    std::string got, want;
  } const table[] = {
      {Format("%02d", 5), "05"},
      {Format("%5d|%d", 42, -42), "   42|-42"},
      {Format("%f", 1.239), "1.23"},
      {Format("%f", -0.5), "0.50"},
      {Format("%3f", 2.5), "  2.50"},
      {Format("%f", -3.25), "-3.25"},
      {Format("%x", 255), "0X000000FF"},
      {Format("%u", -1), "4294967295"},
      {Format("%s and %s", "this", "that"), "this and that"},
      {Format("%q100%"), "100"},
      {Format("%d", INT_MIN), "-2147483648"},
  };
  for (const auto& row : table)
    EXPECT_EQ(row.got, row.want);
  EXPECT_STREQ(text_FormatInt(-42, 0), "-42");
  EXPECT_STREQ(text_FormatInt(0, 0), "0");
  EXPECT_STREQ(text_FormatInt(-1, 1), "4294967295");
  char hex[11];
  EXPECT_STREQ(text_FormatHex(-1, hex), "0XFFFFFFFF");

  // The line is bounded: a long string, wide fields and many of them stop at its end.
  EXPECT_EQ(Format("%s", big.c_str()).size(), TEXT_LINE_BYTES - 1);
  EXPECT_EQ(Format("ab%s", big.c_str()).substr(0, 3), "abx");
  EXPECT_EQ(Format("%99999999999d", 7), "       7") << "width at most 8";
  std::string many;
  for (int i = 0; i < 60; ++i)
    many += "%8d";
  EXPECT_EQ(Format(many.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                   20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                   40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59,
                   60)
                .size(),
            TEXT_LINE_BYTES - 1);
}

TEST_F(Text, CharacterMapWidthsAndLayout)
{
  struct
  {
    char c;
    int glyph;
  } const map[] = {{'A', 0},  {'a', 0},  {'z', 25}, {'1', 26}, {'9', 34}, {'0', 35}, {'!', 36},
                   {'?', 37}, {'"', 42}, {')', 49}, {'@', 50}, {' ', 50}, {'~', 50}, {'\n', -1}};
  for (const auto& m : map)
    EXPECT_EQ(text_GlyphIndex(m.c), m.glyph) << m.c;
  EXPECT_FLOAT_EQ(text_StringWidth("AB"), 37.0f);
  text_Scale = 2.0f;
  EXPECT_FLOAT_EQ(text_StringWidth("AB"), 71.0f);
  text_Scale = 1.0f;

  // Proportional, left: each glyph advances 1 + width. Lower case takes the capitals' glyphs;
  // a newline ends the string.
  text_Print("ab\nc", 100.0f, 50.0f);
  ASSERT_EQ(text_QueueCount, 2);
  EXPECT_EQ(text_Queue[0].x, 100.0f);
  EXPECT_EQ(text_Queue[1].x, 118.0f);
  EXPECT_EQ(text_Queue[1].code, 17);
  EXPECT_EQ(text_Queue[0].flags, 4u);
  EXPECT_EQ(text_Queue[0].width1, 16.0f);
  EXPECT_EQ(text_Queue[0].height1, 25.0f);
  EXPECT_EQ(text_Queue[0].color, 0x00FFFFFFu);

  // Right-aligned text ends at x; centred text is centred on x by the sum of 1 + width.
  text_QueueCount = 0;
  text_SetFlags(TEXT_PROPORTIONAL | TEXT_RIGHT);
  text_Print("AB", 100.0f, 50.0f);
  EXPECT_EQ(text_Queue[0].x, 83.0f) << "B first";
  EXPECT_EQ(text_Queue[1].x, 65.0f);
  text_QueueCount = 0;
  text_SetFlags(TEXT_PROPORTIONAL | TEXT_CENTRE_X | TEXT_CENTRE_Y);
  text_Print("AB", 100.0f, 50.0f);
  EXPECT_EQ(text_Queue[0].x, 82.0f);
  EXPECT_EQ(text_Queue[0].y, 37.0f);
  // Fixed pitch: the cell of 27 with the gap split either side of the glyph.
  text_QueueCount = 0;
  text_SetFlags(0);
  text_Print("II", 100.0f, 50.0f);
  EXPECT_EQ(text_Queue[0].x, 109.5f);
  EXPECT_EQ(text_Queue[1].x, 156.5f);

  // Numbers by the layout flags; one character.
  text_QueueCount = 0;
  text_SetFlags(TEXT_PROPORTIONAL | TEXT_HEX);
  text_PrintNumber(255, 0, 0);
  EXPECT_EQ(text_QueueCount, 10);
  text_SetFlags(TEXT_PROPORTIONAL | TEXT_UNSIGNED);
  text_PrintNumber(-1, 0, 0);
  EXPECT_EQ(text_QueueCount, 20);
  text_PrintChar('7', 0, 0);
  EXPECT_EQ(text_Queue[20].code, 0x222);

  // Strings are cut at 80; a string that would bring the queue to 300 is dropped whole.
  text_QueueCount = 0;
  const std::string long81(81, 'W');
  text_Print(long81.c_str(), 0, 0);
  EXPECT_EQ(text_QueueCount, 80);
  text_QueueCount = 298;
  text_Print("AB", 0, 0);
  EXPECT_EQ(text_QueueCount, 298);
  text_Print("A", 0, 0);
  EXPECT_EQ(text_QueueCount, 299);
  text_Flush();
  EXPECT_EQ(text_QueueCount, 0);
}

TEST_F(Text, FontsLoadAndTheSharedTable)
{
  EXPECT_EQ(text_LoadFont(5), 0);
  EXPECT_EQ(text_LoadFont(-1), 0);
  EXPECT_EQ(text_LoadFont(0), 0) << "its texture is not there";
  EXPECT_EQ(text_SetFont(0), 0);
  meshtest::Texture("T_TFONTLG90", 256, 64);
  meshtest::Texture("THWHUDTLA51", 256, 256);
  EXPECT_EQ(text_LoadFont(0), 1);
  EXPECT_EQ(text_Fonts[0].textureHeight, 64u);
  EXPECT_EQ(text_LoadFont(4), 0) << "the second texture is missing";
  EXPECT_EQ(text_Fonts[4].loaded, 0u);
  meshtest::Texture("THWHUDTLA52", 256, 256);
  EXPECT_EQ(text_Fonts[3].glyphs[49].code, 0x10244u);
  EXPECT_EQ(text_LoadFont(4), 1);
  EXPECT_EQ(text_LoadFont(4), 1) << "already loaded";
  EXPECT_EQ(text_Fonts[3].glyphs[49].code, 0x1025Au) << "column 90, shared with font 3";
  EXPECT_EQ(text_Fonts[3].glyphs[50].code, 0x10270u);

  text_SetColor(0x180, 1, 2, 3);
  EXPECT_EQ(text_Color, 0x80010203u);
  ASSERT_EQ(text_SetFont(4), 1);
  EXPECT_EQ(text_Color, 0x00FFFFFFu);
  EXPECT_EQ(text_SetFont(2), 0);
  text_Print("2", 10.0f, 20.0f);
  EXPECT_EQ(text_Queue[0].texture, text_Fonts[4].textures->textures[1].texture)
      << "font 4 kept; the digit is on its second texture";
  text_MarkFontUnloaded(4);
  text_MarkFontUnloaded(7);
  EXPECT_EQ(text_SetFont(4), 0);

  // Corners: x from the quad, y through the 0.9333 and 0.933 factors, s and t in the
  // texture's extents.
  GlyphQuad q{};
  q.x = 10.0f;
  q.y = 100.0f;
  q.width1 = 16.0f;
  q.height1 = 25.0f;
  q.scale = 2.0f;
  q.code = 0x0111; // column 17, row 1
  q.texture = text_Fonts[0].textures->textures[0].texture;
  q.textureHeight = 64.0f;
  ScreenVertex v[4];
  text_GlyphVertices(q, v);
  const float Y0 = 480.0f - static_cast<float>(gfx_Projection.height) + 100.0f;
  EXPECT_FLOAT_EQ(v[0].x, 10.0f);
  EXPECT_FLOAT_EQ(v[1].x, 42.0f);
  EXPECT_FLOAT_EQ(v[0].y, 0.9333f * Y0);
  EXPECT_FLOAT_EQ(v[2].y, 0.933f * Y0 + 50.0f);
  EXPECT_FLOAT_EQ(v[0].s0, 17.0f / 256.0f);
  EXPECT_FLOAT_EQ(v[3].s0, 33.0f / 256.0f);
  EXPECT_FLOAT_EQ(v[0].t0, (64.0f - 26.0f) / 64.0f);
  EXPECT_FLOAT_EQ(v[2].t0, (64.0f - 26.0f - 25.0f) / 64.0f);

  // A texture format the drawing has no blend for: the message, the glyph skipped.
  testing::internal::CaptureStdout();
  text_DrawGlyphs(&q, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TEXT: Unhandled font texture format\n");
}

TEST_F(Text, DebugLinesQueueAndClip)
{
  const float line[4] = {10, 10, 20, 20};
  for (int i = 0; i < 129; ++i)
    debugdraw_AddLine2D(line, 0xFF00FF00);
  EXPECT_EQ(debugdraw_Lines2DCount, 128) << "the 129th is dropped";
  testing::internal::CaptureStdout();
  debugdraw_Draw();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(debugdraw_Lines2DCount, 0);
  size_t lines = 0;
  for (size_t p = out.find("grDrawLine:"); p != std::string::npos;
       p = out.find("grDrawLine:", p + 1))
    ++lines;
  EXPECT_EQ(lines, 128u) << "every line reaches the layer, which only prints it";

  const float W = static_cast<float>(gfx_Projection.width);
  const float H = static_cast<float>(gfx_Projection.height);
  struct
  {
    float a[2], b[2];
    int kept;
    float ca[2], cb[2];
  } const table[] = {
      {{10, -5}, {300, -1}, 0, {}, {}},                       // above the screen
      {{-50, 10}, {-1, 300}, 0, {}, {}},                      // left of it
      {{W + 1, 10}, {W + 9, 400}, 0, {}, {}},                 // right of it
      {{10, H + 1}, {20, H + 5}, 0, {}, {}},                  // below it
      {{-10, 460}, {30, 500}, 1, {0, 470}, {10, 480}},        // cut at the left and the bottom
      {{W - 30, -20}, {W + 30, 40}, 1, {W - 10, 0}, {W, 10}}, // the top and the right
      {{100, 200}, {50, 100}, 1, {50, 100}, {100, 200}},      // inside: upper end first
  };
  for (const auto& row : table)
  {
    float a[2] = {row.a[0], row.a[1]}, b[2] = {row.b[0], row.b[1]};
    ASSERT_EQ(debugdraw_ClipLine2D(a, b), row.kept) << row.a[0] << "," << row.a[1];
    if (!row.kept)
      continue;
    EXPECT_FLOAT_EQ(a[0], row.ca[0]);
    EXPECT_FLOAT_EQ(a[1], row.ca[1]);
    EXPECT_FLOAT_EQ(b[0], row.cb[0]);
    EXPECT_FLOAT_EQ(b[1], row.cb[1]);
  }

  // World lines and triangles: one behind a side plane is dropped, the triangle's three edges
  // drawn; both queues empty afterwards.
  debugdraw_Lines3D[0] = {{-1000, 0, 10}, {-900, 0, 10}, 0xFFFFFFFF};
  debugdraw_Lines3D[1] = {{-1, 0, 100}, {1, 0, 100}, 0xFFFFFFFF};
  debugdraw_Lines3DCount = 2;
  debugdraw_Triangles[0] = {{{-1, 0, 100}, {1, 0, 100}, {0, 1, 100}}, 0xFF0000FF};
  debugdraw_TrianglesCount = 1;
  testing::internal::CaptureStdout();
  debugdraw_Draw();
  out = testing::internal::GetCapturedStdout();
  lines = 0;
  for (size_t p = out.find("grDrawLine:"); p != std::string::npos;
       p = out.find("grDrawLine:", p + 1))
    ++lines;
  EXPECT_EQ(lines, 4u);
  EXPECT_EQ(debugdraw_Lines3DCount, 0);
  EXPECT_EQ(debugdraw_TrianglesCount, 0);
}
} // namespace
