// Fuzz target: the top-down racer board loaded from archives with short, missing, oversize or
// random entries (a random ROM runs its warm-up), then random tile maps, motion objects,
// palettes, tile banks and score-table pointers through Render, SaveScores and RestoreScores.
// Any crash or sanitizer report fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/PersistentData.h"
#include "framework/source/layer.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"
#include "tests/kelvrin/kelvrin_fake_framework.h"
#include "tests/support/classic_archive.h"
#include "tests/support/fuzz_seeds.h"
#include "voruzid/Scorvale_Unit/include/MachineAssert.h"
#include "voruzid/Scorvale_Unit/include/Scorvale_Unit.h"

namespace
{
namespace fs = std::filesystem;
using test_support::WriteArchive;

void IgnoreReport(const char*, const char*, bool*, const char*, int) {}
void IgnoreCall(int) {}

struct Reader
{
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word() { return Byte() | Byte() << 8; }
};

const char* const kNames[] = {"scorvale.rom", "scorvaleplayfield.rom", "scorvalesprite.rom"};
const uint32_t kScale[] = {0x90000, 0x90000, 0x90000};
const uint32_t kNominal[] = {0x1000, 0x80000, 0x80000};
constexpr int kWarmupFrames = 1;

void WriteSeeds()
{
  fuzz_seeds::Write("whole", {2, 2, 2, 1, 0x80, 0x00, 0xFF, 0x3F});
  fuzz_seeds::Write("oversize", {1, 0xFF, 0xFF, 1, 0x10, 0x00, 1, 0x01, 0x00});
  fuzz_seeds::Write("short", {3, 0x00, 0x40, 2, 2});
}

const fs::path& Root()
{
  return test_support::ClassicHostRoot("scorvale-fuzz-");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(&WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Root();
  SetMachineAssertHandler(&IgnoreReport);
  SetMachineNoticeHandler(&IgnoreReport);
  Scorvale_Unit::s_pfnSoundCall = &IgnoreCall;
  Reader in{data, size};

  // The entries' buffers are kept from input to input: fresh megabytes cost page faults.
  static std::vector<uint8_t> store[3];
  std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
  int slots[3];
  uint32_t shortBy = 0;
  for (int i = 0; i < 3; ++i)
  {
    const uint8_t kind = in.Byte();
    if (kind % 4 == 0)
      continue;
    const uint32_t length = kind % 4 == 1
                                ? static_cast<uint32_t>((uint64_t(in.Word()) * kScale[i]) >> 16)
                                : kNominal[i];
    std::vector<uint8_t> bytes = std::move(store[i]);
    bytes.resize(length);
    test_support::RepeatInput(bytes.data(), length, data, size, 131, i);
    // A ROM long enough boots into a loop of a long instruction (a division, 112 cycles, and a
    // branch back), so inputs mostly reach the picture; a branch to itself took six times the
    // interpreter's steps for the same frames.
    if (i == 0 && length >= 0x408)
    {
      const uint8_t boot[] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x04, 0x00};
      std::memcpy(bytes.data(), boot, sizeof boot);
      const uint8_t loop[] = {0x80, 0xFC, 0x00, 0x01, 0x60, 0xFA}; // divu.w #1,d0; bra.s loop
      std::memcpy(bytes.data() + 0x400, loop, sizeof loop);
    }
    slots[entries.size()] = i;
    entries.emplace_back(kNames[i], std::move(bytes));
    if (kind % 4 == 3)
      shortBy = in.Word();
  }
  WriteArchive(Root() / "classic" / "scorvale.sr", entries, shortBy);
  for (size_t e = 0; e < entries.size(); ++e)
    store[slots[e]] = std::move(entries[e].second);

  kelvrintest::FakeFramework fw;
  std::vector<uint8_t> block(PD_BLOCK_SIZE, 0);
  fw.LoadGameInfoFromStorage(block.data());
  gFramework = &fw;
  {
    auto unit = std::make_unique<Scorvale_Unit>();
    // One warm-up frame runs the program's start, the display slices, the blank's interrupt and
    // the sound reply; the board's 255 repeat them at 255 times the cost.
    unit->Init(kWarmupFrames);
    const LayerDesc desc = MakeDesc(0, 0, 336, 240);
    Layer* pf = fw.CreateLayer(5, desc, 1, 1);
    Layer* mo = fw.CreateLayer(5, desc, 2, 1);
    // Two rounds: the second saves over the scores the first left in the framework.
    for (int round = 0; round < 2; ++round)
    {
      // RAM repeats the input, each byte mixed with the next unread one while there are any.
      if (unit->m_pRam != nullptr)
      {
        uint8_t* ram = unit->m_pRam;
        test_support::RepeatInput(ram, 0x4000, data, size, 7, static_cast<size_t>(round) * 13);
        const size_t mixed = std::min<size_t>(0x4000, in.size - std::min(in.at, in.size));
        for (size_t k = 0; k < mixed; ++k)
          ram[k] ^= data[in.at + k];
        in.at += mixed;
      }
      Scorvale_Unit::s_nTileBank = in.Byte() & 1;
      unit->Render(pf, mo);
      unit->SaveScores();
      unit->RestoreScores();
      unit->GetPlayersInGame();
    }
    fw.DestroyLayers();
  }
  UnloadResFile();
  gFramework = nullptr;
  return 0;
}
