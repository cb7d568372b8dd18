// load_fuzz.cpp -- the tube racer's ROM set loaded from damaged archives ("plov.sr" with images
// missing, cut, padded, of random bytes or claiming more than the file holds), then, when the
// load takes the set, the processor reset, the program's patches, the persistent settings and
// scores put into the zero-power RAM and two frames of the board. A set with a program image
// missing or cut must be refused (the game stops on it); nothing crashes, nothing reads outside its
// buffers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/source/ps2/CrossLaunchBlock.h"
#include "framework/source/resfile.h"
#include "tests/support/rom_set_fuzz.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGame.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekM68k.h"
#include "voruzid/Plovzek_Unit/include/PlovzekScores.h"
#include "tests/support/fuzz_target.h"

namespace
{
const std::vector<test_support::RomImage> kImages = {
    {"plov.rom", PLOVZEK_ROM_FILE_SIZE, true},
    {"plovdsp.rom", PLOVZEK_ADSP_DATA_ROM_SIZE, true},
    {"plovzpr.dat", PLOVZEK_ZPR_SIZE, false},
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [] {
        test_support::WriteRomSetSeeds(kImages, std::string(PLOVZEK_PROGRAM_DIR) + "/devices.bin");
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static test_support::MappedArchive archive(test_support::ClassicHostRoot("plovzek-load-fuzz-") /
                                                 "classic" / PLOVZEK_ARCHIVE_NAME,
                                             test_support::RomSetArchiveLength(kImages));
  const bool mustRefuse = test_support::LayRomSet(archive, kImages, data, size);
  static Plovzek_Unit unit;
  // The opcode table once, and the processor's map and hooks, which point at the board's fixed
  // memories (clearing the flat map is 2 MB of tables).
  static const bool made =
      (PlovzekCreateMachine(unit), PlovzekAllocMemory(), PlovzekConnectCpu(), true);
  (void)made;
  PlovzekGspResetHle();
  PlovzekAllocMemory();
  const char* bad = PlovzekLoadRoms();
  if (mustRefuse && bad == nullptr)
    __builtin_trap(); // a board without its whole program would run empty
  if (bad == nullptr)
  {
    PlovzekM68kReset();
    PlovzekPatchRom();
    static CrossLaunchBlock block{PD_BLOCK_SIZE};
    static cPersistentDataManager persistent;
    persistent.LoadGameInfoFromStorage(block.GetPayload());
    PlovzekInjectPersistentData(persistent);
    for (int frame = 0; frame < 2; ++frame)
      PlovzekRunFrame(unit);
  }
  UnloadResFile();
  return 0;
}
