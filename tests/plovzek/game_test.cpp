// game_test.cpp -- the tube racer's game object: the pad's channel mapping and steps, the
// frame's slices, the sound-command hand-over, the layer's keep-on-screen shift; and the
// generated ROM set as the framework runs it: the tube drawn by pipeline and list (golden), the
// start, steering by stick (a golden pair), the race's tones and a new best score kept through
// the next start with valid 0xBAD0 sums.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/classic_romset.h"
#include "voruzid/Plovzek_Unit/include/PlovzekAdsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekBoard.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGame.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGsp.h"
#include "voruzid/Plovzek_Unit/include/PlovzekGspList.h"
#include "voruzid/Plovzek_Unit/include/PlovzekM68k.h"
#include "voruzid/Plovzek_Unit/include/PlovzekScores.h"
#include "voruzid/Plovzek_Unit/include/PlovzekSound.h"
#include "voruzid/ClassicBoard/include/Board.h"
#include "voruzid/ClassicBoard/include/BoardDevices.h"
#include "voruzid/ClassicBoard/include/Gsp.h"
#include "voruzid/ClassicBoard/include/GspList.h"
#include "voruzid/mc68000/m68k.h"

namespace
{

class SoundSpy : public MC::Sound65
{
public:
  std::vector<int> calls;
  void LoadSoundTable() override {}
  void DoSoundCall(int n, const MC::SoundCallRecord*, int) override { calls.push_back(n); }
};

class PlovzekInput : public ::testing::Test
{
protected:
  void SetUp() override
  {
    PlovzekAllocMemory();
    PlovzekConnectCpu();
    g_plovzek.level = 14;
    unit = Plovzek_Unit{};
  }
  Plovzek_Unit unit;
};

TEST_F(PlovzekInput, StickLevelAndCurve)
{
  struct Case
  {
    int v, curve;
  } curves[] = {{0, 0}, {128, 128}, {255, 254}, {64, 96}, {192, 160}, {129, 128}};
  for (const Case& c : curves)
    EXPECT_EQ(PlovzekCurve(c.v), c.curve) << c.v;
  // X = 200 raises the level one a frame up to 85; X = 40 lowers it to 0; steering follows.
  for (int i = 0; i < 100; i++)
    PlovzekMapPad(unit, 0, {200, 128, 1});
  EXPECT_EQ(g_plovzek.level, 85);
  EXPECT_EQ(g_input.channels[2], PlovzekCurve(200));
  for (int i = 0; i < 100; i++)
    PlovzekMapPad(unit, 0, {40, 128, 1});
  EXPECT_EQ(g_plovzek.level, 0);
  EXPECT_EQ(g_input.channels[2], PlovzekCurve(40));
  // Between 48 and 192 the level stays.
  PlovzekMapPad(unit, 0, {48, 128, 1});
  PlovzekMapPad(unit, 0, {192, 128, 1});
  EXPECT_EQ(g_plovzek.level, 0);
}

// A still stick leaves channels 2 and 4 alone, so button steps persist; with the mode flag a
// step is 9, clamped at 255.
TEST_F(PlovzekInput, ButtonStepsUnderAStillStick)
{
  PlovzekMapPad(unit, 0, {128, 128, 1});
  EXPECT_EQ(g_input.channels[2], 128);
  PlovzekMapPad(unit, 0x200, {128, 128, 1});
  PlovzekMapPad(unit, 0x200, {128, 128, 1});
  EXPECT_EQ(g_input.channels[2], 134);
  EXPECT_EQ(g_plovzek.level, 16);
  PlovzekMapPad(unit, 0x40, {128, 128, 1});
  EXPECT_EQ(g_input.channels[4], 131) << "0x40 steps channel 4 up without the mode flag";
  PlovzekMapPad(unit, 0, {128, 128, 1});
  EXPECT_EQ(g_input.channels[2], 134);
  EXPECT_EQ(g_input.channels[4], 131);
  g_plovzek.modeFlag = 1;
  g_input.channels[2] = 250;
  PlovzekMapPad(unit, 0x200, {128, 128, 1});
  EXPECT_EQ(g_input.channels[2], 255);
  g_input.channels[2] = 100;
  PlovzekMapPad(unit, 0x100, {128, 128, 1});
  EXPECT_EQ(g_input.channels[2], 91);
  PlovzekMapPad(unit, 0x40, {128, 128, 1});
  EXPECT_EQ(g_input.channels[4], 122) << "with the mode flag 0x40 steps it down by 9";
}

TEST_F(PlovzekInput, ChannelOneButtonsAndChannelZeroBits)
{
  struct Case
  {
    uint32_t buttons;
    int8_t mode;
    uint16_t low3; // channel 1 bits 0-2
  } cases[] = {
      {0, 0, 7},       {0x10, 0, 3}, {0x40000, 0, 6}, {0x80000, 0, 5},
      {0x80000, 1, 1}, {0, 1, 7},    {0x10, 1, 3},
  };
  for (const Case& c : cases)
  {
    g_plovzek.modeFlag = c.mode;
    g_input.channels[1] = 0xFFFF;
    PlovzekMapPad(unit, c.buttons, {128, 128, 0});
    EXPECT_EQ(g_input.channels[1] & 7, c.low3) << c.buttons << " " << int(c.mode);
    EXPECT_EQ(g_ioPorts.p1, g_input.channels[1]);
  }
  // Channel 0: bit 2 cleared each frame; bits 3 and 4 always both set; bit 5 drives the access
  // flag.
  g_input.channels[0] = 0x04;
  PlovzekStepInput(0, 2, 0);
  EXPECT_EQ(g_input.channels[0], 0);
  PlovzekStepInput(0, 3, 0);
  EXPECT_EQ(g_input.channels[0], 0x18);
  PlovzekStepInput(0, 5, 1);
  EXPECT_EQ(g_input.testSwitch, 1);
  PlovzekStepInput(0, 1, 1);
  PlovzekStepInput(0, 9, 1);
  EXPECT_EQ(g_input.channels[0], 0x38);
  EXPECT_EQ(g_ioPorts.p0, 0x38);
  PlovzekStepInput(14, 0, 1);
}

// Command 0 (or 1) and then 20 in one frame: stop-all, then call 20 (kept as 0x11 behind a 0);
// behind a 1 it is dropped. Commands 2-9 never play.
TEST_F(PlovzekInput, SoundCommandsOfAFrame)
{
  struct Case
  {
    int first;
    std::vector<int> played;
  } cases[] = {{0, {20}}, {1, {}}};
  for (const Case& c : cases)
  {
    SetUp();
    SoundSpy spy;
    spy.SetSoundTable(g_plovzekSoundTable);
    M68kWrite8(0x600000, static_cast<uint8_t>(c.first));
    M68kWrite8(0x600000, 20);
    M68kWrite8(0x600000, 5);
    PlovzekForwardSoundCommands(unit, spy);
    EXPECT_EQ(spy.calls, c.played) << c.first;
    for (int n = 0; n < PLOVZEK_SOUND_COMMANDS; n++)
      EXPECT_EQ(g_plovzekSound[n].pending & ~0x10, 0) << n;
  }
}

TEST(PlovzekLayer, KeepOnScreenShifts)
{
  struct Case
  {
    LayerDesc in;
    int left, top;
  } cases[] = {
      {MakeDesc(0, 0, 512, 240), 0, 0},      {MakeDesc(600, 0, 1112, 240), 520, 0},
      {MakeDesc(-500, 0, 12, 240), -392, 0}, {MakeDesc(0, 400, 512, 640), 0, 300},
      {MakeDesc(0, -200, 512, 40), 0, -60},  {MakeDesc(-3000, 0, -2488, 240), -392, 0},
  };
  for (const Case& c : cases)
  {
    LayerDesc r = c.in;
    PlovzekKeepOnScreen(r);
    EXPECT_EQ(r.left, c.left) << c.in.left;
    EXPECT_EQ(r.top, c.top) << c.in.top;
    EXPECT_EQ(r.right - r.left, c.in.right - c.in.left);
    EXPECT_EQ(r.bottom - r.top, c.in.bottom - c.in.top);
  }
}

// ---- the generated ROM set ------------------------------------------------------------------
uint32_t Zpr32(int at)
{
  const uint8_t* p = PlovzekZpr() + at;
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
uint16_t ZprSum(int first, int end)
{
  uint32_t sum = 0;
  for (int i = first; i <= end; i += 2)
    sum += static_cast<uint32_t>(PlovzekZpr()[i] << 8 | PlovzekZpr()[i + 1]);
  return static_cast<uint16_t>(sum);
}

void ExpectGolden(const std::string& path, const std::vector<uint32_t>& px)
{
  EXPECT_EQ(gstest::MatchGoldenPng(path, 512, 240, px, {.alpha = false}), "");
}

class PlovzekRomSet : public test_support::ClassicRomSet
{
protected:
  PlovzekRomSet() : ClassicRomSet(PLOVZEK_ARCHIVE, "plov.sr", "plovzek-test-") {}
  static std::vector<uint32_t> Picture(Plovzek_Game& game)
  {
    const Layer* l = game.m_layer;
    std::vector<uint32_t> px(512 * 240);
    for (int y = 0; y < 240; y++)
      for (int x = 0; x < 512; x++)
      {
        const uint8_t* p = l->m_pPalette + 4 * l->m_pBuffer[y * l->m_nPitch + x];
        px[y * 512 + x] = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
      }
    return px;
  }
  // Mean column of the pixels in colours 5 and 6 (the far tube) on the layer.
  static double FarTubeColumn(Plovzek_Game& game)
  {
    const Layer* l = game.m_layer;
    double sum = 0;
    int n = 0;
    for (int y = 0; y < 240; y++)
      for (int x = 0; x < 512; x++)
      {
        const uint8_t i = l->m_pBuffer[y * l->m_nPitch + x];
        if (i == 5 || i == 6)
        {
          sum += x;
          n++;
        }
      }
    return n > 50 ? sum / n : -1;
  }
};

TEST_F(PlovzekRomSet, TubeStartSteeringSoundAndBestScore)
{
  auto game = std::make_unique<Plovzek_Game>();
  game->Init();
  EXPECT_EQ(game->m_nScreenWidth, 512);
  EXPECT_EQ(game->m_nScreenHeight, 240);
  EXPECT_EQ(game->IsGameRunning(), 1);
  // The image in the 68010's order: the default best score, the patched words.
  EXPECT_EQ(Zpr32(PLOVZEK_BOARD0), 5000u);
  EXPECT_EQ(ZprSum(PLOVZEK_BOARD0, PLOVZEK_BOARD0_SUM), 0xBAD0);
  EXPECT_EQ(M68kRead16(0x28E32), 60);
  EXPECT_EQ(M68kRead16(0x244A0), 24);
  // The attract tube, drawn by the pipeline and the list every frame.
  // List 1 ends a different way each game frame: 14.1, 14.2, 14.3, and colour table 2 written
  // past entry 255. Each end is followed by a write of table 2's entry 0 that only a list that
  // went on makes; the table past the end stays as it was.
  const uint32_t lists = g_plovzekGspList.listsRun;
  const uint16_t gameFrames = M68kRead16(0xFF8124);
  for (int f = 0; f < 10; f++)
  {
    Frames(*game, 1, 0, 128);
    for (int i : {0, 1, 249, 250, 255})
      ASSERT_EQ(g_plovzekGspDraw.colourTables[2][i], i * 257) << "entry " << i << ", frame " << f;
  }
  EXPECT_GE(g_plovzekGspList.listsRun - lists, 9u) << "one list a frame";
  EXPECT_GE(static_cast<uint16_t>(M68kRead16(0xFF8124) - gameFrames), 4) << "every end ran";
  EXPECT_GT(g_plovzekAdsp.run.polygons, 40);
  EXPECT_FALSE(g_plovzekAdsp.run.overflow);
  ExpectGolden("tests/plovzek/golden/tube.png", Picture(*game));
  EXPECT_EQ(game->GetPlayersInGame(), 0u);
  // Attract draws through list 1 with the commands the race leaves alone: the sign's slot
  // (14.0), colour table 3 (12), the stripe's row copy (13); the list runs whole.
  EXPECT_EQ(g_gspList.imageSlots[1], 0xFFE00000u);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(g_plovzekGspDraw.colourTables[3][i], i * 0x101) << i;
  EXPECT_EQ(g_gsp.slots[0].address, 0xFFE10000u);
  EXPECT_EQ(g_gsp.slots[0].heightRow, 4u << 16 | 272);
  // The start's bus check of page 1 is the one refusal, and the board logs it.
  EXPECT_EQ(BoardRefusalCount(), 1u) << BoardLastRefusal();
  EXPECT_STREQ(BoardLastRefusal(), "an access to an address no tube racer device serves");
  // START: the race, its music call.
  Frames(*game, 3, 0x40000, 128);
  Frames(*game, 2, 0, 128);
  EXPECT_EQ(game->GetPlayersInGame(), 1u);
  EXPECT_EQ(g_gsp.slots[0].address, 0u) << "the race's first list ends the row copy";
  // Steering: the far tube moves to the other side as the camera moves across.
  Frames(*game, 40, 0, 0);
  const double left = FarTubeColumn(*game);
  ExpectGolden("tests/plovzek/golden/steer_left.png", Picture(*game));
  Frames(*game, 60, 0, 255);
  const double right = FarTubeColumn(*game);
  ExpectGolden("tests/plovzek/golden/steer_right.png", Picture(*game));
  EXPECT_GT(left, 0);
  EXPECT_GT(left, right + 30) << left << " " << right;
  // To the race's end (60 s) with the stick right: faster, then the new best score.
  Frames(*game, 3700, 0, 255);
  EXPECT_EQ(game->GetPlayersInGame(), 0u);
  const uint32_t best = Zpr32(PLOVZEK_BOARD0);
  EXPECT_GT(best, 5000u);
  EXPECT_STREQ(reinterpret_cast<const char*>(PlovzekZpr() + PLOVZEK_BOARD0 + 4), "YOU");
  EXPECT_EQ(Zpr32(PLOVZEK_BOARD0 + 24), 5000u) << "the old best moved down";
  EXPECT_EQ(ZprSum(PLOVZEK_BOARD0, PLOVZEK_BOARD0_SUM), 0xBAD0);
  game->SaveScores();
  char* name = nullptr;
  uint32_t score = 0;
  ASSERT_TRUE(m_fw->GetScoreEntry(PLOVZEK_GAME_ID, 0, &name, 0, &score, 0, nullptr));
  EXPECT_EQ(score, best);
  // The next start puts it back into the image.
  auto again = std::make_unique<Plovzek_Game>();
  PlovzekLoadMachine(again->m_unit, m_fw.get(), PlovzekSoundInstance());
  EXPECT_EQ(Zpr32(PLOVZEK_BOARD0), best);
  EXPECT_EQ(ZprSum(PLOVZEK_BOARD0, PLOVZEK_BOARD0_SUM), 0xBAD0);
}

// From attract's 300th game frame the program walks, a step each 16, what the game leaves
// alone: page 6's reads and silent addresses, the switch port's forced bit and the RAM page
// below the zero-power RAM; both host interfaces read back, a long data write and page 12's
// bytes; the ROM image written and read by byte, word and long. The line under the best score
// shows each step passed; nothing of it is a refusal.
TEST_F(PlovzekRomSet, AttractWalksWhatTheGameLeavesAlone)
{
  PlovzekGspResetHle(); // as a new process starts: the last test's graphics program gone
  auto game = std::make_unique<Plovzek_Game>();
  game->Init();
  Frames(*game, 4, 0, 128); // the program's start: its page-1 probe, its RAM cleared
  const uint64_t refusals = BoardRefusalCount();
  for (int i = 0; i < 2000 && M68kRead16(0xFF8166) == 0; i++)
    Frames(*game, 1, 0, 128);
  Frames(*game, 4, 0, 128); // the line's list
  for (int k = 0; k < 3; k++)
    EXPECT_EQ(M68kRead16(0xFF8162 + 2 * k), 1) << "step " << k;
  std::string line;
  for (uint32_t a = 0xFF8170; M68kRead8(a) != 0 && line.size() < 16; a++)
    line += static_cast<char>(M68kRead8(a));
  EXPECT_EQ(line, "TEST 012");
  EXPECT_EQ(BoardRefusalCount(), refusals) << BoardLastRefusal();
  EXPECT_EQ(GspRamRead16(0xFFE20000), 0x1234) << "the long data write, first word";
  EXPECT_EQ(GspRamRead16(0xFFE20010), 0x5678);
  EXPECT_EQ(M68kRead32(0xFFF04), 0xCDEF7700u) << "the ROM image keeps what the walk wrote";
  EXPECT_EQ(game->GetPlayersInGame(), 0u);
  ExpectGolden("tests/plovzek/golden/selftest.png", Picture(*game));
}

// CROSS starts the race through the player-start hook, CIRCLE the expert run through the
// mode-start hook (the mode flag, twice the speed). Each waits 51 frames of the board's counter
// before the tube moves; each frame passes its players hook; the two routines the board
// replaces never run; the game over holds the pipeline and its end lets it run again.
TEST_F(PlovzekRomSet, TheRaceAndTheExpertRunTakeTheBoardsHooksAndModes)
{
  const struct
  {
    uint32_t button;
    int expert;
  } cases[] = {{0x40000, 0}, {0x80000, 1}};
  int32_t pace[2] = {};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.expert);
    auto game = std::make_unique<Plovzek_Game>();
    game->Init();
    Frames(*game, 10, 0, 128);
    Frames(*game, 2, c.button, 128);
    Frames(*game, 1, 0, 128);
    ASSERT_EQ(M68kRead16(0xFF8104), 1) << "racing";
    EXPECT_EQ(game->GetPlayersInGame(), 1u);
    EXPECT_EQ(g_plovzek.modeFlag, c.expert);
    const auto camz = []
    { return static_cast<int32_t>(M68kRead16(0xFF8108) << 16 | M68kRead16(0xFF810A)); };
    const int32_t start = camz();
    Frames(*game, 40, 0, 128);
    EXPECT_EQ(camz(), start) << "the start wait";
    EXPECT_EQ(M68kRead16(0xFF812A), 0);
    Frames(*game, 20, 0, 128);
    EXPECT_EQ(M68kRead16(0xFF812A), 1);
    const int32_t moving = camz();
    Frames(*game, 10, 0, 128);
    pace[c.expert] = camz() - moving;
    EXPECT_GT(pace[c.expert], 0);
    EXPECT_EQ(M68kRead16(0xFF8128), 0) << "a replaced routine ran";
    EXPECT_EQ(g_adspPort.h & 1, 0);
    Frames(*game, 3600, 0, 128);
    ASSERT_EQ(M68kRead16(0xFF8104), 2) << "the game over";
    EXPECT_EQ(g_adspPort.h & 1, 1) << "the pipeline held";
    Frames(*game, 200, 0, 128);
    EXPECT_EQ(game->GetPlayersInGame(), 0u) << "the player's or the mode's end hook";
    EXPECT_EQ(M68kRead16(0xFF8104), 0) << "attract again";
    EXPECT_EQ(g_adspPort.h & 1, 0);
    EXPECT_EQ(g_plovzek.modeFlag, 0);
  }
  EXPECT_EQ(pace[1], 2 * pace[0]);
}
} // namespace
