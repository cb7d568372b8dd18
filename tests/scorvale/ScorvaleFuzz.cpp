// Fuzz target: the top-down racer board loaded from archives with short, missing, oversize or
// random entries (the scores restored into whatever RAM the load left), then a picture of what
// the load left (scorvale_traffic_fuzz runs the board's traffic over one board loaded once).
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
#include "voruzid/common/MachineAssert.h"
#include "voruzid/Scorvale_Unit/include/Scorvale_Unit.h"

namespace
{
namespace fs = std::filesystem;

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
// A random ROM reaches past the 256 KB the board maps. Graphics (the board takes any size) are
// of the board's size for kind 2 with the length word odd, else random below 64 KB (kind 3: short
// as well): half a megabyte per input cost more than the rest of the load.
constexpr uint32_t kScale[] = {0x90000, 0x10000, 0x10000};
constexpr uint32_t kNominal[] = {0x1000, 0x80000, 0x80000};
// Past the largest archive: every entry below the larger of its scale and its own size,
// 16-byte aligned, after the directory.
constexpr size_t kArchiveLength = []
{
  size_t length = 0x1000;
  for (int i = 0; i < 3; ++i)
    length += std::max(kScale[i], kNominal[i]);
  return length;
}();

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

  // The entries are made in the archive's file, kept mapped from input to input.
  std::vector<std::pair<std::string, size_t>> entries;
  int slots[3];
  uint32_t shortBy = 0;
  for (int i = 0; i < 3; ++i)
  {
    const uint8_t kind = in.Byte();
    if (kind % 4 == 0)
      continue;
    uint32_t length = kNominal[i];
    if (kind % 4 == 1 || i > 0)
    {
      const uint32_t word = in.Word();
      if (kind % 4 != 2 || i == 0 || (word & 1) == 0)
        length = static_cast<uint32_t>((uint64_t(word) * kScale[i]) >> 16);
    }
    slots[entries.size()] = i;
    entries.emplace_back(kNames[i], length);
    if (kind % 4 == 3)
      shortBy = in.Word();
  }
  static test_support::MappedArchive archive(Root() / "classic" / "scorvale.sr", kArchiveLength);
  const std::vector<uint8_t*> where = archive.Lay(entries, shortBy);
  for (size_t e = 0; e < entries.size(); ++e)
    test_support::RepeatInput(where[e], entries[e].second, data, size, 131, slots[e]);

  // One framework and its two layers for the process; the persistent block starts each input
  // as the first one found it.
  static kelvrintest::FakeFramework fw;
  static std::vector<uint8_t> block(PD_BLOCK_SIZE, 0), pristine;
  static Layer *pf = nullptr, *mo = nullptr;
  if (pf == nullptr)
  {
    fw.keepPrinted = false;
    fw.LoadGameInfoFromStorage(block.data());
    pristine = block;
    const LayerDesc desc = MakeDesc(0, 0, 336, 240);
    pf = fw.CreateLayer(5, desc, 1, 1);
    mo = fw.CreateLayer(5, desc, 2, 1);
  }
  std::memcpy(block.data(), pristine.data(), block.size());
  gFramework = &fw;
  {
    auto unit = std::make_unique<Scorvale_Unit>();
    // No warm-up frame: the program's frames are scorvale_traffic_fuzz's.
    unit->Init(0);
    // RAM as the load left it, mixed with the input's unread bytes.
    if (unit->m_pRam != nullptr)
    {
      const size_t mixed = std::min<size_t>(0x4000, in.size - std::min(in.at, in.size));
      for (size_t k = 0; k < mixed; ++k)
        unit->m_pRam[k] ^= data[in.at + k];
    }
    Scorvale_Unit::s_nTileBank = in.Byte() & 1;
    unit->Render(pf, mo);
  }
  UnloadResFile();
  gFramework = nullptr;
  return 0;
}
