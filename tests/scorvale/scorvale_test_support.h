// scorvale_test_support.h -- what the top-down racer board's tests share: a console-less
// framework with persistent data, archives packed by mksr into a host folder of the test's own,
// and a small hand-assembled 68000 program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/source/PersistentData.h"
#include "framework/source/fw.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"
#include "tests/kelvrin/kelvrin_fake_framework.h"
#include "tests/support/classic_board_test.h"
#include "tests/z80/ReportRecorder.h"
#include "voruzid/Scorvale_Unit/include/GameScorvale.h"
#include "voruzid/Scorvale_Unit/include/Scorvale_Unit.h"
#include "voruzid/mc68000_paged/mc68000.h"

namespace scorvaletest
{
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Entries = std::map<std::string, Bytes>;
using kelvrintest::FakeFramework;

// Big-endian words placed at the given addresses of an image of `size` bytes.
inline Bytes Words(uint32_t size,
                   std::initializer_list<std::pair<uint32_t, std::vector<uint16_t>>> parts)
{
  Bytes image(size);
  for (const auto& [at, words] : parts)
    for (size_t i = 0; i < words.size(); ++i)
    {
      image[at + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
      image[at + 2 * i + 1] = static_cast<uint8_t>(words[i]);
    }
  return image;
}

// Counters in work RAM the program keeps.
constexpr uint32_t kVblankCount = 0xFFF400;    // word: level-1 entries
constexpr uint32_t kVblankSwitches = 0xFFF410; // byte: 0xFE4001 as the level-1 handler saw it
constexpr uint32_t kDisplayLoops = 0xFFF420;   // long: loop passes with the blank bit clear
constexpr uint32_t kBlankLoops = 0xFFF424;     // long: loop passes with it set
constexpr uint32_t kReplySeen = 0xFFF430;      // byte: the reply latch at level 2
constexpr uint32_t kReplyCount = 0xFFF432;     // word: level-2 entries

// Opens interrupts, then counts loop passes by the blank bit; level 1 counts and samples the
// switches, level 2 samples the reply latch and counts.
inline Bytes Program()
{
  return Words(0x1000, {{0x00, {0x00FF, 0xFE00, 0x0000, 0x0400}},
                        {0x64, {0x0000, 0x0500, 0x0000, 0x0540}},
                        {0x400,
                         {0x46FC, 0x2000,                 // move #$2000,sr
                          0x0839, 0x0006, 0x00FE, 0x4001, // btst #6,$FE4001
                          0x6606,                         // bne.s blank
                          0x52B8, 0xF420,                 // addq.l #1,$F420.w
                          0x60F0,                         // bra.s loop
                          0x52B8, 0xF424,                 // blank: addq.l #1,$F424.w
                          0x60EA}},                       // bra.s loop
                        {0x500,
                         {0x5278, 0xF400,                         // addq.w #1,$F400.w
                          0x13F9, 0x00FE, 0x4001, 0x00FF, 0xF410, // move.b $FE4001,$FFF410
                          0x4E73}},                               // rte
                        {0x540,
                         {0x13F9, 0x00FE, 0xA000, 0x00FF, 0xF430, // move.b $FEA000,$FFF430
                          0x5278, 0xF432,                         // addq.w #1,$F432.w
                          0x4E73}}});
}

// Tiles whose every pixel byte is value ^ 15 of the pen asked for: tile n has pen (n % 15) + 1.
inline Bytes Tiles(uint32_t count, uint32_t bytesPerTile)
{
  Bytes b(count * bytesPerTile);
  for (uint32_t t = 0; t < count; ++t)
    for (uint32_t i = 0; i < bytesPerTile; ++i)
      b[t * bytesPerTile + i] = static_cast<uint8_t>(((t % 15) + 1) ^ 15);
  return b;
}

class ScorvaleTest : public test_support::ClassicBoardTest
{
protected:
  ScorvaleTest() : ClassicBoardTest("scorvale-test-") {}
  void SetUp() override
  {
    ClassicBoardTest::SetUp();
    m_block.assign(PD_BLOCK_SIZE, 0);
    m_fw->LoadGameInfoFromStorage(m_block.data());
    Scorvale_Unit::s_pfnSoundCall = &RecordCall;
    Calls().clear();
    Scorvale_Unit::s_bEchoPending = false;
    Scorvale_Unit::s_nMusicCommand = 0;
    Scorvale_Unit::s_bSubstitute = false;
    Scorvale_Unit::s_nTileBank = 0;
    Scorvale_Unit::s_nSteer[0] = Scorvale_Unit::s_nSteer[1] = 0;
    Scorvale_Unit::s_nGameRunning = 0;
    Scorvale_Unit::s_nIdleCounter = 0;
  }
  void TearDown() override
  {
    m_unit.reset();
    ClassicBoardTest::TearDown();
  }

  static std::vector<int>& Calls()
  {
    static std::vector<int> calls;
    return calls;
  }
  static void RecordCall(int call) { Calls().push_back(call); }

  static Entries Plain()
  {
    Entries e;
    e["scorvale.rom"] = Program();
    e["scorvaleplayfield.rom"] = Tiles(0x2001, 64);
    e["scorvalesprite.rom"] = Tiles(0x40, 128);
    return e;
  }

  void Pack(const Entries& entries) { ClassicBoardTest::Pack("scorvale.sr", entries); }

  Scorvale_Unit& Load(const Entries& entries = Plain())
  {
    Pack(entries);
    m_unit.reset();
    m_unit = std::make_unique<Scorvale_Unit>();
    m_unit->Init();
    return *m_unit;
  }

  uint32_t Long(uint32_t address) const { return Mc68000Space().ReadLong(address); }
  uint16_t Word(uint32_t address) const { return Mc68000Space().ReadWord(address); }
  uint8_t Byte(uint32_t address) const { return Mc68000Space().ReadByte(address); }

  std::vector<uint8_t> m_block;
  std::unique_ptr<Scorvale_Unit> m_unit;
};
} // namespace scorvaletest
