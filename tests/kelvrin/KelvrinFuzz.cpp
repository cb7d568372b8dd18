// Fuzz target: the off-road board loaded from archives with short, missing, oversize or random
// entries, then a few port and device writes and reads from both processors, the scores saved
// and restored once and, as the input asks, a picture (kelvrin_traffic_fuzz runs the traffic at
// length over one board loaded once, and draws a picture every input). Any crash or sanitizer
// report fails; the video registers and the dirty counters must stay in range.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"
#include "tests/kelvrin/kelvrin_fake_framework.h"
#include "tests/kelvrin/kelvrin_fuzz_traffic.h"
#include "tests/support/classic_archive.h"
#include "tests/support/fuzz_seeds.h"
#include "voruzid/Kelvrin_Unit/include/Kelvrin_Unit.h"
#include "voruzid/common/MachineAssert.h"

namespace
{
namespace fs = std::filesystem;

using kelvrin_fuzz::Check;
using kelvrin_fuzz::kNames;
using kelvrin_fuzz::kNominal;
using kelvrin_fuzz::Reader;

constexpr uint32_t kScale[] = {0x48000, 0x84000, 0x1A000, 0x12000, 0x5000, 0x5000};
// Past the largest archive: every entry below its scale (as the board's own sizes are), 16-byte
// aligned, after the directory.
constexpr size_t kArchiveLength = []
{
  size_t length = 0x1000;
  for (uint32_t scale : kScale)
    length += scale;
  return length;
}();
// Port traffic after the load: the load's results in use, the rest is the traffic target's.
constexpr int kOperations = 16;

// Seeds: both games with every entry of its own size, then traffic and frames; an oversize
// master image; a cut track-pack NV file; saved scores, EEPROM commands, saves and restores.
void WriteSeeds()
{
  const std::vector<uint8_t> traffic = kelvrin_fuzz::SeedTraffic();
  for (uint8_t variant : {0, 1})
    fuzz_seeds::Write(std::string("whole") + char('0' + variant), {variant, 2, 2, 2, 2, 2, 2, 0},
                      traffic.data(), traffic.size());
  fuzz_seeds::Write("oversize", {0, 1, 0xFF, 0xFF, 2, 2, 2, 2, 2, 0, 9, 0, 0});
  fuzz_seeds::Write("short-nv", {1, 2, 2, 2, 2, 0, 3, 0x00, 0x40, 0, 9, 0, 0});
  // Three saved scores, then the EEPROM's commands, saves and a restore.
  fuzz_seeds::Write("scores",
                    kelvrin_fuzz::SeedEeprom(
                        {1,   2,   2,   2,    2,    2, 2, 3,   'A', 'B', 'C',  0x30, 0x75, 0, 0,
                         'D', 'E', 'F', 0x10, 0x27, 4, 1, 'G', 'H', 'I', 0xFF, 0xFF, 15,   53}));
}

const fs::path& Root()
{
  return test_support::ClassicHostRoot("kelvrin-fuzz-");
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
  SetMachineAssertHandler(&kelvrin_fuzz::IgnoreReport);
  Reader in{data, size};
  // The first byte: the variant (bit 0), and no picture at the end (bit 1), as half the inputs
  // ask: a full picture costs a sixth of an input, and the traffic target draws one every input.
  const uint8_t first = in.Byte();
  const uint32_t variant = first & 1;
  const bool picture = (first & 2) == 0;

  // The entries: missing, random of a length the input gives (the CPU images up to past their
  // spaces), of the board's own size, or of that size with the last entry claiming more than
  // the archive holds; their bytes repeat the input. They are made in the archive's file, kept
  // mapped from input to input.
  std::vector<std::pair<std::string, size_t>> entries;
  int slots[6];
  uint32_t shortBy = 0;
  for (int i = 0; i < 6; ++i)
  {
    const uint8_t kind = in.Byte();
    if (kind % 4 == 0)
      continue;
    const uint32_t length = kind % 4 == 1
                                ? static_cast<uint32_t>((uint64_t(in.Word()) * kScale[i]) >> 16)
                                : kNominal[i];
    slots[entries.size()] = i;
    entries.emplace_back(kNames[i], length);
    if (kind % 4 == 3)
      shortBy = in.Word();
  }
  static test_support::MappedArchive archives[2] = {
      test_support::MappedArchive(Root() / "classic" / "kelvrin.sr", kArchiveLength),
      test_support::MappedArchive(Root() / "classic" / "kelvrint.sr", kArchiveLength)};
  const std::vector<uint8_t*> where = archives[variant].Lay(entries, shortBy);
  for (size_t e = 0; e < entries.size(); ++e)
  {
    const int i = slots[e];
    test_support::RepeatInput(where[e], entries[e].second, data, size, 131, i);
    if (i < 2)
      kelvrin_fuzz::LddrToLdd(where[e], entries[e].second);
  }

  kelvrintest::FakeFramework fw;
  fw.keepPrinted = false;
  gFramework = &fw;
  // Persistent data with score boards the input may fill, read by the load's restore.
  std::vector<uint8_t> block(PD_BLOCK_SIZE, 0);
  fw.LoadGameInfoFromStorage(block.data());
  for (int n = in.Byte() % 8; n > 0; --n)
  {
    const char name[4] = {static_cast<char>(in.Byte()), static_cast<char>(in.Byte()),
                          static_cast<char>(in.Byte()), 0};
    const uint32_t points = static_cast<uint32_t>(in.Word()) << (in.Byte() % 16);
    fw.SetScoreEntry(variant + 1, 0, name, in.Byte() % 60, points, 0);
  }
  {
    // A fresh board each input, made in the same storage: a new half-megabyte object costs
    // page faults.
    alignas(Kelvrin_Unit) static unsigned char storage[sizeof(Kelvrin_Unit)];
    Kelvrin_Unit& u = *new (storage) Kelvrin_Unit;
    struct Destroy
    {
      Kelvrin_Unit& u;
      ~Destroy() { u.~Kelvrin_Unit(); }
    } destroy{u};
    u.Load(variant);
    // The whole-board calls cost as much as the load each: one save and one restore of the
    // scores; pictures and frames are left to the end's picture and the traffic target.
    const int limit[kelvrin_fuzz::kKinds] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    kelvrin_fuzz::RunTraffic(u, in, kOperations, limit);
    if (picture)
      u.Render();
    Check(kelvrin_fuzz::LargestDirtyCounter(u) <= 2);
  }
  UnloadResFile();
  gFramework = nullptr;
  SetMachineAssertHandler(nullptr);
  return 0;
}
