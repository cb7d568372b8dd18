// tourney_fuzz.cpp -- the tournament's record as start-up finds it in battery RAM, then a
// set-up event's flags word and laps applied, and the menu's buttons. Input: the 28 stored
// bytes, four bytes of the flags word, three laps bytes (signed), then button edges one a
// frame. Whatever the record held, the load leaves a record that passes its own checks; an
// applied set-up does too and reads back the same after a reload; the menu stays on its rows
// and choices.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cabinet/game/game.h"
#include "cabinet/game/glinkev.h"
#include "cabinet/game/gtourney.h"
#include "cabinet/nvram/ee.h"
#include "tests/arcade/kernel/cab_fuzz_board.h"
#include "tests/arcade/kernel/cab_start.h"
#include "tests/support/fuzz_seeds.h"

namespace
{
using namespace game;
constexpr size_t RECORD = sizeof(TourneyRecord), HEAD = RECORD + 4 + 3;

void MenuInRange()
{
  const TourneyMenu& m = g_tourney_menu;
  if (m.row < 0 || m.row >= TOURNEY_ROWS)
    __builtin_trap();
  for (int r = 0; r < TOURNEY_ROWS; r++)
    if (m.choice[r] < 0 || m.choice[r] >= g_tourney_choices[r])
      __builtin_trap();
  for (int t = 0; t < 4; t++)
    if (m.laps[t] < 0 || m.laps[t] > 30)
      __builtin_trap();
}

void Seeds()
{
  TourneyRecord r{};
  std::vector<uint8_t> in(HEAD, 0);
  fuzz_seeds::Write("blank", in.data(), in.size());
  tourney_defaults(r);
  r.marker = TOURNEY_MARKER;
  r.cabinet_mask = 0x07;
  r.laps[2] = 30;
  std::memcpy(in.data(), &r, RECORD);
  // Track 4, car 8, 99 laps: past what the record keeps.
  const uint32_t flags = 4u << 3 | 8u << 6 | 0xFFu << 16;
  std::memcpy(in.data() + RECORD, &flags, 4);
  in[RECORD + 4] = 99;
  const uint8_t buttons[] = {0x02, 0x04, 0x04, 0x40, 0x02, 0x02, 0x02, 0x02, 0x02, 0x40, 0x01};
  in.insert(in.end(), buttons, buttons + sizeof buttons);
  fuzz_seeds::Write("set-up", in.data(), in.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<uint8_t> in(HEAD, 0);
  if (size > 0)
    in.assign(data, data + size);
  if (in.size() < HEAD)
    in.resize(HEAD, 0);
  static uint8_t* s_bram = []
  {
    uint8_t* bram = CabFuzzBoard();
    CabStartKernel();
    return bram;
  }();
  std::memset(s_bram, 0, board::BRAM_LANES);
  std::memcpy(s_bram + TOURNEY_BRAM, in.data(), RECORD);
  cab_io_w32(CAB_WATCHDOG, 0);
  ee_init();
  g_options = Options{};
  for (int t = 0; t < 4; t++)
    g_options.operator_laps[t] = 1 + t;
  g_link.live_mask = in[RECORD] ^ in[RECORD + 1];

  tourney_init_page();
  if (!tourney_valid(gTourney))
    __builtin_trap();
  MenuInRange();

  uint32_t flags;
  std::memcpy(&flags, in.data() + RECORD, 4);
  const int32_t laps[3] = {int8_t(in[RECORD + 4]), int8_t(in[RECORD + 5]), int8_t(in[RECORD + 6])};
  tourney_apply(flags, laps, 3);
  const TourneyRecord applied = gTourney;
  if (!tourney_valid(applied))
    __builtin_trap();
  tourney_load_menu();
  if (std::memcmp(&applied, &gTourney, RECORD) != 0)
    __builtin_trap(); // the reload threw the set-up away
  MenuInRange();

  // The buttons: VIEW1-3 and MUSIC in the low bits, ABORT from bit 6.
  for (size_t i = HEAD; i < in.size() && i < HEAD + 256; i++)
  {
    const uint32_t b = in[i];
    const uint32_t edge = (b & 0xF) | (b & 0x40 ? uint32_t(BTN_ABORT) : 0u);
    if (!tourney_menu_step(edge))
      tourney_init_page();
    MenuInRange();
    if (!tourney_valid(gTourney))
      __builtin_trap();
  }
  return 0;
}
