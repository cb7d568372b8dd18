// st_table_test.cpp -- the text layer's cells, the option tables and editors, the switches'
// events and the coins' pulses and credits, in-process on a fresh board.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/glide/glide.h"
#include "cabinet/clock/clock.h"
#include "cabinet/coin/coin.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/pots/pot.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/st_mem.h"
#include "cabinet/selftest/st_stats.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/video/cab_font.h"
#include "cabinet/video/txt.h"
#include "cabinet/video/video.h"
#include "tests/arcade/kernel/cab_fixture.h"

namespace
{
// The characters of `n` cells from (column, row): '.' for a cell not shown.
std::string Cells(int column, int row, int n)
{
  std::string s;
  for (int c = column; c < column + n; c++)
  {
    if (!txt_shown(c, row))
    {
      s += '.';
      continue;
    }
    const int glyph = txt_cell(c, row) & 0x3FF;
    s += glyph == 0 ? ' ' : char(glyph - CAB_GLYPH_CHAR_OFFSET);
  }
  return s;
}

class Txt : public ::testing::Test
{
protected:
  void SetUp() override { txt_clear(); }
};

TEST_F(Txt, PrintPlacesCutsAndMovesTheCursor)
{
  const std::string seventy(70, 'W');
  struct Case
  {
    int column, row;
    std::string text;
    int written, first, cursor;
  } cases[] = {
      {-1, 5, "ABC", 3, 31, 34},    {0, 7, seventy, 64, 0, 64}, {60, 9, seventy, 4, 60, 64},
      {-1, 11, seventy, 64, 0, 64}, // wider than the screen: centred at 0
      {3, 48, "LOST", 0, -1, -1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text.substr(0, 8) + " at " + std::to_string(c.column));
    txt_clear();
    EXPECT_EQ(txt_print(c.column, c.row, c.text.c_str(), 0x1000), c.written);
    if (c.first < 0)
      continue;
    EXPECT_FALSE(txt_shown(c.first - 1, c.row));
    EXPECT_EQ(Cells(c.first, c.row, c.written), c.text.substr(0, size_t(c.written)));
    EXPECT_EQ(txt_cell(c.first, c.row), uint16_t((c.text[0] + 6) | 0x1000));
    int column, row;
    txt_cursor(&column, &row);
    EXPECT_EQ(column, c.cursor);
    EXPECT_EQ(row, c.row);
  }
}

TEST_F(Txt, NumbersByWidthAndMode)
{
  struct Case
  {
    bool hex;
    uint32_t value;
    int width, mode;
    std::string cells; // from column 0 over "XXXXXX"
  } cases[] = {
      {false, 12345, 3, 0, "345XXX"},
      {true, 0x7, 4, 0, "0007XX"},
      {false, 7, 4, 2, "7   XX"},
      {false, 7, 4, 1, "   7XX"},
      {false, 7, 4, 3, "7XXXXX"},
      {true, 0xBEEF, 2, 3, "EFXXXX"},
      {false, uint32_t(-42), 5, 0, "-0042X"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.cells);
    txt_print(0, 0, "XXXXXX", TXT_GREEN);
    if (c.hex)
      txt_hex(0, 0, c.value, c.width, c.mode, TXT_GREEN);
    else
      txt_dec(0, 0, int32_t(c.value), c.width, c.mode, TXT_GREEN);
    EXPECT_EQ(Cells(0, 0, 6), c.cells);
  }
}

TEST_F(Txt, BigFontOnRowZeroTakesRowsZeroAndOne)
{
  EXPECT_EQ(txt_height(TXT_YELLOW | TXT_BIG), 2);
  const int w = txt_print(0, 0, "W", TXT_YELLOW | TXT_BIG);
  EXPECT_EQ(w, txt_width("W", TXT_YELLOW | TXT_BIG));
  EXPECT_EQ(w, 2);
  for (int c = 0; c < 2; c++)
  {
    EXPECT_TRUE(txt_shown(c, 0));
    EXPECT_TRUE(txt_shown(c, 1));
  }
  EXPECT_FALSE(txt_shown(0, 2));
  // A character without a big form: its normal glyph below an empty cell.
  txt_print(10, 5, "a", TXT_YELLOW | TXT_BIG);
  EXPECT_EQ(txt_cell(10, 5) & 0x3FF, 'a' + 6);
  EXPECT_EQ(txt_cell(10, 4) & 0x3FF, 0);
  txt_erase_text(0, 0, "W", TXT_YELLOW | TXT_BIG);
  EXPECT_FALSE(txt_shown(0, 0) || txt_shown(1, 1));
}

TEST_F(Txt, PutAndEraseClamp)
{
  txt_put(-1, 99, CAB_GLYPH_BLOCK, TXT_RED);
  EXPECT_EQ(txt_cell(32, 47), uint16_t(CAB_GLYPH_BLOCK | TXT_RED));
  txt_put(80, 3, CAB_GLYPH_ON, TXT_RED);
  EXPECT_TRUE(txt_shown(63, 3));
  txt_print(58, 6, "ABCDEF", TXT_RED);
  txt_erase(60, 6, 50);
  EXPECT_EQ(Cells(58, 6, 6), "AB....");
}

// The graphics library open on a fresh board, for the draws.
class Draw : public CabKernel
{
protected:
  void SetUp() override
  {
    CabKernel::SetUp();
    GrHwConfiguration hw;
    ASSERT_TRUE(grSstQueryHardware(&hw));
    ASSERT_TRUE(grSstOpen(GR_RESOLUTION_512x384, GR_REFRESH_60Hz, GR_COLORFORMAT_ARGB,
                          GR_ORIGIN_LOWER_LEFT, GR_SMOOTHING_ENABLE, 2));
    grBufferClear(0, 0, 0);
    txt_palettes_default();
    txt_clear();
  }
  static std::vector<uint16_t> Back()
  {
    GrLfbInfo info;
    EXPECT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_555,
                          GR_ORIGIN_LOWER_LEFT, FXFALSE, &info));
    const uint16_t* p = static_cast<const uint16_t*>(info.lfbPtr);
    std::vector<uint16_t> v(p, p + 1024 * 400);
    grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
    return v;
  }
};

TEST_F(Draw, RectangleCornersInEitherOrder)
{
  gfx_rect(10, 20, 100, 60, 0x7C00, 0x001F);
  const std::vector<uint16_t> forward = Back();
  grBufferClear(0, 0, 0);
  gfx_rect(100, 60, 10, 20, 0xFC00, 0x801F); // bit 15 is not a colour bit
  EXPECT_EQ(Back(), forward);
  EXPECT_EQ(forward[20 * 1024 + 10], 0x7C00);
  EXPECT_EQ(forward[40 * 1024 + 50], 0x001F);
  EXPECT_EQ(forward[40 * 1024 + 101], 0);
}

TEST_F(Draw, CellsLandAtTheirLinesInTheirPalette)
{
  txt_put(0, 0, CAB_GLYPH_BLOCK, TXT_RED);
  txt_print(2, 47, "A", TXT_GREEN | TXT_OPAQUE);
  txt_draw(TXT_DRAW_FIFO_WAIT | TXT_DRAW_ERASE);
  const std::vector<uint16_t> px = Back();
  // Row 0 is the top eight lines, 376-383 from the bottom.
  EXPECT_EQ(px[383 * 1024 + 0], 0x7C00);
  EXPECT_EQ(px[376 * 1024 + 7], 0x7C00);
  EXPECT_EQ(px[375 * 1024 + 0], 0);
  // An opaque cell fills its background too: row 47 is lines 0-7.
  EXPECT_EQ(px[0 * 1024 + 23], 0x1CE7);
  EXPECT_FALSE(txt_shown(0, 0)); // flag 2 cleared it
  EXPECT_EQ(txt_fifo_low(), 0xFFFFu);
}

TEST(OptionTables, Checks)
{
  const char two_on_bit5[] = "\x29"
                             "A\0n\0y\0"
                             "\x2A"
                             "B\0a\0b\0c\0d\0";
  const char zero_bits[] = "\x28"
                           "A\0";
  const char over[] = "\xFA"
                      "A\0a\0b\0c\0d\0";
  std::string many;
  for (int i = 0; i < 33; i++)
    many += std::string(1, char(i << 3 | 1)) + std::string("X\0a\0b\0", 6);
  struct Case
  {
    const char* table;
    int code;
    const char* text;
  } cases[] = {
      {two_on_bit5, -3, "Two options modify same bits"},
      {zero_bits, -1, "Zero-bit option"},
      {over, -2, "Option over-runs U32"},
      {"", -5, "No bits modified by menu"},
      {g_st_coin_table, 0, nullptr},
      {g_st_mech_table, 0, nullptr},
      {g_st_debug_table, 0, nullptr},
      {g_st_game_table, 0, nullptr},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(st_option_check(c.table), c.code) << (c.text ? c.text : "sound");
    if (c.text)
    {
      EXPECT_STREQ(st_option_error(c.code), c.text);
    }
  }
  // 33 entries of bits 0-31 overlap at 32 first: the count is checked before the bits.
  EXPECT_EQ(st_option_check(many.c_str()), -4);
  EXPECT_STREQ(st_option_error(-9), "Unknown problem with menu");
}

TEST(OptionTables, StepsSkipEmptyChoicesBothWays)
{
  const uint32_t twelve = 11u << 5 | 1;
  EXPECT_STREQ(st_option_text(g_st_coin_table, twelve, 1), "12 Coins");
  const uint32_t next = st_option_step(g_st_coin_table, twelve, 1, +1);
  EXPECT_EQ(next, 1u); // the other fields kept
  EXPECT_STREQ(st_option_text(g_st_coin_table, next, 1), "1 Coin");
  EXPECT_EQ(st_option_step(g_st_coin_table, next, 1, -1), twelve);
  // The bonus field's two empty texts.
  const uint32_t last = 29u << 9;
  EXPECT_STREQ(st_option_text(g_st_coin_table, last, 3), "10 coins give 5");
  EXPECT_STREQ(st_option_text(g_st_coin_table, st_option_step(g_st_coin_table, last, 3, 1), 3),
               "*None");
}

TEST(OptionTables, DefaultsAreTheStarredChoices)
{
  EXPECT_EQ(st_option_defaults(g_st_coin_table), 2u << 5 | 2u << 1);
  EXPECT_EQ(st_option_defaults(g_st_mech_table), 0u);
  EXPECT_EQ(st_option_defaults(g_st_debug_table), 2u | 0x80u);
  EXPECT_EQ(st_option_defaults(g_st_game_table),
            1u << 29 | 1u << 2 | 2u << 3 | 1u << 5 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 16);
}

TEST(OptionTables, SetUpTextsGiveEachChoiceAsADigit)
{
  char text[16];
  st_setup_text(g_st_game_table, st_option_defaults(g_st_game_table), "GAME ", text, sizeof text);
  EXPECT_STREQ(text, "GAME 0011210111");
  // Choices past 9 are letters; the text is cut to its field with the NUL.
  std::string wide = "\x05"
                     "A:";
  wide += '\0';
  for (int c = 0; c < 32; c++)
    wide += std::to_string(c) + '\0';
  wide += '\0';
  st_setup_text(wide.c_str(), 31, "", text, sizeof text);
  EXPECT_STREQ(text, "V");
  st_setup_text(g_st_game_table, 0, "A LABEL OF 14 ", text, sizeof text);
  EXPECT_STREQ(text, "A LABEL OF 14 0");
  st_setup_text(nullptr, 0, "DIFF ", text, sizeof text);
  EXPECT_STREQ(text, "DIFF -");
}

TEST(Fields, DigitsStepInTheirBase)
{
  struct Case
  {
    uint8_t format;
    uint32_t value;
    uint32_t events;
    int digit;
    uint32_t expect;
  } cases[] = {
      {ST_FIELD_BCD | 2, 0x59, SW_MUSIC, 1, 0x60},
      {ST_FIELD_BCD | 2, 0x60, SW_VIEW2, 1, 0x59},
      {ST_FIELD_BCD | 4, 0x0999, SW_MUSIC, 1, 0x1000},
      {ST_FIELD_HEX | 4, 0x0F, SW_MUSIC, 1, 0x10},
      {4, 9, SW_MUSIC, 1, 10},
      {4, 100, SW_VIEW2, 3, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.value);
    StField fields[] = {{"F", c.value, 0, 0, c.format, uint8_t(c.digit)}, {}};
    int current = 0;
    int changes = 0;
    EXPECT_EQ(st_field_key(
                  fields, &current, c.events,
                  [](StField*, int, void* n) { ++*static_cast<int*>(n); }, &changes),
              0u);
    EXPECT_EQ(fields[0].value, c.expect);
    EXPECT_EQ(changes, 1);
  }
}

TEST(Fields, CursorWalksDigitsAndFields)
{
  StField fields[] = {{"A", 0, 0, 0, 2, 1}, {"B", 0, 0, 1, ST_FIELD_HEX | 3, 0}, {}};
  int current = 0;
  // Past the units digit: the next field's most significant digit.
  st_field_key(fields, &current, SW_VIEW3, nullptr, nullptr);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(fields[1].digit, 3);
  // Past the last digit of the first field: back to the last field.
  current = 0;
  fields[0].digit = 2;
  st_field_key(fields, &current, SW_VIEW1, nullptr, nullptr);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(st_field_key(fields, &current, SW_ABORT, nullptr, nullptr), SW_ABORT);
  EXPECT_EQ(st_field_key(fields, &current, SW_REVERSE, nullptr, nullptr), SW_REVERSE);
}

uint32_t s_raw[2];
uint32_t Raw(int which)
{
  return s_raw[which];
}

TEST(Switches, AnEventIsReadOnceAndRepeatsWhileHeld)
{
  sw_hook_set(Raw);
  s_raw[1] = 0;
  sw_service();
  sw_service();
  sw_flush();
  sw_repeat(SW_VIEW2, 30, 15);
  s_raw[1] = SW_ABORT | SW_VIEW2;
  sw_service(); // not yet stable: two frames must agree
  EXPECT_EQ(sw_read(SW_ABORT), 0u);
  sw_service();
  EXPECT_EQ(sw_level(), SW_ABORT | SW_VIEW2);
  EXPECT_EQ(sw_read(SW_ABORT), SW_ABORT);
  EXPECT_EQ(sw_read(SW_ABORT), 0u);
  EXPECT_EQ(sw_read(SW_VIEW2), SW_VIEW2);
  int repeats = 0;
  for (int f = 0; f < 60; f++)
  {
    sw_service();
    repeats += sw_read(SW_VIEW2) ? 1 : 0;
  }
  EXPECT_EQ(repeats, 3); // after 30 frames, then every 15
  EXPECT_EQ(sw_read(SW_ABORT), 0u);
  sw_hook_set(nullptr);
  sw_repeat(0, 1, 1);
}

// Coins: exact samples through the composite word, on a fresh board's records.
class Coins : public CabKernel
{
protected:
  void SetUp() override
  {
    CabKernel::SetUp();
    ee_init();
  }
  static void Start(uint32_t pricing, uint32_t mech = 0)
  {
    ee_set(0x15, pricing);
    ee_set(0x16, mech);
    ASSERT_EQ(coin_start(), int32_t(pricing));
    // What an earlier test left held goes.
    const CoinState* s = coin_state();
    coin_spend(s->coins + s->bonus);
    coin_new_pulses();
  }
  // Mech 1 closed for `closed` samples, then open for 10.
  static void Drop(int closed)
  {
    for (int i = 0; i < closed; i++)
      coin_sample_word(0xFFFF & ~1u);
    for (int i = 0; i < 10; i++)
      coin_sample_word(0xFFFF);
  }
};

TEST_F(Coins, OnlyClosingsOfFiveTo199SamplesCount)
{
  Start(0); // a start costs 1
  for (int i = 0; i < 20; i++)
    coin_sample_word(0xFFFF);
  struct Case
  {
    int closed, pulses;
  } cases[] = {{4, 0}, {5, 1}, {199, 1}, {200, 0}, {1000, 0}};
  for (const Case& c : cases)
  {
    Drop(c.closed);
    EXPECT_EQ(coin_new_pulses(), c.pulses) << c.closed;
  }
}

TEST_F(Coins, CreditsBonusAndFreePlay)
{
  Start(2u << 5); // start cost 3
  for (int i = 0; i < 7; i++)
    Drop(10);
  EXPECT_EQ(coin_credits(), (2 << 16) | (1 << 8) | 3);
  EXPECT_EQ(coin_take_start(2), 1);
  EXPECT_EQ(coin_credits(), (0 << 16) | (1 << 8) | 3);
  EXPECT_EQ(coin_take_start(1), 0);

  Start(2u << 9); // "3 coins give 1", start cost 1
  for (int i = 0; i < 6; i++)
    Drop(10);
  coin_update();
  EXPECT_EQ(coin_state()->bonus, 2);

  Start(1); // free play
  Drop(10);
  EXPECT_EQ(coin_credits(), 0x20000);
  EXPECT_EQ(coin_take_start(4), 1);
  EXPECT_EQ(coin_start_cost(), 0);
}

TEST_F(Coins, BonusEntriesWithoutACountGiveNothing)
{
  for (uint32_t entry : {0u, 30u, 31u})
  {
    Start(entry << 9);
    for (int i = 0; i < 3; i++)
      Drop(10);
    coin_update(); // returns: a count of 0 would never end the bonus loop
    EXPECT_EQ(coin_state()->bonus, 0) << entry;
  }
}

TEST_F(Coins, ContinueAtTheStartCostIsAnsweredAsAStart)
{
  Start(2u << 5 | 2u << 1); // both cost 3
  EXPECT_EQ(coin_cont_cost(), 0);
  for (int i = 0; i < 4; i++)
    Drop(10);
  EXPECT_EQ(coin_cont_credits(), (1 << 16) | (1 << 8) | 3);
  Start(2u << 5 | 1u << 1); // continue 2
  for (int i = 0; i < 5; i++)
    Drop(10);
  EXPECT_EQ(coin_cont_credits(), (2 << 16) | (1 << 8) | 2);
}

TEST_F(Coins, MechValueAndPulseCounting)
{
  Start(0, 1u << 1); // Mech 1 worth 2
  const int32_t before = ee_get(2);
  Drop(10);
  // The meter's pending count takes one pulse per coin as the pulse is credited.
  const int meter = coin_state()->meters[0] & 0xFFF;
  EXPECT_EQ(coin_credits() >> 16, 2);
  EXPECT_EQ(ee_get(2) - before, 2);
  EXPECT_EQ((coin_state()->meters[0] & 0xFFF) - meter, 2);
  Start(0, 1u << 1 | 1); // counted as pulses: one coin, one count
  Drop(10);
  EXPECT_EQ(coin_credits() >> 16, 1);
}
} // namespace

namespace
{
using Pots = CabKernel;

TEST_F(Pots, FilterHoldsOneValueThroughAOneCountJitter)
{
  pot_init(1);
  for (int i = 0; i < 20; i++)
    pot_filter(POT_GAS, i & 1 ? 118 : 117);
  EXPECT_EQ(pot_state(POT_GAS)->filtered, 117);
  EXPECT_EQ(pot_state(POT_GAS)->high, 117);
  // A real move is followed at once while it explores new travel.
  pot_filter(POT_GAS, 200);
  EXPECT_EQ(pot_state(POT_GAS)->filtered, 200);
  // Within 4 of the filtered value, inside the travel seen: averaged.
  pot_filter(POT_GAS, 150);
  pot_filter(POT_GAS, 153);
  EXPECT_EQ(pot_state(POT_GAS)->filtered, 152);
}

TEST_F(Pots, UncalibratedPedalReadsZeroAndATravelGivesTheScale)
{
  pot_init(1);
  pot_filter(POT_BRAKE, 0x18);
  EXPECT_EQ(pot_linear(POT_BRAKE, 0, 128, POT_FROM_LOW), 0);
  EXPECT_EQ(pot_linear(POT_BRAKE, 0, 128, 0), 0);
  // Pressed through its travel and back half-way.
  pot_filter(POT_BRAKE, 0xE8);
  pot_filter(POT_BRAKE, 0x80);
  EXPECT_EQ(pot_linear(POT_BRAKE, 0, 128, POT_FROM_LOW), (0x80 - 0x18) * 128 / 0xD0);
  // A travel smaller than the dead zone.
  EXPECT_EQ(pot_linear(POT_BRAKE, 0xD1, 128, POT_FROM_LOW), 0);
  // The wheel from its centre, signed, and squared with its sign.
  pot_filter(POT_WHEEL, 0);
  pot_filter(POT_WHEEL, 255);
  pot_filter(POT_WHEEL, 0x40);
  const int v = pot_linear(POT_WHEEL, 0, 128, 0);
  EXPECT_LT(v, 0);
  EXPECT_EQ(pot_squared(POT_WHEEL, 0, 0x4000), -((v * v * 0x4000 + 0x2000) >> 14));
}

// The games' accounting, on the frame count as the frame service keeps it.
class Bookkeeping : public CabKernel
{
protected:
  void SetUp() override
  {
    CabKernel::SetUp();
    ee_init();
    stat_reset();
    CabVideoTimingGet()->frames = 1000;
    stat_players(0);
  }
  static void Frames(uint32_t n) { CabVideoTimingGet()->frames += n; }
};

TEST(StatHistograms, ValuesFindTheirBins)
{
  struct Case
  {
    int h;
    uint32_t value;
    int bin;
  } cases[] = {
      {0, 0, 0},    {0, 29, 0},   {0, 30, 1},   {0, 45, 1},      {0, 59, 1}, {0, 60, 2},
      {0, 569, 18}, {0, 570, 19}, {0, 900, 19}, {2, 100000, 19}, {3, 0, 0},  {3, 11, 11},
      {3, 40, 11},  {4, 7, 7},    {4, 8, 7},    {5, 1, -1},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.value));
    EXPECT_EQ(stat_hist_bin(c.h, c.value), c.bin);
  }
}

TEST_F(Bookkeeping, GamesCountByKindAndTheirTimesFillTheHistograms)
{
  struct Case
  {
    int position, kind;
    uint32_t seconds;
    int counter, hist, bin;
  } cases[] = {
      {0, 0, 45, 10, 0, 1}, {0, 0, 900, 10, 0, 19},
      {0, 1, 10, 11, 1, 0}, {0, 7, 100, 12, 2, 3}, // past the kinds: earned
      {1, 0, 61, -1, 0, 2}, // the second position's games count only in the total
  };
  int total = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.seconds));
    const int32_t kind_before = c.counter >= 0 ? ee_get(c.counter) : 0;
    const int32_t new_before = ee_get(10);
    const int bin_before = ee_hist_get(c.hist, c.bin);
    stat_players(1u << c.position);
    Frames(c.seconds * 60);
    stat_players(0);
    stat_game_end(c.position, c.kind);
    EXPECT_EQ(ee_get(13), ++total);
    if (c.counter >= 0)
      EXPECT_EQ(ee_get(c.counter), kind_before + 1);
    else
      EXPECT_EQ(ee_get(10), new_before);
    EXPECT_EQ(ee_hist_get(c.hist, c.bin), bin_before + 1);
  }
  // 45 + 900 + 61 seconds of new games: 16 whole minutes, the rest kept toward the next.
  EXPECT_EQ(ee_get(STAT_GAME_MINS), 16);
}

TEST_F(Bookkeeping, PlayAndIdleMinutesKeepEveryMinuteTheCheckFinds)
{
  // Ten idle minutes, checked every four: each check moves all its whole minutes.
  for (int i = 0; i < 10; i++)
  {
    Frames(STAT_MINUTE);
    stat_players(0);
  }
  EXPECT_EQ(ee_get(STAT_IDLE_MINS), 8);
  // Starting to play checks at once: the idle rest counts, play has none yet.
  Frames(STAT_MINUTE / 2);
  stat_players(1);
  EXPECT_EQ(ee_get(STAT_IDLE_MINS), 10);
  EXPECT_EQ(ee_get(STAT_PLAY_MINS), 0);
  // Two positions playing for 5 minutes count 5 minutes of play, once.
  stat_players(3);
  Frames(5 * STAT_MINUTE + 1);
  stat_players(0);
  Frames(STAT_CHECK);
  stat_players(0);
  EXPECT_EQ(ee_get(STAT_PLAY_MINS), 5);
}

TEST(MemoryTests, BatteryRamAddressesKeepToTheLanes)
{
  struct Case
  {
    uint32_t addr, clamped;
  } cases[] = {
      {0xB6100000, 0xB6100000}, {0xB6100001, 0xB6100004}, {0xB6100002, 0xB6100000},
      {0xB6100003, 0xB6100000}, {0xB611FFFF, 0xB611FFFC}, {0xB611FFFD, 0xB611FFFC},
      {0xB6120000, 0xB611FFFC}, {0x80001000, 0xB6100000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mem_bram_clamp(c.addr), c.clamped) << std::hex << c.addr;
  EXPECT_EQ(mem_bram_length(0xB6100000, 0x30000), 0x20000u);
  EXPECT_EQ(mem_bram_length(0xB6110000, 0x20000), 0x10000u);
  EXPECT_EQ(mem_bram_length(0xB611FFFC, 0x100), 4u);
  EXPECT_EQ(mem_bram_length(0xB6100010, 0x40), 0x40u);
}

class Memory : public CabKernel
{
};

TEST_F(Memory, TheBitWalkFindsAStuckBitAndSkipsTheMask)
{
  const uint32_t addr = mem_region_base();
  EXPECT_GE(addr, 0x80000800u);
  EXPECT_EQ(mem_region_end(), 0x807F0000u);
  MemFailure f{};
  EXPECT_TRUE(mem_walk_word(addr, 0, &f));
  EXPECT_EQ(*CabAt<volatile uint32_t>(addr), 0xFFFFFFFFu);
  // A battery RAM lane holds its low byte only: unmasked, bit 31 fails at once.
  EXPECT_FALSE(mem_walk_word(0xB6100010, 0, &f));
  EXPECT_EQ(f.test, 1u);
  EXPECT_EQ(f.address, 0xB6100010u);
  EXPECT_EQ(f.expected, 0x80000000u);
  EXPECT_EQ(f.got, 0u);
  EXPECT_TRUE(mem_walk_word(0xB6100010, 0xFFFFFF00, &f));
  EXPECT_EQ(cab_io_r8(0xB6100010), 0xFF);
}

TEST_F(Memory, ScopeLoopsMakeTheirAccessesAndRefuseTheImage)
{
  const uint32_t addr = mem_region_base() + 0x100;
  struct Case
  {
    uint32_t size, mode, expect;
  } cases[] = {
      {0, 1, 0x11111155}, // a byte write leaves the rest
      {1, 2, 0x11115555},
      {2, 3, 0xAAAAAAAA}, // the second datum is written last
      {2, 0, 0x11111111},
  };
  for (const Case& c : cases)
  {
    *CabAt<volatile uint32_t>(addr) = 0x11111111;
    ScopeLoop loop = {addr + 0, c.size, 10, 0x55555555, 0xAAAAAAAA, c.mode};
    EXPECT_EQ(scope_loop(&loop), 10u);
    EXPECT_EQ(*CabAt<volatile uint32_t>(addr), c.expect) << c.size << " " << c.mode;
  }
  // Below the test region lie the image and its records: reads only.
  ScopeLoop write = {0x80000400, 2, 10, 0, 0, 1};
  EXPECT_EQ(scope_loop(&write), 0u);
  ScopeLoop read = {0x80000400, 2, 10, 0, 0, 0};
  EXPECT_EQ(scope_loop(&read), 10u);
}

// The date line through the board controller's handshake, a frame a step.
class Clock : public CabKernel
{
protected:
  void SetUp() override {}
  static std::string Text(const std::string& rtc, const std::string& faults)
  {
    console::SetSetting("BOARD_RTC", rtc);
    Start(faults);
    txt_clear();
    clock_text(12, 2, TXT_LIGHT);
    console::SetSetting("BOARD_RTC", "");
    return Cells(12, 2, 30);
  }
};

TEST_F(Clock, DateLineFromTheControllersBytes)
{
  struct Case
  {
    const char *rtc, *faults, *text;
  } cases[] = {
      {"2000-01-01 00:00:00", "", "Sat Jan 01, 2000 00:00:00....."},
      {"1997-10-05 13:45:30", "", "Sun Oct 05, 1997 13:45:30....."},
      {"2005-12-31 23:59:58", "", "Sat Dec 31, 2005 23:59:58....."},
      {"2000-01-01 00:00:00", "clock-mute", "Failed to read clock!........."},
      {"2000-01-01 00:00:00", "clock-echo", "Failed to read clock!........."},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.rtc) + " " + c.faults);
    EXPECT_EQ(Text(c.rtc, c.faults), c.text);
  }
  EXPECT_EQ(txt_cell(12, 2) & 0xFC00, TXT_RED | TXT_OPAQUE);
}

TEST_F(Clock, HandshakeAnswersAndFaults)
{
  Start("");
  EXPECT_EQ(ctl_send_nibble(5), 0); // not a command: echoed and dropped
  Start("clock-echo");
  EXPECT_EQ(ctl_send_nibble(2), CTL_WRONG_ECHO);
  Start("clock-mute");
  EXPECT_EQ(ctl_send_nibble(2), CTL_NO_ANSWER);
  uint8_t b = 0;
  EXPECT_EQ(ctl_read_byte(&b), CTL_NO_ANSWER);
}

TEST_F(Clock, WriteSetsTheClockAndAWrongEchoAbandonsIt)
{
  Start("");
  // 1997-10-05 13:45:30 with a wrong weekday: the controller keeps the one the date gives.
  const ClockRecord set = {{0x30, 0x45, 0x13, 0x01, 0x05, 0x10, 0x97}};
  EXPECT_EQ(clock_write(set), 0);
  ClockRecord got = {};
  ASSERT_EQ(clock_read(&got), 0);
  EXPECT_EQ(std::vector<uint8_t>(got.bytes + 1, got.bytes + 7),
            (std::vector<uint8_t>{0x45, 0x13, 0x07, 0x05, 0x10, 0x97}));
  // The command stops at the first nibble that fails, well before the fifteen nibbles' 30
  // frames (500 ms): a wrong echo after one nibble's two frames, silence after its 10.
  struct Case
  {
    const char* fault;
    int error;
    uint32_t most_ms;
  } cases[] = {{"clock-echo", CTL_WRONG_ECHO, 60}, {"clock-mute", CTL_NO_ANSWER, 200}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.fault);
    Start(c.fault);
    const uint32_t from = cab_cp0_r(CAB_CP0_COUNT);
    EXPECT_EQ(clock_write(set), c.error);
    EXPECT_LE((cab_cp0_r(CAB_CP0_COUNT) - from) / 50000, c.most_ms);
  }
}

TEST(ClockFormat, YearsDaysAndMonthsFromBcd)
{
  struct Case
  {
    ClockRecord r;
    const char* text;
  } cases[] = {
      {{{0x00, 0x00, 0x00, 0x06, 0x01, 0x01, 0x97}}, "Sat Jan 01, 1997 00:00:00"},
      {{{0x59, 0x59, 0x23, 0x07, 0x31, 0x12, 0x05}}, "Sun Dec 31, 2005 23:59:59"},
      {{{0x00, 0x00, 0x00, 0x01, 0x01, 0x10, 0x59}}, "Mon Oct 01, 2059 00:00:00"},
      {{{0x00, 0x00, 0x00, 0x01, 0x01, 0x10, 0x60}}, "Mon Oct 01, 1960 00:00:00"},
      // Bytes the clock does not check name no day or month past the tables.
      {{{0x00, 0x00, 0x00, 0x00, 0x01, 0x3F, 0x00}}, "??? ??? 01, 2000 00:00:00"},
      {{{0x00, 0x00, 0x00, 0x07, 0x01, 0x13, 0x00}}, "Sun ??? 01, 2000 00:00:00"},
      // Nor do bytes that are no BCD number, though their value would fit the table.
      {{{0x00, 0x00, 0x00, 0x07, 0x01, 0x0A, 0x00}}, "Sun ??? 01, 2000 00:00:00"},
      {{{0x00, 0x00, 0x00, 0x07, 0x01, 0x0C, 0x00}}, "Sun ??? 01, 2000 00:00:00"},
  };
  for (const Case& c : cases)
  {
    char out[40];
    clock_format(c.r, out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(ControlsTest, ForceSweepsBetweenBothEnds)
{
  StForceSweep sweep = {0, 1};
  int force = 0;
  for (int pass = 0; pass < 127; pass++)
    force = st_force_step(&sweep, true);
  EXPECT_EQ(force, 0x7F);
  EXPECT_EQ(st_force_step(&sweep, true), 0x7E);
  for (int pass = 0; pass < 254; pass++)
    force = st_force_step(&sweep, true);
  EXPECT_EQ(force, -0x80);
  EXPECT_EQ(st_force_step(&sweep, true), -0x7F);
  EXPECT_EQ(st_force_step(&sweep, false), 0);
  EXPECT_EQ(st_force_step(&sweep, true), 1); // a new press starts from 0 upward
}

TEST(ControlsTest, ReverseMustBeHeldFor60Passes)
{
  int count = 0;
  for (int pass = 0; pass < 59; pass++)
    EXPECT_FALSE(st_hold(&count, true, 60));
  EXPECT_FALSE(st_hold(&count, false, 60)); // released after 59: the count starts again
  for (int pass = 0; pass < 59; pass++)
    EXPECT_FALSE(st_hold(&count, true, 60));
  EXPECT_TRUE(st_hold(&count, true, 60));
}
} // namespace

namespace
{
// The test program links a list of its own, as a game may.
const StMenu s_game_menu[] = {{"GAME MENU", nullptr}, {"ONE", nullptr}, {nullptr, nullptr}};
const StEnv s_game_extra = {"SELFTEST MENU", g_st_main_menu, nullptr};
const StEnv s_game_env = {"SELFTEST MENU", s_game_menu, &s_game_extra};
} // namespace
CAB_ENV_LINK(s_game_env);

namespace
{
TEST(Environment, TheGamesListComesFirstAndASearchGoesOn)
{
  const StEnv* first = st_getenv("SELFTEST MENU", nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->value, s_game_menu);
  const StEnv* next = st_getenv("SELFTEST MENU", first);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->value, g_st_main_menu);
  EXPECT_EQ(st_getenv("SELFTEST MENU", next), nullptr);
  EXPECT_EQ(st_getenv("NO SUCH NAME", nullptr), nullptr);
}
} // namespace
