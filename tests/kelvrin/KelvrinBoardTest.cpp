// KelvrinBoardTest.cpp -- the off-road board: the two games' loads and their faults, banking of
// the battery RAM, input, port decoding, slave control, scheduling and the status bits.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/kelvrin/kelvrin_fuzz_traffic.h"
#include "tests/kelvrin/kelvrin_test_support.h"

namespace kelvrintest
{
namespace
{
// A byte written as the processor writes it: the page's handler decides whether it is stored.
void CpuWrite(Z80Processor& cpu, uint32_t address, uint8_t value)
{
  AddressSpace& space = cpu.m_AddressSpace;
  const uint32_t page = space.PageIndex(address);
  if (space.WriteHandlers()[page](address, value))
    space.PageTable()[page][address & space.OffsetMask()] = value;
}

uint16_t Word(const Z80Processor& cpu, uint32_t address)
{
  return static_cast<uint16_t>(cpu.m_AddressSpace.ReadByte(address) |
                               cpu.m_AddressSpace.ReadByte(address + 1) << 8);
}

Bytes Filled(size_t n, uint8_t seed)
{
  Bytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>(i * 5 + seed);
  return b;
}

class KelvrinBoard : public BoardTest
{
};

// ---------------------------------------------------------------------------------------------
// The program's game object
// ---------------------------------------------------------------------------------------------

TEST_F(KelvrinBoard, GameNameChoosesVariantGameIdArchiveNvFileAndSlaveImages)
{
  struct Case
  {
    const char* name;
    uint32_t variant, gameId;
    const char* printed;
    uint32_t slaveImages; // where the slave ROM's byte 0x2000 lands
  };
  const Case cases[] = {{"kelvrint", 1, 2, "KELVRIN TRACK PACK!\n", 0x10000},
                        {"kelvrin", 0, 1, "KELVRIN!\n", 0x30000},
                        {"Kelvrint", 0, 1, "KELVRIN!\n", 0x30000},
                        {"other", 0, 1, "KELVRIN!\n", 0x30000}};
  // Each archive holds only its own game's NV file, marked so the test sees which was read.
  for (uint32_t variant : {0u, 1u})
  {
    Entries e = Plain(variant);
    e["cpu2.rom"] =
        Code(0x4000, {{0, {0x76}}, {0x2000, {0xC3, static_cast<uint8_t>(0x40 + variant)}}});
    Bytes nv(0x4000);
    nv[0] = static_cast<uint8_t>(0xA0 + variant);
    e[variant == 1 ? "kelvrin_track.nv" : "kelvrin.nv"] = nv;
    Pack(variant == 1 ? "kelvrint.sr" : "kelvrin.sr", e);
  }
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    RecordedReports().clear();
    m_fw->printed.clear();
    gGame = nullptr;
    CreateGame(c.name);
    auto* game = static_cast<GameKelvrin*>(gGame);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(g_nKelvrinVariant, c.variant);
    EXPECT_EQ(game->m_uJoinButtons, 0x40000u);
    game->Init();
    Kelvrin_Unit& u = game->m_Unit;
    EXPECT_EQ(u.m_nVariant, c.variant);
    EXPECT_EQ(u.m_nGameId, c.gameId);
    EXPECT_EQ(m_fw->printed.rfind(c.printed, 0), 0u) << m_fw->printed;
    EXPECT_EQ(game->m_nScreenWidth, 320);
    EXPECT_EQ(game->m_nScreenHeight, 240);
    EXPECT_EQ(game->m_nPlayers, 3);
    EXPECT_EQ(u.m_Master.m_AddressSpace.ReadByte(Kelvrin_Unit::kBatteryRam), 0xA0 + c.variant);
    EXPECT_EQ(u.m_Slave.m_AddressSpace.ReadByte(c.slaveImages), 0xC3);
    EXPECT_EQ(u.m_Slave.m_AddressSpace.ReadByte(c.slaveImages + 1), 0x40 + c.variant);
    EXPECT_EQ(ReportCount(), 0u) << RecordedReports().front();
    delete game;
    gGame = nullptr;
  }
}

TEST_F(KelvrinBoard, NoGameNameLeavesNoGameAndHandsTheFrameworkBothNames)
{
  gGame = nullptr;
  CreateGame(nullptr);
  EXPECT_EQ(gGame, nullptr);
  ASSERT_NE(m_fw->m_ppGameList, nullptr);
  EXPECT_STREQ(m_fw->m_ppGameList[0], "kelvrin");
  EXPECT_STREQ(m_fw->m_ppGameList[1], "kelvrint");
  EXPECT_EQ(m_fw->m_ppGameList[2], nullptr);
}

// ---------------------------------------------------------------------------------------------
// Load faults: each is reported, and nothing is read past what an image holds
// ---------------------------------------------------------------------------------------------

TEST_F(KelvrinBoard, DamagedImagesAreReportedAndCopiedNoFurtherThanTheyHold)
{
  struct Case
  {
    const char* what;
    const char* entry;
    Bytes data; // empty with `remove`: the entry is missing
    bool remove;
    const char* report;
  };
  const Case cases[] = {
      {"cpu1 one byte over the space", "cpu1.rom", Filled(0x44001, 1), false,
       "LoadCPUROMSet -- The ROM is too big (or the specified memory space is too small!)"},
      {"cpu2 one byte over the space", "cpu2.rom", Filled(0x80001, 2), false,
       "LoadCPUROMSet -- The ROM is too big (or the specified memory space is too small!)"},
      {"a 32 KB PROM", "kelvrinprom.rom", Filled(0x8000, 3), false, "Unexpected Screen ROM Size!"},
      {"no PROM", "kelvrinprom.rom", {}, true, "Unable to ReadSRFile -- File does not exist."},
      {"no NV file", "kelvrin.nv", {}, true, "Unable to ReadSRFile -- File does not exist."},
      {"no cpu1", "cpu1.rom", {}, true, "Unable to ReadSRFile -- File does not exist."},
      {"a short playfield", "kelvrinplayfield.rom", Filled(100, 4), false, nullptr},
      {"a 20 KB NV file", "kelvrin.nv", Filled(0x5000, 5), false, nullptr},
      {"a 100-byte NV file", "kelvrin.nv", Filled(100, 6), false, nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Entries e = Plain(0);
    if (c.remove)
      e.erase(c.entry);
    else
      e[c.entry] = c.data;
    RecordedReports().clear();
    Kelvrin_Unit& u = LoadBoard(0, e);
    if (c.report)
    {
      EXPECT_TRUE(Reported(c.report));
    }
    else
    {
      EXPECT_EQ(ReportCount(), 0u);
    }
    const AddressSpace& master = u.m_Master.m_AddressSpace;
    if (std::strcmp(c.entry, "cpu1.rom") == 0)
    {
      EXPECT_EQ(master.ReadByte(0), 0xFF) << "a refused image stores nothing";
    }
    if (std::strcmp(c.entry, "kelvrinprom.rom") == 0)
    {
      ASSERT_NE(u.m_pScreenROM, nullptr);
      // The quarters a 32 KB PROM holds are placed; the others and the gaps read 0.
      const bool half = !c.data.empty();
      EXPECT_EQ(u.m_pScreenROM[0x4000 + 7], half ? c.data[7] : 0);
      EXPECT_EQ(u.m_pScreenROM[0x8000 + 9], half ? c.data[0x4000 + 9] : 0);
      EXPECT_EQ(u.m_pScreenROM[0x14000], 0);
      EXPECT_EQ(u.m_pScreenROM[0x18000 + 0x3FFF], 0);
    }
    if (std::strcmp(c.entry, "kelvrin.nv") == 0)
    {
      const size_t held = std::min<size_t>(c.data.size(), 0x4000);
      for (size_t i : {size_t(0), size_t(99), size_t(100), size_t(0x3FFF)})
        EXPECT_EQ(master.ReadByte(Kelvrin_Unit::kBatteryRam + static_cast<uint32_t>(i)),
                  i < held ? c.data[i] : 0)
            << i;
    }
    if (std::strcmp(c.entry, "kelvrinplayfield.rom") == 0)
    {
      // Tile 0's first row comes from plane 0 only; the planes the image lacks read 0.
      for (int col = 0; col < 8; ++col)
        EXPECT_EQ(u.m_TileCache[0][col], ((c.data[0] >> (7 - col)) & 1) * 4);
      EXPECT_EQ(u.m_TileCache[100][0], 0);
    }
    // The board runs a frame whatever it was given.
    u.RunFrame();
    u.Render();
  }
}

TEST_F(KelvrinBoard, NoArchiveAtAllLoadsAnEmptyBoardThatRuns)
{
  m_board = std::make_unique<Kelvrin_Unit>();
  m_board->Load(0);
  EXPECT_TRUE(Reported("Unable to ReadSRFile -- File does not exist."));
  m_board->RunFrame();
  m_board->Render();
  EXPECT_NE(m_board->m_pScreenROM, nullptr);
}

TEST_F(KelvrinBoard, BatteryRamAppearsAtA000OnlyWhileBankOneIsSelected)
{
  Entries e = Plain(0);
  e["kelvrin.nv"] = Filled(0x4000, 0x40);
  Kelvrin_Unit& u = LoadBoard(0, e);
  Z80Processor& m = u.m_Master;
  EXPECT_EQ(m.m_AddressSpace.ReadByte(0xA000), 0);
  CpuWrite(m, 0xA000, 0x55);
  EXPECT_EQ(m.m_AddressSpace.ReadByte(0xA000), 0x55) << "ordinary RAM after the load";
  u.MasterPortWrite(0xF0, 1, 0);
  EXPECT_EQ(m.m_AddressSpace.ReadByte(0xA000), 0x40);
  EXPECT_EQ(m.m_AddressSpace.ReadByte(0xDFFF), static_cast<uint8_t>(0x3FFF * 5 + 0x40));
  CpuWrite(m, 0xA001, 0x77);
  EXPECT_EQ(m.m_AddressSpace.ReadByte(Kelvrin_Unit::kBatteryRam + 1), 0x77);
  u.MasterPortWrite(0xF0, 2, 0);
  EXPECT_EQ(m.m_AddressSpace.ReadByte(0xA000), 0x55);
}

// ---------------------------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------------------------

TEST_F(KelvrinBoard, WheelsStepByTheStickOrButtonsAndWrapModulo32)
{
  Kelvrin_Unit& u = LoadBoard(0, Plain(0));
  struct Case
  {
    const char* what;
    uint8_t wheel;
    int32_t state;
    uint32_t buttons;
    int stick;
    uint8_t after;
  };
  const Case cases[] = {
      {"centred", 5, 0, 0, 128, 5},
      {"right button", 0, 0, 0x200, 128, 3},
      {"right button while racing", 0, 0x80, 0x200, 128, 31},
      {"30 + 3 wraps", 30, 0, 0x200, 128, 1},
      {"left button turns negative", 0x80 | 4, 0, 0x100, 128, 0x80 | 7},
      {"left beats right", 0, 0, 0x300, 128, 0x80 | 3},
      {"full stick left", 0, 0, 0, 0, 0x80 | 3},
      {"full stick right", 0, 0x80, 0, 255, 31},
      {"small stick move", 7, 0, 0, 128 + 39, 7},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    u.m_PlayerInputs[0].wheel = c.wheel;
    u.m_nGameStateCopy = c.state;
    m_fw->SetPad(0, c.buttons, c.stick);
    u.UpdateInputs();
    EXPECT_EQ(u.m_PlayerInputs[0].wheel, c.after);
  }
}

TEST_F(KelvrinBoard, StartButtonsClearTheirSwitchBitsAndPedalsFollowTheButton)
{
  Kelvrin_Unit& u = LoadBoard(0, Plain(0));
  m_fw->SetPad(0, 0x10);
  m_fw->SetPad(1, 0);
  m_fw->SetPad(2, 0x40000 | 0x2000000);
  u.UpdateInputs();
  EXPECT_EQ(u.m_nSwitchByte, 0xFF & ~0x10 & ~0x40);
  EXPECT_EQ(u.MasterPortRead(0xC0, 0), 0xAF);
  EXPECT_EQ(u.m_PlayerInputs[2].pedal, 0xFF);
  u.MasterPortWrite(0xFE, 2, 0);
  EXPECT_EQ(u.MasterPortRead(0xFD, 0), 0xFF);
  u.MasterPortWrite(0xFE, 0x11, 0); // the low nibble selects
  EXPECT_EQ(u.MasterPortRead(0xFD, 0), 0);
  // Selects 3 to 5 are reported once, without stopping, and leave the pedal.
  u.MasterPortWrite(0xFE, 2, 0);
  u.MasterPortWrite(0xFE, 3, 0);
  u.MasterPortWrite(0xFE, 5, 0);
  EXPECT_EQ(u.MasterPortRead(0xFD, 0), 0xFF);
  const std::string text = "Hmm.. Maybe the next three cases are used ... 3-5 = wheels";
  EXPECT_NE(m_fw->reports.find(text), std::string::npos);
  EXPECT_EQ(m_fw->reports.find(text), m_fw->reports.rfind(text)) << "reported once";
  EXPECT_EQ(m_fw->reports.find("fatal:"), std::string::npos);
}

TEST_F(KelvrinBoard, PlayerStatusesCountIntoGameRunningAndPlayersInGame)
{
  Kelvrin_Unit& u = LoadBoard(0, Plain(0));
  Z80Processor& m = u.m_Master;
  CpuWrite(m, 0xE010, 0x80);
  CpuWrite(m, 0xE167, 0x83); // bit 7 is dropped: 3 counts
  CpuWrite(m, 0xE267, 0x09);
  CpuWrite(m, 0xE367, 0x40); // the flag: in play but not in the game
  for (int f = 0; f < 5; ++f)
    u.UpdatePlayerStates();
  EXPECT_EQ(u.m_nGameStateCopy, 0x80);
  EXPECT_EQ(u.m_bGameRunning, 0u);
  u.UpdatePlayerStates();
  EXPECT_EQ(u.m_bGameRunning, 1u);
  EXPECT_EQ(u.m_nPlayersInGame, 3u);
  CpuWrite(m, 0xE367, 0x0B);
  for (int f = 0; f < 6; ++f)
    u.UpdatePlayerStates();
  EXPECT_EQ(u.m_nPlayersInGame, 7u);
  EXPECT_EQ(u.m_PlayerStatus[0], 0x03);
  // 4 to 7 reset a counter; other values keep it.
  CpuWrite(m, 0xE167, 0x05);
  CpuWrite(m, 0xE267, 0x01);
  u.UpdatePlayerStates();
  EXPECT_EQ(u.m_PlayerCounters[0], 0);
  EXPECT_EQ(u.m_PlayerCounters[1], 12);
  EXPECT_EQ(u.m_nPlayersInGame, 6u);
}

// ---------------------------------------------------------------------------------------------
// Ports
// ---------------------------------------------------------------------------------------------

TEST_F(KelvrinBoard, MasterPortsFoldBitSixAndTheTrackPackExchangesItsHalves)
{
  struct Case
  {
    uint32_t variant;
    uint8_t port, decoded;
  };
  const Case cases[] = {{0, 0x09, 0x49}, {0, 0x49, 0x49}, {0, 0x89, 0xC9}, {0, 0xC9, 0xC9},
                        {1, 0x09, 0x49}, {1, 0x89, 0x49}, {1, 0x49, 0xC9}, {1, 0xC9, 0xC9},
                        {1, 0x9F, 0x5F}, {1, 0x60, 0x60}, {1, 0xA0, 0xE0}, {0, 0x30, 0x70}};
  for (uint32_t variant : {0u, 1u})
  {
    Kelvrin_Unit& u = LoadBoard(variant, Plain(variant));
    for (const Case& c : cases)
    {
      if (c.variant == variant)
      {
        EXPECT_EQ(u.FoldMasterPort(c.port), c.decoded) << variant << " " << int(c.port);
      }
    }
  }
  // Port 0x89 of the track pack is the video port 9 (mode 1 with increment) ...
  Kelvrin_Unit& u = *m_board;
  u.SetVideoAddressByte(0, 0x10, 0);
  u.m_VideoRegs[0].lowLatch = 0x21;
  u.MasterPortWrite(0x89, 0x43, 0);
  EXPECT_EQ(u.m_Bitmap[0x20], 0x21);
  EXPECT_EQ(u.m_Bitmap[0x21], 0x43);
  EXPECT_EQ(u.m_VideoRegs[0].address, 0x11);
  // ... and 0x49 the slave control port: bit 0 low resets the slave.
  u.m_Slave.m_PC = 0x1234;
  u.MasterPortWrite(0x49, 0xFE, 0);
  EXPECT_EQ(u.m_Slave.m_PC, 0);
}

TEST_F(KelvrinBoard, SlaveControlGivesAnNmiTo66ThenAnInterruptTo38)
{
  Entries e = Plain(0);
  // LD SP,0xF000; EI; HALT. The handlers at 0x38 and 0x66 are NOPs.
  e["cpu2.rom"] = Code(0x2000, {{0, {0x31, 0x00, 0xF0, 0xFB, 0x76}}});
  Kelvrin_Unit& u = LoadBoard(0, e);
  EXPECT_EQ(u.MasterPortRead(0xC1, 0), 0xFF) << "not halted yet";
  u.RunLine(0, 390);
  ASSERT_TRUE(u.m_Slave.m_bHalted);
  EXPECT_EQ(u.MasterPortRead(0xC1, 0), 0xFE) << "0xC1 after HALT";
  u.MasterPortWrite(0xC9, 0xF3, 0);
  Z80Processor& s = u.m_Slave;
  EXPECT_EQ(s.m_SP, 0xEFFC);
  EXPECT_EQ(Word(s, 0xEFFE), 0x0004) << "the NMI took the HALT address";
  EXPECT_EQ(Word(s, 0xEFFC), 0x006A) << "the interrupt came inside the NMI handler";
  EXPECT_EQ(s.m_PC, 0x3C);
  EXPECT_EQ(u.m_nCurrentCPU, 0u) << "the master's again after the calls";
  // With interrupts disabled only the forced NMI is taken.
  u.MasterPortWrite(0xC9, 0xFE, 0); // reset: PC 0, interrupts off
  EXPECT_EQ(s.m_PC, 0);
  s.m_SP = 0xF000;
  u.MasterPortWrite(0xC9, 0xF7, 0);
  EXPECT_EQ(s.m_SP, 0xF000) << "a masked interrupt pushes nothing";
  u.MasterPortWrite(0xC9, 0xFB, 0);
  EXPECT_EQ(s.m_SP, 0xEFFE);
}

TEST_F(KelvrinBoard, SoundStatusTogglesBitSevenWhileAWordIsPending)
{
  Kelvrin_Unit& u = LoadBoard(0, Plain(0));
  u.MasterPortWrite(0xF2, 0x12, 0);
  u.MasterPortWrite(0xF4, 0x00, 0);
  EXPECT_EQ(u.m_nSoundWord, 0x0012);
  const int a = u.MasterPortRead(0xF2, 0), b = u.MasterPortRead(0xF2, 0),
            c = u.MasterPortRead(0xF2, 0);
  EXPECT_NE(a & 0x80, b & 0x80);
  EXPECT_NE(b & 0x80, c & 0x80);
  u.MasterPortWrite(0xF2, 0xFF, 0);
  u.MasterPortWrite(0xF4, 0xFF, 0);
  EXPECT_EQ(u.MasterPortRead(0xF2, 0), 0xFF);
  u.MasterPortWrite(0xF2, 0, 0);
  u.MasterPortWrite(0xF4, 0, 0);
  EXPECT_EQ(u.MasterPortRead(0xF2, 0), 0);
}

TEST_F(KelvrinBoard, FixedAndUnhandledMasterPortReads)
{
  Kelvrin_Unit& u = LoadBoard(0, Plain(0));
  u.MasterPortWrite(0xCB, 0xFF, 0);
  u.m_PlayerInputs[0].wheel = 1;
  u.m_PlayerInputs[1].wheel = 2;
  u.m_PlayerInputs[2].wheel = 3;
  const std::pair<uint8_t, int> reads[] = {{0xC3, 0xFF}, {0xD3, 0xFF}, {0xF9, 1}, {0xFB, 2},
                                           {0xF8, 3},    {0xFE, 0},    {0xFF, 0}, {0xC2, -1},
                                           {0x50, -1},   {0xE0, -1}};
  for (const auto& [port, value] : reads)
    EXPECT_EQ(u.MasterPortRead(port, 0), value) << int(port);
  EXPECT_EQ(u.m_nRenderControl, 0x38);
  // An unhandled port answers from the processor's latch.
  u.m_Master.m_PortLatch[0xE2] = 0x5C;
  u.m_Master.m_AddressSpace.PageTable()[0][0] = 0xDB; // IN A,(0xE2)
  u.m_Master.m_AddressSpace.PageTable()[0][1] = 0xE2;
  u.m_Master.Reset();
  u.m_Master.Execute(1, false, 0x38, 0, false);
  EXPECT_EQ(u.m_Master.m_A, 0x5C);
}

// ---------------------------------------------------------------------------------------------
// Scheduling
// ---------------------------------------------------------------------------------------------

TEST_F(KelvrinBoard, StatusBitOneIsClearDuringTheVerticalBlankOnly)
{
  Entries e = Plain(0);
  // Counts the IN A,(0xD1) loops that saw bit 1 clear (BC, at 0xE000) and set (DE, at 0xE002).
  e["cpu1.rom"] = Code(0x2000, {{0, {0x31, 0x00, 0xF0, 0x01, 0x00, 0x00, 0x11, 0x00, 0x00, 0xDB,
                                     0xD1, 0xE6, 0x02, 0x20, 0x07, 0x03, 0xED, 0x43, 0x00, 0xE0,
                                     0x18, 0xF3, 0x13, 0xED, 0x53, 0x02, 0xE0, 0x18, 0xEC}}});
  Kelvrin_Unit& u = LoadBoard(0, e);
  u.RunFrame();
  const int clear = Word(u.m_Master, 0xE000), set = Word(u.m_Master, 0xE002);
  // 16 lines and the 10-cycle call of 63-cycle loops, 240 lines of 68-cycle loops.
  EXPECT_NEAR(clear, (16 * 390 + 10) / 63, 3);
  EXPECT_NEAR(set, 240 * 390 / 68, 3);
  EXPECT_EQ(u.MasterPortRead(0xD1, 0) & 2, 2) << "set again after the frame";
  EXPECT_EQ(u.MasterPortRead(0xD1, 0) & 1, 1) << "the EEPROM's idle data output";
}

TEST_F(KelvrinBoard, EachLineGivesBothProcessors390CyclesMasterFirstAndTheSlaveItsLine)
{
  Entries e = Plain(0);
  // Master: INC (HL) on 0xE000 forever (LD HL,0xE000; INC (HL); JR -3), 23 cycles a loop.
  e["cpu1.rom"] = Code(0x2000, {{0, {0x21, 0x00, 0xE0, 0x34, 0x18, 0xFD}}});
  // Slave: copies its line from 0xF802 to 0xE000 + line (LD HL,0xF802; LD E,(HL); LD D,0xE0;
  // LD A,E; LD (DE),A; JR back to LD E,(HL)).
  e["cpu2.rom"] = Code(0x2000, {{0, {0x21, 0x02, 0xF8, 0x5E, 0x16, 0xE0, 0x7B, 0x12, 0x18, 0xF9}}});
  Kelvrin_Unit& u = LoadBoard(0, e);
  u.RunLine(7, 390);
  EXPECT_EQ(u.m_Slave.m_AddressSpace.ReadByte(0xF802), 7);
  EXPECT_EQ(u.m_Slave.m_AddressSpace.ReadByte(0xE007), 7);
  EXPECT_EQ(u.m_Slave.m_AddressSpace.ReadByte(0xE008), 0);
  // 10 cycles of set-up, then 23 a loop: 380 / 23 loops, the last one overshooting.
  EXPECT_EQ(u.m_Master.m_AddressSpace.ReadByte(0xE000), 17);
  u.RunFrame();
  for (uint32_t line : {0u, 100u, 255u})
    EXPECT_EQ(u.m_Slave.m_AddressSpace.ReadByte(0xE000 + line), line);
  // A frame is 256 lines of 390 cycles and the 10-cycle call (interrupts stay off here).
  const uint32_t loops = (17 + (256 * 390 + 10) / 23) & 0xFF;
  EXPECT_NEAR(u.m_Master.m_AddressSpace.ReadByte(0xE000), loops, 1);
}
// The line as one 70-cycle Execute after another, without the scheduler's short cut for two
// idle processors.
void RunLineSliceBySlice(Kelvrin_Unit& u, uint8_t line)
{
  Kelvrin_Unit::s_pKelvrinUnit = &u;
  u.SlaveMemoryWrite(0xF802, line);
  *u.m_Slave.m_AddressSpace.GetPointer(0xF802) = line;
  for (int32_t left = Kelvrin_Unit::kLineCycles; left > 0; left -= Kelvrin_Unit::kSliceCycles)
  {
    const int32_t slice = std::min(left, Kelvrin_Unit::kSliceCycles);
    u.m_nCurrentCPU = Kelvrin_Unit::s_nCurrentCPU = 0;
    u.m_Master.Execute(slice, false, 0x38, 0, false);
    u.m_nCurrentCPU = Kelvrin_Unit::s_nCurrentCPU = 1;
    u.m_Slave.Execute(slice, false, 0x38, 0, false);
  }
}

TEST_F(KelvrinBoard, LinesOfHaltedProcessorsEndAsTheirSlicesWould)
{
  // Slave: LD SP,0xF000; EI; HALT; the interrupt counts at 0xE000 (EI; RETI), the NMI at 0xE001
  // (RETN, back to the HALT).
  const Bytes slave = Code(0x2000, {{0, {0x31, 0x00, 0xF0, 0xFB, 0x76}},
                                    {0x38, {0x21, 0x00, 0xE0, 0x34, 0xFB, 0xED, 0x4D}},
                                    {0x66, {0x21, 0x01, 0xE0, 0x34, 0xED, 0x45}}});
  struct Case
  {
    const char* what;
    Bytes master;
    int woken; // NMIs the slave takes
  };
  const Case cases[] = {
      // Both halted from the first instructions.
      {"both halt at once", Code(0x2000, {{0, {0x76}}}), 0},
      // LD B,20; DJNZ $; HALT: the master halts in the line's fourth slice.
      {"the master halts mid-line", Code(0x2000, {{0, {0x06, 0x14, 0x10, 0xFE, 0x76}}}), 0},
      // LD B,12; DJNZ $; LD A,0xF3; OUT (0xC9),A; LD B,12; DJNZ $; LD A,0xF3; OUT (0xC9),A;
      // HALT: the slave is woken twice while halted, the second time by a master that halts
      // right after.
      {"the master wakes the halted slave",
       Code(0x2000, {{0,
                      {0x06, 0x0C, 0x10, 0xFE, 0x3E, 0xF3, 0xD3, 0xC9, 0x06, 0x0C, 0x10, 0xFE, 0x3E,
                       0xF3, 0xD3, 0xC9, 0x76}}}),
       2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Entries e = Plain(0);
    e["cpu1.rom"] = c.master;
    e["cpu2.rom"] = slave;
    Kelvrin_Unit& u = LoadBoard(0, e);
    Kelvrin_Unit reference;
    reference.Load(0);
    for (uint8_t line = 0; line < 4; ++line)
    {
      Kelvrin_Unit::s_pKelvrinUnit = &u;
      u.RunLine(line, Kelvrin_Unit::kLineCycles);
      RunLineSliceBySlice(reference, line);
      for (int cpu = 0; cpu < 2; ++cpu)
      {
        const Z80Processor& a = cpu ? u.m_Slave : u.m_Master;
        const Z80Processor& b = cpu ? reference.m_Slave : reference.m_Master;
        SCOPED_TRACE(::testing::Message() << "line " << int(line) << (cpu ? " slave" : " master"));
        EXPECT_EQ(a.m_nCycles, b.m_nCycles);
        EXPECT_EQ(a.m_PC, b.m_PC);
        EXPECT_EQ(a.m_SP, b.m_SP);
        EXPECT_EQ(a.m_bHalted, b.m_bHalted);
        EXPECT_EQ(a.m_F, b.m_F);
        EXPECT_EQ(Word(a, 0xE000), Word(b, 0xE000));
      }
      EXPECT_EQ(u.m_nCurrentCPU, reference.m_nCurrentCPU);
    }
    EXPECT_TRUE(u.m_Master.m_bHalted);
    EXPECT_TRUE(u.m_Slave.m_bHalted);
    EXPECT_EQ(u.m_Slave.m_AddressSpace.ReadByte(0xE001), c.woken);
    Kelvrin_Unit::s_pKelvrinUnit = &u;
  }
}
// The fuzz targets' LDDR-to-LDD pass, word at a time, against a byte at a time: pairs in every
// lane and across words, runs of 0xED, a last byte that is 0xED, and lengths that end in a
// partial word.
TEST(KelvrinFuzzSupport, LddrBecomesLddWhereverThePairFalls)
{
  auto byByte = [](Bytes b)
  {
    for (size_t i = 0; i + 1 < b.size(); ++i)
      if (b[i] == 0xED && b[i + 1] == 0xB8)
        b[i + 1] = 0xA8;
    return b;
  };
  std::vector<Bytes> cases = {{}, {0xED}, {0xED, 0xB8}, {0xB8, 0xED, 0xB8}, Bytes(40, 0xED)};
  for (size_t lane = 0; lane < 17; ++lane)
  {
    Bytes b(25, 0);
    b[lane] = 0xED;
    b[lane + 1] = 0xB8;
    cases.push_back(b);
  }
  Bytes mixed;
  for (int i = 0; i < 300; ++i)
    mixed.push_back(i % 3 == 2 ? 0xB8 : (i * 7) % 5 == 0 ? 0x12 : 0xED);
  cases.push_back(mixed);
  for (size_t n = 0; n < 20; ++n)
    cases.push_back(Bytes(mixed.begin(), mixed.begin() + static_cast<long>(n)));
  for (const Bytes& b : cases)
  {
    Bytes converted = b;
    kelvrin_fuzz::LddrToLdd(converted.data(), converted.size());
    EXPECT_EQ(converted, byByte(b)) << "length " << b.size();
  }
}
// An archive laid in place in its mapped file reads as the same archive written to a file of
// its own, whatever the archive before it left in the file: entries of every length down to
// none, a short last entry, no entries.
TEST_F(KelvrinBoard, MappedFuzzArchiveReadsAsAWrittenOne)
{
  using Archive = std::vector<std::pair<std::string, Bytes>>;
  const std::vector<std::pair<Archive, uint32_t>> archives = {
      {{{"cpu1.rom", Filled(0x18003, 1)}, {"cpu2.rom", Filled(0xA000, 2)}, {"a.nv", Filled(9, 3)}},
       0},
      {{{"cpu2.rom", Filled(17, 4)}}, 0},
      {{{"x", Filled(1, 5)}, {"kelvrinprom.rom", Filled(0x20001, 6)}, {"y", {}}}, 40},
      {{}, 0},
      {{{"cpu1.rom", Filled(33, 7)}, {"z", Filled(0x4000, 8)}}, 0x7FFF},
  };
  // What the framework reads of each entry: its size and, asked for all of it, what it gives.
  auto read = [](const char* archive, const Archive& entries)
  {
    std::vector<std::pair<int, Bytes>> got;
    EXPECT_EQ(LoadResFile(archive), static_cast<int>(entries.size()));
    for (const auto& e : entries)
    {
      const int h = ResFileOpen(e.first.c_str());
      const int size = ResFileSize(h);
      Bytes bytes(static_cast<size_t>(std::max(size, 0)) + 1, 0xAA);
      const int n = ResFileRead(h, bytes.data(), size);
      bytes.resize(static_cast<size_t>(std::max(n, 0)));
      got.emplace_back(size, bytes);
      ResFileClose(h);
    }
    UnloadResFile();
    return got;
  };
  test_support::MappedArchive mapped(m_root / "host/classic/mapped.sr", 0x30000);
  for (const auto& [entries, shortBy] : archives)
  {
    test_support::WriteArchive(m_root / "host/classic/written.sr", entries, shortBy);
    std::vector<std::pair<std::string, size_t>> sizes;
    for (const auto& e : entries)
      sizes.emplace_back(e.first, e.second.size());
    const std::vector<uint8_t*> where = mapped.Lay(sizes, shortBy);
    ASSERT_EQ(where.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
      std::copy(entries[i].second.begin(), entries[i].second.end(), where[i]);
    const auto written = read("written.sr", entries);
    EXPECT_EQ(read("mapped.sr", entries), written) << entries.size() << " entries";
    for (size_t i = 0; i < written.size(); ++i)
      EXPECT_EQ(written[i].second, entries[i].second) << entries[i].first;
  }
}
} // namespace
} // namespace kelvrintest
