// driver_test.cpp -- the polygon driving game's driver: pad mapping, NVRAM settings and scores,
// the frame's slices, sound forwarding, the render with its display interrupt, the sound table,
// and the generated ROM set run as the framework runs it.
//
// UPDATE_GOLDEN=1 rewrites tests/tarnvelo/golden/*.png (run from the project root); look at
// the pictures before committing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/source/ps2/CrossLaunchBlock.h"
#include "tests/gs/gs_test_util.h"
#include "tests/support/classic_romset.h"
#include "voruzid/ClassicBoard/include/Adsp.h"
#include "voruzid/ClassicBoard/include/AdspSceneGen.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Coprocessors.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspList.h"
#include "voruzid/Tarnvelo_Unit/include/RomHooks.h"
#include "voruzid/Tarnvelo_Unit/include/SimDsp.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloBoard.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloGame.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloSound.h"

namespace
{

// The calls the driver makes, without playing anything.
class RecordingSound : public TarnveloSound
{
public:
  std::vector<int> calls;
  void DoSoundCall(int n, const MC::SoundCallRecord*, int) override { calls.push_back(n); }
};

uint16_t Be16(int offset)
{
  return static_cast<uint16_t>(BoardNvram()[offset] << 8 | BoardNvram()[offset + 1]);
}
uint32_t Be32(int offset)
{
  return static_cast<uint32_t>(Be16(offset)) << 16 | Be16(offset + 2);
}
// Sum of the words of [start, end] (the check word included), as the game checks it.
uint16_t CheckSum(int start, int end)
{
  uint32_t sum = 0;
  for (int i = start; i <= end; i += 2)
    sum += Be16(i);
  return static_cast<uint16_t>(sum);
}

// A persistent data block as the framework attaches it.
struct Data
{
  CrossLaunchBlock clb{PD_BLOCK_SIZE};
  cPersistentDataManager pd;
  Data() { pd.LoadGameInfoFromStorage(clb.GetPayload()); }
  int8_t* settings() { return reinterpret_cast<int8_t*>(pd.GetGameSettings(TARNVELO_GAME_ID)); }
};

class Driver : public ::testing::Test
{
protected:
  void SetUp() override { BoardAllocate(); }
  Tarnvelo_Unit unit;
};

TEST_F(Driver, StickSteersOnlyWhenItMovesAndSteeringIsOn)
{
  g_input.steeringEnabled = 1;
  struct
  {
    int x;
    int channel7, channel10;
  } cases[] = {{0, 0, 0}, {128, 128, 2048}, {255, 254, 4064}, {160, 136, 2176}, {96, 120, 1920}};
  for (const auto& c : cases)
  {
    unit.lastStickX = -1;
    TarnveloMapPad(unit, 0, StickState{c.x, 128, 1});
    EXPECT_EQ(InputChannelWord(7), c.channel7) << c.x;
    EXPECT_EQ(InputChannelWord(10), c.channel10) << c.x;
  }
  // At rest after the first frame: nothing more is sent.
  TarnveloMapPad(unit, 0, StickState{128, 128, 1});
  SetInputChannel(7, 77);
  TarnveloMapPad(unit, 0, StickState{128, 128, 1});
  EXPECT_EQ(InputChannelWord(7), 77);
  // Steering off: a moved stick sends nothing either; no stick, nothing.
  g_input.steeringEnabled = 0;
  TarnveloMapPad(unit, 0, StickState{0, 128, 1});
  EXPECT_EQ(InputChannelWord(7), 77);
  g_input.steeringEnabled = 1;
  TarnveloMapPad(unit, 0, StickState{0, 128, 0});
  EXPECT_EQ(InputChannelWord(7), 77);
}

TEST_F(Driver, DigitalSteeringWheelStartGearsAndPedals)
{
  for (int f = 0; f < 40; f++)
    TarnveloMapPad(unit, BTN_RIGHT, StickState{});
  EXPECT_EQ(g_input.right, 30);
  EXPECT_EQ(g_input.menuWheel, 40);
  for (int f = 0; f < 30; f++)
    TarnveloMapPad(unit, 0, StickState{});
  EXPECT_EQ(g_input.right, 0);
  // Left while right is out first brings right back.
  for (int f = 0; f < 5; f++)
    TarnveloMapPad(unit, BTN_RIGHT, StickState{});
  for (int f = 0; f < 7; f++)
    TarnveloMapPad(unit, BTN_LEFT, StickState{});
  EXPECT_EQ(g_input.right, 0);
  EXPECT_EQ(g_input.left, 2);
  // The stick turns the menu wheel at its ends, within 0..86.
  g_input.menuWheel = 86;
  TarnveloMapPad(unit, 0, StickState{250, 128, 1});
  EXPECT_EQ(g_input.menuWheel, 86);
  TarnveloMapPad(unit, 0, StickState{10, 128, 1});
  EXPECT_EQ(g_input.menuWheel, 85);
  // START or Cross pulls the active-low start switch; releasing lets it go.
  TarnveloMapPad(unit, 0x10, StickState{});
  EXPECT_EQ(InputChannelWord(1) & 2, 0);
  TarnveloMapPad(unit, 0x40000, StickState{});
  EXPECT_EQ(InputChannelWord(1) & 2, 0);
  EXPECT_EQ(g_input.clutch, PEDAL_PRESS);
  TarnveloMapPad(unit, 0, StickState{});
  EXPECT_EQ(InputChannelWord(1) & 2, 2);
  // Gears change on a new press only: as one shift of the shifter, however long it is held.
  for (const auto& [button, direction] : {std::pair{0x100000u, 1}, {0x200000u, -1}})
  {
    const InputState before = g_input;
    InputShiftGear(direction);
    const InputState shifted = g_input;
    g_input = before;
    TarnveloMapPad(unit, button, StickState{});
    TarnveloMapPad(unit, button, StickState{});
    EXPECT_EQ(g_input.gear, shifted.gear) << direction;
    EXPECT_EQ(std::memcmp(g_input.channels, shifted.channels, sizeof shifted.channels), 0);
    TarnveloMapPad(unit, 0, StickState{});
  }
  TarnveloMapPad(unit, 0x2000000 | 0x1000000, StickState{});
  EXPECT_EQ(g_input.gas, PEDAL_PRESS);
  EXPECT_EQ(g_input.brake, PEDAL_PRESS);
  TarnveloMapPad(unit, 0, StickState{});
  EXPECT_EQ(g_input.gas, PEDAL_RELEASE);
  EXPECT_EQ(g_input.brake, PEDAL_RELEASE);
}

TEST_F(Driver, SettingsGoIntoTheNvramWithTheirCheckBytesAndWords)
{
  Data data;
  int8_t* s = data.settings();
  ASSERT_NE(s, nullptr);
  std::memset(BoardNvram(), 0, BOARD_NVRAM_SIZE);
  s[22] = 0;
  s[21] = 0;
  for (int g = 0; g < 3; g++)
    s[2 + 6 * g] = static_cast<int8_t>(g == 1 ? 2 : 7); // row 0 of each group
  s[2 + 6 * 0 + 1] = 3;                                 // group 0 keeps its rows (row 0 is 7)
  s[2 + 6 * 0 + 2] = 4;
  TarnveloInjectPersistentData(data.pd);
  EXPECT_EQ(BoardNvram()[33] & 0x80, 0x80);
  EXPECT_EQ(BoardNvram()[93] & 0x80, 0x80);
  for (int c : {35, 39, 45, 95, 99, 105})
    EXPECT_EQ(BoardNvram()[c] & 0x80, 0x80) << c;
  EXPECT_EQ(BoardNvram()[31] & 0xC0, 0);
  EXPECT_EQ(BoardNvram()[91] & 0xC0, 0);
  // Row 0 = 2: rows 1-4 become 9, so both bytes of the group read 0x99.
  EXPECT_EQ(BoardNvram()[1082], 0x99);
  EXPECT_EQ(BoardNvram()[1083], 0x99);
  EXPECT_EQ(BoardNvram()[1080], 0x4 | 0x3 << 4);
  for (int end : {NV_SETTINGS_CHECK, NV_BOARDS_CHECK, NV_RECORDS_CHECK})
  {
    const int start = end == NV_SETTINGS_CHECK ? NV_SETTINGS
                      : end == NV_BOARDS_CHECK ? NV_BOARDS
                                               : NV_RECORDS;
    EXPECT_EQ(CheckSum(start, end), 12345) << end;
  }
  // Byte 22 = 1 clears bit 7 again, and flips it back in each check byte.
  s[22] = 1;
  TarnveloInjectPersistentData(data.pd);
  EXPECT_EQ(BoardNvram()[33] & 0x80, 0);
  for (int c : {35, 39, 45, 95, 99, 105})
    EXPECT_EQ(BoardNvram()[c] & 0x80, 0) << c;
}

TEST_F(Driver, ScoresGoInBoundedAndComeBackOut)
{
  Data data;
  // Stored scores 0 keep the image; a 20-character name fills its field and no more.
  std::memset(BoardNvram(), 0x5A, BOARD_NVRAM_SIZE);
  const char* longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  ASSERT_TRUE(data.pd.SetScoreEntry(TARNVELO_GAME_ID, 1, longName, 2, 777, 0));
  ASSERT_TRUE(data.pd.SetScoreEntry(TARNVELO_GAME_ID, 3, "REC", 2, 4444, 0));
  for (int b = 0; b < 4; b++)
    for (int k = 0; k < 10; k++)
      if (!(b == 1 && k == 2) && !(b == 3 && k == 2))
        data.pd.SetScoreEntry(TARNVELO_GAME_ID, b, "", k, 0, 0);
  TarnveloInjectPersistentData(data.pd);
  EXPECT_EQ(Be32(NvScoreOffset(1, 2)), 777u);
  char* stored = nullptr;
  uint32_t score = 0;
  data.pd.GetScoreEntry(TARNVELO_GAME_ID, 1, &stored, 2, &score, 0, nullptr);
  const size_t length = strnlen(stored, 64);
  ASSERT_LE(length, 20u);
  EXPECT_EQ(std::memcmp(BoardNvram() + NvScoreOffset(1, 2) + 4, stored, length), 0);
  // The byte after the field is the next entry's score, untouched.
  EXPECT_EQ(BoardNvram()[NvScoreOffset(1, 2) + 24], 0x5A);
  EXPECT_EQ(Be32(NvScoreOffset(0, 0)), 0x5A5A5A5Au);
  EXPECT_EQ(Be32(NvRecordOffset(2)), 4444u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(BoardNvram() + NvRecordOffset(2) + 4), 3), "REC");
  // Out: every entry, whatever its score; names read inside their fields.
  std::memcpy(BoardNvram() + NvScoreOffset(2, 9) + 4, "TWENTYCHARACTERSLONG", 20);
  std::memset(BoardNvram() + NvScoreOffset(2, 9), 0, 4);
  BoardNvram()[NvScoreOffset(2, 9) + 3] = 9;
  TarnveloSaveScores(unit, data.pd);
  data.pd.GetScoreEntry(TARNVELO_GAME_ID, 2, &stored, 9, &score, 0, nullptr);
  EXPECT_EQ(score, 9u);
  data.pd.GetScoreEntry(TARNVELO_GAME_ID, 0, &stored, 0, &score, 0, nullptr);
  EXPECT_EQ(score, 0x5A5A5A5Au & 0x3FFFFFFF);
  data.pd.GetScoreEntry(TARNVELO_GAME_ID, 3, &stored, 2, &score, 0, nullptr);
  EXPECT_EQ(score, 4444u);
}

// A program that counts its level-5 interrupts in D6 and its loop passes in D7.
void LoadCountingProgram()
{
  static const uint8_t code[] = {
      0x52, 0x87,             // loop: addq.l #1,d7
      0x60, 0xFC,             //       bra.s loop
      0x52, 0x86, 0x4E, 0x73, // irq: addq.l #1,d6; rte
  };
  uint8_t* rom = BoardProgramRom();
  const uint32_t vectors[] = {0xFFFFF0, 0x400};
  for (int i = 0; i < 2; i++)
    for (int b = 0; b < 4; b++)
      rom[4 * i + b] = static_cast<uint8_t>(vectors[i] >> (24 - 8 * b));
  rom[0x74 + 1] = 0x00, rom[0x74 + 2] = 0x04, rom[0x74 + 3] = 0x04; // level 5 -> 0x404
  std::memcpy(rom + 0x400, code, sizeof code);
  BoardConnectCpu();
}

TEST_F(Driver, AFrameRunsFourSlicesWithLevelFiveBetweenTheirHalvesAtTheSpeedFactor)
{
  static M68kCpu cpu;
  unit.cpu = &cpu;
  M68kBuildOpcodeTable(&cpu);
  LoadCountingProgram();
  M68kReset();
  g_m68k.sr = 0x2000;
  g_m68k.d[6] = g_m68k.d[7] = 0;
  TarnveloRunFrame(unit);
  EXPECT_EQ(g_m68k.d[6], 4u);
  const uint32_t fast = g_m68k.d[7];
  // A non-zero word at 0x90173E halves the frame's cycles.
  BoardWorkRam()[0x173F] = 1;
  g_m68k.d[7] = 0;
  TarnveloRunFrame(unit);
  EXPECT_EQ(g_m68k.d[6], 8u);
  const uint32_t slow = g_m68k.d[7];
  EXPECT_NEAR(double(fast) / slow, 2.0, 0.05) << fast << " " << slow;
  // The overrun of each slice is carried, not dropped: the counter ends just below 0.
  EXPECT_LT(g_m68k.cycles, 0);
  EXPECT_GT(g_m68k.cycles, -100);
}

TEST_F(Driver, SoundCommandsBecomeCallsStopsAndChannelSettings)
{
  RecordingSound sound;
  sound.LoadSoundTable();
  SoundChannelRecord* ch = g_soundPort.channels;
  ch[48].flags = SOUND_START;
  ch[116].flags = SOUND_STOP;
  ch[15].flags = SOUND_STOP;
  ch[20].flags = SOUND_STOP | SOUND_STARTED; // not exactly 8: no stop
  ch[102].flags = SOUND_VOLUME | SOUND_FREQUENCY;
  ch[102].volume = 9;
  ch[102].frequency = 1200;
  TarnveloForwardSoundCommands(unit, sound);
  EXPECT_EQ(sound.calls, (std::vector<int>{15 + 0x110, 116 + 0x100, 48}));
  EXPECT_EQ(ch[48].flags, SOUND_STARTED);
  EXPECT_EQ(ch[20].flags, SOUND_STOP | SOUND_STARTED);
  EXPECT_EQ(ch[116].flags, 0);
  EXPECT_EQ(ch[102].flags, 0);
  EXPECT_EQ(ch[102].volume, -1);
  EXPECT_EQ(ch[102].frequency, -1);
  // Stop-all: nothing else this frame; channels with the restart bit start again next frame.
  sound.calls.clear();
  ch[0].flags = 1;
  ch[65].flags = SOUND_START | SOUND_RESTART;
  ch[31].flags = SOUND_STARTED;
  TarnveloForwardSoundCommands(unit, sound);
  EXPECT_TRUE(sound.calls.empty());
  EXPECT_EQ(ch[65].flags, 1);
  EXPECT_EQ(ch[31].flags, 0);
  TarnveloForwardSoundCommands(unit, sound);
  EXPECT_EQ(sound.calls, (std::vector<int>{65}));
}

TEST(TarnveloSoundTable, SeventyNineCallsTheirFilesAndStops)
{
  int records = 0;
  while (g_tarnveloSoundTable[records].call != MC::SOUND_TABLE_END)
    records++;
  EXPECT_EQ(records, TARNVELO_SOUND_CALLS);
  auto find = [](uint32_t call) -> const MC::SoundCallRecord*
  {
    for (const MC::SoundCallRecord& r : g_tarnveloSoundTable)
      if (r.call == call)
        return &r;
    return nullptr;
  };
  auto file = [&](uint32_t call)
  { return std::string(reinterpret_cast<const char*>(find(call)->file)); };
  ASSERT_NE(find(372), nullptr);
  EXPECT_EQ(find(372)->action, uint32_t(MC::SC_KILL));
  EXPECT_EQ(find(372)->param, 116);
  EXPECT_EQ(file(116), "tarn-sfx116.wav");
  EXPECT_EQ(file(32), "tarn-music16.wav");
  EXPECT_EQ(file(16), "tarn-music0.wav");
  EXPECT_EQ(find(16)->action, uint32_t(MC::SC_PLAY_LOOP));
  EXPECT_EQ(find(24)->action, uint32_t(MC::SC_MUSIC_ONCE));
  EXPECT_EQ(find(102)->action, uint32_t(MC::SC_PLAY_LOOP));
  EXPECT_EQ(find(48)->action, uint32_t(MC::SC_PLAY_ONCE_WAV));
  EXPECT_EQ(find(288)->action, uint32_t(MC::SC_MUSIC_STOP));
  EXPECT_EQ(find(288)->param, 16);
  EXPECT_EQ(find(0)->action, uint32_t(MC::SC_RESET));
  EXPECT_EQ(find(304), nullptr); // 48 has no stop call
  for (const MC::SoundCallRecord& r : g_tarnveloSoundTable)
    EXPECT_EQ(r.priority, 0);
}

// ---- render -------------------------------------------------------------------------------
struct Frame
{
  std::vector<uint8_t> upper = std::vector<uint8_t>(512 * 256),
                       lower = std::vector<uint8_t>(512 * 128);
  uint8_t upperPal[1024] = {}, lowerPal[1024] = {};
  // The two layers stacked as the display shows them.
  std::vector<uint32_t> Picture() const
  {
    std::vector<uint32_t> px(512 * 384);
    for (int y = 0; y < 384; y++)
      for (int x = 0; x < 512; x++)
      {
        const bool up = y < 256;
        const uint8_t i = up ? upper[y * 512 + x] : lower[(y - 256) * 512 + x];
        const uint8_t* p = (up ? upperPal : lowerPal) + 4 * i;
        px[y * 512 + x] = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
      }
    return px;
  }
};

void Render(Tarnvelo_Unit& unit, Frame& f)
{
  TarnveloRender(unit, f.upper.data(), 512, f.upperPal, f.lower.data(), 512, f.lowerPal);
}

// The picture against a golden PNG (UPDATE_GOLDEN=1 writes it instead).
void ExpectGolden(const std::string& path, const std::vector<uint32_t>& px)
{
  EXPECT_EQ(gstest::MatchGoldenPng(path, 512, 384, px, {.alpha = false}), "");
}

TEST_F(Driver, TheDisplayInterruptRunsOnceAtItsLine)
{
  GspHleState& s = GspHleInstance();
  GspHostWrite16(0xC00008, 0); // running
  s.displayStart = 0xDFD;
  struct
  {
    uint16_t dpyint;
    int phaseBefore, phaseAfter;
    uint32_t frames;    // upper-screen interrupts run
    uint8_t firstPixel; // the upper layer's first pixel: buffer 1 once the upper interrupt ran
  } cases[] = {{2, 1, 1, 1, 0x42}, {284, 2, 1, 0, 0x24}, {500, 1, 2, 1, 0x24}};
  for (const auto& c : cases)
  {
    s.phase = c.phaseBefore;
    g_gsp.io[GSP_DPYADR] = 0xFFD;
    g_gsp.io[GSP_DPYINT] = c.dpyint;
    const uint32_t frames = s.frameCount;
    Frame f;
    BoardFrameMemory()[0x20000] = 0x42; // buffer 1's first pixel
    BoardFrameMemory()[0] = 0x24;
    Render(unit, f);
    EXPECT_EQ(s.phase, c.phaseAfter) << c.dpyint;
    EXPECT_EQ(f.upper[0], c.firstPixel) << c.dpyint;
    EXPECT_EQ(s.frameCount, frames + c.frames) << c.dpyint;
  }
}

TEST_F(Driver, PanelAreaStaysInsideFrameMemoryWhateverItsOffset)
{
  for (int32_t offset : {114, 0, -100000, 0x7FFFFFFF, -0x7FFFFFFF})
  {
    const uint8_t* src = TarnveloDisplaySource(4, offset);
    EXPECT_GE(src, BoardFrameMemory()) << offset;
    EXPECT_LE(src + 127 * 1024 + 512, BoardFrameMemory() + BOARD_FRAME_MEMORY_SIZE) << offset;
  }
  EXPECT_EQ(TarnveloDisplaySource(4, 114), BoardFrameMemory() + 0x60000);
  EXPECT_EQ(TarnveloDisplaySource(4, 14), BoardFrameMemory() + 0x60000 + 100);
  // Rendering with the panel shown for the whole frame reads nothing outside.
  GspHleState& s = GspHleInstance();
  GspHostWrite16(0xC00008, 0);
  s.panelOffset = -0x7FFFFFFF;
  g_gsp.io[GSP_DPYADR] = 0x9FC;
  s.phase = 2;
  g_gsp.io[GSP_DPYINT] = 20;
  Frame f;
  Render(unit, f);
}

// Frame memory and palettes of a known picture: stripes in buffer 1, a ramp in the panel area,
// bank 0 and bank 1 different colours of the same indices.
TEST_F(Driver, RenderGoldenShowsBothLayersWithTheBankSwitchedAtTheLine)
{
  GspHleState& s = GspHleInstance();
  GspHostWrite16(0xC00008, 0);
  uint8_t* fm = BoardFrameMemory();
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 512; x++)
      fm[0x20000 + y * 512 + x] =
          static_cast<uint8_t>(((x / 32) + (y / 32)) & 1 ? 0x10 + y / 16 : x / 2);
  for (int y = 0; y < 128; y++)
    for (int x = 0; x < 1024; x++)
      fm[0x60000 + y * 1024 + x] = static_cast<uint8_t>((x + y) / 4);
  for (int i = 0; i < 256; i++)
  {
    GspWrite16(0xF4800020, 0); // bank 0
    GspWrite16(0xF4800030, 0);
    GspWrite16(0xF5000000u + 0x10u * i, static_cast<uint16_t>(i << 8 | (255 - i)));
    GspWrite16(0xF5800000u + 0x10u * i, static_cast<uint16_t>(i & 0x3F) << 2);
    GspWrite16(0xF48000A0, 0); // bank 1
    GspWrite16(0xF5000000u + 0x10u * i, static_cast<uint16_t>((255 - i) << 8 | 0x40));
    GspWrite16(0xF5800000u + 0x10u * i, static_cast<uint16_t>(i));
  }
  s.displayStart = 0xDFD;
  s.phase = 1;
  g_gsp.io[GSP_DPYINT] = 2;
  Frame f;
  Render(unit, f);
  ExpectGolden("tests/tarnvelo/golden/render.png", f.Picture());
}

// ---- the generated ROM set, as the framework runs it ----------------------------------------
class RomSet : public test_support::ClassicRomSet
{
protected:
  // The menu wheel is the board's for the program's life: each run starts where a program does.
  RomSet() : ClassicRomSet(TARNVELO_ARCHIVE, "tarn.sr", "tarnvelo-test-")
  {
    g_input.menuWheel = 40;
  }
  // The car's left edge in the shown buffer's row 210, or -1.
  static int CarX()
  {
    const int32_t start = GspHleInstance().displayStart;
    const int index = start == 0xDFD ? 2 : start == 0xBFD ? 3 : 1;
    const uint8_t* row = TarnveloDisplaySource(index, 114) + 210 * 512;
    for (int x = 0; x < 512; x++)
      if (row[x] == 0xF0)
        return x;
    return -1;
  }
  // The direction of a dial's needle in the panel area, in degrees counter-clockwise from +x:
  // the mean of its white pixels between 6 and 20 pixels from the pivot (the ticks lie further
  // out).
  static double NeedleDegrees(int px, int py)
  {
    const uint8_t* panel = BoardFrameMemory() + 0x60000;
    double sx = 0, sy = 0;
    for (int y = py - 20; y <= py + 20; y++)
      for (int x = px - 20; x <= px + 20; x++)
      {
        const double dx = x - px, dy = py - y, r = std::hypot(dx, dy);
        if (r >= 6 && r <= 20 && panel[y * 1024 + x] == 0xFF)
        {
          sx += dx / r;
          sy += dy / r;
        }
      }
    const double deg = std::atan2(sy, sx) * 180 / M_PI;
    return deg < -90 ? deg + 360 : deg;
  }
  static uint16_t Work16(uint32_t a)
  {
    const uint8_t* p = BoardWorkRam() + (a - 0x900000);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
  }
  // The engine sample's rate the last frame asked for: (300 + rpm / 16) x 12 Hz, as the program
  // sends it (the frequency command is forwarded within the frame, so recomputed from its rpm).
  static int PitchOfEngine()
  {
    const int rpm = std::max(0, static_cast<int>(static_cast<int16_t>(Work16(0x90012C))));
    return std::min(1023, 300 + rpm / 16) * 12;
  }
  // One frame of a driver who keeps to the middle of the loop (or `aim` feet inside it) at about
  // 40 miles an hour: the stick into the bend, against the lateral offset from the record's
  // middle and the heading across it; the gas below the speed, or held down all the way.
  void Drive(Tarnvelo_Game* game, double aim = 0, bool floored = false)
  {
    const SimDspModelState& s = g_simModel.s;
    const SimDspRoadRecord& r = g_simModel.road[std::clamp(s.road[0], 1, SIM_ROAD_RECORDS - 1)];
    float p[3];
    SimDspPosition(p);
    const double nx = r.m[1] / 16384.0, ny = r.m[4] / 16384.0; // toward the loop's middle
    const double inward = (p[0] - r.origin[0] / 40.0) * nx + (p[1] - r.origin[1] / 40.0) * ny;
    const double heading = s.body.f[0] * nx + s.body.f[3] * ny; // forward's share inward
    const double turn = 0.6 - 0.1 * (inward - aim) - 2.0 * heading;
    const int stick = std::clamp(128 + static_cast<int>(127 * std::clamp(turn, -1.0, 1.0)), 0, 255);
    const uint32_t pedals = floored || static_cast<int16_t>(Work16(0x90012A)) < 160 ? 0x2000000 : 0;
    Frames(*game, 1, pedals, stick);
  }
};

TEST_F(RomSet, TheGeneratedGameDrivesALapAndKeepsTheBestTime)
{
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  EXPECT_EQ(game->m_nScreenWidth, 512);
  EXPECT_EQ(game->m_upperLayer->m_virtualRect.bottom, 384);
  EXPECT_EQ(game->m_lowerLayer->m_destRect.top, 256);
  EXPECT_EQ(game->m_lowerLayer->m_destRect.bottom, 384);
  // The NVRAM image loaded and swapped into the 68010's order: the default best lap, 50.00 s.
  EXPECT_EQ(Be32(NvScoreOffset(0, 0)), 5000u);
  EXPECT_EQ(game->IsGameRunning(), 0);
  Frames(*game, 4, 0, 128);
  Frames(*game, 4, 0x10, 128); // START
  EXPECT_EQ(game->IsGameRunning(), 1);
  EXPECT_EQ(SimRamRead16(0x613E24), 1) << "the shifter in neutral: the automatic gearbox";
  EXPECT_LT(g_simModel.s.time, 0.2f) << "the race restarted the simulation";
  EXPECT_EQ(g_simModel.s.road[0], 13) << "on the start record's neighbour";
  // The bonnet follows the stick while the car rolls off.
  Frames(*game, 10, 0x2000000, 0);
  const int left = CarX();
  Frames(*game, 10, 0x2000000, 255);
  const int right = CarX();
  EXPECT_GE(left, 0);
  EXPECT_LT(left, 64);
  EXPECT_GT(right, 400);
  // Driven round the loop: the engine turns and the pitch follows it, the gearbox shifts up, the
  // car passes the far side and comes back to the start.
  int frames = 0, topGear = 0, lowPitch = 100000, highPitch = 0, farthest = 0, onRoad = 0,
      roadShown = 0, skyline = 0, lowPhase = 1 << 30, highPhase = -1, farLampLit = 0,
      farLampEarly = 0;
  while (game->IsGameRunning() && frames < 4000)
  {
    Drive(game.get());
    frames++;
    onRoad += g_simModel.s.surface[0] == 2;
    // The skyline stands level at the view's middle and turns with the car's heading.
    skyline += g_gsp.view.horizonMiddle == 256 && g_gsp.view.height1 == 258;
    lowPhase = std::min(lowPhase, g_gsp.view.phase);
    highPhase = std::max(highPhase, g_gsp.view.phase);
    if (frames % 100 == 0)
    {
      // The camera in the car: the loop's two greys fill the lower part of the view.
      Frame f;
      Render(game->m_unit, f);
      const std::vector<uint32_t> px = f.Picture();
      int grey = 0;
      for (size_t i = 128 * 512; i < 256 * 512; i++)
      {
        const uint32_t r = px[i] & 0xFF, g = (px[i] >> 8) & 0xFF, b = (px[i] >> 16) & 0xFF;
        grey += (r == 90 && g == 90 && b == 100) || (r == 120 && g == 120 && b == 130);
      }
      roadShown += grey > 8000;
      // Lamp 3 (face 52 of the lower layer's palette) is lit once the car is past the far side.
      const uint8_t* face = f.lowerPal + 4 * 52;
      const bool lit = (face[0] << 16 | face[1] << 8 | face[2]) == 0xFFAA00;
      (Work16(0x900126) ? farLampLit : farLampEarly) += lit;
    }
    topGear = std::max(topGear, g_simModel.s.gear);
    const int rpm = static_cast<int16_t>(Work16(0x90012C));
    const int pitch = PitchOfEngine();
    if (rpm > 1500 && rpm < 2500)
      lowPitch = std::min(lowPitch, pitch);
    if (rpm > 4000)
      highPitch = std::max(highPitch, pitch);
    farthest = std::max(farthest, g_simModel.s.road[0] <= 91 ? g_simModel.s.road[0] : 0);
  }
  EXPECT_EQ(game->IsGameRunning(), 0) << "the race is over after " << frames << " frames";
  EXPECT_EQ(Work16(0x900128), 1) << "by a lap, not the time (record " << farthest << ")";
  EXPECT_GT(onRoad, frames * 9 / 10) << "the driver kept to the road";
  EXPECT_GE(roadShown, frames / 100 - 1) << "the road ahead in the view";
  EXPECT_GE(skyline, frames - 2) << "the skyline behind the whole lap";
  EXPECT_GT(highPhase - lowPhase, 3000) << "a lap turns the skyline round (3,584 a turn)";
  EXPECT_GE(topGear, 2);
  EXPECT_GT(farLampLit, 0) << "the far side's lamp";
  EXPECT_EQ(farLampEarly, 0) << "the far side's lamp before the far side";
  EXPECT_GT(highPitch, lowPitch) << "the engine sample's rate follows the rpm";
  EXPECT_GE(lowPitch, (300 + 1500 / 16) * 12);
  // The lap's time (hundredths of the race's frames) is the best one now, with a valid check word.
  const uint32_t best = Be32(NvScoreOffset(0, 0));
  EXPECT_LT(best, 5000u);
  EXPECT_EQ(best, Work16(0x900124) * 5u / 3) << "the race's frames x 100 / 60";
  EXPECT_NEAR(Work16(0x900124), frames + 20, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(BoardNvram() + NvScoreOffset(0, 0) + 4)), "RACER");
  EXPECT_EQ(CheckSum(NV_BOARDS, NV_BOARDS_CHECK), 12345);
  game->SaveScores();
  char* name = nullptr;
  uint32_t score = 0;
  ASSERT_TRUE(m_fw->GetScoreEntry(TARNVELO_GAME_ID, 0, &name, 0, &score, 0, nullptr));
  EXPECT_EQ(score, best);
  // The next start puts it back into the image.
  auto again = std::make_unique<Tarnvelo_Game>();
  TarnveloLoadMachine(again->m_unit, m_fw.get(), TarnveloSoundInstance());
  EXPECT_EQ(Be32(NvScoreOffset(0, 0)), best);
  EXPECT_EQ(CheckSum(NV_BOARDS, NV_BOARDS_CHECK), 12345);
}
// Driven along the loop's inner edge to its wall (beside record 25) and turned into it: the wall
// bounces the car back (its velocity toward the loop's middle changes sign) and the race goes on.
TEST_F(RomSet, TheGeneratedGameBouncesTheCarOffAWall)
{
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  Frames(*game, 4, 0, 128);
  Frames(*game, 4, 0x10, 128); // START
  ASSERT_EQ(game->IsGameRunning(), 1);
  int frames = 0;
  while (g_simModel.s.road[0] < 24 && frames++ < 1000)
    Drive(game.get(), g_simModel.s.road[0] < 16 ? 0 : 16); // along the inner edge from record 16
  ASSERT_GE(g_simModel.s.road[0], 24);
  const SimDspRoadRecord& wallSide = g_simModel.road[25];
  const double nx = wallSide.m[1] / 16384.0, ny = wallSide.m[4] / 16384.0;
  const auto inward = [&]
  { return g_simModel.s.worldVelocity[0] * nx + g_simModel.s.worldVelocity[1] * ny; };
  double before = 0, after = 0;
  bool onWall = false, bounced = false;
  for (int i = 0; i < 240 && !bounced; i++)
  {
    before = inward();
    Frames(*game, 1, 0x2000000, 255);
    after = inward();
    for (int w = 0; w < 4; w++)
      onWall = onWall || g_simModel.s.surface[w] == 5;
    // Within one frame: a turn cannot do that, a bounce (half the speed back, at least 1 ft/s)
    // does.
    bounced = onWall && before > 3 && after < -0.5;
  }
  EXPECT_TRUE(onWall) << "the car reached the wall";
  EXPECT_TRUE(bounced) << "toward the middle at " << before << " ft/s, then " << after;
  EXPECT_EQ(game->IsGameRunning(), 1);
}

// Shifted into first before START, the race has the manual gearbox: the clutch pedal (Cross)
// frees the engine, which revs with the gas while the car stands; let up, the engine drives the
// car in first whatever its rpm; the shifter's gears, neutral and reverse go to the model at
// once, and the panel's box shows "M" and the shifter's gear.
TEST_F(RomSet, TheManualGearboxTakesTheShifterAndTheClutchPedal)
{
  constexpr uint32_t GAS = 0x2000000, CLUTCH = 0x40000, UP = 0x100000, DOWN = 0x200000;
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  Frames(*game, 4, 0, 128);
  Frames(*game, 2, UP, 128);
  Frames(*game, 2, 0, 128);
  EXPECT_EQ(Work16(0x900D30), 1) << "first on the shifter";
  Frames(*game, 4, 0x10, 128); // START
  ASSERT_EQ(game->IsGameRunning(), 1);
  const auto in = [](int offset) { return static_cast<int16_t>(SimRamRead16(0x613E00 + offset)); };
  const auto speed = [] { return static_cast<int16_t>(Work16(0x90012A)); };
  const auto rpm = [] { return static_cast<int16_t>(Work16(0x90012C)); };
  const auto gearBox = [] { return Work16(0x900280); }; // "Mc": the first character low
  EXPECT_EQ(in(36), 0) << "not automatic";
  EXPECT_EQ(in(34), 1);
  EXPECT_EQ(in(28), 0) << "the pedal up";
  EXPECT_EQ(g_simModel.s.gear, 1);
  // Pedal down (channel 11 at its bottom): the clutch holds nothing and the engine revs alone.
  Frames(*game, 60, CLUTCH | GAS, 128);
  EXPECT_EQ(in(28), 4080 - 16);
  EXPECT_EQ(g_simModel.s.clutchTorque, 0.0f);
  EXPECT_GT(rpm(), 2000);
  EXPECT_LT(speed(), 20);
  EXPECT_EQ(gearBox(), '1' << 8 | 'M');
  // Let up: the engine drives the car, and first stays in, far past the automatic's up-shift.
  Frames(*game, 270, GAS, 128);
  EXPECT_EQ(in(28), 0);
  EXPECT_NE(g_simModel.s.clutchTorque, 0.0f);
  EXPECT_GT(speed(), 100);
  EXPECT_EQ(g_simModel.s.gear, 1);
  EXPECT_GT(g_simModel.s.engineSpeed, g_simModel.s.upShift);
  // The panel's speed dial: its needle from lower left (225 degrees) clockwise, 270 degrees
  // for 160 mph.
  const double mph = Work16(0x900212);
  EXPECT_NEAR(NeedleDegrees(402, 62), 225 - mph * 270 / 160, 6) << mph << " mph";
  // Clutch, second, let up: second at once.
  Frames(*game, 20, CLUTCH, 128);
  Frames(*game, 1, CLUTCH | UP, 128);
  EXPECT_EQ(in(34), 2);
  EXPECT_EQ(g_simModel.s.gear, 2);
  Frames(*game, 40, GAS, 128);
  EXPECT_EQ(g_simModel.s.gear, 2);
  EXPECT_EQ(gearBox(), '2' << 8 | 'M');
  // Down through first to neutral and reverse.
  const struct
  {
    int gear;
    char shown;
  } downs[] = {{1, '1'}, {0, 'N'}, {-1, 'R'}};
  for (const auto& d : downs)
  {
    Frames(*game, 1, CLUTCH | DOWN, 128);
    Frames(*game, 1, CLUTCH, 128);
    EXPECT_EQ(in(34), d.gear);
    EXPECT_EQ(g_simModel.s.gear, d.gear);
    EXPECT_EQ(gearBox(), d.shown << 8 | 'M') << d.gear;
  }
  EXPECT_EQ(game->IsGameRunning(), 1);
}

// The race's panel: the bezel with its warning lamps and gear lamps, the mode picture, the
// four small dials and the mirror drawn over the game picture, each lit or moved by the race.
TEST_F(RomSet, ThePanelsLampsModePictureAndDialsFollowTheRace)
{
  constexpr uint32_t GAS = 0x2000000, CLUTCH = 0x40000, UP = 0x100000, DOWN = 0x200000;
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  Frames(*game, 4, 0, 128);
  Frames(*game, 2, UP, 128); // first on the shifter: the manual gearbox
  Frames(*game, 2, 0, 128);
  Frames(*game, 4, 0x10, 128); // START
  ASSERT_EQ(game->IsGameRunning(), 1);
  Frame f;
  const auto shot = [&]
  {
    Frames(*game, 2, CLUTCH, 128); // the lamps' palette goes up at the refresh after the list
    Render(game->m_unit, f);
  };
  // Lower-layer palette entries: bank 1's lamp (48-63) and gear (32-47) blocks.
  const auto rgb = [&](int entry)
  {
    const uint8_t* p = f.lowerPal + 4 * entry;
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  };
  constexpr uint32_t LAMP_ON = 0xFFAA00, LAMP_OFF = 0x281E1E, GEAR_LIT = 0x28C83C,
                     GEAR_DARK = 0x1E281E;
  const auto lamp = [&](int k) { return rgb(49 + k); };
  shot();
  // On the grid: the four other cars ahead, the starter turning the engine.
  ExpectGolden("tests/tarnvelo/golden/romset_panel.png", f.Picture());
  ASSERT_LT(static_cast<int16_t>(Work16(0x90012C)), 700);
  EXPECT_EQ(lamp(0), LAMP_ON) << "the starter";
  EXPECT_EQ(lamp(5), LAMP_ON) << "the manual gearbox";
  EXPECT_EQ(lamp(3), LAMP_OFF) << "not past the far side yet";
  EXPECT_EQ(lamp(4), LAMP_OFF) << "more than ten seconds left";
  // Gear lamps: box entry 32 + a of the gear the shifter holds, the others dark.
  const struct
  {
    int shifts; // +1 up, -1 down
    int box;
  } gears[] = {{0, 3}, {1, 6}, {-1, 3}, {-1, 5}, {-1, 2}};
  for (const auto& g : gears)
  {
    if (g.shifts)
    {
      Frames(*game, 1, CLUTCH | (g.shifts > 0 ? UP : DOWN), 128);
      Frames(*game, 1, CLUTCH, 128);
    }
    shot();
    for (int box : {2, 3, 4, 5, 6, 7})
      EXPECT_EQ(rgb(32 + box), box == g.box ? GEAR_LIT : GEAR_DARK)
          << "box " << box << " with " << g.box << " lit";
  }
  // The bezel along the panel's top (the lamp block's grey between the lamps) and the mode
  // picture's white frame right of the boxes.
  const uint8_t* panel = BoardFrameMemory() + 0x60000;
  EXPECT_EQ(panel[10 * 1024 + 114], 48);
  EXPECT_EQ(panel[10 * 1024 + 114 + 12 + 14], 49) << "lamp 0's face";
  EXPECT_EQ(panel[104 * 1024 + 548], 0xFF);
  EXPECT_EQ(panel[109 * 1024 + 549], 0x0D);
  // The mirror over the game picture's top, in the program's pale grey.
  int frame = 0;
  for (int y = 0; y < 40; y++)
    for (int x = 180; x < 340; x++)
      frame += f.upper[y * 512 + x] == 0xF2;
  EXPECT_GT(frame, 2 * 128 + 2 * 16) << "the mirror's frame";
  // Up through neutral into first and revved past the shift lamp's rpm; then the small dials:
  // the steering one's needle leans left for the stick left and right for the stick right.
  for (int i = 0; i < 2; i++)
  {
    Frames(*game, 1, CLUTCH | UP, 128);
    Frames(*game, 1, CLUTCH, 128);
  }
  Frames(*game, 60, CLUTCH | GAS, 128);
  Frames(*game, 240, GAS, 128);
  ASSERT_GT(static_cast<int16_t>(Work16(0x90012C)), 5500);
  shot();
  EXPECT_EQ(lamp(2), LAMP_ON) << "shift up";
  EXPECT_EQ(lamp(0), LAMP_OFF) << "the engine turns";
  const auto needleX = [&](int px0, int py0)
  {
    double sx = 0;
    int n = 0;
    for (int y = py0 - 10; y <= py0; y++)
      for (int x = px0 - 10; x <= px0 + 10; x++)
      {
        const double r = std::hypot(x - px0, y - py0);
        if (r >= 4 && r <= 9 && panel[y * 1024 + x] == 0xFF)
        {
          sx += x - px0;
          n++;
        }
      }
    return n ? sx / n : 0.0;
  };
  Frames(*game, 12, GAS, 0);
  const double left = needleX(152, 56);
  Frames(*game, 12, GAS, 255);
  const double right = needleX(152, 56);
  EXPECT_LT(left, -2);
  EXPECT_GT(right, 2);
}

// Each frame the program hands the pipeline its scene and starts it, and steps the
// simulation once after writing its input block; the road table went up at the start.
TEST_F(RomSet, EveryFrameRunsThePipelineAndOneSimulationStep)
{
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  const auto work16 = [](uint32_t a)
  {
    const uint8_t* p = BoardWorkRam() + (a - 0x900000);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
  };
  const uint32_t steps = g_sim.steps;
  EXPECT_GT(steps, 0u);
  EXPECT_EQ(g_sim.resets, 1u) << "the first step reset the model";
  EXPECT_EQ(g_sim.cBytes, 96u * 64) << "the generated road's 95 records and its header";
  EXPECT_EQ(g_simModel.roadCount, 95);
  EXPECT_EQ(static_cast<uint16_t>(g_simModel.road[0].m[0]), 0x8765) << "linked";
  EXPECT_EQ(static_cast<int16_t>(SimRamRead16(0x613C58)), 2)
      << "wheel 0 on the record ahead of the start";
  const uint16_t flag = work16(0x900040);
  Frames(*game, 5, 0, 128);
  EXPECT_EQ(g_sim.steps, steps + 5);
  EXPECT_NE(work16(0x900040), flag) << "five starts: the bank flag toggled an odd number of times";
  EXPECT_EQ(static_cast<uint16_t>(AdspDataRead(ADSP_STATUS_WORD)), 0xFFFF);
  // The screen scales (512: the projection as it is) and the fog, its first step at depth 1,500.
  EXPECT_EQ(AdspDataRead(8164), 512);
  EXPECT_EQ(AdspDataRead(8165), 512);
  EXPECT_EQ(AdspDataRead(8166), 30000);
  EXPECT_EQ(
      static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(AdspDataRead(7959))) << 16 |
                           static_cast<uint16_t>(AdspDataRead(7960))),
      1500 - 0x10000);
  // The scene's polygons in the current bank (k, the order list behind it up to e), the first
  // record also in processor RAM.
  const uint8_t* bank = AdspCurrentBank();
  const int k = bank[2] | bank[3] << 8, e = bank[0] | bank[1] << 8;
  EXPECT_GT(g_adsp.run.polygons, 20);
  EXPECT_EQ(e, k + 1 + g_adsp.run.polygons);
  EXPECT_FALSE(g_adsp.run.overflow);
  EXPECT_EQ(GspRamRead16(0xFFF00000), bank[4] | bank[5] << 8);
  EXPECT_EQ(GspRamRead16(0xFFF80000), 0xFFFF);
  // The step passed the steering word on doubled; the input block kept the gear.
  EXPECT_EQ(work16(0x900118), static_cast<uint16_t>(work16(0x900106) << 1));
  EXPECT_EQ(SimRamRead16(0x613E22), 1);
}

// The program's own display list each frame: its title and lines over the shown buffer, the time
// bar shrinking through the race, and the panel's message boxes with their text drawn by the next
// refresh; the race's view from the car on the road loop.
TEST_F(RomSet, TheGeneratedGameDrawsThroughItsDisplayList)
{
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  Frames(*game, 4, 0, 128);
  Frames(*game, 4, 0x10, 128); // START
  Frames(*game, 4, 0x2000000, 128);
  ASSERT_EQ(game->IsGameRunning(), 1);
  Frames(*game, 30, 0x2000000, 128);
  const auto shown = []
  {
    const int32_t start = GspHleInstance().displayStart;
    return TarnveloDisplaySource(start == 0xDFD ? 2 : start == 0xBFD ? 3 : 1, 114);
  };
  const auto count = [](const uint8_t* p, int rows, int pitch, int width, uint8_t value)
  {
    int n = 0;
    for (int y = 0; y < rows; y++)
      for (int x = 0; x < width; x++)
        n += p[y * pitch + x] == value;
    return n;
  };
  const auto barWidth = [&]
  {
    const uint8_t* row = shown() + 29 * 512;
    int x = 16;
    while (x < 512 && row[x] == 0xF2)
      x++;
    return x - 16;
  };
  EXPECT_GT(count(shown() + 10 * 512, 8, 512, 512, 0xF1), 40) << "the title's glyphs";
  EXPECT_EQ(count(shown() + 6 * 512, 2, 512, 512, 0xF2), 160) << "the line above the title";
  const int early = barWidth();
  Frames(*game, 20, 0x2000000, 128);
  const int later = barWidth();
  EXPECT_GT(early, 8);
  EXPECT_LT(later, early);
  const uint8_t* boxes = BoardFrameMemory() + 0x60000 + 100 * 1024;
  const int text = count(boxes, 21, 1024, 512, 0xFF);
  EXPECT_EQ(count(boxes, 21, 1024, 512, 0x0D) + text, 3 * 105 * 21)
      << "the three message boxes in the panel area";
  EXPECT_GT(text, 300) << "with the race's speed, rpm, gear, time, best and last lap in them";
  Frame f;
  Render(game->m_unit, f);
  ExpectGolden("tests/tarnvelo/golden/romset_list.png", f.Picture());
}

// The settings the driver packs into NVRAM reach the race: the difficulty (bits 5-6 of byte 1078)
// sets its length, the first group's row 1 (high nibble of byte 1080) the other cars' pace; a
// check word that does not hold gives the program's defaults.
TEST_F(RomSet, TheRaceTakesItsLengthAndPaceFromTheNvramSettings)
{
  const struct
  {
    int difficulty;
    bool damaged;
    int frames, pace;
  } cases[] = {{0, false, 5400, 1}, {1, false, 4800, 5}, {3, false, 3600, 13}, {3, true, 4200, 9}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.difficulty);
    SCOPED_TRACE(c.damaged);
    m_fw->GetGameSettings(TARNVELO_GAME_ID)[2] = static_cast<uint8_t>(c.difficulty);
    auto game = std::make_unique<Tarnvelo_Game>();
    game->Init();
    if (c.damaged)
      BoardNvram()[NV_SETTINGS_CHECK + 1] ^= 1;
    Frames(*game, 4, 0, 128);
    Frames(*game, 4, 0x10, 128); // START
    ASSERT_EQ(game->IsGameRunning(), 1);
    EXPECT_EQ(Work16(0x900110) + Work16(0x900124), c.frames) << "frames left and run";
    const uint16_t before = Work16(0x900144);
    Frames(*game, 10, 0, 128);
    EXPECT_EQ(Work16(0x900144) - before, 10 * (16 + c.pace)) << "the first other car's progress";
  }
}

// From attract's ninth second the program walks, a step each 32 frames, what the race does not
// use: the math device, the data ROM, page 6's and page A's latches and switch-word copies, page
// B's port word and both converters' word and byte commands, the pipeline DSP's port with its
// hold and reset and its data RAM's bytes, the DSP port's bank 0, both host ports read back
// (with the acknowledge's bit 7) and an unmapped page, the hooks that
// replace routines, the menu wheel's hooks with the graphics program's restart, and an
// unassigned opcode, whose processor reset the program finds afterwards and goes on from. Each
// step's result stays in work RAM and shows on the screen; a board that breaks one shows it
// failed.
TEST_F(RomSet, AttractWalksTheBoardsDevicesAndHooks)
{
  constexpr int STEPS = 9, WALK = 540 - 211 + 32 * STEPS; // Init's 211 frames count as attract
  const struct
  {
    const char* fault;
    int step;
    void (*apply)();
  } cases[] = {
      {"none", -1, [] {}},
      {"the data ROM's check word", 1, [] { BoardDataRom()[0xFFE] ^= 1; }},
      {"hook 13 moved", 6, [] { g_romHooks[13].address = 0x029506; }},
      {"hook 10 moved", 7, [] { g_romHooks[10].address = 0x0321EA; }},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.fault);
    auto game = std::make_unique<Tarnvelo_Game>();
    game->Init();
    g_input.menuWheel = 42; // centred: the car in the middle, the wheel's hooks at 1188
    c.apply();
    Frames(*game, WALK, 0, 128);
    ASSERT_EQ(Work16(0x900104), 0) << "still in attract";
    std::string line = "TEST ";
    for (int k = 0; k < STEPS; k++)
    {
      EXPECT_EQ(Work16(0x900300 + 2 * k), k == c.step ? 2 : 1) << "step " << k;
      line += k == c.step ? 'X' : static_cast<char>('0' + k);
    }
    const uint8_t* text = BoardWorkRam() + 0x320;
    std::string shown;
    for (int i = 0; i < 5 + STEPS; i++)
      shown += static_cast<char>(text[i ^ 1]);
    EXPECT_EQ(shown, line);
    // Step 5's probe of page 1, where no device answers, is the walk's one refusal, and it is
    // logged.
    EXPECT_EQ(BoardRefusalCount(), 1u) << BoardLastRefusal();
    EXPECT_STREQ(BoardLastRefusal(), "an access to an address no device serves");
    if (c.step < 0)
    {
      Frame f;
      Render(game->m_unit, f);
      ExpectGolden("tests/tarnvelo/golden/romset_attract.png", f.Picture());
    }
  }
  // What the walk left behind: the second host port's store took its word, the list's font 3
  // its metrics, colour table 1 the scene's flat colours, row-copy entry 0 the stripe.
  const uint8_t* store = BoardSecondHostStore();
  EXPECT_EQ(store[0] | store[1] << 8, 0x5A5A);
  EXPECT_EQ(g_gsp.io[3], 0x1234) << "the host port's long data write, first word";
  EXPECT_EQ(g_gsp.io[4], 0x5678);
  EXPECT_EQ(g_ioPorts.p1, g_input.channels[1]) << "switch word 1's copy put back";
  EXPECT_EQ(g_gspHostControl, 0x0800);
  EXPECT_EQ(g_gspList.fonts[3].advance, 18);
  for (int i = 20; i < 28; i++)
    EXPECT_EQ(g_gsp.colourRows[1][2 * i] | g_gsp.colourRows[1][2 * i + 1] << 8, i * 257) << i;
  EXPECT_EQ(g_gsp.slots[0].address, 0xFFE80000u);
  EXPECT_EQ(g_gsp.slots[0].heightRow, 8u << 16 | 252);
  // The spinning cube's rotation this frame is the math device's sine and cosine of the
  // frame count x 1024.
  const double a = static_cast<uint16_t>(Work16(0x900102) * 1024) * 3.1415927410125732 / 32768;
  const int16_t sine = static_cast<int16_t>(std::sin(a) * 16384),
                cosine = static_cast<int16_t>(std::cos(a) * 16384);
  const int spinning = ADSP_FIRST_RECORD_WORD + 25; // record 2
  EXPECT_EQ(AdspDataRead(spinning + 1), cosine);
  EXPECT_EQ(AdspDataRead(spinning + 3), sine);
  EXPECT_EQ(AdspDataRead(spinning + 7), -sine);
}

// The menu wheel in attract picks the race's car: record 0 with its w (wheel / 3, 0..28) up to
// the middle, one more each 3 steps right of it; attract shows it, the simulation takes it.
TEST_F(RomSet, TheMenuWheelPicksTheCarRecord)
{
  const struct
  {
    int wheel, car;
  } cases[] = {{0, 0}, {42, 0}, {45, 1}, {54, 2}, {63, 3}, {72, 4}, {86, 4}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.wheel);
    auto game = std::make_unique<Tarnvelo_Game>();
    game->Init();
    g_input.menuWheel = c.wheel;
    Frames(*game, 4, 0, 128);
    EXPECT_EQ(Work16(0x900354), c.car) << "the car shown above the bonnet";
    Frames(*game, 4, 0x10, 128); // START
    ASSERT_EQ(game->IsGameRunning(), 1);
    Frames(*game, 4, 0x2000000, 128);
    EXPECT_EQ(SimRamRead16(0x613E48), c.car);
    EXPECT_EQ(g_simModel.s.carIndex, c.car);
  }
}

// The loop's objects in the program ROM (0xE8000, the banked window's bank 1: a count, then header,
// rotation and position each) on the ground plane: their headers and x and z.
struct Spot
{
  int header;
  double x, z;
};
std::vector<Spot> LoopObjects()
{
  const uint8_t* rom = BoardProgramRom() + 0xE8000;
  const auto word = [&](int i) { return static_cast<uint16_t>(rom[2 * i] << 8 | rom[2 * i + 1]); };
  const auto position = [&](int at, int axis)
  {
    return static_cast<int32_t>(static_cast<uint32_t>(word(at + 10 + 2 * axis)) << 16 |
                                word(at + 11 + 2 * axis));
  };
  std::vector<Spot> spots;
  for (int n = 0, at = 1; n < word(0); n++, at += 16)
  {
    EXPECT_EQ(position(at, 1), 0) << "on the ground, object " << n;
    spots.push_back({word(at), double(position(at, 0)), double(position(at, 2))});
  }
  return spots;
}
std::vector<Spot> Only(const std::vector<Spot>& spots, std::initializer_list<int> headers)
{
  std::vector<Spot> v;
  for (const Spot& s : spots)
    if (std::find(headers.begin(), headers.end(), s.header) != headers.end())
      v.push_back(s);
  return v;
}
int Closest(const Spot& from, const std::vector<Spot>& to)
{
  const auto distance = [&](const Spot& t) { return std::hypot(t.x - from.x, t.z - from.z); };
  return static_cast<int>(std::min_element(to.begin(), to.end(),
                                           [&](const Spot& a, const Spot& b)
                                           { return distance(a) < distance(b); }) -
                          to.begin());
}
double Nearest(const Spot& from, const std::vector<Spot>& to)
{
  const Spot& t = to[static_cast<size_t>(Closest(from, to))];
  return std::hypot(t.x - from.x, t.z - from.z);
}

// Trees stand beside the whole loop, none on the road (1600 across) or in a wall (200 beyond).
TEST_F(RomSet, TreesStandAlongTheWholeLoopOffTheRoad)
{
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  const std::vector<Spot> objects = LoopObjects();
  const std::vector<Spot> road = Only(objects, {tarn_scene::LOOP_A, tarn_scene::LOOP_B});
  const std::vector<Spot> trees = Only(objects, {tarn_scene::TREE});
  ASSERT_GT(road.size(), 80u);
  ASSERT_GT(trees.size(), road.size() / 2);
  for (const Spot& t : trees)
    EXPECT_GT(Nearest(t, road), 1000) << t.x << " " << t.z;
  for (const Spot& r : road)
    EXPECT_LT(Nearest(r, trees), 2000) << "a stretch without scenery at " << r.x << " " << r.z;
  // The race hands every one of them to the pipeline as the ROM holds it: the table runs past
  // the window's first bank, so the program reads it through bank 1.
  Frames(*game, 4, 0, 128);
  Frames(*game, 4, 0x10, 128); // START
  ASSERT_EQ(game->IsGameRunning(), 1);
  for (size_t n = 0; n < objects.size(); n++)
  {
    const int base = ADSP_FIRST_RECORD_WORD + 25 * (10 + static_cast<int>(n));
    const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(AdspDataRead(base + 10)) << 16 |
                                           static_cast<uint16_t>(AdspDataRead(base + 11)));
    EXPECT_EQ(AdspDataRead(base), objects[n].header) << n;
    EXPECT_EQ(x, objects[n].x) << n;
  }
}

// In a race the program drives four other cars round the loop after its objects: each on the
// road in its lane, each at its own speed, the grass and the list's end after them; the one just
// ahead is in view.
TEST_F(RomSet, FourOtherCarsDriveRoundTheLoop)
{
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  const std::vector<Spot> road = Only(LoopObjects(), {tarn_scene::LOOP_A, tarn_scene::LOOP_B});
  const int first =
      10 + static_cast<int>(LoopObjects().size()) + 1; // after the scene's and the loop's
  const auto base = [&](int car) { return ADSP_FIRST_RECORD_WORD + 25 * (first + car - 1); };
  const auto axis = [&](int car, int a)
  {
    return static_cast<int32_t>(static_cast<uint32_t>(AdspDataRead(base(car) + 10 + 2 * a)) << 16 |
                                static_cast<uint16_t>(AdspDataRead(base(car) + 11 + 2 * a)));
  };
  Frames(*game, 4, 0, 128);
  Frames(*game, 4, 0x10, 128); // START
  Frames(*game, 4, 0, 128);
  ASSERT_EQ(game->IsGameRunning(), 1);
  std::vector<Spot> before;
  for (int c = 0; c < 4; c++)
    before.push_back({AdspDataRead(base(c)), double(axis(c, 0)), double(axis(c, 2))});
  EXPECT_EQ(AdspDataRead(base(4)), tarn_scene::GROUND) << "the grass after the cars";
  EXPECT_EQ(static_cast<uint16_t>(AdspDataRead(base(5))), 0xFFFF) << "then the list's end";
  EXPECT_EQ(AdspDataRead(base(0) + 17) & 1, 1) << "the car ahead is in view";
  Frames(*game, 240, 0, 128);
  int last = 0;
  for (int c = 0; c < 4; c++)
  {
    const Spot now{AdspDataRead(base(c)), double(axis(c, 0)), double(axis(c, 2))};
    EXPECT_EQ(now.header, c % 2 ? tarn_scene::CAR_B : tarn_scene::CAR_A) << c;
    EXPECT_EQ(axis(c, 1), 0) << c;
    EXPECT_LT(Nearest(now, road), 800) << "car " << c << " on the road";
    // Records passed: the loop's own records lead its table in driving order.
    const int n = static_cast<int>(road.size());
    const int moved = ((Closest(now, road) - Closest(before[c], road)) % n + n) % n;
    EXPECT_GT(moved, last) << "car " << c << " faster than the one before it";
    EXPECT_GT(moved, 12) << c;
    last = moved;
  }
}

// The other drivers never run into the player's car: as it stands at the start, the two whose
// lanes it overlaps (250 from the middle, less than a car's width) wait behind it, the two in
// the outer lanes go by, and nothing reports a touch.
TEST_F(RomSet, TheOtherDriversWaitBehindTheCarOrGoBy)
{
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  const auto place = [](int car) { return Work16(0x900144 + 2 * car); };
  Frames(*game, 4, 0, 128);
  Frames(*game, 4, 0x10, 128); // START
  ASSERT_EQ(game->IsGameRunning(), 1);
  const float reset = g_simModel.s.lastImpulse;
  Frames(*game, 900, 0, 128);
  uint16_t before[4];
  for (int c = 0; c < 4; c++)
    before[c] = place(c);
  Frames(*game, 60, 0, 128);
  for (int c = 0; c < 4; c++)
    if (c < 2)
      EXPECT_NE(place(c), before[c]) << "car " << c << " in an outer lane goes by";
    else
      EXPECT_EQ(place(c), before[c]) << "car " << c << " waits behind";
  EXPECT_EQ(Work16(0x900372), 0) << "no touch reported";
  EXPECT_EQ(g_simModel.s.lastImpulse, reset);
}

// At the easiest setting the slowest car (16 + 1 a frame, 32 ft/s) is well below the player's
// 40 mph: driven in its lane, 10 feet out, the player's car runs into it from behind on the
// loop's bend, both turned. The input block reports the other car's mass and velocity, the
// model's impulse throws the car back (its forward speed down by 30 ft/s, the closing speed
// under the crash threshold) and the program lights the bump's lamp.
TEST_F(RomSet, ACarRunIntoFromBehindThrowsThePlayersCarBack)
{
  m_fw->GetGameSettings(TARNVELO_GAME_ID)[2] = 0;
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  Frames(*game, 4, 0, 128);
  Frames(*game, 4, 0x10, 128); // START
  ASSERT_EQ(game->IsGameRunning(), 1);
  const float reset = g_simModel.s.lastImpulse;
  int frames = 0;
  float forward = 0;
  while (Work16(0x900372) == 0 && game->IsGameRunning() && frames++ < 2000)
  {
    forward = g_simModel.s.v[0];
    Drive(game.get(), -10);
  }
  ASSERT_EQ(Work16(0x900372), 1) << "one touch after " << frames << " frames";
  EXPECT_GT(g_simModel.s.lastImpulse, reset) << "the model took the impulse";
  EXPECT_LT(g_simModel.s.v[0], forward - 20) << "thrown back from " << forward << " ft/s";
  EXPECT_FALSE(g_simModel.s.crash);
  Frames(*game, 1, 0, 128);
  EXPECT_GT(Work16(0x90013E), 25) << "the bump's lamp";
  EXPECT_EQ(game->IsGameRunning(), 1);
}

// The model keeps a crash (a hard hit) until the car is reset, with walls off and the steering
// weak, so the program stands the crash a second with its sound and lamp and then asks for a
// reset on the last plain road record the car was on: never the loose stretch (records 41-48)
// or a wall. The car stands there whole and the race goes on.
TEST_F(RomSet, ACrashStandsASecondThenTheCarIsPutBackOnTheRoad)
{
  struct Case
  {
    int crashAt;     // the record under wheel 0 when the model reports the crash
    int first, last; // the record the reset starts on: the car rolls on a little first
  };
  for (const Case c : {Case{30, 30, 32}, Case{42, 40, 40}})
  {
    auto game = std::make_unique<Tarnvelo_Game>();
    game->Init();
    Frames(*game, 4, 0, 128);
    Frames(*game, 4, 0x10, 128); // START
    ASSERT_EQ(game->IsGameRunning(), 1);
    int frames = 0;
    while (g_simModel.s.road[0] != c.crashAt && frames++ < 2000)
      Drive(game.get());
    ASSERT_EQ(g_simModel.s.road[0], c.crashAt);
    ASSERT_GT(g_simModel.s.v[0], 30.0f);
    g_simModel.s.crash = true;
    Frames(*game, 2, 0x2000000, 128);
    EXPECT_NE(g_soundPort.channels[81].flags, 0) << "the crash sound";
    EXPECT_GT(Work16(0x90013E), 50) << "the lamp for the crash's second";
    int held = 0;
    while (g_simModel.s.crash && held++ < 200)
      Frames(*game, 1, 0x2000000, 128);
    EXPECT_GE(held, 55) << "the crash stood its second";
    EXPECT_LE(held, 62) << "then the reset came at once";
    const int start = Work16(0x90014E);
    EXPECT_GE(start, c.first) << c.crashAt;
    EXPECT_LE(start, c.last) << c.crashAt;
    EXPECT_GE(g_simModel.s.road[0], start) << "on the record or its neighbour";
    EXPECT_LE(g_simModel.s.road[0], start + 1);
    EXPECT_NE(g_simModel.s.surface[0], 5) << "not on a wall";
    EXPECT_LT(std::fabs(g_simModel.s.v[0]), 5.0f) << "standing";
    EXPECT_EQ(game->IsGameRunning(), 1);
    // Driven on, the crash is over: the car leaves the record.
    const int from = g_simModel.s.road[0];
    for (int i = 0; i < 300; i++)
      Drive(game.get());
    EXPECT_FALSE(g_simModel.s.crash);
    EXPECT_GT(g_simModel.s.road[0], from + 2);
    EXPECT_EQ(Work16(0x90014C), 0);
  }
}

// Nothing set by hand: the driver's line at full gas, then full right lock, slides the car
// sideways into the loop's wall faster than it bounces off, and the model's own crash gets the
// program's answer (the sound, the lamp, the car put back standing on the road).
TEST_F(RomSet, FullLockAtSpeedCrashesIntoTheWall)
{
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  Frames(*game, 4, 0, 128);
  Frames(*game, 4, 0x10, 128); // START
  ASSERT_EQ(game->IsGameRunning(), 1);
  for (int i = 0; i < 320; i++)
    Drive(game.get(), 0, true);
  ASSERT_FALSE(g_simModel.s.crash);
  int frames = 0;
  while (!g_simModel.s.crash && frames++ < 600)
    Frames(*game, 1, 0x2000000, 255);
  ASSERT_TRUE(g_simModel.s.crash) << "no crash in " << frames << " frames at full lock";
  const int* surface = g_simModel.s.surface;
  EXPECT_TRUE(std::find(surface, surface + 4, 5) != surface + 4) << "a wheel on the wall";
  Frames(*game, 2, 0, 128);
  EXPECT_NE(g_soundPort.channels[81].flags, 0) << "the crash sound";
  EXPECT_GT(Work16(0x90013E), 50) << "the lamp for the crash's second";
  int held = 0;
  while (g_simModel.s.crash && held++ < 200)
    Frames(*game, 1, 0, 128);
  EXPECT_LE(held, 62) << "the reset came after the crash's second";
  EXPECT_NE(g_simModel.s.surface[0], 5) << "put back off the wall";
  EXPECT_LT(std::fabs(g_simModel.s.v[0]), 5.0f) << "standing";
  EXPECT_EQ(game->IsGameRunning(), 1);
}
} // namespace

namespace
{
// The scene through the whole road: the program's object records, culling, transform, clipping
// and emission, and command 7 of its display list, with the camera at its start.
// The race's fog: run again on the view the program left, without its fog factor, the same
// polygons come out, and the shaded faces of the trees and cars down the road lighter; none
// darker. (Every depth of the generated loop lies inside one of the fog's 65,536-unit steps, so
// with the fog starting at 0 nothing would change.)
TEST_F(RomSet, TheFogDarkensTheFarFacesOfTheRace)
{
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  Frames(*game, 4, 0, 128);
  Frames(*game, 4, 0x10, 128); // START
  for (int i = 0; i < 60; i++)
    Drive(game.get());
  const auto colours = []
  {
    AdspStart();
    const uint8_t* bank = AdspCurrentBank();
    const auto word = [bank](int i)
    { return static_cast<uint16_t>(bank[2 * i] | bank[2 * i + 1] << 8); };
    std::vector<uint16_t> c;
    for (int i = word(1) + 1; i < word(0); i++)
      c.push_back(word(word(i) + 1));
    return c;
  };
  const std::vector<uint16_t> fogged = colours();
  AdspDataWrite(8166, 0);
  const std::vector<uint16_t> clear = colours();
  ASSERT_EQ(fogged.size(), clear.size());
  ASSERT_GT(fogged.size(), 40u);
  int darker = 0;
  for (size_t i = 0; i < fogged.size(); i++)
  {
    EXPECT_LE(fogged[i], clear[i]) << i;
    darker += fogged[i] < clear[i];
  }
  EXPECT_GT(darker, 10);
  EXPECT_LT(darker, static_cast<int>(fogged.size()) / 2) << "the near faces keep their shades";
}

TEST_F(RomSet, TheGeneratedSceneDrawsFarToNear)
{
  auto game = std::make_unique<Tarnvelo_Game>();
  game->Init();
  g_input.menuWheel = 42; // the menu wheel centred: the car at the middle
  Frames(*game, 12, 0, 128);
  const auto flags = [](int n)
  { return static_cast<uint16_t>(AdspDataRead(ADSP_FIRST_RECORD_WORD + 25 * (n - 1) + 17)); };
  // Records 1-8 visible (the far cube with its second model), 9 disabled, 10 behind the camera.
  for (int n = 1; n <= 8; n++)
    EXPECT_EQ(flags(n) & 1, 1) << n;
  EXPECT_EQ(flags(7) & 0x2000, 0x2000) << "the far cube takes its second model";
  EXPECT_EQ(flags(2) & 0x2000, 0) << "the near one its first";
  EXPECT_EQ(flags(9) & 1, 0);
  EXPECT_EQ(flags(10) & 1, 0);
  // The nearest of the objects with flags bit 15 (|x| + |y| + |z| of the biased view position,
  // half the world's scale): the one behind the camera, the one the near plane cuts, the one
  // cut by the right plane, the spinning cube, then two empty records.
  const struct
  {
    int distance, record;
  } nearest[] = {{300, 9}, {385, 4}, {1250, 2}, {1475, 1}, {32767, -1}, {32767, -1}};
  for (int k = 0; k < 6; k++)
  {
    EXPECT_EQ(AdspDataRead(2393 + 8 * k), nearest[k].distance) << k;
    EXPECT_EQ(AdspDataRead(2393 + 8 * k + 1), nearest[k].record) << k;
  }
  EXPECT_EQ(AdspDataRead(2393 + 8 + 7), 250) << "the biased z's low word";
  // The drawing order runs from far to near: keys within 16 of each other may swap.
  int32_t last = 0x7FFFFFFF;
  int listed = 0;
  for (uint16_t at = g_adspDepth.r[1].nearLink; at != 2 && listed < 600;
       at = g_adspDepth.r[at].nearLink, listed++)
  {
    EXPECT_LE(g_adspDepth.r[at].key, int64_t{last} + 16) << listed;
    last = std::min(last, g_adspDepth.r[at].key);
  }
  EXPECT_EQ(listed, g_adsp.run.polygons);
  Frame f;
  Render(game->m_unit, f);
  ExpectGolden("tests/tarnvelo/golden/romset_scene.png", f.Picture());
}
} // namespace
