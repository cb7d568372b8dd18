// board_test.cpp -- the polygon driving board: memory map, devices and inputs, math device and
// ROM hooks, driven by 68010 programs assembled in the build where the processor is the natural
// driver and through the page table otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tarnvelo/board_runner.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/Tarnvelo_Unit/include/MathDevice.h"
#include "voruzid/Tarnvelo_Unit/include/RomHooks.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"

using namespace tarnvelo_test;

namespace
{
// The flags the ROM hooks set live for the whole program; each test starts them afresh.
void ClearProgramFlags()
{
  g_input.steeringEnabled = 0;
  g_input.gameRunning = 0;
  g_input.menuWheel = 0;
  // Assigning an empty record returns the command, the parameter count and the parameters to their
  // initial values, so a command left by an earlier test cannot answer a read in this one.
  g_math = {};
}

// Fixture for tests that run an assembled image. Each test calls Boot itself with the image's
// name, so the board does not exist in a usable state before that call and anything the test
// plants in memory has to come after it.
class BoardProgram : public ::testing::Test
{
protected:
  void Boot(const std::string& name)
  {
    if (ProgramDir().empty())
      GTEST_SKIP() << "no m68k-linux-gnu-as in this build: the assembled 68010 programs are absent";
    ClearProgramFlags();
    ASSERT_TRUE(BootProgram(name)) << "missing program image " << name;
  }
};

// A board with no program: the page table installed over cleared memories.
class Board : public ::testing::Test
{
protected:
  // The buffers are allocated first because the page table names them. The opcode table is not
  // built here, so these tests reach the board through M68kRead and M68kWrite calls and the
  // devices' own functions, without executing instructions.
  void SetUp() override
  {
    ClearProgramFlags();
    BoardAllocate();
    BoardConnectCpu();
  }
};

// ---- memory map --------------------------------------------------------------------------------
TEST_F(BoardProgram, MemoriesAsTheProgramSeesThem)
{
  Boot("memory");
  // Planted after Boot, since the reset inside it fills the NVRAM with 0xFF again. Offset 1078 is
  // 0x436, which the program sees at 0xFF4000 + 0x436 = 0xFF4436.
  BoardNvram()[1078] = 0x5A;
  const uint8_t data_rom_end[4] = {0xD0, 0xD1, 0xD2, 0xD3};
  std::memcpy(BoardDataRom() + BOARD_DATA_ROM_SIZE - 4, data_rom_end, 4);
  // Capturing starts just before the run and ends at GetCapturedStdout, so the exact comparison
  // covers only what the program's own accesses printed.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(RunToIdle());
  // The program's reads of unserved pages are refused in the board's log, once for the kind.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ZOR2: board refused an access to an address no device serves\n");
  EXPECT_GT(BoardUnmappedCount(), 0u);
  // The two counts being equal means that no other kind of refusal happened during the run.
  EXPECT_EQ(BoardRefusalCount(), BoardUnmappedCount());
  // Results the program left in work RAM. The width in `bytes` picks the reader below: a raw byte,
  // Work16 or Work32, with the index being the address minus 0x900000.
  const struct
  {
    uint32_t address;
    uint32_t value;
    int bytes;
    const char* what;
  } cases[] = {
      {0x900000, 0x5678, 2, "a long stored big-endian, its low word read back"},
      {0x900002, 0x0000, 2, "ROM word at 4 (high half of the reset vector)"},
      {0x900004, 0x0000, 2, "a word written to ROM changes nothing"},
      {0x900006, 0x0000, 2, "page 2 reads 0"},
      {0x900008, 0x40, 1, "byte above 0x917FFF"},
      {0x900009, 0x00, 1, "byte below 0x918000"},
      {0x90000A, 0x5A, 1, "NVRAM byte 1078 at 0xFF4436"},
      {0x90000C, 0x3C3D3333, 4, "bank 3's last long wraps to the bank's start"},
      {0x900010, 0x33333333, 4, "bank 3's first long"},
      {0x900014, 0xFFFFCAFE, 4, "only the NVRAM's own bytes took the long"},
      {0x900018, 0x00000000, 4, "past the NVRAM's end"},
      {0x90001C, 0x00000BAD, 4, "main RAM's last word (the long's rest is in the guard bytes)"},
      {0x900020, 0xD0D1D2D3, 4, "the data ROM's last long"},
      {0x900024, 0xD0D1D2D3, 4, "the same through the last mirror"},
      {0x900028, 0x41420000, 4, "work RAM's last word the program sees, then its next bytes"},
  };
  for (const auto& c : cases)
  {
    const uint32_t got = c.bytes == 1   ? BoardWorkRam()[c.address - 0x900000]
                         : c.bytes == 2 ? Work16(c.address)
                                        : Work32(c.address);
    EXPECT_EQ(got, c.value) << c.what;
  }
  EXPECT_EQ(BoardRomBank(), 3u);
  const uint8_t main_ram[4] = {0x12, 0x34, 0x56, 0x78};
  // The first long of main RAM is compared byte by byte, which fixes the big-endian storage
  // independently of the read functions.
  EXPECT_EQ(std::memcmp(BoardMainRam(), main_ram, 4), 0);
  EXPECT_EQ(BoardMainRam()[BOARD_MAIN_RAM_SIZE - 2], 0x0B);
  EXPECT_EQ(BoardMainRam()[BOARD_MAIN_RAM_SIZE - 1], 0xAD);
}

TEST_F(Board, FillsAndUnmappedAccessesThroughThePageTable)
{
  EXPECT_EQ(BoardNvram()[0], 0xFF);
  EXPECT_EQ(BoardNvram()[BOARD_NVRAM_SIZE - 1], 0xFF);
  EXPECT_EQ(M68kRead16(0xFF4000), 0xFFFF);
  EXPECT_EQ(M68kRead16(0xFF3FFE), 0) << "below the NVRAM";
  EXPECT_EQ(g_soundPort.channels[7].frequency, 0x2000);
  // Whether an access reaches the unmapped hook, by size and place.
  struct Case
  {
    uint32_t address;
    char op; // b, w, l reads; B, W, L writes
    bool hook;
  };
  const Case cases[] = {
      {0x200000, 'w', true},  {0x7FFFF0, 'L', true},  {0xD12345, 'b', true},
      {0x000010, 'W', true},  {0x0E0000, 'B', true},  {0x0E0000, 'L', true},
      {0x900000, 'l', false}, {0x911000, 'b', false}, {0x911000, 'B', true},
      {0x911000, 'l', true},  {0x940000, 'W', true},  {0x800000, 'w', false},
      {0x80ABCD, 'B', false}, {0x840000, 'w', false}, {0x840000, 'b', false},
      {0x840000, 'l', true},  {0x850000, 'b', true},  {0x85C800, 'l', false},
      {0xC00000, 'b', false}, {0xF00000, 'b', false}, {0xF00000, 'w', true},
      {0xF00000, 'W', true},  {0xFF8000, 'L', false}, {0x600000, 'l', true},
      {0x600002, 'w', true},  {0xA00000, 'l', true},  {0xA0000A, 'w', true},
      {0xB00001, 'B', true},  {0xB80000, 'b', true},  {0x819000, 'w', true},
  };
  for (const Case& c : cases)
  {
    // The count runs on over the whole table, so each case is judged by the difference around its
    // single access. An unserved long must add one, not two.
    const uint64_t before = BoardUnmappedCount();
    switch (c.op)
    {
    case 'b':
      M68kRead8(c.address);
      break;
    case 'w':
      M68kRead16(c.address);
      break;
    case 'l':
      M68kRead32(c.address);
      break;
    case 'B':
      M68kWrite8(c.address, 0x55);
      break;
    case 'W':
      M68kWrite16(c.address, 0x55);
      break;
    default:
      M68kWrite32(c.address, 0x55);
      break;
    }
    EXPECT_EQ(BoardUnmappedCount() - before, c.hook ? 1u : 0u)
        << std::hex << c.address << " " << c.op;
  }
  // Reads that no device serves give 0 after reaching the hook.
  EXPECT_EQ(M68kRead16(0xF00000), 0);
  EXPECT_EQ(M68kRead32(0x911000), 0u);
}

TEST_F(Board, WindowBanksAndFlatBlocksAgreeWithTheHandlers)
{
  // Each 0x8000-byte bank gets its own marker at offset 0x10. For b = 2 the marker 0xB2 goes to
  // ROM offset 0xE0000 + 0x10000 + 0x10 = 0xF0010, and the window at 0x0E0010 must show it once
  // bank 2 is selected.
  for (uint32_t b = 0; b < 4; b++)
    BoardProgramRom()[0xE0000 + b * 0x8000 + 0x10] = static_cast<uint8_t>(0xB0 + b);
  for (uint32_t b = 0; b < 4; b++)
  {
    // A word written inside the window selects the bank from its low bits. The added 0x100 must be
    // ignored: 0x103 still selects bank 3.
    M68kWrite16(0x0F1234, b | 0x100);
    EXPECT_EQ(M68kRead8(0x0E0010), 0xB0 + b);
    EXPECT_EQ(M68kRead8(0x0F8010), 0xB0 + b) << "the bank repeats through the window";
  }
  // Bank 3 is in force after the loop and both writes carry 0, so either of them acting as a bank
  // select would show up as bank 0.
  M68kWrite32(0x0E0000, 0);
  M68kWrite8(0x0E0000, 0);
  EXPECT_EQ(BoardRomBank(), 3u) << "byte and long writes leave the bank";
  // A memory's flat block and its handlers give the same answer at the block's edges.
  BoardWorkRam()[0x10000] = 0x77;
  // The two bytes lie on either side of work RAM offset 0x10000, so the odd-addressed word at
  // 0x90FFFF straddles the edge and must join them as 0x6677.
  BoardWorkRam()[0xFFFF] = 0x66;
  EXPECT_EQ(M68kRead16(0x90FFFF), 0x6677);
  // The page index is the address divided by 0x100000, so 0x90FFFF belongs to page 9 and 0xFF4FFE
  // to page 15. Calling the handler directly goes round the flat block that M68kRead16 may use.
  EXPECT_EQ(g_boardPages[9].read16(0x90FFFF), 0x6677);
  EXPECT_EQ(M68kRead32(0xFF4FFE), g_boardPages[15].read32(0xFF4FFE));
  EXPECT_EQ(M68kRead32(0xFFFFFE), g_boardPages[15].read32(0xFFFFFE));
  // This long starts two bytes below the banked window at 0x0E0000, so its halves come from the
  // fixed ROM and from the selected bank.
  EXPECT_EQ(M68kRead32(0x0DFFFE), g_boardPages[0].read32(0x0DFFFE));
}

// Every memory of the board, with the guard bytes a long at a flat block's last word reaches.
struct BoardMemory
{
  const char* name;
  uint8_t* bytes;
  size_t size;
  // The value every byte holds after a reset; only the NVRAM differs from 0.
  uint8_t fill;
};
// The order of the list is fixed, and the reset test relies on it: it pairs entry k here with
// entry k of a snapshot taken at another time. A new memory has to be added with the size that
// includes its guard bytes, if it has them.
std::vector<BoardMemory> AllMemories()
{
  return {{"program ROM", BoardProgramRom(), BOARD_PROGRAM_ROM_SIZE + 4, 0},
          {"main RAM", BoardMainRam(), BOARD_MAIN_RAM_SIZE + 4, 0},
          {"NVRAM", BoardNvram(), BOARD_NVRAM_SIZE, 0xFF},
          {"work RAM", BoardWorkRam(), BOARD_WORK_RAM_SIZE + 4, 0},
          {"data ROM", BoardDataRom(), BOARD_DATA_ROM_SIZE + 4, 0},
          {"DSP bank 0", BoardDspBank0(), BOARD_DSP_BANK0_SIZE, 0},
          {"sim RAM", BoardSimRam(), BOARD_SIM_RAM_SIZE, 0},
          {"ADSP data RAM", BoardAdspDataRam(), BOARD_ADSP_DATA_RAM_SIZE, 0},
          {"ADSP program RAM 0", BoardAdspProgramRam(0), BOARD_ADSP_PROGRAM_RAM_SIZE, 0},
          {"ADSP program RAM 1", BoardAdspProgramRam(1), BOARD_ADSP_PROGRAM_RAM_SIZE, 0},
          {"ADSP data ROM", BoardAdspDataRom(), BOARD_ADSP_DATA_ROM_SIZE, 0},
          {"GSP RAM", BoardGspRam(), BOARD_GSP_RAM_SIZE, 0},
          {"frame memory", BoardFrameMemory(), BOARD_FRAME_MEMORY_SIZE, 0},
          {"palette RAM 1", BoardPaletteRam1(), BOARD_PALETTE_RAM_SIZE, 0},
          {"palette RAM 2", BoardPaletteRam2(), BOARD_PALETTE_RAM_SIZE, 0},
          {"GSP B file", reinterpret_cast<uint8_t*>(BoardGspBFile()), BOARD_GSP_BFILE_WORDS * 4, 0},
          {"second host store", BoardSecondHostStore(), 4, 0}};
}

// Copies the contents rather than keeping pointers, so a snapshot stays as it was while the board
// is overwritten and reset.
std::vector<std::vector<uint8_t>> Snapshot()
{
  std::vector<std::vector<uint8_t>> copy;
  for (const BoardMemory& m : AllMemories())
    copy.emplace_back(m.bytes, m.bytes + m.size);
  return copy;
}

// Returns the size when every byte equals the fill. Comparing the result with the size therefore
// prints the offset of the first wrong byte on failure.
size_t FirstNotFill(const BoardMemory& m)
{
  return static_cast<size_t>(
      std::find_if(m.bytes, m.bytes + m.size, [&](uint8_t b) { return b != m.fill; }) - m.bytes);
}

// The same run on any board: stores through the page table, the last long into main RAM's guard.
void StoreThroughThePageTable()
{
  // The strides spread 64 stores over each memory without leaving it. The last long goes to
  // 0xFF8000 + 63 * 500, which is offset 31500 of a 32768-byte range, and the last word to work
  // RAM offset 63 * 0x402 = 0xFC7E.
  for (uint32_t i = 0; i < 64; i++)
  {
    M68kWrite32(0xFF8000 + i * 0x1F4, 0xA5000000u | i);
    M68kWrite16(0x900000 + i * 0x402, static_cast<uint16_t>(0x1234 + i));
    M68kWrite8(0xFF4000 + i * 61, static_cast<uint8_t>(i));
  }
  // 0xCAFE fills main RAM's last two bytes and 0xF00D falls into the guard bytes, which the
  // snapshots include, so a reset that forgot the guard would be noticed.
  M68kWrite32(0xFFFFFE, 0xCAFEF00D);
}

TEST_F(Board, ResetGivesBackEveryByteAsAFreshBoardHasIt)
{
  // The memories as the fixture's reset left them: their fills, and the words the devices'
  // resets store (the ADSP's data RAM).
  for (const BoardMemory& m : AllMemories())
  {
    // The ADSP's data RAM is left out of the fill check only; it is still compared with the
    // `reset` snapshot below.
    if (m.bytes != BoardAdspDataRam())
    {
      EXPECT_EQ(FirstNotFill(m), m.size) << m.name;
    }
  }
  const auto reset = Snapshot();
  StoreThroughThePageTable();
  const auto fresh = Snapshot();
  // Twice: the second time every page was written and dropped once already.
  for (int round = 0; round < 2; round++)
  {
    const std::vector<BoardMemory> memories = AllMemories();
    // Dirties every byte range with a pattern that depends on the memory and the round, so
    // contents left from another memory or from the previous round do not look right. Offset 2 of
    // memory 1 gets 2 * 7 + 1 + 0 + 1 = 16 in round 0.
    for (size_t k = 0; k < memories.size(); k++)
      for (size_t i = 0; i < memories[k].size; i++)
        memories[k].bytes[i] = static_cast<uint8_t>(i * 7 + k + round + 1);
    BoardAllocate();
    BoardConnectCpu();
    const auto again = Snapshot();
    // Compared as a bool, so a failure names the memory and the round instead of printing whole
    // buffers.
    for (size_t k = 0; k < memories.size(); k++)
      ASSERT_TRUE(again[k] == reset[k]) << memories[k].name << " round " << round;
    // Equal bytes after a reset are not enough: the same stores must also land the same way, which
    // needs the page table to lead to the same memories as on the first board.
    StoreThroughThePageTable();
    EXPECT_TRUE(Snapshot() == fresh) << "round " << round;
  }
}

// ---- devices and inputs ------------------------------------------------------------------------
TEST_F(BoardProgram, ConvertersDspPortLatchesAndSoundPort)
{
  Boot("devices");
  ASSERT_TRUE(RunToIdle());
  EXPECT_EQ(Work16(0x900000), 128) << "control 0x4D: W from channel 7";
  EXPECT_EQ(Work16(0x900002), 2048) << "X from channel 10";
  // X is 2048, or 0x800 in twelve bits. Its low byte is 0x00 and its top four bits are 0x8, the
  // two values expected in these bytes.
  EXPECT_EQ(BoardWorkRam()[4], 0x00) << "bit 15 clear: the byte read is X's low byte";
  EXPECT_EQ(BoardWorkRam()[5], 0x08) << "bit 15 set: X's top four bits";
  // The word 0x1234 went to the last address of bank 0x60. Stepping the address by 2 from 0xFFFE
  // carries out of 16 bits, which is why the checks below find address 0 and bank 0x61.
  EXPECT_EQ(BoardSimRam()[0xFFFE], 0x12);
  EXPECT_EQ(BoardSimRam()[0xFFFF], 0x34);
  EXPECT_EQ(Work16(0x900006), 1) << "address register wrapped to 0 (read OR 1)";
  EXPECT_EQ(Work16(0x900008), 0x61) << "and the bank moved on";
  EXPECT_EQ(Work16(0x90000A), 0xFF21);
  EXPECT_EQ(BoardWorkRam()[0xC], 0x39);
  EXPECT_EQ(Work16(0x90000E), 1);
  EXPECT_EQ(Work16(0x900010), 0);
  const SoundChannelRecord* ch = g_soundPort.channels;
  EXPECT_EQ(ch[21].flags, 0x11) << "sound 5 starts channel 21";
  EXPECT_EQ(ch[5].flags, SOUND_FREQUENCY);
  // 768 is 64 * 12: the port multiplies the parameter's low ten bits by 12.
  EXPECT_EQ(ch[5].frequency, 768);
  EXPECT_EQ(ch[0].flags, 1) << "0xB076: stop all";
  EXPECT_EQ(ch[32].flags, 0x11) << "started again after the stop-all";
  EXPECT_EQ(ch[64].flags, 0) << "a stop of an idle channel leaves it idle";
}

// Feeds short word sequences to the port and looks at one channel afterwards. A parameter word
// follows 0xA0xx: 0x03C0 has bit 10 clear and sets the volume to 0x3C0 >> 6 = 15, while 0x07FF has
// it set and gives the frequency 1023 * 12. Commands 0xFA and 0xFC address channels from 16 up, so
// 0xFA03 starts channel 19.
TEST_F(Board, SoundPortSequences)
{
  struct Case
  {
    std::vector<uint16_t> words;
    int channel;
    uint8_t flags;
    int16_t volume;
    int16_t frequency;
  };
  const Case cases[] = {
      {{0x9030}, 0x30, 0x01, 0, 0x2000},
      {{0xFA03}, 19, 0x11, 0, 0x2000},
      {{0x9030, 0x8030}, 0x30, 0x08, 0, 0x2000},
      {{0x9002, 0xFC02}, 18, 0x08, 0, 0x2000},
      {{0x9030, 0xA030, 0x03C0}, 0x30, 0x03, 15, 0x2000},
      {{0xA030, 0x07FF}, 0x30, 0x04, 0, 1023 * 12},
      {{0xA030, 0x0000, 0x0400}, 0x30, 0x00, 0, 0x2000}, // a zero word ends the parameter mode
      {{0x1234, 0x9031}, 0x31, 0x01, 0, 0x2000},
  };
  for (const Case& c : cases)
  {
    BoardResetSoundChannels();
    // The port interprets a word with the help of the one before it, and the channel reset is a
    // separate call. Without this line a case could begin in the parameter mode the previous case
    // ended in.
    g_soundPort.previousCommand = g_soundPort.previousHigh = 0;
    for (uint16_t w : c.words)
      M68kWrite16(0x840000, w);
    const SoundChannelRecord& r = g_soundPort.channels[c.channel];
    EXPECT_EQ(r.flags, c.flags) << std::hex << c.words[0];
    EXPECT_EQ(r.volume, c.volume) << std::hex << c.words[0];
    EXPECT_EQ(r.frequency, c.frequency) << std::hex << c.words[0];
  }
  BoardResetSoundChannels();
  // The port also answers at 0x84C000, where a word is remembered as the previous command and
  // flags channel 0.
  M68kWrite16(0x84C000, 0x1234);
  EXPECT_EQ(g_soundPort.channels[0].flags, 1);
  EXPECT_EQ(g_soundPort.previousCommand, 0x1234);
  M68kWrite8(0x840000, 0x90);
  EXPECT_EQ(g_soundPort.previousCommand, 0x1234) << "byte writes are ignored";
}

TEST_F(BoardProgram, PedalRampsAndSteeringPerSlice)
{
  Boot("pedals");
  // RunSlice updates the inputs before it runs the processor, so the program's first reading of
  // the clutch already includes one step of 32.
  RunSlice(400);
  EXPECT_EQ(Work16(0x900024), 3840 + 32) << "the released clutch climbs from 3840";
  g_input.gas = PEDAL_PRESS;
  std::vector<int> gas;
  for (int i = 0; i < 11; i++)
  {
    RunSlice(400);
    gas.push_back(Work16(0x900020));
  }
  // The pedal climbs by 25 per slice; the eleventh step would reach 275 and is held at 255. On
  // arriving there the pedal returns to PEDAL_REST, so one press runs a single ramp.
  EXPECT_EQ(gas, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 255}));
  EXPECT_EQ(g_input.gas, PEDAL_REST);
  for (int i = 0; i < 10; i++)
    RunSlice(400);
  // The clutch needs (4080 - 3840) / 32 = 7.5 steps, so the eighth slice reaches the limit; by now
  // 22 slices have run and the value must have stayed there.
  EXPECT_EQ(Work16(0x900024), 4080);
  EXPECT_EQ(g_input.clutch, PEDAL_REST);
  g_input.brake = 200; // a value stored as it is
  RunSlice(400);
  EXPECT_EQ(Work16(0x900022), 200);
  // Digital steering reaches the converter only while the program enabled it.
  g_input.left = 30;
  RunSlice(400);
  // The full left amount is already set, but with steering not enabled the converter still reads
  // the centre value 128.
  EXPECT_EQ(Work16(0x900026), 128);
  g_input.steeringEnabled = 1;
  RunSlice(400);
  EXPECT_EQ(Work16(0x900026), 16);
  // Channel 10 carries the same position in twelve bits, the byte of channel 7 shifted up by four.
  EXPECT_EQ(InputChannelWord(10), 16 << 4);
}

TEST_F(Board, SteeringCurveBothWays)
{
  const int left[30] = {128, 128, 127, 127, 126, 123, 120, 118, 114, 111, 107, 102, 94, 82, 73,
                        64,  55,  50,  45,  41,  37,  34,  31,  28,  25,  22,  20,  18, 17, 16};
  const int right[30] = {128, 128, 130, 132, 135, 138, 140, 144, 147, 151, 156, 161, 169, 177, 186,
                         195, 204, 209, 214, 218, 222, 225, 228, 231, 234, 236, 238, 239, 240, 240};
  g_input.steeringEnabled = 1;
  // With the pedals at rest the slice update has no ramp to run, so each call below only moves the
  // steering.
  g_input.gas = g_input.brake = g_input.clutch = PEDAL_REST;
  for (int n = 1; n <= 30; n++)
  {
    // Amounts run from 1 to 30 and index the curve with n - 1; 0 means that side is not pressed.
    // That is why left goes back to 0 before the right side is tried.
    g_input.left = static_cast<uint8_t>(n);
    g_input.right = 5; // left wins
    InputUpdateSlice();
    EXPECT_EQ(InputChannelByte(7), left[n - 1]) << "L " << n;
    g_input.left = 0;
    g_input.right = static_cast<uint8_t>(n);
    InputUpdateSlice();
    EXPECT_EQ(InputChannelByte(7), right[n - 1]) << "R " << n;
  }
  // Out-of-range amounts send nothing rather than reading past the curve.
  SetInputChannel(7, 99);
  g_input.right = 31;
  InputUpdateSlice();
  EXPECT_EQ(InputChannelByte(7), 99);
}

// Channels 0 and 1 are switch words, where the value sets or clears bits; the other channels tried
// here are positions moved by a value of 1 or -1 and held at their limits. Channel 7 stops at 16
// and 240, so 238 steps to 240, and channel 10 stops at 3840, which is 240 * 16. Clearing bit 3 of
// word 0 raises bits 3 and 4: 0xFF01 becomes 0xFF19.
TEST_F(Board, SwitchesAndChannelSteps)
{
  struct Case
  {
    int channel, bit, value;
    uint16_t before, after;
  };
  const Case cases[] = {
      {0, 0, 1, 0xFF20, 0xFF21}, {0, 0, 0, 0xFF21, 0xFF20}, {0, 5, 0, 0xFF21, 0xFF01},
      {0, 3, 0, 0xFF01, 0xFF19}, {0, 1, 0, 0xFF03, 0xFF03}, {0, 7, 1, 0x0000, 0x0080},
      {1, 2, 0, 0xFFFF, 0xFFFB}, {1, 3, 0, 0xFFFF, 0xFFFF}, {2, 9, 1, 240, 255},
      {2, 0, -1, 10, 0},         {3, 0, -1, 20, 10},        {7, 0, 1, 238, 240},
      {7, 0, -1, 18, 16},        {10, 0, 1, 3800, 3840},    {11, 0, -1, 40, 16},
      {10, 0, 2, 1000, 1000},    {1, 0, 0, 0xFFFF, 0xFFFE},
  };
  for (const Case& c : cases)
  {
    // Set directly, without going through the input functions, so each case starts from its own
    // value and not from the result of the case before.
    g_input.channels[c.channel] = c.before;
    InputSetSwitch(c.channel, c.bit, c.value);
    EXPECT_EQ(g_input.channels[c.channel], c.after)
        << "channel " << c.channel << " bit " << c.bit << " value " << c.value;
  }
  // Depends on the table's last row, which leaves switch word 1 at 0xFFFE. A row for channel 1
  // added after it would change this value.
  EXPECT_EQ(g_ioPorts.p1, 0xFFFE) << "P1 follows switch word 1";
  InputSetSwitch(0, 5, 0);
  EXPECT_EQ(g_input.testSwitch, 0);
  InputSetSwitch(0, 5, 1);
  EXPECT_EQ(g_input.testSwitch, 1);
  const uint16_t p0 = g_ioPorts.p0;
  // The word is changed behind the port's back. If the unknown bit 9 still refreshed P0, the port
  // would now show 0x1234.
  g_input.channels[0] = 0x1234;
  InputSetSwitch(0, 9, 1);
  EXPECT_EQ(g_ioPorts.p0, p0) << "an unknown bit leaves P0";
  // -1 is cut to the channel's width: eight bits for channel 5, sixteen for channel 12.
  SetInputChannel(5, -1);
  EXPECT_EQ(InputChannelWord(5), 0xFF);
  SetInputChannel(12, -1);
  EXPECT_EQ(InputChannelWord(12), 0xFFFF);
  // These calls use channel numbers outside the ones handled above and have no expected value;
  // returning from them is the whole check.
  SetInputChannel(14, 5);
  InputSetSwitch(14, 0, 1);
  SetInputChannel(-1, 5);
}

// Shifts from a given gear and checks the gear, the two shifter channels and the words reported to
// the program. Gears run from -1 to 4, and -1 can be entered only while the word at 0x900F76 is
// set. That word also changes the positions: gear 1 is 208, 128 with reverse offered and 208, 16
// without it.
TEST_F(Board, GearShifterTables)
{
  struct Case
  {
    uint16_t reverse;
    int from;
    int direction;
    int gear;
    int ch5, ch6;
  };
  const Case cases[] = {
      {1, 0, -1, -1, 16, 16},  {0, 0, -1, 0, 128, 208}, {1, -1, -1, -1, 16, 16},
      {1, 3, 1, 4, 16, 208},   {1, 4, 1, 4, 16, 208},   {0, 1, 1, 2, 16, 16},
      {0, 2, 1, 3, 208, 208},  {1, 0, 1, 1, 208, 128},  {1, 2, -1, 1, 208, 128},
      {0, 1, -1, 0, 128, 208}, {1, 1, 1, 2, 16, 128},   {0, 0, 1, 1, 208, 16},
  };
  for (const Case& c : cases)
  {
    SetWork16(0x900D44, 1);
    SetWork16(0x900F76, c.reverse);
    g_input.gear = static_cast<int8_t>(c.from);
    InputShiftGear(c.direction);
    EXPECT_EQ(g_input.gear, c.gear) << "from " << c.from << " R " << c.reverse;
    EXPECT_EQ(InputChannelByte(5), c.ch5) << "from " << c.from << " R " << c.reverse;
    EXPECT_EQ(InputChannelByte(6), c.ch6) << "from " << c.from << " R " << c.reverse;
    // The program reads the gear as a signed word, so -1 must appear as 0xFFFF in both places.
    EXPECT_EQ(Work16(0x900D30), static_cast<uint16_t>(c.gear));
    EXPECT_EQ(Work16(0x900F68), static_cast<uint16_t>(c.gear));
  }
  // Reverse still selected when the program stops offering it: no shifter position, no read
  // outside the table, and the next shift up brings the gear back.
  SetWork16(0x900F76, 0);
  // 77 is no shifter position in the table above, so it survives only if the shift sends nothing.
  SetInputChannel(5, 77);
  g_input.gear = -1;
  InputShiftGear(-1);
  EXPECT_EQ(g_input.gear, -1);
  EXPECT_EQ(InputChannelByte(5), 77);
  InputShiftGear(1);
  EXPECT_EQ(g_input.gear, 0);
  EXPECT_EQ(InputChannelByte(5), 128);
  // With the gearbox words both 0 the gear is only reported.
  SetWork16(0x900D44, 0);
  SetWork16(0x900D2E, 0);
  InputShiftGear(1);
  // A shift up from 0 would have given 1, so the unchanged 0 shows that the request was ignored.
  EXPECT_EQ(g_input.gear, 0);
}

// Writes and reads one word through the port in each kind of bank. Bank 0 and banks 0x60 to 0x63
// keep the word, 0x64, 0x6F and 0xFF drop it silently and read 0, and 0x12 reaches the unmapped
// hook.
TEST_F(Board, DspPortBanks)
{
  struct Case
  {
    uint8_t bank;
    uint16_t address;
    bool hook;
  };
  const Case cases[] = {
      {0x00, 0x1000, false}, {0x63, 0xFFFE, false}, {0x64, 0x0000, false},
      {0x6F, 0xFFFE, false}, {0xFF, 0x0010, false}, {0x12, 0x0000, true},
  };
  for (const Case& c : cases)
  {
    std::memset(BoardSimRam(), 0, BOARD_SIM_RAM_SIZE);
    M68kWrite16(0x850000, c.address);
    M68kWrite16(0x850016, c.bank);
    const uint64_t before = BoardUnmappedCount();
    M68kWrite16(0x850004, 0xA55A);
    // Address and bank are written again because the data access above stepped the address on;
    // without this the read would fetch the next word.
    M68kWrite16(0x850000, c.address);
    M68kWrite16(0x850016, c.bank);
    const uint16_t back = M68kRead16(0x850004);
    // An unserved bank counts twice, once for the write and once for the read.
    EXPECT_EQ(BoardUnmappedCount() - before, c.hook ? 2u : 0u) << std::hex << int(c.bank);
    const bool stored = c.bank == 0 || (c.bank >= 0x60 && c.bank <= 0x63);
    EXPECT_EQ(back, stored ? 0xA55A : 0) << std::hex << int(c.bank);
  }
  // The step word of the simulation reads 0 without reading, and the port repeats every 256.
  BoardSimRam()[0x13E08] = 0x55;
  // 0x850100 and 0x850116 are the address and bank registers seen 0x100 bytes further on.
  M68kWrite16(0x850100, 0x3E08);
  M68kWrite16(0x850116, 0x61);
  EXPECT_EQ(M68kRead16(0x850004), 0);
  M68kWrite16(0x850008, 0x1111);
  M68kWrite16(0x85000C, 0x2233);
  EXPECT_EQ(M68kRead16(0x850208), 0x1111);
  EXPECT_EQ(M68kRead16(0x85020C), 0x33) << "R12 is a byte";
  EXPECT_EQ(M68kRead16(0x850002), 0) << "other offsets read 0";
}

TEST_F(Board, PortLatchesAndAdspRegisters)
{
  // Page A: seven latches, their inverses, and the unmapped offsets.
  M68kWrite16(0xA00012, 0); // latch 1 set
  M68kWrite16(0xA0001E, 0); // latch 6 set
  EXPECT_EQ(M68kRead16(0xA00002), 1);
  EXPECT_EQ(M68kRead16(0xA0000E), 1);
  EXPECT_EQ(M68kRead16(0xA00012), 0);
  EXPECT_EQ(M68kRead16(0xA00014), 1) << "latch 2 is clear";
  M68kWrite16(0xA0000E, 0);
  EXPECT_EQ(g_ioPorts.latchesA[6], 0);
  // Only the upper half of the word is kept; the low byte always reads 0xFF here.
  M68kWrite8(0xA80000, 0x12);
  EXPECT_EQ(M68kRead16(0xA80000), 0x12FF);
  EXPECT_EQ(M68kRead8(0xA80001), 0xFF);
  // Page 6 ports always answer 1; their writes are counted.
  EXPECT_EQ(M68kRead16(0x608000), 1);
  M68kWrite16(0x608000, 7);
  M68kWrite16(0x608000, 8);
  EXPECT_EQ(BoardPort608000Writes(), 2u);
  // ADSP port: latches 6 and 7 drive the halt word; the registers repeat every 256 bytes.
  M68kWrite16(0x81800C, 0);
  EXPECT_EQ(g_adspPort.h, 0x01);
  M68kWrite16(0x81801E, 0);
  EXPECT_EQ(g_adspPort.h, 0x01);
  M68kWrite16(0x81800E, 0);
  EXPECT_EQ(g_adspPort.h, 0x11);
  M68kWrite16(0x81801C, 0);
  EXPECT_EQ(g_adspPort.h, 0x10);
  // 0x818340 and 0x818040 lie 0x300 apart, three repeats of the register block.
  M68kWrite16(0x818340, 0xBEEF);
  EXPECT_EQ(M68kRead16(0x818040), 0xBEEF);
  EXPECT_EQ(M68kRead16(0x818012), 1) << "A1 is 0";
}

// ---- math device -------------------------------------------------------------------------------
TEST_F(BoardProgram, MathDeviceSineCosineAndProducts)
{
  Boot("math");
  g_math = {};
  ASSERT_TRUE(RunToIdle());
  // 0x4000 stands for 1.0, so 0x2D41 = 11585 is 0.7071 * 16384. Negative results are two's
  // complement: 0xC001 is -0x3FFF. The device reaches 0x4000 for the cosine of 0 but only 0x3FFF
  // for the sine's peak, so the two tables cannot be swapped for one another.
  const uint16_t sine[6] = {0x0000, 0x2D41, 0x3FFF, 0x0000, 0xC001, 0xFFFF};
  const uint16_t cosine[6] = {0x4000, 0x2D41, 0x0000, 0xC001, 0x0000, 0x3FFF};
  for (int i = 0; i < 6; i++)
  {
    EXPECT_EQ(Work16(0x900100 + 4 * i), sine[i]) << "sine " << i;
    EXPECT_EQ(Work16(0x900102 + 4 * i), cosine[i]) << "cosine " << i;
  }
  const uint16_t product[7] = {0, 1, 0, 2, 0, 3, 0};
  const uint16_t transposed[7] = {0, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < 7; i++)
  {
    // The results lie one after another: six sine and cosine pairs of 4 bytes end at 0x900118, and
    // seven product words end at 0x900126.
    EXPECT_EQ(Work16(0x900118 + 2 * i), product[i]) << "product word " << i;
    EXPECT_EQ(Work16(0x900126 + 2 * i), transposed[i]) << "transposed word " << i;
  }
}

TEST_F(Board, MathDeviceCommandsAndLimits)
{
  auto command = [](uint16_t c) { M68kWrite16(0x914002, c); };
  auto param = [](uint16_t p) { M68kWrite16(0x911000, p); };
  auto result = [] { return M68kRead16(0x911000); };
  g_math = {};
  command(1);
  param(7);
  param(8);
  param(9);
  // Command 1 hands the parameters back last first and lowers the count with each read. The first
  // parameter, 7, is never returned, because the reads stop at a count of 1.
  EXPECT_EQ(result(), 9);
  EXPECT_EQ(result(), 8);
  EXPECT_EQ(result(), 0) << "the count has fallen to 1";
  // A new accepted command empties the parameter list, so the leftover of command 1 is not taken
  // for an angle.
  command(20);
  EXPECT_EQ(result(), 0x4000) << "no angle yet";
  param(0x4000);
  command(43);
  EXPECT_EQ(g_math.command, 20) << "43 and above leave the command in force";
  EXPECT_EQ(g_math.count, 1);
  EXPECT_EQ(result(), 0x3FFF);
  EXPECT_EQ(result(), 0x3FFF) << "the angle stays";
  const struct
  {
    uint16_t command, value;
    bool hook;
  } constants[] = {{2, 39, false}, {3, 19, false}, {4, 0, false}, {8, 0x4000, false},
                   {0, 0, true},   {5, 0, true},   {42, 0, true}};
  // Commands with `hook` set have no result to give, so the read counts as an unserved access and
  // returns 0.
  for (const auto& c : constants)
  {
    command(c.command);
    const uint64_t before = BoardUnmappedCount();
    EXPECT_EQ(result(), c.value) << c.command;
    EXPECT_EQ(BoardUnmappedCount() - before, c.hook ? 1u : 0u) << c.command;
  }
  EXPECT_EQ(M68kRead16(0x918000), 0x4000);
  // A matrix command before its 15 parameters reads 0; the 33rd parameter is dropped.
  command(16);
  for (int i = 0; i < 14; i++)
    param(0x4000);
  EXPECT_EQ(result(), 0);
  // The early read has not emptied the list, so these 40 values are added to the 14 already there.
  // The list is full at 32, and its last place, index 31, holds i = 31 - 14 = 17.
  for (int i = 0; i < 40; i++)
    param(static_cast<uint16_t>(i));
  EXPECT_EQ(g_math.count, 32);
  EXPECT_EQ(g_math.parameters[31], 17);
  command(7);
  param(5);
  EXPECT_EQ(result(), 0);
  EXPECT_EQ(g_math.count, 0) << "command 7's read clears the count";
}

// ---- ROM hooks ---------------------------------------------------------------------------------
TEST_F(BoardProgram, JsrHooksRaceFlagsAndMenuWheel)
{
  struct Case
  {
    int wheel;
    int16_t menu_word;
    uint32_t d4;
    int32_t value;
  };
  const Case cases[] = {{42, 0, 14, 1188}, {86, 1024, 28, 16632}, {0, -1024, 0, -16632},
                        {44, 0, 14, 1188}, {45, 73, 15, 1188},    {3, -951, 1, -15444}};
  for (const Case& c : cases)
  {
    // Booting again for each case clears the work RAM, so the loop below cannot stop at a result
    // left by the previous case.
    Boot("hooks");
    SetWork16(0x900400, 0x00FF);
    SetWork16(0x900402, 0x9004); // frame pointer 0xFF9004
    g_input.menuWheel = static_cast<int8_t>(c.wheel);
    // Short slices are run only until the third result appears. The race flags have to be seen
    // now, because further on the program makes the call that ends the race.
    for (int i = 0; i < 50 && Work32(0x900208) == 0; i++)
      RunSlice(50);
    EXPECT_EQ(Work32(0x900200), 2u) << "0x021582 continued at 0x021628";
    EXPECT_EQ(Work32(0x900204), 7u) << "an address not in the table";
    EXPECT_EQ(Work32(0x900208), 9u) << "the call site 0x030722 still entered its target";
    EXPECT_EQ(g_input.gameRunning, 1);
    EXPECT_EQ(g_input.steeringEnabled, 1);
    // Written only after the flags were checked; the program is then run to its idle loop, past
    // the end of the race.
    SetWork16(0x900302, 1);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(Work16(0x900304), 1);
    EXPECT_EQ(g_input.gameRunning, 0) << "a JSR at 0x033266 ends the race";
    EXPECT_EQ(g_input.steeringEnabled, 1) << "nothing clears it";
    EXPECT_EQ(static_cast<int16_t>(Work16(0x900D46)), c.menu_word) << c.wheel;
    EXPECT_EQ(g_m68k.d[4], c.d4) << c.wheel;
    EXPECT_EQ(static_cast<int32_t>(g_m68k.d[2]), c.value) << c.wheel;
    EXPECT_EQ(static_cast<int32_t>(g_m68k.d[6]), c.value) << c.wheel;
    // The value is also stored as a long just below the frame pointer, at 0xFF9004 - 4.
    EXPECT_EQ(static_cast<int32_t>(M68kRead32(0xFF9000)), c.value) << c.wheel;
  }
}

// BoardCheckRomHook takes the call site and the target and returns the address to continue at,
// which is the target itself when no entry matches. Some entries also store into work RAM, as the
// word set to 1 at 0x900E5A shows.
TEST_F(Board, HookTableWalk)
{
  EXPECT_EQ(BoardCheckRomHook(0x400, 0x021582), 0x021628u);
  EXPECT_EQ(BoardCheckRomHook(0x400, 0x0242EA), 0x024336u) << "the last entry";
  EXPECT_EQ(BoardCheckRomHook(0x021582, 0x5000), 0x5000u) << "type 1 looks at the target only";
  EXPECT_EQ(BoardCheckRomHook(0x400, 0x030722), 0x030722u) << "type 2 looks at the site only";
  BoardWorkRam()[0xE5A] = 0;
  EXPECT_EQ(BoardCheckRomHook(0, 0x023CC8), 0x023D0Eu);
  EXPECT_EQ(Work16(0x900E5A), 1);
  EXPECT_EQ(BoardCheckRomHook(0x026DD2, 0x7000), 0x7000u);
  EXPECT_EQ(Work16(0x900F04), 1);
  // A free entry in the middle hides every entry after it.
  g_romHooks[3].type = 0;
  EXPECT_EQ(BoardCheckRomHook(0x400, 0x021582), 0x021582u);
  EXPECT_EQ(BoardCheckRomHook(0x400, 0x023D10), 0x023D56u) << "entry 2 is before it";
  // The hook table is global and outlives the test, so it is rebuilt here before anything else
  // uses it.
  BoardResetHooks();
  EXPECT_EQ(BoardCheckRomHook(0x400, 0x021582), 0x021628u);
  EXPECT_EQ(g_romHooks[15].type, 0u);
}

// The acknowledge hook clears the interrupt request as the 68010 sees it through each of the
// port's three views of the control word, and a later write of the other half keeps it clear.
TEST_F(Board, HostAcknowledgeClearsTheRequestInBothHalves)
{
  // The low byte 0xFF has the request bit, bit 7, set. The hook clears it alone, turning 0xFF into
  // 0x7F and leaving the high byte 0x7F as it was.
  GspHostWrite16(0xC00008, 0x7FFF);
  ASSERT_EQ(GspHostRead16(0xC0000A), 0xFF);
  BoardCheckRomHook(0x026DD2, 0x7000);
  EXPECT_EQ(GspHostRead16(0xC0000A), 0x7F) << "low byte register";
  EXPECT_EQ(GspHostRead16(0xC00008), 0x7F7F);
  // This view replaces the high byte only. The new word is joined from 0x12 and the stored low
  // byte 0x7F, so a stale copy of the low byte would bring the request back as 0x12FF.
  GspHostWrite16(0xC00006, 0x1200);
  EXPECT_EQ(GspHostRead16(0xC00008), 0x127F) << "a high-byte write brought bit 7 back";
  EXPECT_EQ(g_gspHostControl, 0x127F);
  EXPECT_EQ(GspHostRead16(0xC00006), 0x1200);
}

// The processor's reset, at start-up and on an unassigned opcode, starts the graphics program
// afresh; the board's memories keep what the program wrote.
TEST_F(Board, ProcessorResetRecreatesTheGraphicsProgram)
{
  // Refers to the object in place before the reset and must not be used after it. The checks below
  // fetch the instance again.
  GspHleState& old = GspHleInstance();
  old.halted = 0;
  old.phase = 5;
  g_gsp.io[GSP_PSIZE] = 8;
  BoardWorkRam()[0x100] = 0x5A;
  BoardGspRam()[0x40] = 0xA5;
  M68kReset();
  ASSERT_TRUE(GspHleExists());
  EXPECT_EQ(GspHleInstance().halted, 1u);
  EXPECT_EQ(GspHleInstance().phase, 1);
  EXPECT_EQ(g_gsp.io[GSP_PSIZE], 1);
  EXPECT_EQ(BoardWorkRam()[0x100], 0x5A);
  EXPECT_EQ(BoardGspRam()[0x40], 0xA5);
  // With the object removed beforehand, the next check can pass only if the reset itself makes a
  // new one.
  GspDestroyHle();
  M68kReset();
  EXPECT_TRUE(GspHleExists()) << "created by the reset, not at its first use";
}

// The hook stores the menu value as a long at A6 - 4 through the page table, so the frame pointer
// may name any memory of the board.
TEST_F(Board, FrameHookWritesThroughThePageTable)
{
  // Wheel 86 gives 16632, a nonzero value that differs from the cleared memories.
  g_input.menuWheel = 86;
  struct Case
  {
    uint32_t a6;
    uint32_t where;
  };
  const Case cases[] = {
      {0x900104, 0x900100}, // work RAM: not main RAM at some offset
      {0xFF8004, 0xFF8000},
      {0x000004, 0x000000}, // ROM: ignored
  };
  for (const Case& c : cases)
  {
    g_m68k.a[6] = c.a6;
    BoardCheckRomHook(0x031B78, 0x9000);
    const uint32_t expected = c.where < 0x100000 ? 0 : 16632;
    EXPECT_EQ(M68kRead32(c.where), expected) << std::hex << c.a6;
  }
  // A frame pointer below 4 wraps to main RAM's last bytes; the long's rest vanishes.
  g_input.menuWheel = 0; // -16632: 0xFFFFBF08
  // 2 - 4 is 0xFFFFFE in 24 bits. The high word 0xFFFF goes to main RAM's last two bytes, and the
  // low word 0xBF08 must not carry on to address 0.
  g_m68k.a[6] = 2;
  BoardCheckRomHook(0x031B78, 0x9000);
  EXPECT_EQ(M68kRead16(0xFFFFFE), 0xFFFF);
  EXPECT_EQ(M68kRead16(0x000000), 0) << "the low word did not reach the ROM";
}
} // namespace
