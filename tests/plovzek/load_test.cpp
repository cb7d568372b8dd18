// load_test.cpp -- the tube racer's ROM set from damaged archives.
#include <gtest/gtest.h>

#include "tests/support/rom_set_cases.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGame.h"
#include "voruzid/Plovzek_Unit/include/PlovzekM68k.h"

namespace
{
TEST(PlovzekLoad, ADamagedRomSetIsRefusedByName)
{
  // The ROM pointer goes in as a function, not a value, because board memory is allocated inside
  // the load callback.
  test_support::ExpectRomSetRefusals(
      {{"plov.rom", PLOVZEK_ROM_FILE_SIZE, true},
       {"plovdsp.rom", PLOVZEK_ADSP_DATA_ROM_SIZE, true},
       {"plovzpr.dat", PLOVZEK_ZPR_SIZE, false}},
      PLOVZEK_ARCHIVE_NAME, "plovzek-load-test-",
      []
      {
        // Same order as FreshBoard: memory, then processor, then the load, whose result is handed
        // back to the helper.
        PlovzekAllocMemory();
        PlovzekConnectCpu();
        return PlovzekLoadRoms();
      },
      [] { return static_cast<const uint8_t*>(PlovzekRom()); });
}
} // namespace
