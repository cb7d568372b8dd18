// kelvrin_fuzz_traffic.h -- what the off-road board's two fuzz targets share: the input reader,
// the archive's entries, the seeds' traffic and EEPROM sequences, and the port and device
// operations an input runs over a loaded board with their checks.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/base/fuzz_mark.h"
#include "tests/support/classic_archive.h"
#include "voruzid/Kelvrin_Unit/include/Kelvrin_Unit.h"

namespace kelvrin_fuzz
{
inline void Check(bool ok)
{
  if (!ok)
    std::abort();
}

inline void IgnoreReport(const char*, const char*, bool*, const char*, int) {}

// Reads the input from the front; past its end every byte is 0.
struct Reader
{
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  uint32_t Word() { return Byte() | Byte() << 8; }
  bool Done() const { return at >= size; }
};

inline const char* const kNames[] = {"cpu1.rom",        "cpu2.rom",   "kelvrinplayfield.rom",
                                     "kelvrinprom.rom", "kelvrin.nv", "kelvrin_track.nv"};
// The board's own size of each entry.
inline constexpr uint32_t kNominal[] = {0x18000, 0xA000, 0x18000, 0x10000, 0x4000, 0x4000};

// Operation kinds an input's traffic holds (the operation byte modulo kKinds).
constexpr int kKinds = 13;
constexpr int kRender = 6, kFrame = 9, kSave = 11, kRestore = 12;

// LDDR copies all its bytes at once for 16 cycles, as the board's processors do; a program that
// loops on it over the write-handled windows makes a frame seconds of handler calls (a quarter
// of a billion). In the programs the targets give the processors it becomes LDD, so a frame's
// work stays what its cycles pay for; the Z80's own tests and fuzz target cover LDDR.
// Test support, not code under test: left without the sanitizers' checks and the fuzz build's
// hooks, eight bytes at a time. It passes over images of up to 96 KB every input, and with the
// checks it cost as much as the load's tile decoder.
FUZZ_NO_HOOKS __attribute__((no_sanitize("address", "undefined"))) inline void
LddrToLdd(uint8_t* program, size_t size)
{
  // Lane j of a word starts a pair when it is 0xED and the byte after it 0xB8; the pairs' second
  // bytes become 0xA8 (one bit). No pair's second byte starts a pair, so the word's pairs are
  // independent of each other.
  constexpr uint64_t kOnes = 0x0101010101010101, kLow7 = kOnes * 0x7F, kHigh = kOnes * 0x80;
  constexpr bool kLittle = std::endian::native == std::endian::little;
  // No lambdas: a sanitized helper would not be inlined into this unsanitized loop.
  size_t at = 0;
  for (; at + 9 <= size; at += 8)
  {
    uint64_t word;
    std::memcpy(&word, program + at, sizeof word);
    if constexpr (!kLittle)
      word = __builtin_bswap64(word);
    const uint64_t next = word >> 8 | uint64_t{program[at + 8]} << 56;
    // The high bit of each lane that is zero (exact per lane: nothing carries between them).
    const uint64_t ed = word ^ kOnes * 0xED, b8 = next ^ kOnes * 0xB8;
    const uint64_t starts = ~(((ed & kLow7) + kLow7) | ed) & ~(((b8 & kLow7) + kLow7) | b8) & kHigh;
    if (starts == 0)
      continue;
    word ^= (starts >> 7 << 8) * 0x10; // lanes 1-7: B8 ^ 10 = A8
    if constexpr (!kLittle)
      word = __builtin_bswap64(word);
    std::memcpy(program + at, &word, sizeof word);
    if (starts >> 63)
      program[at + 8] = 0xA8;
  }
  for (; at + 1 < size; ++at)
    if (program[at] == 0xED && program[at + 1] == 0xB8)
      program[at + 1] = 0xA8;
}

// The largest of the board's dirty counters, checked after every input: a pass over 2,048
// counters.
FUZZ_NO_HOOKS inline uint32_t LargestDirtyCounter(const Kelvrin_Unit& u)
{
  uint32_t largest = 0;
  for (uint32_t counter : u.m_DirtyCounters)
    largest = std::max(largest, counter);
  return largest;
}

// Seeds' traffic: 60 operations of every kind, then two frames and a picture.
inline std::vector<uint8_t> SeedTraffic()
{
  std::vector<uint8_t> traffic;
  for (int k = 0; k < 60; ++k)
    traffic.insert(traffic.end(), {static_cast<uint8_t>(k), static_cast<uint8_t>(k * 37),
                                   static_cast<uint8_t>(k * 11)});
  traffic.insert(traffic.end(), {9, 0, 0, 9, 0, 0, 6, 0, 0});
  return traffic;
}

// After `start`: a read of word 5 and a write of word 3 clocked bit by bit (chip select, clock
// low, clock high), saves from two random battery RAMs, a restore and a frame.
inline std::vector<uint8_t> SeedEeprom(std::vector<uint8_t> start)
{
  std::vector<uint8_t> eeprom = std::move(start);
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
  return eeprom;
}

// Runs up to `budget` operations from the input over the board; the whole-board calls (a
// picture, a frame, a save and a restore of the scores) are skipped past their `limit` of the
// input. After each, the video registers and the EEPROM's counters must be in range. Returns
// how many of each kind ran.
struct Heavy
{
  int count[kKinds] = {};
};
inline Heavy RunTraffic(Kelvrin_Unit& u, Reader& in, int budget, const int (&limit)[kKinds])
{
  Heavy heavy;
  while (!in.Done() && budget-- > 0)
  {
    const uint8_t op = in.Byte();
    const uint8_t a = in.Byte(), b = in.Byte();
    const int kind = op % kKinds;
    if ((kind == kRender || (kind == kFrame && a == 0) || kind == kSave || kind == kRestore) &&
        ++heavy.count[kind] > limit[kind])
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
    case kSave:
    {
      // A battery RAM image from the input, then the scores saved from it. One image is worked
      // out, then copied page by page (a board whose load failed has no pages).
      AddressSpace& space = u.m_Master.m_AddressSpace;
      if (space.PageTable() != nullptr)
      {
        static uint8_t image[Kelvrin_Unit::kBatteryRamSize];
        test_support::RepeatInput(image, sizeof image, in.data, in.size, 97, a);
        if (b & 1)
          for (uint32_t k = (46 + 14) % 99; k < sizeof image; k += 99)
            image[k] = 0;
        const uint32_t page = space.PageSize();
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
    case kRestore:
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
    case kRender:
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
  return heavy;
}
} // namespace kelvrin_fuzz
