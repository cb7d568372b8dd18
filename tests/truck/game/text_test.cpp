// text_test.cpp -- the truck racer's text in process over the demo world: the formatter, the
// layout of strings into glyph records, the raw font, the string table, the info grids and the
// game text items, and pictures of them drawn through the back end and the GS.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/texture.h"
#include "tests/support/truck/game/frontend_state.h"
#include "tests/truck/engine/picture_fixture.h"
#include "tools/mktruckdata/truck_font.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/obsys.h"
#include "truck/engine/tmu.h"
#include "truck/game/gametext.h"
#include "truck/game/infogrid.h"
#include "truck/game/marquee.h"
#include "truck/game/stringtab.h"
#include "truck/game/text.h"

namespace
{
using namespace truck_test;

const char* GOLDEN = "tests/truck/game/golden";

std::vector<uint8_t> RawFontBytes()
{
  std::string error;
  const std::vector<uint32_t> font = truckfont::TextFont(true, TRUCK_FONT_TTF, &error);
  EXPECT_EQ(error, "");
  return truckfont::RawFont(font);
}

std::string Format(const char* format, std::initializer_list<TextArg> args)
{
  return text_Format(format, args.begin(), static_cast<int>(args.size()));
}

// The demo world with the raw font on the disc (or a raw font of the given bytes).
class Text : public TruckPicture
{
protected:
  std::vector<uint8_t> m_raw = RawFontBytes();
  std::vector<mkgdf::Input> Extra() override
  {
    if (m_raw.empty())
      return {};
    return {{"newfont.raw", m_raw}};
  }
  void SetUp() override
  {
    TruckPicture::SetUp();
    truck_support::SetFrontEndScreenState(-1);
    gameloop_ResetFrameCounter(0);
    text_ModuleReset();
    marquis_ModuleReset();
    truck_support::TakeDebugLog();
  }
  // Queued glyphs drawn into the frame and the frame compared with the golden.
  std::string Draw(const std::string& name)
  {
    text_Flush();
    return Shot(name, GOLDEN);
  }
  static void Colour(float red, float green, float blue, float alpha = 255.0f)
  {
    const float c[4] = {blue, green, red, alpha};
    text_SetColour(c);
  }
};

// A raw font file of one byte short: the texture keeps its texels and the flag stays 0.
class TextShortFont : public Text
{
protected:
  void SetUp() override
  {
    m_raw.resize(TEXT_RAW_FONT_BYTES - 1);
    Text::SetUp();
  }
};

class TextNoFont : public Text
{
protected:
  void SetUp() override
  {
    m_raw.clear();
    Text::SetUp();
  }
};

TEST_F(Text, TheFormatterFollowsItsTableAndStaysInsideItsBuffer)
{
  const std::string longText(200, 'x');
  const struct
  {
    const char* format;
    std::vector<TextArg> args;
    std::string out;
  } cases[] = {
      {"%05d", {-12}, "00-12"},
      {"%3d", {1234}, "1234"},
      {"%x", {31}, "0X0000001F"},
      {"%f", {3.14159}, "3.14"},
      {"%f", {-0.5}, "0.50"},
      {"%f", {-2.75}, "-2.75"},
      {"%06f", {1.25}, "000001.25"},
      {"A%%B", {}, "AB"},
      {"%u", {-1}, "4294967295"},
      {"%d", {static_cast<int32_t>(0x80000000u)}, "-2147483648"},
      {"%s!", {static_cast<const char*>(nullptr)}, "!"},
      {"CAR %d HAS THE BOMB!", {3}, "CAR 3 HAS THE BOMB!"},
      // Beyond the arguments given a conversion reads an empty slot.
      {"%d %s.", {}, "0 ."},
      {"%q%d", {7}, "7"},
      {"50%", {}, "50"},
      // Out of the 32-bit range "%f" saturates.
      {"%f", {1e20}, "2147483647.00"},
      {"%f", {-1e20}, "-2147483648.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_Format(c.format, c.args.data(), static_cast<int>(c.args.size())), c.out)
        << c.format;
  // A long string and a wide field stop at 95 characters.
  EXPECT_EQ(Format("%s", {longText.c_str()}), longText.substr(0, 95));
  EXPECT_EQ(Format("%200d", {5}), std::string(94, ' ') + "5");
  EXPECT_EQ(std::strlen(text_Format("%0200d", nullptr, 0)), 95u);
  EXPECT_STREQ(text_FormatInt(-305, 0), "-305");
  EXPECT_STREQ(text_FormatInt(-1, 1), "4294967295");
  char hex[11];
  EXPECT_STREQ(text_FormatHex(0xBEEF, hex), "0X0000BEEF");
}

TEST_F(Text, StringsAreCutAtEightyOrAtAControlCodeAndDroppedWhenTheQueueIsFull)
{
  const struct
  {
    std::string text;
    int glyphs;
  } cases[] = {
      {std::string(100, 'A'), 80},
      {"ABCDE\nFGH", 5},
      {"AB\x80"
       "CD",
       2},
      {"A~B", 2},     // the tab makes no glyph
      {"^SABC^S", 3}, // nor do escapes
      {"A^^B", 2},    // a doubled escape makes nothing of the second
      {"", 0},
  };
  for (const auto& c : cases)
  {
    Text_nQueued = 0;
    text_Print(c.text.c_str(), 10, 300);
    EXPECT_EQ(Text_nQueued, c.glyphs) << c.text;
  }
  Text_nQueued = 990;
  text_Print("ABCDEFGHIJ", 10, 300);
  EXPECT_EQ(Text_nQueued, 990);
  text_Print("ABCDEFGHI", 10, 300);
  EXPECT_EQ(Text_nQueued, 999);
  Text_nQueued = 0;
  // Immediate mode draws at once and keeps the count.
  Text_State.flags &= ~TEXT_QUEUED;
  text_Print("ABC", 10, 300);
  EXPECT_EQ(Text_nQueued, 0);
}

TEST_F(Text, EscapesSetAccentsAndSmallLettersAndMakeRoomForTheMarks)
{
  ASSERT_EQ(Text_State.rawFont, 1);
  text_Print("^eE", 0, 300);
  ASSERT_EQ(Text_nQueued, 1);
  EXPECT_EQ(Text_aQueue[0].accent, 3);
  EXPECT_EQ(Text_aQueue[0].accentRoom, 1u);
  EXPECT_EQ(Text_aQueue[0].source, 'E');
  Text_nQueued = 0;
  text_Print("^x", 0, 300);
  EXPECT_EQ(Text_nQueued, 0);
  EXPECT_NE(truck_support::TakeDebugLog().find("Unrecognized accent escape sequence"),
            std::string::npos);
  text_Print("A^^B", 0, 300);
  EXPECT_NE(truck_support::TakeDebugLog().find("Double '^' escape sequence in string. Ignoring"),
            std::string::npos);
  // Every glyph of a string holding a "^" gets the room, the plain letters too.
  Text_nQueued = 0;
  text_Print("F^UUR", 0, 300);
  ASSERT_EQ(Text_nQueued, 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Text_aQueue[i].accentRoom, 1u);
  EXPECT_EQ(Text_aQueue[0].accent, -1);
  EXPECT_EQ(Text_aQueue[1].accent, 0);
  Text_nQueued = 0;
  text_Print("^sabc^S", 0, 300);
  ASSERT_EQ(Text_nQueued, 3);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_FLOAT_EQ(Text_aQueue[i].scaleX, 0.6f);
    EXPECT_FLOAT_EQ(Text_aQueue[i].scaleY, 0.6f);
  }
  // Right to left the character before a "^" is its code: "E^" reads as an accented E.
  Text_nQueued = 0;
  Text_State.layout |= TEXT_RIGHT_TO_LEFT;
  text_Print("Ee^", 300, 300);
  ASSERT_EQ(Text_nQueued, 1);
  EXPECT_EQ(Text_aQueue[0].accent, 3);
  EXPECT_EQ(Text_aQueue[0].source, 'E');
}

TEST_F(TextNoFont, WithoutTheRawFontEscapesLeaveNoRoom)
{
  EXPECT_EQ(Text_State.rawFont, 0);
  text_Print("^eE", 0, 300);
  ASSERT_EQ(Text_nQueued, 1);
  EXPECT_EQ(Text_aQueue[0].accentRoom, 0u);
}

TEST_F(TextShortFont, AFontFileOneByteShortLeavesTheTextureAsItWas)
{
  EXPECT_EQ(Text_State.rawFont, 0);
  TmuTexture* t = Text_aFonts[0].textures->entries[0].texture;
  ASSERT_NE(t, nullptr);
  const TextureEntry* e = texGetEntry(t->info.portIndex);
  ASSERT_NE(e, nullptr);
  // The accent cells lie only in the raw font: the texture's own pixels there stay empty.
  const uint8_t* px = e->image + 128;
  uint32_t ink = 0;
  for (uint32_t row = 1; row <= 42; ++row)
    for (uint32_t col = 150; col < 174; ++col)
      ink += px[(row * 256 + col) * 4 + 3];
  EXPECT_EQ(ink, 0u);
}

TEST_F(Text, TheRawFontReplacesTheTexelsTurnedOver)
{
  ASSERT_EQ(Text_State.rawFont, 1);
  TmuTexture* t = Text_aFonts[0].textures->entries[0].texture;
  const TextureEntry* e = texGetEntry(t->info.portIndex);
  ASSERT_NE(e, nullptr);
  const uint8_t* px = e->image + 128;
  // File row r is the texture's row 255 - r.
  for (uint32_t r : {0u, 20u, 214u, 255u})
    for (uint32_t c : {5u, 60u, 160u})
    {
      const uint8_t* f = &m_raw[(r * 256 + c) * 4];
      const bool set = (f[1] & 0x80) != 0;
      EXPECT_EQ(px[((255 - r) * 256 + c) * 4 + 3], set ? 0x80 : 0) << r << "," << c;
    }
}

TEST_F(Text, LayoutAdvancesTabsCentresAndMeasures)
{
  text_Print("~A", 70, 300);
  ASSERT_EQ(Text_nQueued, 1);
  EXPECT_FLOAT_EQ(Text_aQueue[0].x, 128.0f);
  EXPECT_FLOAT_EQ(text_StringWidth("ABC"), 79.5f);
  EXPECT_FLOAT_EQ(text_StringWidth("^SABC^S"), 4.5f + 0.6f * 75.0f);
  // Left to right each glyph moves the pen by 1 + its width; centred by half of the sum.
  Text_nQueued = 0;
  text_Print("AB", 100, 300);
  EXPECT_FLOAT_EQ(Text_aQueue[1].x, 127.0f);
  Text_nQueued = 0;
  Text_State.layout = TEXT_PROPORTIONAL | TEXT_CENTRE_X | TEXT_CENTRE_Y;
  text_Print("AB", 100, 300);
  EXPECT_FLOAT_EQ(Text_aQueue[0].x, 100.0f - 26.0f);
  EXPECT_FLOAT_EQ(Text_aQueue[0].y, 300.0f - 21.0f);
  // Right to left the pen is the right end.
  Text_nQueued = 0;
  Text_State.layout = TEXT_PROPORTIONAL | TEXT_RIGHT_TO_LEFT;
  text_Print("AB", 100, 300);
  EXPECT_FLOAT_EQ(Text_aQueue[0].x, 76.0f);
  EXPECT_EQ(Text_aQueue[0].source, 'B');
  EXPECT_FLOAT_EQ(Text_aQueue[1].x, 49.0f);
}

TEST_F(Text, SpritesBeyondEightAreDropped)
{
  TmuTexture* box = static_cast<TmuTexture*>(obsys_Load("TW_STATBX20"));
  ASSERT_NE(box, nullptr);
  for (int i = 0; i < 9; ++i)
    text_QueueSprite(box, 3, 1, 0, 50.0f * i, 200, 40, 40, 255, 255);
  EXPECT_EQ(Text_nSprites, TEXT_SPRITES);
  text_Flush();
  EXPECT_EQ(Text_nSprites, 0);
}

// Accents and small letters as a player sees them: German entry 0, the French and English
// ordinals, and a string with "^" beside the same letters without.
TEST_F(Text, AccentsOrdinalsAndTheirRoomDrawAsTheGoldenShows)
{
  text_SetFont(0);
  Text_State.flags |= TEXT_SHADOW;
  Colour(250, 220, 90);
  stringtab_SetLanguage(1);
  Text_State.scaleX = 0.8f;
  text_Print(*stringtab_Get(0), 10, 390);
  stringtab_SetLanguage(2);
  Colour(120, 200, 250);
  text_Printf("%s %s %s", 10, 340, {*stringtab_Get(28), *stringtab_Get(29), *stringtab_Get(30)});
  stringtab_SetLanguage(0);
  Colour(250, 250, 250);
  text_Printf("%s %s %s %s", 10, 290,
              {*stringtab_Get(28), *stringtab_Get(29), *stringtab_Get(30), *stringtab_Get(31)});
  Colour(110, 250, 110);
  text_Print("COURS ^AA NOUVEAU", 10, 220);
  text_Print("COURS A NOUVEAU", 10, 170);
  stringtab_SetLanguage(4);
  Colour(250, 130, 180);
  text_Printf(*stringtab_Get(12), 10, 100, {*stringtab_Get(29)});
  EXPECT_EQ(Draw("text_accents"), "");
}

// The language switch: the same entries (13, then the first two ordinals and entry 45) in each
// of the five languages, one language a pair of lines.
TEST_F(Text, EachLanguageShowsItsOwnTextsAsTheGoldenShows)
{
  text_SetFont(0);
  Text_State.scaleX = 0.62f;
  const float colours[5][3] = {
      {250, 250, 250}, {250, 220, 90}, {120, 200, 250}, {110, 250, 110}, {250, 130, 180}};
  for (int language = 0; language < STRINGTAB_LANGUAGES; ++language)
  {
    stringtab_SetLanguage(language);
    Colour(colours[language][0], colours[language][1], colours[language][2]);
    const float y = 392.0f - 78.0f * static_cast<float>(language);
    text_Print(*stringtab_Get(13), 10, y);
    text_Printf("%s %s  %s", 10, y - 32.0f,
                {*stringtab_Get(28), *stringtab_Get(29), *stringtab_Get(45)});
  }
  stringtab_SetLanguage(0);
  EXPECT_EQ(Draw("text_languages"), "");
}

TEST(Stringtab, LanguagesAreChosenByNumberAndEnglishIsTheDefault)
{
  Stringtab_nLanguage = -1;
  Stringtab_pCurrent = nullptr;
  ASSERT_NE(stringtab_Get(40), nullptr);
  EXPECT_STREQ(*stringtab_Get(40), "PRESS START       ");
  EXPECT_EQ(Stringtab_nLanguage, 0);
  stringtab_SetLanguage(1);
  EXPECT_STREQ(*stringtab_Get(0), "FREIE FAHRT F^UUR ERSTER!");
  EXPECT_STRNE(*stringtab_Get(40), "PRESS START       ");
  stringtab_SetLanguage(5);
  EXPECT_EQ(Stringtab_nLanguage, 1);
  stringtab_SetLanguage(-1);
  EXPECT_EQ(Stringtab_nLanguage, 1);
  EXPECT_EQ(stringtab_Get(75), nullptr);
  EXPECT_EQ(stringtab_Get(-1), nullptr);
  stringtab_SetLanguage(2);
  EXPECT_STREQ(*stringtab_Get(1), "POINT DE CONTR^COLE!");
  EXPECT_STREQ(*stringtab_Get(13), "COURS ^AA NOUVEAU!");
  EXPECT_STREQ(*stringtab_Get(29), "2^S^AEME^S");
  stringtab_SetLanguage(4);
  EXPECT_STREQ(*stringtab_Get(12), "EST^EABAS EN %s POSICI^EON");
}

// Every language: 75 strings and a null, the same numbers taking the same conversions, entries
// 40-44 of the translations ending in two spaces, and every "^" followed by a letter the
// renderer knows.
TEST(Stringtab, EveryLanguageHoldsTheSameEntriesInTheRenderersEscapes)
{
  const auto conversions = [](const char* s)
  {
    std::string out;
    for (const char* p = s; *p; ++p)
      if (*p == '%')
        out += *++p;
    return out;
  };
  for (int language = 0; language < STRINGTAB_LANGUAGES; ++language)
  {
    const char* const* table = Stringtab_apLanguages[language];
    EXPECT_EQ(table[STRINGTAB_STRINGS], nullptr);
    for (int n = 0; n < STRINGTAB_STRINGS; ++n)
    {
      ASSERT_NE(table[n], nullptr) << language << " " << n;
      EXPECT_EQ(conversions(table[n]), conversions(Stringtab_apLanguages[0][n]))
          << language << " " << n;
      for (const char* p = table[n]; *p; ++p)
      {
        EXPECT_FALSE(*p >= 'a' && *p <= 'z' && (p == table[n] || (p[-1] != '^' && p[-1] != '%')))
            << language << " " << n << ": " << table[n];
        if (*p == '^')
        {
          ASSERT_TRUE(p[1] != '\0' && std::strchr("sSuUaAcCeE", p[1]) != nullptr)
              << language << " " << n << ": " << table[n];
          if (p[1] != 's' && p[1] != 'S')
          {
            EXPECT_TRUE(p[2] >= 'A' && p[2] <= 'Z') << language << " " << n << ": " << table[n];
          }
          ++p;
        }
      }
      if (language > 0 && n >= 40 && n <= 44)
      {
        const std::string s = table[n];
        EXPECT_EQ(s.substr(s.size() - 2), "  ") << language << " " << n;
      }
    }
  }
}

TEST_F(Text, GridsKeepTheirSizesSpacesAndColumnRules)
{
  for (const auto& [rows, columns, ok] : std::vector<std::tuple<int, int, bool>>{{17, 2, false},
                                                                                 {2, 9, false},
                                                                                 {16, 8, true},
                                                                                 {0, 1, false},
                                                                                 {1, 0, false},
                                                                                 {1, 1, true}})
  {
    void* before = level_GetMark();
    InfoGrid* g = infogrid_Create(rows, columns);
    EXPECT_EQ(g != nullptr, ok) << rows << " x " << columns;
    if (!ok)
    {
      EXPECT_NE(truck_support::TakeDebugLog().find("Text/Infogrid: Invalid size"),
                std::string::npos);
      EXPECT_EQ(level_GetMark(), before);
    }
  }
  InfoGrid* g = infogrid_Create(2, 2);
  ASSERT_NE(g, nullptr);
  // 5 characters, then 3 (the same space), then 10 (a new one).
  ASSERT_EQ(infogrid_SetString(g, 0, 0, "ABCDE"), 0);
  char* first = g->rowRecords[0].cells[0].string;
  ASSERT_EQ(infogrid_SetString(g, 0, 0, "ABC"), 0);
  EXPECT_EQ(g->rowRecords[0].cells[0].string, first);
  ASSERT_EQ(infogrid_SetString(g, 0, 0, "ABCDEFGHIJ"), 0);
  EXPECT_NE(g->rowRecords[0].cells[0].string, first);
  EXPECT_NE(truck_support::TakeDebugLog().find("Text/Infogrid: Reallocating string space"),
            std::string::npos);
  // A fixed column lays out at its width whatever its strings.
  infogrid_SetColumnWidth(g, 1, 50.0f);
  EXPECT_FLOAT_EQ(infogrid_GetColumnWidth(g, 1), -50.0f);
  infogrid_SetString(g, 1, 1, "WWWWWWWW");
  infogrid_SetString(g, 1, 0, "I");
  EXPECT_FLOAT_EQ(infogrid_RowWidth(g, 1), text_StringWidth("I") + 50.0f);
  // Return codes.
  EXPECT_EQ(infogrid_SetString(nullptr, 0, 0, "A"), -1);
  EXPECT_EQ(infogrid_SetString(g, 2, 0, "A"), -2);
  EXPECT_EQ(infogrid_SetCellAlign(g, 0, 0, 3), -3);
  EXPECT_EQ(infogrid_SetScale(g, 10.5f), -2);
  EXPECT_FLOAT_EQ(infogrid_RowWidth(g, 2), -2.0f);
  EXPECT_FLOAT_EQ(infogrid_RowWidth(nullptr, 0), -1.0f);
  EXPECT_EQ(infogrid_GetColumnWidth(g, 8), FLT_MIN);
  // A title wider than the columns makes the grid as wide as the title; a "%" in a cell is a
  // character.
  InfoGrid* t = infogrid_Create(1, 1);
  infogrid_SetText(t, "A MUCH LONGER TITLE", 0);
  infogrid_SetString(t, 0, 0, "50%");
  infogrid_SetPosition(t, 256, 200);
  Text_nQueued = 0;
  ASSERT_EQ(infogrid_Draw(t), 0);
  const float titleWidth = infogrid_RowWidth(t, -1);
  EXPECT_FLOAT_EQ(Text_aQueue[0].x, 256.0f - titleWidth / 2.0f);
  EXPECT_EQ(Text_nQueued, 19 + 3); // the title's letters (blanks included) and "50%"
  EXPECT_EQ(Text_aQueue[Text_nQueued - 1].source, '%');
}

// A 5 x 4 results grid: title, background, a fixed first column, centred and right-aligned
// cells and a blinking one, shown with the blink on and off.
TEST_F(Text, AGridWithTitleBackgroundFixedColumnAndBlinkDrawsAsTheGoldenShows)
{
  InfoGrid* g = infogrid_Create(5, 4);
  ASSERT_NE(g, nullptr);
  infogrid_SetText(g, "RACE RESULTS", 0);
  infogrid_SetTextColor(g, 250, 220, 60, 255);
  infogrid_SetTextScale(g, 1.2f);
  infogrid_SetScale(g, 0.6f);
  infogrid_SetPosition(g, 256, 200);
  infogrid_SetBackground(g, static_cast<TmuTexture*>(obsys_Load("TW_STATBX20")), 0.1f);
  infogrid_SetColumnWidth(g, 0, 60.0f);
  stringtab_SetLanguage(0);
  const char* names[5] = {"BOLT", "RUST", "DUST", "MUD", "IRON"};
  for (int r = 0; r < 5; ++r)
  {
    infogrid_SetString(g, r, 0, *stringtab_Get(28 + r));
    infogrid_SetString(g, r, 1, names[r]);
    infogrid_SetString(g, r, 2,
                       text_Format("%d:%02d", std::vector<TextArg>{1 + r, 7 * r}.data(), 2));
    infogrid_SetString(g, r, 3, text_Format("%d", std::vector<TextArg>{5000 - 800 * r}.data(), 1));
    infogrid_SetCellAlign(g, r, 2, 1);
    infogrid_SetCellAlign(g, r, 3, 2);
    infogrid_SetCellColor(g, r, 1, 255, 255, 255, 255);
    infogrid_SetCellColor(g, r, 3, 120, 250, 120, 255);
  }
  infogrid_SetCellBlink(g, 0, 1, 1);
  infogrid_SetCellColor(g, 0, 1, 255, 90, 90, 255);
  gameloop_ResetFrameCounter(8);
  infogrid_Draw(g);
  EXPECT_EQ(Draw("grid_blink_on"), "");
  ps2disp_FrameStart();
  gameloop_ResetFrameCounter(0);
  infogrid_Draw(g);
  EXPECT_EQ(Draw("grid_blink_off"), "");
}

// Game text items.
struct Callbacks
{
  static inline int calls = 0;
  static inline uint32_t lastState = 0;
  static void Count(GameText* item)
  {
    ++calls;
    lastState = item->state;
  }
};

TEST_F(Text, TheItemPoolHoldsOneHundredAndTwentyEight)
{
  std::vector<GameText*> items;
  for (int i = 0; i < GAMETEXT_POOL; ++i)
    items.push_back(gametext_CreateAt("A", 10, 10));
  for (GameText* item : items)
    ASSERT_NE(item, nullptr);
  EXPECT_EQ(gametext_CreateAt("A", 10, 10), nullptr);
  gametext_Free(items[5]);
  GameText* again = gametext_CreateAt("B", 10, 10);
  EXPECT_EQ(again, items[5]);
  EXPECT_EQ(gametext_ActiveCount(), GAMETEXT_POOL);
  // Its own string space of at least 64; without a copy a null string is refused.
  EXPECT_EQ(again->capacity, 64);
  GameText record = Gametext_Template;
  record.string = nullptr;
  gametext_Free(items[6]);
  EXPECT_EQ(gametext_Create(&record, 1, 0), nullptr);
  EXPECT_NE(truck_support::TakeDebugLog().find("Gametext: ?? MaxStringLength ??"),
            std::string::npos);
  EXPECT_NE(gametext_CreateAt("C", 0, 0), nullptr); // the refused record went back
  // The effect pool: 128, then nothing.
  GameTextEffect fx{};
  int added = 0;
  while (gametext_AddEffect(again, &fx, 1))
    ++added;
  EXPECT_EQ(added, GAMETEXT_EFFECT_POOL);
  gametext_Free(again);
  EXPECT_NE(gametext_AddEffect(items[0], &fx, 1), nullptr);
}

TEST_F(Text, ALifetimeOfThreeDrawsThreeFramesAndCallsBackOnceOnTheWayOut)
{
  Gametext_Template.options |= GT_LIFETIME;
  Gametext_Template.lifetime = 3;
  Gametext_Template.callback = Callbacks::Count;
  Callbacks::calls = 0;
  GameText* item = gametext_CreateAt("GO", 100, 100);
  ASSERT_NE(item, nullptr);
  std::vector<int> drawn;
  for (int frame = 0; frame < 4; ++frame)
  {
    gametext_UpdateAll();
    Text_nQueued = 0;
    gametext_DrawAll(0);
    drawn.push_back(Text_nQueued);
  }
  EXPECT_EQ(drawn, (std::vector<int>{2, 2, 2, 0}));
  EXPECT_EQ(Callbacks::calls, 1);
  EXPECT_TRUE(Callbacks::lastState & GT_DEAD);
  EXPECT_EQ(gametext_ActiveCount(), 0);
}

TEST_F(Text, ABlinkShowsItsOnFramesAndFadesWithTheFadeOption)
{
  Gametext_Template.options |= GT_BLINK;
  Gametext_Template.blinkOn = 10;
  Gametext_Template.blinkOff = 5;
  GameText* item = gametext_CreateAt("X", 100, 100);
  std::string seen;
  for (int frame = 0; frame < 30; ++frame)
  {
    Text_nQueued = 0;
    gametext_DrawAll(0);
    seen += Text_nQueued ? '#' : '.';
  }
  EXPECT_EQ(seen, "##########.....##########.....");
  gametext_Free(item);
  Gametext_Template.options |= GT_BLINK_FADE;
  item = gametext_CreateAt("X", 100, 100);
  std::vector<int> alpha;
  for (int frame = 0; frame < 15; ++frame)
  {
    Text_nQueued = 0;
    gametext_DrawAll(0);
    alpha.push_back(Text_nQueued ? Text_aQueue[0].corner[0][3] : -1);
  }
  EXPECT_EQ(alpha, (std::vector<int>{255, 229, 204, 178, 153, 127, 102, 76, 51, 25, 0, 51, 102, 153,
                                     204}));
  // The front end's game-type screen holds the blink.
  truck_support::SetFrontEndScreenState(3);
  Text_nQueued = 0;
  gametext_DrawAll(0);
  EXPECT_EQ(Text_nQueued, 0);
}

TEST_F(Text, AGlideOfTypeOneStepsByItsRateAndStopsPastItsEnd)
{
  Gametext_Template.options = GT_ACTIVE | GT_CALL_AFTER_GLIDE;
  Gametext_Template.motion = 1;
  Gametext_Template.glideRate = 0.3f;
  Gametext_Template.startX = 0;
  Gametext_Template.targetX = 100;
  Gametext_Template.callback = Callbacks::Count;
  Callbacks::calls = 0;
  GameText* item = gametext_CreateAt("A", 0, 0);
  std::vector<float> xs;
  for (int frame = 0; frame < 6; ++frame)
  {
    gametext_UpdateAll();
    xs.push_back(item->x);
  }
  EXPECT_NEAR(xs[0], 30, 1e-4);
  EXPECT_NEAR(xs[1], 60, 1e-4);
  EXPECT_NEAR(xs[2], 90, 1e-4);
  EXPECT_NEAR(xs[3], 120, 1e-4);
  EXPECT_NEAR(xs[5], 120, 1e-4);
  EXPECT_TRUE(item->state & GT_GLIDE_DONE);
  EXPECT_EQ(Callbacks::calls, 3);
}

TEST_F(Text, EffectTypeFiveRaisesTheReferenceEdgeAndCutsAt255)
{
  for (const auto& [red, expected] : std::vector<std::pair<float, int>>{{100, 228}, {200, 255}})
  {
    GameText* item = gametext_CreateAt("AB", 100, 100);
    GameTextEffect fx{};
    fx.delta[2] = red;
    fx.type = 5;
    gametext_AddEffect(item, &fx, 1);
    Text_nQueued = 0;
    gametext_DrawAll(0);
    ASSERT_EQ(Text_nQueued, 2);
    for (int g = 0; g < 2; ++g)
    {
      EXPECT_EQ(Text_aQueue[g].corner[0][0], expected);
      EXPECT_EQ(Text_aQueue[g].corner[1][0], expected);
      EXPECT_EQ(Text_aQueue[g].corner[2][0], 128);
      EXPECT_EQ(Text_aQueue[g].corner[3][0], 128);
    }
    gametext_Free(item);
  }
  // Below 0 a component becomes 0.
  GameText* item = gametext_CreateAt("A", 100, 100);
  GameTextEffect fx{};
  fx.delta[1] = -300;
  fx.type = 6;
  gametext_AddEffect(item, &fx, 1);
  Text_nQueued = 0;
  gametext_DrawAll(0);
  EXPECT_EQ(Text_aQueue[0].corner[2][1], 0);
  EXPECT_EQ(Text_aQueue[0].corner[0][1], 128);
}

// The eight effect types on one word, each a line; and the second pass after the first.
TEST_F(Text, TheEightEffectTypesOnOneWordDrawAsTheGoldenShows)
{
  for (int type = 0; type < 8; ++type)
  {
    Gametext_Template.colour[0] = 60, Gametext_Template.colour[1] = 60;
    Gametext_Template.colour[2] = 200;
    GameText* item =
        gametext_CreateAt(text_Format("EFFECT %d AWESOME", std::vector<TextArg>{type}.data(), 1),
                          20, 390 - 46.0f * type);
    ASSERT_NE(item, nullptr);
    item->scaleX = 0.9f;
    GameTextEffect fx{};
    fx.delta[0] = 200, fx.delta[1] = 190, fx.delta[2] = 50;
    fx.width = type == 2 || type == 3 ? 0.8f : 4.0f;
    fx.type = static_cast<uint16_t>(type);
    fx.rate = 0.1f;
    fx.phase = 0.2f;
    fx.previousPhase = type == 4 ? 1.0f : 0.0f; // the spark is placed on the first frame
    gametext_AddEffect(item, &fx, 1);
  }
  gametext_DrawAll(0);
  gametext_DrawAll(1);
  EXPECT_EQ(Draw("text_effects"), "");
}
// Marquees.
const float PANEL[4][3] = {{-8, 2, 10}, {8, 2, 10}, {8, -1, 10}, {-8, -1, 10}};

TEST_F(Text, AMarqueeLaysItsTextOutInPositionUnits)
{
  ASSERT_EQ(Marquis_bEnabled, 1);
  Marquee* m = marquis_New(PANEL, 8, 1.6f);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(marquis_GetPosition(m), 16000);
  // Escape pairs are left out; the capacity counts every character.
  const struct
  {
    const char* text;
    int result;
    const char* kept;
  } texts[] = {{"1^SST^S", 0, "1ST"},
               {"F^UUR", 0, "FUR"},
               {"ABCDEFGH", 0, "ABCDEFGH"},
               {"ABCDEFGHI", -3, "ABCDEFGH"},
               {"50%", 0, "50%"}};
  for (const auto& t : texts)
  {
    EXPECT_EQ(marquis_SetText(m, t.text), t.result) << t.text;
    EXPECT_STREQ(m->text, t.kept) << t.text;
    EXPECT_EQ(m->length, std::strlen(t.kept));
  }
  // Three characters of 1.6 on an edge of 16: a span of 25.6 in 65536 units.
  EXPECT_FLOAT_EQ(m->span, 25.6f);
  EXPECT_EQ(m->step, 4096);
  EXPECT_EQ(m->textSpan, 3 * 4096);
  EXPECT_EQ(m->end, 3 * 4096 + 40960);
  EXPECT_EQ(marquis_GetWidth(m), 3 * 4096);
  EXPECT_EQ(marquis_GetEnd(m), 3 * 4096 + 40961);
  EXPECT_EQ(marquis_GetCentreOffset(m), 32767 - 3 * 2048);
  EXPECT_EQ(marquis_GetLeadIn(m), 0);
  EXPECT_EQ(marquis_SetText(m, ""), 0);
  EXPECT_EQ(m->length, 0);
  EXPECT_EQ(marquis_Draw(m), -2);
  EXPECT_EQ(marquis_SetText(nullptr, "A"), -2);
  EXPECT_EQ(marquis_SetText(m, nullptr), -1);
  EXPECT_EQ(marquis_Draw(nullptr), -1);
  // A character tiny against its span gives a step of 0: laid out, nothing drawn.
  Marquee* tiny = marquis_New(PANEL, 4, 1e-5f);
  ASSERT_EQ(marquis_SetText(tiny, "ABC"), 0);
  EXPECT_EQ(tiny->step, 0);
  marquis_SetPosition(tiny, 0);
  EXPECT_EQ(marquis_Draw(tiny), 0);
}

// The marquee over the panel, screen-fixed and in the world, scrolled in, across and out: the
// entering character cut on its left, the leaving one on its right; "%" has no cell and keeps
// its place.
TEST_F(Text, MarqueesScrollInAndOutWithTheirEndCharactersCutAsTheGoldensShow)
{
  Marquee* fixed = marquis_New(PANEL, 16, 1.6f);
  ASSERT_NE(fixed, nullptr);
  ASSERT_EQ(marquis_SetText(fixed, "SCROLL 50% OFF!"), 0);
  marquis_SetScreenFixed(fixed);
  const float world[4][3] = {{-8, -3, 10}, {8, -3, 10}, {8, -5, 10}, {-8, -5, 10}};
  Marquee* inWorld = marquis_New(world, 24, 1.2f);
  ASSERT_EQ(marquis_SetText(inWorld, "1^SST^S PLACE: AbdcEf"), 0);
  const int step = fixed->step, span = fixed->textSpan, end = fixed->end;
  const struct
  {
    int position;
    const char* golden;
  } frames[] = {{span - 4 * step - step / 2, "marquee_in"},
                {span + step / 3, "marquee_across"},
                {end - 2 * step - step / 2, "marquee_out"}};
  uint32_t frame = 10;
  for (const auto& f : frames)
  {
    ps2disp_FrameStart();
    gameloop_ResetFrameCounter(++frame);
    marquis_SetPosition(fixed, static_cast<uint16_t>(f.position));
    marquis_SetPosition(inWorld, static_cast<uint16_t>(f.position - span + inWorld->textSpan));
    EXPECT_EQ(marquis_Draw(fixed), 0);
    EXPECT_EQ(marquis_Draw(inWorld), 0);
    EXPECT_EQ(Shot(f.golden, GOLDEN), "") << f.golden;
  }
  // At the text span the first character stands at the start edge, uncut (within the whole
  // units the step is rounded down to, one per character); one unit past end - step it is
  // leaving past corner 1, cut on its right.
  const double slack = fixed->length * fixed->span / 65536.0;
  const float* c0 = fixed->corners[0];
  ps2disp_FrameStart();
  gameloop_ResetFrameCounter(++frame);
  marquis_SetPosition(fixed, fixed->textSpan);
  marquis_Draw(fixed);
  for (int k = 0; k < 3; ++k)
  {
    EXPECT_NEAR(fixed->cells[0].first[k], c0[k], slack) << k;
    EXPECT_NEAR(fixed->cells[1].first[k], c0[k] + 1.6f * fixed->direction[k], slack) << k;
  }
  gameloop_ResetFrameCounter(++frame);
  marquis_SetPosition(fixed, static_cast<uint16_t>(fixed->end - fixed->step + 1));
  marquis_Draw(fixed);
  for (int k = 0; k < 3; ++k)
    EXPECT_FLOAT_EQ(fixed->cells[1].first[k], fixed->corners[1][k]) << k;
  EXPECT_LT(fixed->cells[0].first[0], fixed->corners[1][0]);
  // Behind the eye nothing is projected or drawn.
  const float behind[4][3] = {{-8, 2, -1}, {8, 2, -1}, {8, -1, -1}, {-8, -1, -1}};
  Marquee* back = marquis_New(behind, 4, 1.6f);
  marquis_SetText(back, "AB");
  marquis_SetScreenFixed(back);
  marquis_SetPosition(back, back->textSpan);
  EXPECT_EQ(marquis_Draw(back), 0);
}

class TextNoMarqueeGlyphs : public Text
{
protected:
  std::vector<Entry> World() override
  {
    std::vector<Entry> w = Demo();
    std::erase_if(w, [](const Entry& e) { return e.name == "MSTSTAR1T20"; });
    return w;
  }
};

TEST_F(TextNoMarqueeGlyphs, WithoutItsGlyphsTheModuleIsDisabled)
{
  marquis_ModuleReset();
  EXPECT_EQ(Marquis_bEnabled, 0);
  EXPECT_NE(truck_support::TakeDebugLog().find("MARQUIS: Could not locate texture"),
            std::string::npos);
  EXPECT_EQ(marquis_New(PANEL, 8, 1.0f), nullptr);
  Marquee m{};
  for (uint16_t v : {marquis_GetPosition(&m), marquis_GetWidth(&m), marquis_GetCentreOffset(&m),
                     marquis_GetEnd(&m), marquis_GetLeadIn(&m)})
    EXPECT_EQ(v, 0xFFFF);
  EXPECT_EQ(marquis_SetText(&m, "A"), -1);
  EXPECT_EQ(marquis_SetPosition(&m, 1), -1);
  EXPECT_EQ(marquis_SetScreenFixed(&m), -1);
  EXPECT_EQ(marquis_Draw(&m), -1);
}
} // namespace
