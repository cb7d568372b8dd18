// Fuzz target: the off-road board loaded from archives with short, missing, oversize or random
// entries, then a few port and device writes and reads from both processors, the scores saved
// and restored once and a picture (kelvrin_traffic_fuzz runs the traffic at length over one
// board loaded once). Any crash or sanitizer report fails; the video registers and the dirty
// counters must stay in range.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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
#include "tests/support/classic_archive.h"
#include "tests/support/fuzz_seeds.h"
#include "voruzid/Kelvrin_Unit/include/Kelvrin_Unit.h"
#include "voruzid/Scorvale_Unit/include/MachineAssert.h"

namespace
{
namespace fs = std::filesystem;
using test_support::WriteArchive;

void Check(bool ok)
{
  if (!ok)
    std::abort();
}

void IgnoreReport(const char*, const char*, bool*, const char*, int) {}

// Reads the input from the front; past its end every byte is 0.
struct Reader
{
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word() { return Byte() | Byte() << 8; }
  bool Done() const { return at >= size; }
};


const char* const kNames[] = {"cpu1.rom",        "cpu2.rom",   "kelvrinplayfield.rom",
                              "kelvrinprom.rom", "kelvrin.nv", "kelvrin_track.nv"};
const uint32_t kScale[] = {0x48000, 0x84000, 0x1A000, 0x12000, 0x5000, 0x5000};
const uint32_t kNominal[] = {0x18000, 0xA000, 0x18000, 0x10000, 0x4000, 0x4000};
// Port traffic after the load: the load's results in use, the rest is the traffic target's.
constexpr int kOperations = 16;

// Seeds: both games with every entry of its own size, then traffic and frames; an oversize
// master image; a cut track-pack NV file; saved scores, EEPROM commands, saves and restores.
void WriteSeeds()
{
  std::vector<uint8_t> traffic;
  for (int k = 0; k < 60; ++k)
    traffic.insert(traffic.end(), {static_cast<uint8_t>(k), static_cast<uint8_t>(k * 37),
                                   static_cast<uint8_t>(k * 11)});
  traffic.insert(traffic.end(), {9, 0, 0, 9, 0, 0, 6, 0, 0});
  for (uint8_t variant : {0, 1})
    fuzz_seeds::Write(std::string("whole") + char('0' + variant),
                      {variant, 2, 2, 2, 2, 2, 2, 0}, traffic.data(), traffic.size());
  fuzz_seeds::Write("oversize", {0, 1, 0xFF, 0xFF, 2, 2, 2, 2, 2, 0, 9, 0, 0});
  fuzz_seeds::Write("short-nv", {1, 2, 2, 2, 2, 0, 3, 0x00, 0x40, 0, 9, 0, 0});
  // Three saved scores, then a read of word 5 and a write of word 3 clocked bit by bit
  // (chip select, clock low, clock high), a save from a random battery RAM and a restore.
  std::vector<uint8_t> eeprom = {1, 2, 2, 2, 2, 2, 2, 3, 'A', 'B', 'C', 0x30, 0x75, 0, 0,
                                 'D', 'E', 'F', 0x10, 0x27, 4, 1, 'G', 'H', 'I', 0xFF, 0xFF,
                                 15, 53};
  auto clock = [&](int bit)
  {
    eeprom.push_back(static_cast<uint8_t>(0x40 | bit << 4));
    eeprom.push_back(static_cast<uint8_t>(0x60 | bit << 4));
  };
  for (uint32_t command : {0x185u << 16, 0x1431234u})
  {
    eeprom.insert(eeprom.end(), {10, 50, 0});
    for (int b = 24; b >= 0; --b)
      clock(static_cast<int>((command >> b) & 1));
    eeprom.push_back(0);
  }
  eeprom.insert(eeprom.end(), {11, 7, 0, 11, 8, 1, 12, 0, 0, 9, 0, 0});
  fuzz_seeds::Write("scores", eeprom);
}

const fs::path& Root()
{
  return test_support::ClassicHostRoot("kelvrin-fuzz-");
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
  Reader in{data, size};
  const uint32_t variant = in.Byte() & 1;

  // The entries: missing, random of a length the input gives (the CPU images up to past their
  // spaces), of the board's own size, or of that size with the last entry claiming more than
  // the archive holds; their bytes repeat the input.
  // The entries' buffers are kept from input to input: fresh ones cost page faults.
  static std::vector<uint8_t> store[6];
  std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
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
    std::vector<uint8_t> bytes = std::move(store[i]);
    bytes.resize(length);
    test_support::RepeatInput(bytes.data(), length, data, size, 131, i);
    slots[entries.size()] = i;
    entries.emplace_back(kNames[i], std::move(bytes));
    if (kind % 4 == 3)
      shortBy = in.Word();
  }
  WriteArchive(Root() / "classic" / (variant ? "kelvrint.sr" : "kelvrin.sr"), entries, shortBy);
  for (size_t e = 0; e < entries.size(); ++e)
    store[slots[e]] = std::move(entries[e].second);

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
    int budget = kOperations;
    // The whole-board calls cost as much as the load each: one save and one restore of the
    // scores; pictures and frames are left to the end's picture and the traffic target.
    int heavy[13] = {};
    const int limit[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    while (!in.Done() && budget-- > 0)
    {
      const uint8_t op = in.Byte();
      const uint8_t a = in.Byte(), b = in.Byte();
      const int kind = op % 13;
      if ((kind == 6 || (kind == 9 && a == 0) || kind == 11 || kind == 12) && ++heavy[kind] > limit[kind])
        continue;
      switch (kind)
      {
      case 10:
        // EEPROM lines through the control port (slave controls held inactive), or straight.
        for (int k = 0; k <= (a & 63); ++k)
        {
          const uint8_t lines = in.Byte();
          if (b & 1)
            u.m_EEPROM.WritePort(lines);
          else
            u.MasterPortWrite(0xC9, static_cast<uint8_t>(0x0F | (lines & 0x70)), 0);
        }
        break;
      case 11:
      {
        // A battery RAM image from the input, then the scores saved from it.
        // One image is worked out, then copied page by page.
        AddressSpace& space = u.m_Master.m_AddressSpace;
        if (space.PageTable() != nullptr)
        {
          static uint8_t image[Kelvrin_Unit::kBatteryRamSize];
          test_support::RepeatInput(image, sizeof image, data, size, 97, a);
          if (b & 1)
            for (uint32_t k = (46 + 14) % 99; k < sizeof image; k += 99)
              image[k] = 0;
          const uint32_t page = space.OffsetMask() + 1;
          for (uint32_t k = 0; k < sizeof image; k += page)
          {
            const uint32_t at = Kelvrin_Unit::kBatteryRam + k;
            std::memcpy(space.PageTable()[space.PageIndex(at)] + (at & space.OffsetMask()), image + k,
                        std::min<uint32_t>(page, sizeof image - k));
          }
        }
        u.SaveScores();
        break;
      }
      case 12:
        u.RestoreScores();
        break;
      case 0:
        u.MasterPortWrite(a, b, 0);
        break;
      case 1:
        u.SlavePortWrite(a, b, 0);
        break;
      case 2:
        u.MasterPortRead(a, 0);
        u.SlavePortRead(b, 0);
        break;
      case 3:
        u.MasterMemoryWrite(0xF000 | (a & 0x0F) << 8 | b, in.Byte());
        break;
      case 4:
        u.SlaveMemoryWrite((a & 1 ? 0xC000 : 0xF000) | (a & 0x0E) << 7 | b, in.Byte());
        break;
      case 5:
        u.RunLine(a, b * 4);
        break;
      case 6:
        u.Render();
        break;
      case 7:
        u.VideoPortWrite(a & 31, b, a >> 7);
        break;
      case 8:
        u.VideoPortRead(a & 15, b & 1);
        break;
      default:
        if (a == 0)
          u.RunFrame();
        break;
      }
      for (const KelvrinVideoRegs& r : u.m_VideoRegs)
        Check(r.address <= 0x7FFF && r.toggle <= 1);
      Check(u.m_EEPROM.m_nBitCount <= 25 && u.m_EEPROM.m_nDataOut <= 1);
    }
    u.Render();
    for (uint32_t counter : u.m_DirtyCounters)
      Check(counter <= 2);
  }
  UnloadResFile();
  gFramework = nullptr;
  SetMachineAssertHandler(nullptr);
  return 0;
}
