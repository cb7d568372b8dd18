// Fuzz target: the off-road board's port and device traffic over one board loaded once: random
// port and device writes and reads from both processors between scan lines and renders, EEPROM
// lines, battery RAM images and the scores saved and restored, with both processors' first
// 8 KB of program taken from the input. The board starts every input as the load left it
// (memory, page tables, banks, registers, video and score state). Any crash or sanitizer
// report fails; the video registers and the dirty counters must stay in range.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/source/MC_DFSound.h"
#include "framework/source/PersistentData.h"
#include "framework/source/resfile.h"
#include "tests/kelvrin/kelvrin_fake_framework.h"
#include "tests/kelvrin/kelvrin_fuzz_traffic.h"
#include "tests/support/classic_archive.h"
#include "tests/support/fuzz_seeds.h"
#include "voruzid/Kelvrin_Unit/include/Kelvrin_Unit.h"
#include "voruzid/common/MachineAssert.h"

namespace
{
using kelvrin_fuzz::kNames;
using kelvrin_fuzz::kNominal;
using kelvrin_fuzz::Reader;

// The program bytes each input gives both processors (their unbanked ROM at 0).
constexpr uint32_t kProgramSize = 0x2000;

// A processor's registers: everything but its address space and port handlers.
struct Registers
{
  uint8_t interruptEnable, a, f, b, c, d, e, altA, altB, altC, altD, altE;
  uint16_t hl, altHL, ix, iy, sp, pc;
  uint8_t i, r7, altSign, altParity, altHN;
  uint16_t altZero;
  int32_t altCarry, altOverflow, cycles, interruptMode;
  uint32_t scratch;
  uint8_t parity;
  int32_t halted, pendingOpcode;
  uint8_t latch[256];

  void Save(const Z80Processor& z)
  {
    interruptEnable = z.m_nInterruptEnable;
    a = z.m_A, f = z.m_F, b = z.m_B, c = z.m_C, d = z.m_D, e = z.m_E;
    altA = z.m_AltA, altB = z.m_AltB, altC = z.m_AltC, altD = z.m_AltD, altE = z.m_AltE;
    hl = z.m_HL, altHL = z.m_AltHL, ix = z.m_IX, iy = z.m_IY, sp = z.m_SP, pc = z.m_PC;
    i = z.m_I, r7 = z.m_R7;
    altSign = z.m_nAltSignSource, altParity = z.m_nAltParitySource, altHN = z.m_nAltHNMode;
    altZero = z.m_nAltZeroSource, altCarry = z.m_nAltCarrySource;
    altOverflow = z.m_nAltOverflowSource;
    cycles = z.m_nCycles, interruptMode = z.m_nInterruptMode, scratch = z.m_nScratch;
    parity = z.m_nParitySource, halted = z.m_bHalted, pendingOpcode = z.m_nPendingOpcode;
    std::memcpy(latch, z.m_PortLatch, sizeof latch);
  }
  void Restore(Z80Processor& z) const
  {
    z.m_nInterruptEnable = interruptEnable;
    z.m_A = a, z.m_F = f, z.m_B = b, z.m_C = c, z.m_D = d, z.m_E = e;
    z.m_AltA = altA, z.m_AltB = altB, z.m_AltC = altC, z.m_AltD = altD, z.m_AltE = altE;
    z.m_HL = hl, z.m_AltHL = altHL, z.m_IX = ix, z.m_IY = iy, z.m_SP = sp, z.m_PC = pc;
    z.m_I = i, z.m_R7 = r7;
    z.m_nAltSignSource = altSign, z.m_nAltParitySource = altParity, z.m_nAltHNMode = altHN;
    z.m_nAltZeroSource = altZero, z.m_nAltCarrySource = altCarry;
    z.m_nAltOverflowSource = altOverflow;
    z.m_nCycles = cycles, z.m_nInterruptMode = interruptMode, z.m_nScratch = scratch;
    z.m_nParitySource = parity, z.m_bHalted = halted, z.m_nPendingOpcode = pendingOpcode;
    std::memcpy(z.m_PortLatch, latch, sizeof latch);
  }
};

// An address space's page table, write handlers and the bytes of every distinct page (a bank
// switch can put any page under a window that stores).
struct Space
{
  AddressSpace* space = nullptr;
  std::vector<uint8_t*> table;
  std::vector<AddressSpace::WriteHandler> handlers;
  std::vector<std::pair<uint8_t*, std::vector<uint8_t>>> pages;

  void Save(AddressSpace& s)
  {
    space = &s;
    const uint32_t count = s.PageCount();
    table.assign(s.PageTable(), s.PageTable() + count);
    handlers.assign(s.WriteHandlers(), s.WriteHandlers() + count);
    std::vector<uint8_t*> distinct = table;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    pages.clear();
    for (uint8_t* page : distinct)
      pages.emplace_back(page, std::vector<uint8_t>(page, page + s.PageSize()));
  }
  void Restore() const
  {
    std::copy(table.begin(), table.end(), space->PageTable());
    std::copy(handlers.begin(), handlers.end(), space->WriteHandlers());
    for (const auto& [page, bytes] : pages)
      std::memcpy(page, bytes.data(), bytes.size());
  }
};

struct Board
{
  kelvrintest::FakeFramework fw;
  std::vector<uint8_t> block = std::vector<uint8_t>(PD_BLOCK_SIZE, 0), pristineBlock;
  Kelvrin_Unit unit;
  Registers master, slave;
  Space masterSpace, slaveSpace;
  KelvrinScore scores[Kelvrin_Unit::kScores];
  // The board's own fields an input can change (copied back one by one).
  KelvrinPlayerInput inputs[3];
  uint8_t switchByte, controlLatch, selectedPedal, renderControl, soundStatus, statusByte;
  EEPROM eeprom;
  std::vector<uint8_t> bitmap, display;
  std::vector<uint16_t> palette;
  std::vector<uint32_t> dirty;
  uint32_t fullRedraw, currentCpu, gameRunning, playersInGame;
  uint16_t scrollX, scrollY, soundWord, lastScrollX, lastScrollY;
  KelvrinVideoRegs video[2];
  int32_t gameStateCopy, status[3], counters[3], flags[3];
  bool reported[4];

  Board()
  {
    test_support::ClassicHostRoot("kelvrin-traffic-fuzz-");
    SetMachineAssertHandler(&kelvrin_fuzz::IgnoreReport);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    for (int i = 0; i < 5; ++i)
    {
      std::vector<uint8_t> bytes(kNominal[i]);
      for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<uint8_t>((k * 2654435761u + static_cast<uint32_t>(i)) >> 11);
      entries.emplace_back(kNames[i], std::move(bytes));
    }
    test_support::WriteArchive(test_support::ClassicHostRoot(nullptr) / "classic" / "kelvrin.sr",
                               entries, 0);
    fw.keepPrinted = false;
    fw.LoadGameInfoFromStorage(block.data());
    gFramework = &fw;
    unit.Load(0);
    // The first picture draws every tile; inputs start from a board that has drawn one, so
    // theirs redraw what their traffic changed (or everything, on a scroll).
    unit.Render();
    pristineBlock = block;
    Kelvrin_Unit& u = unit;
    master.Save(u.m_Master);
    slave.Save(u.m_Slave);
    masterSpace.Save(u.m_Master.m_AddressSpace);
    slaveSpace.Save(u.m_Slave.m_AddressSpace);
    std::copy(std::begin(g_KelvrinScores), std::end(g_KelvrinScores), scores);
    std::copy(std::begin(u.m_PlayerInputs), std::end(u.m_PlayerInputs), inputs);
    switchByte = u.m_nSwitchByte, controlLatch = u.m_nControlLatch;
    selectedPedal = u.m_nSelectedPedal, renderControl = u.m_nRenderControl;
    soundStatus = u.m_nSoundStatus, statusByte = u.m_nStatusByte;
    eeprom = u.m_EEPROM;
    bitmap.assign(std::begin(u.m_Bitmap), std::end(u.m_Bitmap));
    display.assign(std::begin(u.m_DisplayCopy), std::end(u.m_DisplayCopy));
    palette.assign(std::begin(u.m_Palette), std::end(u.m_Palette));
    dirty.assign(std::begin(u.m_DirtyCounters), std::end(u.m_DirtyCounters));
    fullRedraw = u.m_bFullRedraw, currentCpu = u.m_nCurrentCPU;
    gameRunning = u.m_bGameRunning, playersInGame = u.m_nPlayersInGame;
    scrollX = u.m_nScrollX, scrollY = u.m_nScrollY, soundWord = u.m_nSoundWord;
    lastScrollX = u.m_nLastScrollX, lastScrollY = u.m_nLastScrollY;
    std::copy(std::begin(u.m_VideoRegs), std::end(u.m_VideoRegs), video);
    gameStateCopy = u.m_nGameStateCopy;
    for (int p = 0; p < 3; ++p)
      status[p] = u.m_PlayerStatus[p], counters[p] = u.m_PlayerCounters[p],
      flags[p] = u.m_PlayerFlags[p];
    reported[0] = u.m_bReportedFineScroll, reported[1] = u.m_bReportedPedalSelect;
    reported[2] = u.m_bReportedReadMode, reported[3] = u.m_bReportedReadPort;
  }

  void Reset()
  {
    Kelvrin_Unit& u = unit;
    std::memcpy(block.data(), pristineBlock.data(), block.size());
    master.Restore(u.m_Master);
    slave.Restore(u.m_Slave);
    masterSpace.Restore();
    slaveSpace.Restore();
    // The page tables are the load's again; the next bank switch of each processor rewrites
    // its windows whatever bank the last input left selected.
    BankManager::s_bForceMasterSwitch = true;
    BankManager::s_bForceSlaveSwitch = true;
    std::copy(std::begin(scores), std::end(scores), g_KelvrinScores);
    std::copy(std::begin(inputs), std::end(inputs), u.m_PlayerInputs);
    u.m_nSwitchByte = switchByte, u.m_nControlLatch = controlLatch;
    u.m_nSelectedPedal = selectedPedal, u.m_nRenderControl = renderControl;
    u.m_nSoundStatus = soundStatus, u.m_nStatusByte = statusByte;
    u.m_EEPROM = eeprom;
    std::copy(bitmap.begin(), bitmap.end(), u.m_Bitmap);
    std::copy(display.begin(), display.end(), u.m_DisplayCopy);
    std::copy(palette.begin(), palette.end(), u.m_Palette);
    std::copy(dirty.begin(), dirty.end(), u.m_DirtyCounters);
    u.m_bFullRedraw = fullRedraw, u.m_nCurrentCPU = currentCpu;
    Kelvrin_Unit::s_nCurrentCPU = currentCpu;
    u.m_bGameRunning = gameRunning, u.m_nPlayersInGame = playersInGame;
    u.m_nScrollX = scrollX, u.m_nScrollY = scrollY, u.m_nSoundWord = soundWord;
    u.m_nLastScrollX = lastScrollX, u.m_nLastScrollY = lastScrollY;
    std::copy(std::begin(video), std::end(video), u.m_VideoRegs);
    u.m_nGameStateCopy = gameStateCopy;
    for (int p = 0; p < 3; ++p)
      u.m_PlayerStatus[p] = status[p], u.m_PlayerCounters[p] = counters[p],
      u.m_PlayerFlags[p] = flags[p];
    u.m_bReportedFineScroll = reported[0], u.m_bReportedPedalSelect = reported[1];
    u.m_bReportedReadMode = reported[2], u.m_bReportedReadPort = reported[3];
    MC::DFSound_ResetEvents();
  }
};

Board& TheBoard()
{
  // Never destroyed: the board's address spaces outlive the process's exit handlers.
  static Board& board = *new Board;
  return board;
}

// Seeds: traffic and frames; the EEPROM's commands clocked bit by bit, saves from random
// battery RAMs and a restore.
void WriteSeeds()
{
  fuzz_seeds::Write("traffic", kelvrin_fuzz::SeedTraffic());
  fuzz_seeds::Write("eeprom", kelvrin_fuzz::SeedEeprom({}));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(&WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Board& board = TheBoard();
  board.Reset();
  gFramework = &board.fw;
  Kelvrin_Unit& u = board.unit;
  Reader in{data, size};

  // Both processors' unbanked program repeats the input.
  for (Z80Processor* z : {&u.m_Master, &u.m_Slave})
  {
    AddressSpace& space = z->m_AddressSpace;
    const uint32_t page = space.PageSize();
    static uint8_t program[kProgramSize];
    test_support::RepeatInput(program, sizeof program, data, size, 131, z == &u.m_Slave);
    kelvrin_fuzz::LddrToLdd(program, sizeof program);
    for (uint32_t at = 0; at < kProgramSize; at += page)
      std::memcpy(space.PageTable()[space.PageIndex(at)], program + at, page);
  }

  // The whole-board calls cost as much as all the port traffic of an input each: at most one
  // each of a picture, a frame, a save and a restore of the scores per input.
  const int limit[kelvrin_fuzz::kKinds] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1};
  const kelvrin_fuzz::Heavy heavy = kelvrin_fuzz::RunTraffic(u, in, 32, limit);
  // One picture an input: the end's when the traffic drew none.
  if (heavy.count[kelvrin_fuzz::kRender] == 0)
    u.Render();
  kelvrin_fuzz::Check(kelvrin_fuzz::LargestDirtyCounter(u) <= 2);
  return 0;
}
