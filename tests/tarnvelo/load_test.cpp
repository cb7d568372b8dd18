// load_test.cpp -- the polygon driving board's ROM set from damaged archives.
#include <gtest/gtest.h>

#include "tests/support/rom_set_cases.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloGame.h"

namespace
{
// Runs the board's ROM loader on damaged archives through a shared checker, which gets the image
// list and two callbacks: one loads the set and returns its complaint, null when taken, the other
// exposes program ROM.
TEST(TarnveloLoad, ADamagedRomSetIsRefusedByName)
{
  test_support::ExpectRomSetRefusals(
      {{"tarn.rom", BOARD_PROGRAM_ROM_SIZE, true},
       {"tarndsk.rom", BOARD_DATA_ROM_SIZE, true},
       {"tarndsp.rom", BOARD_ADSP_DATA_ROM_SIZE, true},
       {"tarnzpr.dat", BOARD_NVRAM_SIZE, false}},
      TARNVELO_ARCHIVE_NAME, "tarnvelo-load-test-",
      []
      {
        // Allocation comes first, because the load fills the board's buffers.
        BoardAllocate();
        return TarnveloLoadRoms();
      },
      [] { return static_cast<const uint8_t*>(BoardProgramRom()); });
}
} // namespace
