// hiscore_fuzz.cpp -- the battery RAM's high-score area as start-up finds it, through the
// load (validation, cleaning, the censor), an insertion and every track's table page. Input:
// one byte of settings (bit 0 the censor, bits 1-7 the highlighted rank), two of the insert's
// time in seconds, then the area's bytes, one a lane. Whatever the area held, the tables come
// out sorted, in range, their names ended and clean (and censored when asked); a second load
// reads back what the first wrote; the page's texts end inside their rows.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cabinet/game/game.h"
#include "cabinet/game/ghiscore.h"
#include "cabinet/nvram/ee.h"
#include "tests/arcade/kernel/cab_fuzz_board.h"
#include "tests/arcade/kernel/cab_start.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
using namespace game;
constexpr size_t AREA = size_t(HS_TRACKS) * HS_BRAM_STRIDE / 4;
constexpr size_t LANE = (HS_BRAM_BASE - 0xB6100000u) / 4;
constexpr size_t HEAD = 3;

bool Ended(const char* s, size_t size)
{
  return std::memchr(s, 0, size) != nullptr;
}

// `loaded`: as start-up leaves them, every time in range (a race may enter a shorter one).
void Check(int32_t t, bool loaded)
{
  const HsEntry* table = g_hiscores.table[t];
  for (int32_t i = 0; i < HS_ENTRIES; i++)
  {
    const HsEntry& e = table[i];
    if (e.time > HS_DEFAULT_MS || (loaded && e.time < HS_LEAST_MS))
      __builtin_trap();
    if (i + 1 < HS_ENTRIES && e.time > table[i + 1].time)
      __builtin_trap();
    if (e.name[HS_NAME - 1] != 0)
      __builtin_trap();
    char name[HS_NAME];
    std::memcpy(name, e.name, HS_NAME);
    if (hs_clean(name) || (g_options.censor && hs_censor(name)))
      __builtin_trap(); // a bad character or a word left in
  }
}

// A table area written by a load of a blank one (defaults), and one with damage in it.
void Seeds()
{
  std::vector<uint8_t> area(AREA, 0);
  fuzz_seeds::Write("blank", {1, 0, 90}, area.data(), area.size());
  for (int32_t t = 0; t < HS_TRACKS; t++)
    for (int32_t i = 0; i < HS_ENTRIES; i++)
    {
      HsEntry e{};
      e.time = uint32_t(60000 + 3000 * i);
      std::memcpy(e.name, i % 7 == 3 ? "SH I T\x7f" : "RACER", i % 7 == 3 ? 7 : 5);
      if (i == 20)
        e.time = 59999;
      if (i == 40)
        e.time = 900000;
      if (i == 50)
        std::memset(e.name, 'X', HS_NAME);
      hs_pack(e, &area[size_t(t) * HS_BRAM_STRIDE / 4 + size_t(i) * HS_ENTRY_BYTES]);
    }
  fuzz_seeds::Write("damaged", {1 | 30 << 1, 0, 100}, area.data(), area.size());
  fuzz_seeds::Write("uncensored", {100 << 1, 1, 0}, area.data(), area.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<uint8_t> in(HEAD + AREA, 0);
  if (size > 0)
    std::memcpy(in.data(), data, size < in.size() ? size : in.size());
  static uint8_t* s_bram = []
  {
    uint8_t* bram = CabFuzzBoard();
    CabStartKernel();
    return bram;
  }();
  std::memset(s_bram, 0, board::BRAM_LANES);
  std::memcpy(s_bram + LANE, in.data() + HEAD, AREA);
  cab_io_w32(CAB_WATCHDOG, 0);
  ee_init();
  g_options = Options{};
  g_options.censor = in[0] & 1;

  hiscore_load();
  for (int32_t t = 0; t < HS_TRACKS; t++)
    Check(t, true);
  // What the load kept or wrote reads back the same.
  static HsEntry s_first[HS_TRACKS][HS_ENTRIES];
  std::memcpy(s_first, g_hiscores.table, sizeof s_first);
  hiscore_load();
  if (std::memcmp(s_first, g_hiscores.table, sizeof s_first) != 0)
    __builtin_trap();

  // An insertion from the input, and each track's page with the highlight it names.
  const uint32_t time = uint32_t(in[1] << 8 | in[2]) * 1000;
  const int32_t track = in[2] & 3;
  hiscore_insert(reinterpret_cast<const char*>(in.data() + HEAD), time, track, 1, 0, 0);
  Check(track, false);
  for (int32_t t = 0; t < HS_TRACKS; t++)
  {
    g_hiscores.last_track = t;
    g_hiscores.last_rank = in[0] >> 1;
    g_hiscores.last_time = time;
    HsPage page;
    hiscore_rows(t, page);
    for (const HsRow& r : page.left)
      if (!Ended(r.text, sizeof r.text))
        __builtin_trap();
    for (const HsRow& r : page.right)
      if (!Ended(r.text, sizeof r.text) || r.rank < 0 || r.rank > HS_NO_RANK)
        __builtin_trap();
  }
  return 0;
}
