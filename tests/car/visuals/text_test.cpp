// text_test.cpp -- fonts and text layout over small glyph files of our own, read through the
// stand-in port server's image: measuring with gaps and kerning, both string forms, the queue
// and its flush, glyph files that do not hold together, a font loaded again in the same place,
// and the layout functions (alignment, wrapping, fitting, append, presets and the pulse),
// against a recorder of the renderer's rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "car/core/clock.h"
#include "car/core/heap.h"
#include "car/core/rend2d.h"
#include "car/core/res.h"
#include "car/visuals/draw2d.h"
#include "car/visuals/font.h"
#include "car/visuals/text.h"
#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/car/car_fakes.h"
#include "tools/mkcarsets/set_builder.h"

namespace
{
// A glyph drawn: its destination's left and top, its width, and its source origin.
struct Drawn
{
  int x, y, w;
  float u;
};
std::vector<Drawn> s_drawn;
} // namespace

// Recorders of the renderer's rectangles (no renderer is linked).
void rend_FillRect(int, int, int, int, int, int, int, int, float) {}
void rend_TexturedRect(PictureRecord* picture, int, const RectCorner* c, uint32_t)
{
  s_drawn.push_back({static_cast<int>(c[3].x), static_cast<int>(c[3].y),
                     static_cast<int>(c[1].x - c[0].x), c[3].u * picture->width - 0.5f});
}

namespace
{
struct Glyph
{
  uint8_t code, page, x0, y0, x1, y1;
};
struct GlyphSpec
{
  uint8_t ascent = 10, descent = 4;
  int8_t lineGap = 2;
  uint8_t cell = 10, space = 5;
  int8_t gap = 2;
  uint8_t mono = 0, kerned = 0, pages = 1;
  std::vector<Glyph> glyphs;
  std::vector<uint8_t> kerning; // N x N
  int cutTo = -1;               // the file ends here
  int glyphCount = -1;          // the count the header says, when not the glyphs'
};

carset::Bytes Build(const GlyphSpec& s)
{
  const size_t n = s.glyphs.size();
  carset::Bytes b = {0,
                     0,
                     s.ascent,
                     s.descent,
                     static_cast<uint8_t>(s.lineGap),
                     0,
                     s.cell,
                     s.space,
                     static_cast<uint8_t>(s.gap),
                     s.mono,
                     s.kerned,
                     s.pages,
                     static_cast<uint8_t>(s.glyphCount >= 0 ? s.glyphCount : int(n)),
                     0,
                     0,
                     0};
  for (const Glyph& g : s.glyphs)
  {
    const uint8_t r[12] = {0, 0, 0, 0, g.code, g.page, g.x0, g.y0, g.x1, g.y1, 0, 0};
    b.insert(b.end(), r, r + 12);
  }
  b.insert(b.end(), s.kerning.begin(), s.kerning.end());
  if (s.cutTo >= 0)
    b.resize(static_cast<size_t>(s.cutTo));
  return b;
}

// Glyph boxes x0..x1 give widths x1 - x0 + 1; 'Z' is glyph 0.
GlyphSpec Proportional()
{
  GlyphSpec s;
  s.kerned = 1;
  s.glyphs = {{'Z', 0, 0, 0, 3, 13},    // 4 wide
              {'A', 0, 5, 0, 12, 13},   // 8
              {'B', 0, 14, 0, 19, 13},  // 6
              {'V', 0, 21, 0, 28, 13}}; // 8
  s.kerning.assign(16, 0);
  s.kerning[3 * 4 + 1] = 3; // V after A
  s.kerning[1 * 4 + 0] = 5; // A after Z: never applied, Z is glyph 0
  return s;
}

void AddFile(int index, const carset::Bytes& bytes)
{
  fake_server::AddFile(std::string("ps2all\\") + g_gameFileTable.name[index], bytes, false);
}

carset::Bytes Pages(int count, uint16_t side = 64)
{
  carset::Set set;
  for (int i = 0; i < count; i++)
    set.pictures.push_back({"page" + std::to_string(i), side, side});
  return carset::Build(set);
}

void AddFont(int id, const GlyphSpec& spec, int pages = 1)
{
  AddFile(FONT_FIRST_GLYPH_FILE + id, Build(spec));
  AddFile(FONT_FIRST_TEXTURE_FILE + id, Pages(pages));
}

const uint8_t* T(const char* s)
{
  return TextBytes(s);
}

constexpr int PROPORTIONAL = 1, MONO = 2, UNKERNED = 3, FIRST_BAD = 4, TIGHT = 15;

struct Bad
{
  const char* what;
  GlyphSpec spec;
  int pages;
};
std::vector<Bad> BadFonts()
{
  std::vector<Bad> bad;
  GlyphSpec s = Proportional();
  s.pages = 17;
  bad.push_back({"more than 16 pages", s, 1});
  s = Proportional();
  s.glyphCount = 200;
  s.kerned = 0;
  bad.push_back({"glyphs past the file", s, 1});
  s = Proportional();
  s.cutTo = 16 + 48 + 10;
  bad.push_back({"the kerning table past the end", s, 1});
  s = Proportional();
  s.glyphs[2].page = 1;
  bad.push_back({"a glyph on a page the font does not have", s, 1});
  s = Proportional();
  s.pages = 2;
  bad.push_back({"more pages than the texture set's pictures", s, 1});
  s = Proportional();
  s.glyphs[3].x1 = 63;
  bad.push_back({"a box past its page picture", s, 1});
  s = Proportional();
  s.cutTo = 10;
  bad.push_back({"no header", s, 1});
  return bad;
}

class Text : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    fake_server::Start();
    console::ee::InitHeap();
    heap_Init(500, 250);
    eeRpcInit(0);
    diInit();
    for (int i = 0; i < RES_FILE_COUNT; ++i)
      AddFile(i, carset::Empty());
    AddFont(PROPORTIONAL, Proportional());
    GlyphSpec mono = Proportional();
    mono.mono = 1;
    AddFont(MONO, mono);
    GlyphSpec plain = Proportional();
    plain.kerned = 0;
    plain.kerning.clear();
    AddFont(UNKERNED, plain);
    // A gap that takes back an 'A''s whole width: "A" measures nothing.
    GlyphSpec tight = Proportional();
    tight.gap = -8;
    AddFont(TIGHT, tight);
    int id = FIRST_BAD;
    for (const Bad& b : BadFonts())
      AddFont(id++, b.spec, b.pages);
    ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
    font_Init();
  }
  void SetUp() override
  {
    car_fakes::Reset();
    font_ResetState();
    font_SetDepthLayer(-1.0f);
    text_SetAlign(0, 3);
    s_drawn.clear();
  }
  void TearDown() override { font_ResetState(); }
  // The queue's bytes as numbers.
  static std::vector<int> Queue()
  {
    return std::vector<int>(g_textQueue.bytes, g_textQueue.bytes + g_textQueue.length);
  }
};

TEST_F(Text, MeasuresWithGapsAndKerning)
{
  font_Select(PROPORTIONAL);
  struct Case
  {
    const char* text;
    int width; // layout units: (total - gap) / 2
  };
  const Case cases[] = {
      {"AB", 8},       // (8 + 2 + 6 + 2 - 2) / 2
      {"AV", 7},       // (8 + 2 + 8 + 2 - 3 - 2) / 2, truncated
      {"ZA", 7},       // (4 + 2 + 8 + 2 - 2) / 2: no kerning after glyph 0
      {"A B", 10},     // a space adds its width and no gap
      {"", 0},         // empty
      {"A?", 6},       // no glyph: a space; (8 + 2 + 5 - 2) / 2
      {"AB\nAAAA", 8}, // a proportional font stops at a newline
  };
  for (const Case& c : cases)
    EXPECT_EQ(font_StringWidth(T(c.text), -1), c.width) << c.text;
  EXPECT_EQ(font_StringWidth(T("ABAB"), 2), 8) << "maxChars";
  const uint8_t coded[] = {0xFF, 0, 'A', 0, 'V', 0, 0};
  EXPECT_EQ(font_StringWidth(coded, -1), 7);
  EXPECT_EQ(font_CharWidth('A'), 4);
  EXPECT_EQ(font_CharWidth(' '), 2);
  EXPECT_EQ(font_CharWidth(0x141), 2) << "a code above 255 is a space";
  EXPECT_EQ(font_CharWidth(10), 0);
  EXPECT_EQ(font_GetAscent(), 5);
  EXPECT_EQ(font_GetLineGap(), 1);
  font_Select(UNKERNED);
  EXPECT_EQ(font_StringWidth(T("AV"), -1), 9) << "(8 + 2 + 8 + 2 - 2) / 2 without kerning";
  font_Select(MONO);
  EXPECT_EQ(font_StringWidth(T("AV\nA"), -1), (4 * 12 - 2) / 2)
      << "monospaced: every character a cell and a gap, newline too";
  EXPECT_EQ(font_CharWidth('B'), 5);
}

TEST_F(Text, StringSizesOfBothForms)
{
  const uint8_t coded[] = {0xFF, 0x01, 0x00, 0x01, 0x01, 0, 'A', 0, 0};
  EXPECT_EQ(font_StringSize(T("HELLO"), -1), 6);
  EXPECT_EQ(font_StringSize(T("HELLO"), 2), 3);
  EXPECT_EQ(font_StringSize(coded, -1), 9);
  EXPECT_EQ(font_StringSize(coded, 1), 5);
}

TEST_F(Text, DrawsGlyphsFromOneTexelInsideTheirBoxes)
{
  font_Select(PROPORTIONAL);
  font_SetPos(10, 20);
  font_Print(T("AV B"), -1);
  ASSERT_EQ(s_drawn.size(), 3u);
  EXPECT_EQ(s_drawn[0].x, 20);
  EXPECT_EQ(s_drawn[0].y, 40);
  EXPECT_EQ(s_drawn[0].w, 8);
  EXPECT_FLOAT_EQ(s_drawn[0].u, 6.0f) << "x0 + 1";
  EXPECT_EQ(s_drawn[1].x, 20 + 8 + 2 - 3) << "kerned";
  EXPECT_EQ(s_drawn[2].x, 20 + 8 + 2 - 3 + 8 + 2 + 5);
  // A coded string of codes above 255: nothing drawn, a space width each.
  s_drawn.clear();
  const uint8_t coded[] = {0xFF, 0x01, 0x00, 0x01, 0x01, 0, 'A', 0, 0};
  font_Print(coded, -1);
  ASSERT_EQ(s_drawn.size(), 1u);
  EXPECT_EQ(s_drawn[0].x, 20 + 2 * 5);
  // Monospaced: each glyph centred in its cell.
  s_drawn.clear();
  font_Select(MONO);
  font_Print(T("BA"), -1);
  ASSERT_EQ(s_drawn.size(), 2u);
  EXPECT_EQ(s_drawn[0].x, 20 + (10 - 6) / 2);
  EXPECT_EQ(s_drawn[1].x, 20 + 12 + (10 - 8) / 2);
}

TEST_F(Text, QueuedPrintsWriteOnlyWhatChanged)
{
  font_Select(PROPORTIONAL);
  font_SetDepthLayer(0.0f);
  font_SetPos(10, 20);
  font_Print(T("AB"), -1);
  // Font, line gap, character gap (layout units), position, then the string; the colour and
  // alpha are the queue's defaults.
  EXPECT_EQ(Queue(), (std::vector<int>{0, 1, 1, 2, 2, 1, 3, 0, 10, 0, 20, 6, 3, 'A', 'B', 0}));
  EXPECT_TRUE(s_drawn.empty()) << "nothing drawn before the flush";
  const int before = g_textQueue.length;
  font_Print(T("AB"), -1);
  EXPECT_EQ(Queue().size(), size_t(before + 5)) << "only command 6";
  EXPECT_EQ(g_textQueue.bytes[before], 6);
  font_SetColor(1, 2, 3, 4);
  font_SetPos(-32768, 30);
  font_Print(T("B"), -1);
  EXPECT_EQ(
      std::vector<int>(g_textQueue.bytes + before + 5, g_textQueue.bytes + g_textQueue.length),
      (std::vector<int>{3, 0, 10, 0, 30, 5, 1, 2, 3, 4, 6, 2, 'B', 0}));
  font_Flush();
  ASSERT_EQ(s_drawn.size(), 5u);
  EXPECT_EQ(s_drawn[4].y, 60);
  EXPECT_EQ(s_drawn[4].x, 20);
}

TEST_F(Text, AFullQueueDropsTheStringAndItsSettings)
{
  font_Select(PROPORTIONAL);
  font_SetDepthLayer(0.0f);
  std::string long_(200, 'A');
  int kept = 0;
  for (int i = 0; i < 10; i++)
  {
    const int before = g_textQueue.length;
    font_SetPos(i, 0);
    font_Print(T(long_.c_str()), -1);
    kept += g_textQueue.length > before;
  }
  EXPECT_EQ(kept, 3) << "800 bytes hold three strings of 201 bytes with their settings";
  EXPECT_LT(g_textQueue.length, FONT_QUEUE_SIZE);
  // A queued string longer than its one-byte length is not written.
  font_ResetState();
  font_Select(PROPORTIONAL);
  font_SetDepthLayer(0.0f);
  const std::string tooLong(300, 'B');
  font_Print(T(tooLong.c_str()), -1);
  EXPECT_EQ(g_textQueue.length, 0);
}

TEST_F(Text, DirectPrintsDrawInOrderAndAFrameWithoutPrintsLeavesTheQueue)
{
  font_Select(PROPORTIONAL);
  font_SetDepthLayer(0.0f);
  font_Print(T("A"), -1);
  font_SetDepthLayer(-1.0f);
  font_Print(T("B"), -1);
  ASSERT_EQ(s_drawn.size(), 1u) << "B at once";
  font_Flush();
  ASSERT_EQ(s_drawn.size(), 2u) << "A after it";
  EXPECT_EQ(s_drawn[1].w, 8);
  const std::vector<int> queued = Queue();
  font_ResetState();
  s_drawn.clear();
  font_Flush();
  EXPECT_TRUE(s_drawn.empty()) << "a frame without prints draws nothing";
  EXPECT_EQ(Queue(), queued) << "and leaves the queue as it was";
}

TEST_F(Text, GlyphFilesThatDoNotHoldTogetherGiveAnEmptyFont)
{
  int id = FIRST_BAD;
  for (const Bad& b : BadFonts())
  {
    SCOPED_TRACE(b.what);
    testing::internal::CaptureStdout();
    font_Select(id);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: font " + std::to_string(id) + ": "), std::string::npos) << out;
    EXPECT_EQ(font_StringWidth(T("AB"), -1), 0);
    font_Print(T("AB"), -1);
    EXPECT_TRUE(s_drawn.empty());
    id++;
  }
}

TEST_F(Text, ATextureSetThatDoesNotFitTheTextHeapGivesAnEmptyFont)
{
  res_UnloadFile(FONT_FIRST_TEXTURE_FILE + PROPORTIONAL);
  void* filler = heap_Alloc(g_fontHeap, static_cast<int>(heap_LargestFree(g_fontHeap)) - 2048);
  ASSERT_NE(filler, nullptr);
  testing::internal::CaptureStdout();
  font_Select(PROPORTIONAL);
  const std::string out = testing::internal::GetCapturedStdout();
  heap_Free(filler);
  EXPECT_NE(out.find("ERROR: font 1: "), std::string::npos) << out;
  EXPECT_EQ(font_StringWidth(T("AB"), -1), 0);
  font_ResetState();
  font_Select(PROPORTIONAL);
  EXPECT_EQ(font_StringWidth(T("AB"), -1), 8) << "usable once it fits";
}

TEST_F(Text, AGlyphFileLoadedAgainInItsPlaceIsReadAfresh)
{
  font_Select(PROPORTIONAL);
  EXPECT_EQ(font_StringWidth(T("AB"), -1), 8);
  const int slot = res_Find(FONT_FIRST_GLYPH_FILE + PROPORTIONAL);
  // The same slot and buffer reloaded with a file whose 'A' is 'B' and the other way round.
  GlyphSpec swapped = Proportional();
  std::swap(swapped.glyphs[1].code, swapped.glyphs[2].code);
  AddFile(FONT_FIRST_GLYPH_FILE + PROPORTIONAL, Build(swapped));
  res_ResetSlot(slot, FONT_FIRST_GLYPH_FILE + PROPORTIONAL);
  res_LoadFile(slot);
  font_Select(PROPORTIONAL);
  EXPECT_EQ(font_StringWidth(T("AA"), -1), 7) << "the map follows the new file";
  AddFile(FONT_FIRST_GLYPH_FILE + PROPORTIONAL, Build(Proportional()));
  res_ResetSlot(slot, FONT_FIRST_GLYPH_FILE + PROPORTIONAL);
  res_LoadFile(slot);
}

// ---- layout -----------------------------------------------------------------------------

TEST_F(Text, WrapsAtSpacesAndNeverInsideAWord)
{
  font_Select(PROPORTIONAL);
  // "A  B": a width that holds the first letter but not the whole text.
  EXPECT_EQ(text_CountLines(6, T("A  B")), 2);
  font_SetDepthLayer(0.0f);
  text_PrintWrapped(10, 10, 6, 100, -1, 0, T("A  B"));
  // Two one-letter strings: the spaces vanish.
  int strings = 0;
  for (int i = 0; i < g_textQueue.length;)
  {
    const uint8_t* c = g_textQueue.bytes + i;
    if (c[0] == 6)
    {
      strings++;
      EXPECT_EQ(c[1], 2) << "one letter and its terminator's room";
      i += 2 + c[1];
    }
    else
      i += c[0] < 3 ? 2 : 5;
  }
  EXPECT_EQ(strings, 2);
  EXPECT_EQ(text_CountLines(6, T("AAAAAA")), 1) << "a word wider than the box stays whole";
  EXPECT_EQ(text_CountLines(200, T("AB\nBA\rA")), 3);
}

TEST_F(Text, CharactersThatMeasureNothingKeepTheSpacesAfterThem)
{
  // Both forms, the coded one ending where its buffer does, so that a line running past the
  // text's end reads outside it.
  const std::vector<uint8_t> plain = {'A', ' ', 'A', ' ', 'B', 0};
  const std::vector<uint8_t> coded = {0xFF, 0, 'A', 0, ' ', 0, 'A', 0, ' ', 0, 'B', 0, 0};
  // The queue holds a coded string as its 0xFF, two bytes a character and a 0 character.
  const std::pair<const std::vector<uint8_t>*, int> cases[] = {{&plain, 6}, {&coded, 13}};
  for (const auto& [text, queued] : cases)
  {
    font_ResetState();
    font_Select(TIGHT);
    font_SetDepthLayer(0.0f);
    EXPECT_EQ(text_CountLines(200, text->data()), 1);
    text_PrintWrapped(10, 10, 200, 100, -1, 0, text->data());
    std::vector<int> lengths;
    for (int i = 0; i < g_textQueue.length;)
    {
      const uint8_t* c = g_textQueue.bytes + i;
      if (c[0] == 6)
      {
        lengths.push_back(c[1]);
        i += 2 + c[1];
      }
      else
        i += c[0] < 3 ? 2 : 5;
    }
    EXPECT_EQ(lengths, std::vector<int>{queued}) << "the whole text on one line: \"A A B\"";
  }
}

TEST_F(Text, VerticalAlignmentOfPrintAndWrappedPrint)
{
  font_Select(PROPORTIONAL);
  text_SetAlign(0, 0);
  text_Print(10, 50, T("A"));
  ASSERT_EQ(s_drawn.size(), 1u);
  EXPECT_EQ(s_drawn[0].y, 100) << "the top at y";
  text_PrintWrapped(10, 50, 100, 100, -1, 0, T("A"));
  ASSERT_EQ(s_drawn.size(), 2u);
  // Line height 5 + 2 + 1 = 8 units: the last line's bottom at y.
  EXPECT_EQ(s_drawn[1].y, 2 * (50 - 8));
  text_SetAlign(1, 1);
  text_Print(100, 50, T("AB"));
  EXPECT_EQ(s_drawn[2].x, 2 * (100 - 4));
  EXPECT_EQ(s_drawn[2].y, 2 * (50 - 3));
  text_SetAlign(2, 4);
  text_Print(100, 50, T("AB"));
  ASSERT_EQ(s_drawn.size(), 6u);
  EXPECT_EQ(s_drawn[4].x, 2 * (100 - 8));
  EXPECT_EQ(s_drawn[4].y, 2 * (50 - 7));
}

TEST_F(Text, FitLineShortensWithAnEllipsisAndTheLastTwoLetters)
{
  font_Select(UNKERNED);
  uint8_t out[TEXT_FIT_BUFFER];
  // "AAAAAAAB": 8 letters; each A 5 units with its gap, "..." three spaces' width.
  text_FitLine(out, sizeof out, T("AAAAAAAB"), 200);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "AAAAAAAB") << "fits whole";
  text_FitLine(out, sizeof out, T("AAAAAAAB"), 30);
  const std::string fitted = reinterpret_cast<char*>(out);
  ASSERT_GE(fitted.size(), 5u);
  EXPECT_EQ(fitted.substr(fitted.size() - 5), "...AB");
  EXPECT_LE(fitted.size() - 5, 5u) << "at most five letters before the tail";
  EXPECT_LE(font_StringWidth(out, -1), 30 + 5);
  text_FitLine(out, sizeof out, T("AAAAAAAB"), 2);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "...AB") << "no letter leaves room";
  text_FitLine(out, sizeof out, T("A"), 1);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "A") << "one letter stays whole";
  // A coded text keeps its form.
  const uint8_t coded[] = {0xFF, 0, 'A', 0, 'A', 0, 'A', 0, 'A', 0, 'A', 0, 'B', 0, 0};
  text_FitLine(out, sizeof out, coded, 12);
  EXPECT_EQ(out[0], 0xFF);
  const int n = text_Length(out);
  ASSERT_GE(n, 5);
  EXPECT_EQ(out[1 + 2 * (n - 1) + 1], 'B');
  EXPECT_EQ(out[1 + 2 * (n - 3) + 1], '.');
}

TEST_F(Text, CopyAndAppendForBothForms)
{
  uint8_t buffer[64] = {0xFF, 0, 0};
  text_Append(buffer, sizeof buffer, T("AB"));
  EXPECT_EQ(std::vector<int>(buffer, buffer + 7), (std::vector<int>{0xFF, 0, 'A', 0, 'B', 0, 0}));
  uint8_t plain[16] = "XY";
  text_Append(plain, sizeof plain, T("Z"));
  EXPECT_STREQ(reinterpret_cast<char*>(plain), "XYZ");
  const uint8_t coded[] = {0xFF, 0x01, 0x41, 0, 0};
  text_Append(plain, sizeof plain, coded);
  EXPECT_EQ(std::vector<int>(plain, plain + 11),
            (std::vector<int>{0xFF, 0, 'X', 0, 'Y', 0, 'Z', 1, 0x41, 0, 0}));
  EXPECT_EQ(text_Length(plain), 4);
  // Bounded: what does not fit is cut, and the terminator stays inside.
  uint8_t small[8] = {};
  std::memset(small, 0, sizeof small);
  text_Copy(small, sizeof small, T("ABCDEFGHIJ"));
  EXPECT_STREQ(reinterpret_cast<char*>(small), "ABCDEFG");
  uint8_t codedSmall[8] = {0xFF, 0, 0};
  text_Append(codedSmall, sizeof codedSmall, T("ABCDEFGHIJ"));
  EXPECT_EQ(text_Length(codedSmall), 2) << "0xFF, two characters and the terminator";
  char formatted[8];
  EXPECT_EQ(text_Format(formatted, sizeof formatted, "%d-%s", 1234, "abcdef"), 7);
  EXPECT_STREQ(formatted, "1234-ab");
}

TEST_F(Text, LongFormattedTextIsCutTo255Characters)
{
  font_Select(PROPORTIONAL);
  // Six lines of 60 letters (each line 600 pixels, all on screen): the first 255 characters
  // are four whole lines and their newlines, then 11 letters.
  std::string lines;
  for (int l = 0; l < 6; l++)
    lines += std::string(60, 'A') + "\n";
  text_Printf(0, 0, "%s%s", lines.c_str(), "B");
  EXPECT_EQ(s_drawn.size(), 4u * 60u + 11u);
  // Formatted output that starts with 0xFF is a coded string: "AB" is the one character 0x4142,
  // drawn as a space, and the text ends there.
  s_drawn.clear();
  text_Printf(0, 0, "\xFF%s", "AB");
  EXPECT_TRUE(s_drawn.empty());
}

TEST_F(Text, ThePulsingPresetRunsBetweenItsTwoColours)
{
  font_Select(PROPORTIONAL);
  g_frameSeconds = 1.0f / 60.0f;
  text_SetColorPreset(22);
  EXPECT_TRUE(g_textPulse.registered);
  // At its first use p is one frame's step: close to B (black).
  EXPECT_NEAR(text_GetPulse(), 2.0f / 60.0f * 2.0f, 1e-4f);
  EXPECT_LT(g_text.color[0], 20);
  g_textPulse.phase = 0.0f;
  g_frameSeconds = 0.25f;
  text_UpdatePulse();
  EXPECT_FLOAT_EQ(text_GetPulse(), 1.0f);
  text_SetColorPreset(22);
  EXPECT_EQ(g_text.color[0], 230) << "A at a quarter second";
  EXPECT_EQ(g_text.color[2], 0);
  text_SetColorPreset(7);
  EXPECT_EQ((std::vector<int>(g_text.color, g_text.color + 4)),
            (std::vector<int>{64, 64, 230, 255}));
}
} // namespace
