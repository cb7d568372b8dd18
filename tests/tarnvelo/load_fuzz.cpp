// load_fuzz.cpp -- the polygon driving board's ROM set loaded from damaged archives ("tarn.sr"
// with images missing, cut, padded, of random bytes or claiming more than the file holds), then,
// when the load takes the set, the processor reset, the persistent settings and scores put into
// the zero-power RAM and two frames of the board. A set with a program image missing or cut must
// be refused (the game stops on it); nothing crashes, nothing reads outside its buffers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/source/ps2/CrossLaunchBlock.h"
#include "framework/source/resfile.h"
#include "tests/support/rom_set_fuzz.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloGame.h"
#include "voruzid/mc68000/m68k.h"
#include "tests/support/fuzz_target.h"

namespace
{
const std::vector<test_support::RomImage> kImages = {
    {"tarn.rom", BOARD_PROGRAM_ROM_SIZE, true},
    {"tarndsk.rom", BOARD_DATA_ROM_SIZE, true},
    {"tarndsp.rom", BOARD_ADSP_DATA_ROM_SIZE, true},
    {"tarnzpr.dat", BOARD_NVRAM_SIZE, false},
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      [] {
        test_support::WriteRomSetSeeds(kImages, std::string(TARNVELO_PROGRAM_DIR) + "/devices.bin");
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static test_support::MappedArchive archive(test_support::ClassicHostRoot("tarnvelo-load-fuzz-") /
                                                 "classic" / TARNVELO_ARCHIVE_NAME,
                                             test_support::RomSetArchiveLength(kImages));
  const bool mustRefuse = test_support::LayRomSet(archive, kImages, data, size);
  BoardAllocate();
  const char* bad = TarnveloLoadRoms();
  if (mustRefuse && bad == nullptr)
    __builtin_trap(); // a board without its whole program would run empty
  if (bad == nullptr)
  {
    static M68kCpu cpu;
    // The map names the board's fixed buffers, which the load does not move: connected once.
    static const bool connected = (M68kBuildOpcodeTable(&cpu), BoardConnectCpu(), true);
    (void)connected;
    M68kReset();
    static CrossLaunchBlock block{PD_BLOCK_SIZE};
    static cPersistentDataManager persistent;
    persistent.LoadGameInfoFromStorage(block.GetPayload());
    TarnveloInjectPersistentData(persistent);
    Tarnvelo_Unit unit;
    unit.cpu = &cpu;
    for (int frame = 0; frame < 2; ++frame)
      TarnveloRunFrame(unit);
  }
  UnloadResFile();
  return 0;
}
