// board_test.cpp -- the tube racer's board: its page map, sound-command port, the 3D pipeline's
// page, the ROM hooks and their handlers, the 68010 build's own instructions and the idle skip,
// and assembled programs that reach the hooks and devices.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/plovzek/plovzek_runner.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/common/ByteOrder.h"

using namespace plovzek_test;

namespace
{
// Accesses no device claimed: the board's own count and the shared handlers' count.
uint64_t Unmapped()
{
  // Tests compare this sum before and after an access, so it need not start at zero and it does
  // not matter which side did the counting. An access counted on both sides would show as 2 and
  // fail the checks that expect exactly 1.
  return g_plovzek.unmapped + BoardUnmappedCount();
}

// Sizes 1 and 2 select the byte and word reads and anything else reads a long. The result is
// widened to 32 bits so that one table can hold expectations of all three sizes.
uint32_t Read(uint32_t a, int size)
{
  return size == 1 ? M68kRead8(a) : size == 2 ? M68kRead16(a) : M68kRead32(a);
}

// Runs one instruction at `pc` with an empty budget; returns its cycle cost.
int32_t StepAt(uint32_t pc)
{
  g_m68k.pc = pc;
  g_m68k.cycles = 0;
  PlovzekM68kRun();
  // With the budget starting at 0, the count ends at minus the instruction's cost: a 4-cycle
  // instruction leaves -4 and this returns 4.
  return -g_m68k.cycles;
}

class PlovzekBoard : public ::testing::Test
{
protected:
  void SetUp() override { FreshBoard(); }
};
} // namespace

// ---- page map -------------------------------------------------------------------------------

TEST_F(PlovzekBoard, PageMapReadsByAddress)
{
  // Plant values that tell the sources apart, so a read served by the wrong device shows up as a
  // wrong value and not as a chance match with an empty memory.
  PutRom16(0x100, 0xBEEF);
  M68kWrite16(0xFF8000, 0x1234);
  PlovzekZpr()[0] = 0xAB;
  g_input.channels[1] = 0x0005;
  g_ioPorts.p1 = 0x0300;
  g_ioPorts.p0 = 0x4321;
  g_input.channels[0] = 0x0021;
  struct Case
  {
    const char* what;
    uint32_t address;
    int size;
    uint32_t value;
    bool unmapped;
  };
  // A value of 0 alone does not tell a refused access from a device that answers 0: the word at
  // 0x604000 and the long at 0x400000 both read 0, and the last column separates them. Merged bits
  // are written out, so 0x60C001 gives 0x21 with 0x18 set, 0x39, and 0xA80000 gives the high byte
  // of 0x0300 with bit 7 set, 0x83. The word at 0xFF4FFF joins the image's last byte, 0xFF, to its
  // first, 0xAB.
  const Case cases[] = {
      {"ROM word", 0x000100, 2, 0xBEEF, false},
      {"page 1", 0x100000, 2, 0, true},
      {"page 2", 0x2FFFFE, 2, 0, true},
      {"page 3 byte", 0x300001, 1, 0, true},
      {"page 4 long", 0x400000, 4, 0, true},
      {"page 5", 0x500000, 2, 0, true},
      {"page 7", 0x700000, 2, 0, true},
      {"page 9", 0x900000, 2, 0, true},
      {"page 13", 0xD00000, 2, 0, true},
      {"page 14", 0xE00000, 2, 0, true},
      {"sound area byte", 0x600010, 1, 0, false},
      {"0x604000 byte", 0x604000, 1, 0, true},
      {"0x60C000 byte: mirror high", 0x60C000, 1, 0x43, false},
      {"0x60C001 byte: bits 3 and 4 set", 0x60C001, 1, 0x21 | 0x18, false},
      {"0x60C002 byte", 0x60C002, 1, 0, true},
      {"0x600000 word", 0x600000, 2, 0, true},
      {"0x604000 word", 0x604000, 2, 0, false},
      {"0x604002 word", 0x604002, 2, 0, true},
      {"0x60C000 word: the mirror", 0x60C000, 2, 0x4321, false},
      {"page 6 long", 0x60C000, 4, 0, true},
      {"0xA80001: channel 1", 0xA80001, 1, 0x05, false},
      {"0xA80000: mirror high, bit 7", 0xA80000, 1, 0x83, false},
      {"0xA80002", 0xA80002, 1, 0, true},
      {"0xB80000 byte", 0xB80000, 1, 0, true},
      {"page 12 byte", 0xC00001, 1, 0, false},
      {"main RAM", 0xFF8000, 2, 0x1234, false},
      {"zero-power RAM", 0xFF4000, 1, 0xAB, false},
      {"zero-power mirror 0xFF5000", 0xFF5000, 1, 0xAB, false},
      {"zero-power mirror 0xFF7000", 0xFF7000, 1, 0xAB, false},
      {"zero-power fill", 0xFF4001, 1, 0xFF, false},
      {"zero-power word across the mirror", 0xFF4FFF, 2, 0xFFAB, false},
      {"below the window, byte", 0xFF3FFF, 1, 0, false},
      {"below the window, word", 0xFF3FFE, 2, 0, true},
      {"page 15 low long", 0xF00000, 4, 0, true},
  };
  for (const Case& c : cases)
  {
    // Both counters are sampled again for each row, so a row is judged by its own read. A refused
    // read must raise each of them by exactly one.
    const uint64_t before = Unmapped(), refused = BoardRefusalCount();
    EXPECT_EQ(Read(c.address, c.size), c.value) << c.what;
    EXPECT_EQ(Unmapped() - before, c.unmapped ? 1u : 0u) << c.what;
    EXPECT_EQ(BoardRefusalCount() - refused, c.unmapped ? 1u : 0u)
        << c.what << ": refused in the log";
  }
}

TEST_F(PlovzekBoard, WritesReachTheirMemories)
{
  // The ROM page keeps what is written, through the flat path and the handlers alike.
  M68kWrite16(0x000200, 0xCAFE);
  // The handler stores the bytes 01 02 03 04 at 0x204 to 0x207. The long read at 0x202 begins two
  // bytes earlier, so it picks up two zero bytes and then 01 02, which also proves the big-endian
  // byte order.
  g_plovzekPages[0].write32(0x000204, 0x01020304);
  EXPECT_EQ(M68kRead32(0x000202), 0x00000102u);
  EXPECT_EQ(PlovzekRom()[0x207], 0x04);
  // The zero-power window: every 4 KB of it is the image.
  M68kWrite8(0xFF6123, 0x5A);
  EXPECT_EQ(PlovzekZpr()[0x123], 0x5A);
  // This long straddles the end of the window. Its high word lands at image offset 0xFFE and its
  // low word wraps to offset 0, where 0xFF4000 shows it, instead of spilling into main RAM at
  // 0xFF8000.
  M68kWrite32(0xFF7FFE, 0x11223344);
  EXPECT_EQ(M68kRead16(0xFF4FFE), 0x1122);
  EXPECT_EQ(M68kRead16(0xFF4000), 0x3344);
  EXPECT_EQ(M68kRead8(0xFF8000), 0) << "main RAM untouched by the window's last long";
  // Below the window writes vanish.
  const uint64_t before = Unmapped();
  // The access size matters here: the byte write is dropped without being counted, while the word
  // write to the same address is dropped and counted.
  M68kWrite8(0xFF3000, 1);
  EXPECT_EQ(Unmapped(), before);
  M68kWrite16(0xFF3000, 1);
  EXPECT_EQ(Unmapped(), before + 1);
  // A long at main RAM's last word is served whole.
  M68kWrite32(0xFFFFFE, 0xA1B2C3D4);
  EXPECT_EQ(M68kRead32(0xFFFFFE), 0xA1B2C3D4u);
  EXPECT_EQ(g_plovzekPages[15].read32(0xFFFFFE), 0xA1B2C3D4u);
}

TEST_F(PlovzekBoard, AdspPageWordWrites)
{
  struct Case
  {
    uint32_t address;
    uint16_t value;
    uint8_t* memory; // null: nothing stored
    uint32_t offset;
  };
  // The 0x80C012 row stores at offset 0x12, the place that 0x808012 also reaches, and the 0x814022
  // row does the same for program RAM at offset 0x22. The two data-RAM rows use neighbouring
  // words, which the long read at the end of the test relies on.
  const Case cases[] = {
      {0x807FFE, 0x1111, nullptr, 0},
      {0x808010, 0x2222, BoardAdspDataRam(), 0x10},
      {0x80C012, 0x3333, BoardAdspDataRam(), 0x12},
      {0x810020, 0x4444, BoardAdspProgramRam(0), 0x20},
      {0x814022, 0x5555, BoardAdspProgramRam(0), 0x22},
      {0x840000, 0x6666, nullptr, 0},
  };
  for (const Case& c : cases)
  {
    M68kWrite16(c.address, c.value);
    if (c.memory)
    {
      // The memory holds its words in little-endian order although the processor is big-endian.
      // The raw bytes are therefore read with Le16, while a read through the map must return the
      // value as written.
      EXPECT_EQ(Le16(c.memory + c.offset), c.value) << std::hex << c.address;
      EXPECT_EQ(M68kRead16(c.address), c.value) << std::hex << c.address;
    }
  }
  EXPECT_EQ(M68kRead16(0x808012), 0x3333) << "both halves of the data-RAM view are one memory";
  // The port registers are the shared ones: latch 6 cleared sets the mode's hold bit.
  M68kWrite16(0x81800C, 0);
  EXPECT_EQ(g_adspPort.h & 1, 1);
  const uint64_t before = Unmapped();
  M68kWrite8(0x808000, 1);
  EXPECT_EQ(Unmapped(), before + 1) << "byte writes are unmapped";
  // A long read here is two word reads with the lower address in the high half: 0x2222 from offset
  // 0x10, then 0x3333 from offset 0x12.
  EXPECT_EQ(M68kRead32(0x808010), 0x22223333u);
}

TEST_F(PlovzekBoard, ConvertersAndSwitchesAreTheSharedLatches)
{
  for (int c = 0; c < PLOVZEK_INPUT_CHANNELS; c++)
    EXPECT_EQ(PlovzekInputRead16(c), g_plovzekInputInitial[c]);
  EXPECT_EQ(PlovzekInputRead16(14), 0);
  EXPECT_EQ(g_input.testSwitch, 1) << "channel 0 = 33 has bit 5: access flag on";
  // Both values are wider than a byte, so the reads show which part is returned: 0x1C7 comes back
  // as 0xC7 at 0xB00001, and 0xABC as 0xBC at 0xB80001. After 0x80 is written, the same address
  // gives bits 8-11 of 0xABC, which is 0x0A.
  SetInputChannel(5, 0x1C7);
  SetInputChannel(11, 0xABC);
  M68kWrite8(0xB80001, 0x08 | 3);
  EXPECT_EQ(M68kRead8(0xB00001), 0xC7);
  M68kWrite8(0xB80001, 0x40 | 1 << 4);
  EXPECT_EQ(M68kRead8(0xB80001), 0xBC);
  M68kWrite8(0xB80001, 0x80);
  EXPECT_EQ(M68kRead8(0xB80001), 0x0A) << "bit 15 of latch 2: bits 8-11";
  M68kWrite8(0xB00000, 0x7E);
  EXPECT_EQ(M68kRead8(0xB00000), 0x7E);
  // Page 6 above 0x603FFF: the shared word writes.
  M68kWrite16(0x608000, 9);
  EXPECT_EQ(g_ioPorts.port608000, 9);
}

// ---- sound-command port ----------------------------------------------------------------------

TEST_F(PlovzekBoard, SoundCommandsBehindAStopOrAPriorityCall)
{
  struct Case
  {
    std::vector<uint8_t> writes;
    uint8_t pending20;
  };
  // The order of the writes decides the mark. A 0 still pending turns a later 20's mark from 1
  // into 0x11, and a pending 1 keeps it at 0 even when a 0 came first. A 0 written after the 20
  // leaves the mark at 1.
  const Case cases[] = {
      {{20}, 1}, {{0, 20}, 0x11}, {{1, 20}, 0}, {{0, 1, 20}, 0}, {{20, 0}, 1},
  };
  for (const Case& c : cases)
  {
    // Marks left by the previous row would change how this row's commands are taken, so each row
    // starts from a reset port.
    PlovzekResetSoundPort();
    for (uint8_t v : c.writes)
      M68kWrite8(0x600000, v);
    EXPECT_EQ(g_plovzekSound[20].pending, c.pending20) << c.writes.size();
    // The command number is recorded even in the rows where the pending mark stays 0.
    EXPECT_EQ(g_plovzekSound[20].command, 20);
  }
  PlovzekResetSoundPort();
  M68kWrite8(0x600000, 0);
  EXPECT_EQ(g_plovzekSound[0].pending, 1);
  M68kWrite8(0x600001, 30);
  M68kWrite8(0x603FFE, 31);
  EXPECT_EQ(g_plovzekSound[30].pending | g_plovzekSound[31].pending, 0)
      << "other addresses ignored";
  // Set the flag first, so that the reset's clearing of it can be seen.
  g_plovzek.modeFlag = 1;
  PlovzekResetSoundPort();
  for (const PlovzekSoundCommand& r : g_plovzekSound)
    ASSERT_TRUE(r.command == 0 && r.pending == 0 && r.first == 0 && r.second == 0x2000);
  EXPECT_EQ(g_plovzek.modeFlag, 0);
  EXPECT_EQ(g_plovzek.romScale, 3);
}

// ---- the pipeline's start --------------------------------------------------------------------

TEST_F(PlovzekBoard, OnlyAZeroWordAt0x80BFFEStarts)
{
  struct Case
  {
    const char* what;
    uint32_t address;
    uint16_t value;
    int size;
    bool starts;
  };
  // Each row after the first changes one thing about the write that starts a run: the value, the
  // address, the mirror or the size. The mirror row reaches the same memory word, and the long
  // covers it too, yet neither starts a run, so the trigger depends on the address and width of
  // the write and not on the memory changing.
  const Case cases[] = {
      {"0 to 0x80BFFE", 0x80BFFE, 0, 2, true},
      {"1 to 0x80BFFE", 0x80BFFE, 1, 2, false},
      {"0 to 0x80BFFC", 0x80BFFC, 0, 2, false},
      {"0 to the mirror 0x80FFFE", 0x80FFFE, 0, 2, false},
      {"a long of 0 over 0x80BFFC", 0x80BFFC, 0, 4, false},
  };
  for (const Case& c : cases)
  {
    FreshBoard();
    // 0x3FFE is the offset of 0x80BFFE in data RAM. The filler 0x7777 differs from every value
    // written or left there, so a write that was not stored would be noticed.
    PutLe16(BoardAdspDataRam() + 0x3FFE, 0x7777);
    const uint32_t starts = g_plovzek.adspStarts;
    g_m68k.cycles = 100000;
    if (c.size == 2)
      M68kWrite16(c.address, c.value);
    else
      M68kWrite32(c.address, c.value);
    EXPECT_EQ(g_plovzek.adspStarts - starts, c.starts ? 1u : 0u) << c.what;
    EXPECT_EQ(g_m68k.cycles, c.starts ? 100000 - PLOVZEK_COPROCESSOR_CYCLES : 100000) << c.what;
    // Stored; a run then leaves -1 there.
    if (c.address == 0x80BFFE || c.address == 0x80FFFE)
    {
      // The starting row stores 0, but the run has already replaced it with 0xFFFF by the time it
      // is read. The other two rows checked here keep what was written, 1 and 0.
      EXPECT_EQ(M68kRead16(0x80BFFE), c.starts ? 0xFFFF : c.value) << c.what << ": stored";
    }
  }
}

TEST_F(PlovzekBoard, StartsAlternateTheBanksAndRunTheCompletion)
{
  // Marks above the words a run with no objects writes.
  PutLe16(BoardAdspProgramRam(0) + 0x2000, 0xB001);
  PutLe16(BoardAdspProgramRam(1) + 0x2000, 0xB002);
  PutLe16(BoardAdspDataRam() + 2 * 0xA00, 0xFFFF);
  struct Step
  {
    int runBank, shownAfter, flagAfter;
  };
  // Flag 0: bank 2 while the pipeline runs, bank 1 afterwards; flag 1 the other way round.
  const Step steps[] = {{2, 1, 1}, {1, 2, 0}, {2, 1, 1}};
  for (const Step& s : steps)
  {
    // One write carries the whole cycle: when it returns, the run and its completion are over, the
    // busy flag is down and the bank flag has flipped. adspRunBank and adspRunBusy still hold the
    // state from during the run. The mark is read at offset 0x2000 of the bank window, so it tells
    // which bank is shown.
    M68kWrite16(0x80BFFE, 0);
    EXPECT_EQ(g_plovzek.adspRunBank, s.runBank);
    EXPECT_EQ(g_plovzek.adspRunBusy, 1);
    EXPECT_EQ(g_plovzek.adspBusy, 0);
    EXPECT_EQ(M68kRead16(0x812000), s.shownAfter == 1 ? 0xB001 : 0xB002);
    EXPECT_EQ(g_plovzek.adspBankFlag, s.flagAfter);
  }
  // The completion service: a set status word is cleared, otherwise two main-RAM words (the
  // pipeline held, since a run clears that word before each object).
  AdspPortWrite16(0x818000 + 2 * 6, 0);
  M68kWrite16(0xFF9BB4, 0);
  M68kWrite16(0xFF9C72, 0x55);
  // The first start finds 3 in the status word, clears it and leaves the two main-RAM words alone.
  // The second finds 0 there and takes the other path, which sets 0xFF9BB4 to 1 and 0xFF9C72 to 0.
  M68kWrite16(0x80BFC6, 3);
  M68kWrite16(0x80BFFE, 0);
  EXPECT_EQ(M68kRead16(0x80BFC6), 0);
  EXPECT_EQ(M68kRead16(0xFF9BB4), 0);
  EXPECT_EQ(M68kRead16(0xFF9C72), 0x55);
  M68kWrite16(0x80BFFE, 0);
  EXPECT_EQ(M68kRead16(0xFF9BB4), 1);
  EXPECT_EQ(M68kRead16(0xFF9C72), 0);
}

// ---- ROM hooks -------------------------------------------------------------------------------

namespace
{
uint32_t s_seen = 0;
uint32_t Yes(uint32_t target)
{
  s_seen = target;
  return 1;
}
uint32_t No(uint32_t target)
{
  s_seen = target;
  return 0;
}
} // namespace

TEST_F(PlovzekBoard, HookWalkByTypeAndOrder)
{
  g_m68k.pc = 0x1236;
  struct Case
  {
    const char* what;
    uint32_t site, target, result;
  };
  // A replacement record matches on the target and a call-site record on the site. That is why
  // 0x24C96 passed as a target changes nothing, although the same number is a hooked site.
  const Case cases[] = {
      {"replaced target", 0x1000, 0x2D2AC, 0x2D34C},
      {"replaced target 0x2FD34", 0x1000, 0x2FD34, 0x2FD6E},
      {"replaced by itself", 0x1000, 0x2FBCA, 0x2FBCA},
      {"a call site", 0x24F20, 0x5000, 0x5000},
      {"a call-site address as the target", 0x1000, 0x24C96, 0x24C96},
      {"no record", 0x1000, 0x12345, 0x12345},
      {"behind the end record", 0x1000, 0x296AA, 0x296AA},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlovzekCheckRomHook(c.site, c.target), c.result) << c.what;
  // A record past the end never acts; type 4 lets its handler decide.
  g_plovzekHooks[14] = {0x5000, 0x6000, &Yes, 1};
  EXPECT_EQ(PlovzekCheckRomHook(0x1000, 0x5000), 0x5000u);
  g_plovzekHooks[13] = {0x7000, 0, &Yes, 4};
  // When the handler returns 1, the result is the current pc, 0x1236, with bit 28 set, in place of
  // the target. When it returns 0, the target comes back unchanged.
  EXPECT_EQ(PlovzekCheckRomHook(0x1000, 0x7000), 0x1236u | 0x10000000u);
  EXPECT_EQ(s_seen, 0x7000u);
  g_plovzekHooks[13] = {0x7000, 0, &No, 4};
  EXPECT_EQ(PlovzekCheckRomHook(0x1000, 0x7000), 0x7000u);
  g_plovzekHooks[13].type = 3;
  EXPECT_EQ(PlovzekCheckRomHook(0x1000, 0x5000), 0x6000u) << "other types are skipped";
}

TEST_F(PlovzekBoard, PlayerAndModeHooks)
{
  struct Case
  {
    uint32_t site;
    int8_t playersBefore, modeBefore, players, mode;
  };
  // The sites differ in how they treat the mode: the first three clear it, 0x24BD6 sets it, and
  // the rows for 0x2A5F6 and 0x2A6F2 expect it to stay at 1 and at 0. In each row the player count
  // starts at the opposite of its expected value, so a hook that did nothing would fail.
  const Case cases[] = {
      {0x24F20, 0, 1, 1, 0}, {0x24C96, 1, 1, 0, 0}, {0x24ED8, 1, 1, 0, 0},
      {0x2A5F6, 0, 1, 1, 1}, {0x2A6F2, 0, 0, 1, 0}, {0x24BD6, 0, 0, 1, 1},
  };
  for (const Case& c : cases)
  {
    g_plovzek.playersInGame = c.playersBefore;
    g_plovzek.modeFlag = c.modeBefore;
    PlovzekCheckRomHook(c.site, 0x1000);
    EXPECT_EQ(g_plovzek.playersInGame, c.players) << std::hex << c.site;
    EXPECT_EQ(g_plovzek.modeFlag, c.mode) << std::hex << c.site;
  }
  // Mode start centres channels 2 and 4 only when the mode was off.
  g_plovzek.modeFlag = 0;
  SetInputChannel(2, 7);
  SetInputChannel(4, 9);
  PlovzekCheckRomHook(0x24BD6, 0x1000);
  EXPECT_EQ(PlovzekInputRead16(2), 128);
  EXPECT_EQ(PlovzekInputRead16(4), 128);
  SetInputChannel(2, 7);
  // The first call left the mode on, so this one must not touch the channel and the 7 survives.
  PlovzekCheckRomHook(0x24BD6, 0x1000);
  EXPECT_EQ(PlovzekInputRead16(2), 7);
}

TEST_F(PlovzekBoard, CounterAndFrameEndHooks)
{
  // A nonzero word here makes the start hook set the counter to -1, its stopped state. The 7
  // planted next in 0xFF9BB4 is a value the running counter is not expected to write, so any step
  // would show.
  M68kWrite16(0xFF9BC8, 1);
  PlovzekCheckRomHook(0x1000, 0x2C33E);
  EXPECT_EQ(g_plovzek.counter, -1);
  M68kWrite16(0xFF9BB4, 7);
  PlovzekCheckRomHook(0x2C382, 0x1000);
  EXPECT_EQ(g_plovzek.counter, -1) << "a stopped counter does not step";
  EXPECT_EQ(M68kRead16(0xFF9BB4), 7);
  M68kWrite16(0xFF9BC8, 0);
  PlovzekCheckRomHook(0x1000, 0x2C33E);
  EXPECT_EQ(g_plovzek.counter, 0);
  EXPECT_EQ(M68kRead16(0xFF9BB4), 0);
  // The word stays 0 through step 50, becomes 1 at step 51 and must still be 1 at step 52.
  for (int i = 1; i <= 52; i++)
  {
    PlovzekCheckRomHook(0x2C382, 0x1000);
    EXPECT_EQ(M68kRead16(0xFF9BB4), i >= 51 ? 1 : 0) << i;
  }
  // Frame end: only while 0xFFDB48 is 0.
  g_gspHostControl = 0x3880;
  M68kWrite16(0xFF8014, 5);
  M68kWrite16(0xFFDB36, 9);
  M68kWrite16(0xFFDB48, 2);
  PlovzekCheckRomHook(0x1000, 0x2FBCA);
  EXPECT_EQ(g_gspHostControl, 0x3880);
  M68kWrite16(0xFFDB48, 0);
  // With the gate word at 0 the hook runs: it sets the gate to 0xFFFF, clears bit 7 of the host
  // control (0x3880 to 0x3800) and stores the difference of the two planted words. 5 - 9 is -4,
  // kept as 0xFFFC.
  PlovzekCheckRomHook(0x1000, 0x2FBCA);
  EXPECT_EQ(M68kRead16(0xFFDB48), 0xFFFF);
  EXPECT_EQ(g_gspHostControl, 0x3800);
  EXPECT_EQ(g_gspPort.controlHigh, 0x3800);
  EXPECT_EQ(g_gspPort.controlLow, 0);
  EXPECT_EQ(M68kRead16(0xFF9BAA), static_cast<uint16_t>(5 - 9));
}

TEST_F(PlovzekBoard, LevelHandOverWritesThroughTheStack)
{
  struct Case
  {
    int8_t level;
    uint16_t q, v;
    uint32_t stack;
  };
  // In these rows q is the level divided by 3 and rounded down: 14 gives 4, 85 gives 28 and 3
  // gives 1. The long at the stack pointer is v + 12, so level 14 leaves 80 there.
  const Case cases[] = {{14, 4, 68, 0xFF9000},
                        {85, 28, 478, 0xFF9000},
                        {0, 0, 0, 0xFF9000},
                        // A stack in the zero-power window: the long goes there through the map.
                        {3, 1, 17, 0xFF4100}};
  for (const Case& c : cases)
  {
    g_plovzek.level = c.level;
    // The high halves are filled to show that the hook replaces just the low words of D0 and D3.
    g_m68k.d[0] = 0xAAAA5555;
    g_m68k.d[3] = 0xBBBB0000;
    g_m68k.a[7] = c.stack;
    PlovzekCheckRomHook(0x3E46C, 0x1000);
    EXPECT_EQ(M68kRead16(0xFFDE58), c.q);
    EXPECT_EQ(g_m68k.d[0], 0xAAAA0000u | c.v);
    EXPECT_EQ(g_m68k.d[3], 0xBBBB0000u | c.v);
    EXPECT_EQ(M68kRead32(c.stack), c.v + 12u);
  }
}

TEST_F(PlovzekBoard, ListCopyClampsItsCountAndStaysInTheImage)
{
  struct Case
  {
    int16_t n;
    uint32_t address;
    int copied;
  };
  const uint32_t list = 0xFFFA0050;
  const Case cases[] = {
      {2, list, 2},
      {0, list, 0},
      {-5, list, 0},
      {0x7FFF, list, 8191},
      // The image's last words: what would leave it is dropped.
      {8, 0xFFFFFFC0, 8},
  };
  for (const Case& c : cases)
  {
    FreshBoard();
    uint8_t* bank = AdspCurrentBank();
    // Word 0 of the bank is the signed count and the list follows from word 1. Each list word
    // carries its own index, so a shifted or skipped copy is caught at the exact word.
    PutLe16(bank, static_cast<uint16_t>(c.n));
    for (int k = 1; k < 8192; k++)
      PutLe16(bank + 2 * k, static_cast<uint16_t>(0x4000 + k));
    g_gspPort.address = c.address;
    PlovzekCheckRomHook(0x1000, 0x2F018);
    // The port address counts bits, so a word moves it by 16, and the leading 0x7000 word counts
    // as well: n = 2 advances it by 48. It moves by the full amount even where words fall outside
    // the image, as in the last row.
    EXPECT_EQ(g_gspPort.address, c.address + static_cast<uint32_t>(c.copied + 1) * 16) << c.n;
    // Turns the bit address into a byte offset in the image, relying on 32-bit wrap: 0xFFFA0050 +
    // 0x400000 wraps to 0x3A0050, and dividing by 8 gives 0x7400A.
    const uint32_t at = (c.address + 0x400000u) >> 3;
    const auto word = [](uint32_t byte)
    { return byte + 1 < BOARD_GSP_RAM_SIZE ? Le16(BoardGspRam() + byte) : -1; };
    EXPECT_EQ(word(at), 0x7000) << c.n;
    for (int k = 1; k <= c.copied; k++)
    {
      if (at + 2 * k + 1 < BOARD_GSP_RAM_SIZE)
      {
        ASSERT_EQ(word(at + 2 * k), 0x4000 + k) << c.n << " word " << k;
      }
    }
    if (at + 2 * c.copied + 3 < BOARD_GSP_RAM_SIZE)
    {
      EXPECT_EQ(word(at + 2 * c.copied + 2), 0) << c.n << ": nothing past n";
    }
  }
}

// ---- the 68010 build -------------------------------------------------------------------------

TEST_F(PlovzekBoard, MovesTrapvAndRtrOnlyTakeTheirFetch)
{
  // Vector 7 lies at byte 28 and is made to point at 0x900. A trap that was taken would move the
  // pc there and lower A7, so the pc and stack checks below rule it out.
  PutRom16(4 * 7, 0);
  PutRom16(4 * 7 + 2, 0x0900); // the TRAPV vector: moveq #9,d0 there
  PutRom16(0x900, 0x7009);
  // TRAPV with V set: no trap, 4 cycles.
  PutRom16(0x400, 0x4E76);
  g_m68k.flagV = 1;
  g_m68k.a[7] = 0xFF9000;
  EXPECT_EQ(StepAt(0x400), 4);
  EXPECT_EQ(g_m68k.pc, 0x402u);
  EXPECT_EQ(g_m68k.a[7], 0xFF9000u);
  // MOVES takes no extension word: the word after it runs as the next instruction.
  PutRom16(0x410, 0x0E50);
  PutRom16(0x412, 0x7005); // moveq #5,d0
  g_m68k.d[0] = 0;
  EXPECT_EQ(StepAt(0x410), 4);
  EXPECT_EQ(g_m68k.pc, 0x412u);
  EXPECT_EQ(g_m68k.d[0], 0u);
  StepAt(0x412);
  EXPECT_EQ(g_m68k.d[0], 5u);
  // RTR pops nothing and leaves the flags.
  PutRom16(0x420, 0x4E77);
  // The words on the stack are chosen so that a real RTR would show: it would pop a condition word
  // of 0, clearing Z, and would raise A7 by 6.
  M68kWrite32(0xFF9000, 0x00000800);
  g_m68k.flagZ = 1;
  g_m68k.flagC = 0;
  EXPECT_EQ(StepAt(0x420), 4);
  EXPECT_EQ(g_m68k.pc, 0x422u);
  EXPECT_EQ(g_m68k.a[7], 0xFF9000u);
  EXPECT_EQ(g_m68k.flagZ, 1u);
  EXPECT_EQ(g_m68k.flagC, 0u);
}

TEST_F(PlovzekBoard, EveryJsrFormAsksTheHooks)
{
  struct Case
  {
    const char* what;
    uint32_t at;
    std::vector<uint16_t> code;
    int steps;
    uint32_t returnAddress;
  };
  // The displacement counts from the extension word at 0x2D002, so it is 0x2AA, and the code has
  // to sit within 16-bit reach of the target. The (a0) form needs two steps because a LEA loads
  // the register first, which puts the return address at 0x408.
  const Case cases[] = {
      {"jsr abs.l", 0x400, {0x4EB9, 0x0002, 0xD2AC}, 1, 0x406},
      {"jsr (a0)", 0x400, {0x41F9, 0x0002, 0xD2AC, 0x4E90}, 2, 0x408},
      {"jsr d16(pc)", 0x2D000, {0x4EBA, 0x2D2AC - 0x2D002}, 1, 0x2D004},
  };
  for (const Case& c : cases)
  {
    FreshBoard();
    for (size_t i = 0; i < c.code.size(); i++)
      PutRom16(c.at + 2 * static_cast<uint32_t>(i), c.code[i]);
    g_m68k.a[7] = 0xFF9000;
    g_m68k.pc = c.at;
    for (int i = 0; i < c.steps; i++)
      StepAt(g_m68k.pc);
    // The hook changes where the call goes, not what it pushes: the pc is the replacement, while
    // the stack still holds the address after the JSR.
    EXPECT_EQ(g_m68k.pc, 0x2D34Cu) << c.what;
    EXPECT_EQ(g_m68k.a[7], 0xFF8FFCu) << c.what;
    EXPECT_EQ(M68kRead32(0xFF8FFC), c.returnAddress) << c.what;
  }
}

TEST_F(PlovzekBoard, ResetAndInterruptLeaveTheGraphicsProgram)
{
  // The first long, 0x00FFF000, is the reset's stack pointer and the second, 0x00000400, its start
  // pc.
  PutRom16(0, 0x00FF);
  PutRom16(2, 0xF000);
  PutRom16(4, 0x0000);
  PutRom16(6, 0x0400);
  PlovzekGspHleInstance().halted = 0;
  g_m68k.d[3] = 7;
  PlovzekM68kInterrupt(5);
  PlovzekM68kReset();
  EXPECT_TRUE(PlovzekGspHleExists());
  EXPECT_EQ(PlovzekGspHleInstance().halted, 0u) << "the reset does not re-create it";
  EXPECT_EQ(g_m68k.pc, 0x400u);
  EXPECT_EQ(g_m68k.a[7], 0xFFF000u);
  EXPECT_EQ(g_m68k.d[3], 0u);
  EXPECT_EQ(g_m68k.sr, 0xFFFF);
  EXPECT_EQ(g_m68k.cycles, 1 - 16);
  // The sum is 5 when all five flags are 1, in step with the status register's 0xFFFF. That value
  // also sets the interrupt mask to 7, which is why the level 5 request further down has to wait.
  EXPECT_EQ(g_m68k.flagC + g_m68k.flagV + g_m68k.flagZ + g_m68k.flagN + g_m68k.flagX, 5u);
  // Level 5 under the reset's mask waits; lowered, it is taken through its autovector.
  PutRom16(0x74, 0);
  PutRom16(0x76, 0x0800);
  PlovzekM68kInterrupt(5);
  EXPECT_EQ(g_m68k.pendingIrq[5], 1u);
  g_m68k.sr = 0x2000;
  M68kCheckInterrupts();
  EXPECT_EQ(g_m68k.pc, 0x800u);
  EXPECT_EQ(g_m68k.pendingIrq[5], 0u);
}

TEST(PlovzekIdle, TheShiftAt0x1A712EndsTheSlice)
{
  if (!BootProgram("idle"))
    GTEST_SKIP() << "no assembled programs in this build";
  // The instruction after the shift, on its own.
  PlovzekM68kReset();
  // The cost is measured rather than written as a number, so the stopping row below follows the
  // processor's own timing.
  const int32_t addqCost = StepAt(0x1A714);
  ASSERT_GT(addqCost, 0);
  struct Case
  {
    const char* what;
    uint32_t word, away;
    bool stops;
  };
  // The low bit of the word becomes X: 2 shifts out a 0 and 3 shifts out a 1. A nonzero `away`
  // runs the shift at another address, so the rows show that both the address and X = 0 are
  // needed.
  const Case cases[] = {
      {"X = 0 at 0x1A712", 2, 0, true},
      {"X = 1 at 0x1A712", 3, 0, false},
      {"X = 0 elsewhere", 2, 1, false},
  };
  for (const Case& c : cases)
  {
    BootProgram("idle");
    g_m68k.d[1] = c.word;
    g_m68k.d[2] = c.away;
    RunSlice(400);
    if (c.stops)
    {
      EXPECT_EQ(g_m68k.d[7], 1u) << c.what << ": exactly one more instruction";
      EXPECT_EQ(g_m68k.d[6], 0u) << c.what;
      // The skip leaves a budget of 1, enough for one more instruction to start. Its cost then
      // takes the count to 1 - addqCost; a cost of 4 would leave -3.
      EXPECT_EQ(g_m68k.cycles, 1 - addqCost) << c.what << ": the rest of the slice dropped";
    }
    else
    {
      EXPECT_EQ(g_m68k.d[6], 1u) << c.what;
      EXPECT_LT(g_m68k.cycles, 0) << c.what;
      EXPECT_GT(g_m68k.cycles, -12) << c.what << ": the slice ran out on its own";
    }
  }
}

// ---- programs --------------------------------------------------------------------------------

TEST(PlovzekPrograms, AProgramReachesItsHooks)
{
  if (!BootProgram("hooks"))
    GTEST_SKIP() << "no assembled programs in this build";
  // The results below are read from memory the program fills in, so a run that does not finish
  // ends the test here.
  ASSERT_TRUE(RunUntil(0xFF81FE));
  EXPECT_EQ(M68kRead32(0xFF8100), 2u) << "0x2D2AC replaced by 0x2D34C";
  EXPECT_EQ(M68kRead32(0xFF8104), 3u) << "the call at 0x24F20 still made";
  EXPECT_EQ(g_plovzek.playersInGame, 1);
  // These match the level 14 row of the hand-over test: v is 68, q is 4 and the stacked long is 68
  // + 12.
  EXPECT_EQ(M68kRead16(0xFF8108), 68);
  EXPECT_EQ(M68kRead16(0xFF810A), 68);
  EXPECT_EQ(M68kRead32(0xFF810C), 80u) << "the long above the return address";
  EXPECT_EQ(M68kRead16(0xFFDE58), 4);
  EXPECT_EQ(M68kRead16(0xFF8110), 0) << "50 steps";
  EXPECT_EQ(M68kRead16(0xFF8112), 1) << "51 steps";
  EXPECT_EQ(M68kRead16(0xFF9BAA), 70);
  EXPECT_EQ(M68kRead16(0xFFDB48), 0xFFFF);
  EXPECT_EQ(M68kRead32(0xFF8114), 6u) << "the list copy continues at 0x2F060";
  const uint32_t at = (0xFFFA0050u + 0x400000u) >> 3;
  EXPECT_EQ(Le16(BoardGspRam() + at), 0x7000);
  EXPECT_EQ(Le16(BoardGspRam() + at + 2), 0x1111);
  EXPECT_EQ(Le16(BoardGspRam() + at + 4), 0x2222);
  // 48 bits are three words: the leading 0x7000 and the two list entries.
  EXPECT_EQ(g_gspPort.address, 0xFFFA0050u + 48);
}

TEST(PlovzekPrograms, SoundPortPipelineAndListTrigger)
{
  if (!BootProgram("devices"))
    GTEST_SKIP() << "no assembled programs in this build";
  // Different marks in word 0 of each bank let the program's window reads show which bank it saw.
  // The 0xFFFF in data RAM leaves the run without objects.
  PutLe16(BoardAdspProgramRam(0), 0xB001);
  PutLe16(BoardAdspProgramRam(1), 0xB002);
  PutLe16(BoardAdspDataRam() + 2 * 0xA00, 0xFFFF);
  ASSERT_TRUE(RunUntil(0xFF82FE));
  EXPECT_EQ(g_plovzekSound[0].pending, 1);
  EXPECT_EQ(g_plovzekSound[20].pending, 0x11);
  EXPECT_EQ(M68kRead8(0xFF8200), 0x21 | 0x18);
  // The window shows the bank the run before wrote: bank 1 untouched, then the first run's
  // empty result in bank 2 (its order's -1 at word 3).
  EXPECT_EQ(M68kRead16(0xFF8202), 0xB001);
  EXPECT_EQ(M68kRead16(0xFF8204), 3);
  EXPECT_EQ(g_plovzek.adspStarts, 2u);
  EXPECT_EQ(g_plovzekGspList.listsRun, 1u);
  // Offset 0x26 is word 0x13, and the expected value is 67 minus that index, 48. The draw flags
  // follow the same pattern from word 0x11, giving 50, so a header field read from the wrong word
  // gives a different number.
  EXPECT_EQ(g_plovzekGspList.clearColour, 67 - 0x13) << "the header's word at +0x26";
  EXPECT_EQ(g_plovzekGspList.drawFlags, 67 - 0x11);
  EXPECT_EQ(GspRamRead16(PLOVZEK_LIST0), 0) << "the trigger word cleared";
  EXPECT_EQ(PlovzekGspHleInstance().pendingClear, PLOVZEK_FRAME0);
}
