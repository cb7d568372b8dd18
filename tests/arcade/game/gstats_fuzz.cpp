// gstats_fuzz.cpp -- the battery RAM's game statistics as start-up finds them, through every
// viewer page, then one game recorded and written. Input: a game (track, car, flags, hour,
// weekday, then the five durations as little-endian words), then the block's bytes, one a
// lane. Whatever the block held, every page's rows end inside the screen's 64 columns and its
// rows; the game counts once in its track (models and tracks past the tables in the last);
// what was written reads back the same.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cabinet/game/game.h"
#include "cabinet/game/gstats.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st_stats.h"
#include "tests/arcade/kernel/cab_fuzz_board.h"
#include "tests/arcade/kernel/cab_start.h"
#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
using namespace game;
constexpr size_t LANE = (GS_BRAM_BASE - 0xB6100000u) / 4;
constexpr size_t HEAD = 5 + 4 * GS_DURATIONS;

void Pages(int hour, int weekday)
{
  const int pages[][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0},
                          {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};
  for (const auto& p : pages)
  {
    char rows[GS_PAGE_ROWS][GS_ROW_BYTES];
    std::memset(rows, 0x55, sizeof rows);
    const int n = gstats_page_text(g_gstats, p[0], p[1], hour, weekday, rows);
    if (n < 4 || n > GS_PAGE_ROWS)
      __builtin_trap();
    for (int i = 0; i < n; i++)
      if (std::memchr(rows[i], 0, GS_ROW_BYTES) == nullptr)
        __builtin_trap(); // past the screen's columns
  }
}

// A blank block, one a long-run cabinet might hold (every counter high), and one of random
// bytes' worth of pattern.
void Seeds()
{
  std::vector<uint8_t> head(HEAD, 0);
  std::vector<uint8_t> block(GS_BLOCK_BYTES, 0);
  fuzz_seeds::Write("blank", head, block.data(), block.size());
  std::vector<uint8_t> game = {1, 6, 0x7, 13, 5,    0x88, 0x13, 0, 0, 0x10, 0x27, 0, 0,
                               0, 0, 0,   0,  0x20, 0x4E, 7,    0, 0, 0,    0,    0};
  game.resize(HEAD);
  std::memset(block.data(), 0xFF, block.size());
  fuzz_seeds::Write("full", game, block.data(), block.size());
  for (size_t i = 0; i < block.size(); i++)
    block[i] = uint8_t(i * 37 + (i >> 3));
  game[0] = 9;
  game[1] = 200;
  fuzz_seeds::Write("pattern", game, block.data(), block.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<uint8_t> in(HEAD + GS_BLOCK_BYTES, 0);
  if (size > 0)
    std::memcpy(in.data(), data, size < in.size() ? size : in.size());
  static uint8_t* s_bram = []
  {
    uint8_t* bram = CabFuzzBoard();
    CabStartKernel();
    return bram;
  }();
  std::memset(s_bram, 0, board::BRAM_LANES);
  std::memcpy(s_bram + LANE, in.data() + HEAD, GS_BLOCK_BYTES);
  cab_io_w32(CAB_WATCHDOG, 0);
  ee_init();
  // A cabinet that has had games: start-up reads the block rather than clearing it.
  ee_set(STAT_NEW_GAMES, 1);
  gstats_start();

  fuzz_bytes::Reader r{in.data(), HEAD};
  GsGame g{};
  g.track = int8_t(r.Byte());
  g.car = int8_t(r.Byte());
  const uint8_t flags = r.Byte();
  g.finished = flags & 1;
  g.hiscore = flags & 2;
  g.automatic = flags & 4;
  g.linked = flags & 8;
  g.hour = r.Byte();
  g.weekday = r.Byte();
  for (uint32_t& ms : g.ms)
    ms = r.Le(4);
  Pages(g.hour, g.weekday);

  const int track = g.track < 0 ? 0 : g.track > GS_TRACKS - 1 ? GS_TRACKS - 1 : g.track;
  const uint32_t games = g_gstats.track[track].games;
  gstats_record(g_gstats, g);
  if (g_gstats.track[track].games != games + 1)
    __builtin_trap();
  Pages(g.hour, g.weekday);
  static GsBlock s_written;
  s_written = g_gstats;
  gstats_write();
  gstats_read();
  if (std::memcmp(&s_written, &g_gstats, sizeof s_written) != 0)
    __builtin_trap();
  return 0;
}
