// loop_test.cpp -- the run loop's pacing, controllers and players, launcher option records and
// the time monitor, on a framework whose console services are fakes the test drives.
#include <cstdarg>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/ee/kernel.h"
#include "framework/source/FrontEnd.h"
#include "framework/source/TimeMonitor.h"
#include "framework/source/fw.h"
#include "framework/source/fwassert.h"
#include "framework/source/ps2/CrossLaunchBlock.h"
#include "framework/source/ps2/PS2Framework.h"
#include "framework/source/ps2/PS2TimeMonitor.h"
#include "framework/source/platfile.h"
#include "framework/source/sjis.h"
#include "tests/framework/fw_test_support.h"
#include "voruzid/common/MachineAssert.h"

namespace
{
// A game that records the framework's calls.
class TestGame final : public Game
{
public:
  std::string calls;
  uint32_t in_game = 0;
  int running = 1;
  int slice_left = 0;

  void Init() override { calls += "I"; }
  void RunFrame() override { calls += "F"; }
  int RunCpuSlice(int owed) override
  {
    calls += 'C';
    calls += std::to_string(owed);
    const int left = slice_left;
    slice_left = 0;
    return left;
  }
  void Render() override { calls += "R"; }
  void IdleUpdate() override { calls += "U"; }
  void MixSound(int16_t*, int16_t*, int, int) override {}
  uint32_t GetPlayersInGame() override { return in_game; }
  int IsGameRunning() override { return running; }
  void SaveScores() override { calls += "S"; }
  void OnFrameSkip() override { calls += "k"; }
};

// Console services replaced by fakes: pads from `pads`, layers as plain PS2Layers.
class TestFramework final : public fwtest::FakeFramework
{
public:
  uint32_t pads[4] = {};
  bool plugged[4] = {true, true, false, false};

  void SetScreenSize(int w, int h) override
  {
    m_nScreenWidth = w;
    m_nScreenHeight = h;
  }
  void DrawLayers(Layer*) override { draws++; }
  void ReadControllers() override
  {
    for (int c = 0; c < 4; c++)
    {
      m_controllers[c].raw = plugged[c] ? pads[c] : 0;
      m_controllers[c].connected = plugged[c];
    }
  }

  void Pass(uint32_t& now, uint32_t& emulated) { RunGameTicks(now, emulated); }
  // One frame of the loop's controller work.
  void Frame(bool game_active)
  {
    UpdateControllers();
    UpdatePlayers();
    UpdateBlockedButtons(game_active ? 1 : 0);
  }
  int draws = 0;
};

class LoopTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    console::ee::InitKernel();
    gFramework = &fw;
    gGame = &game;
  }
  void TearDown() override
  {
    gFramework = nullptr;
    gGame = nullptr;
    gFrontEndLeft = 0;
  }
  TestFramework fw;
  TestGame game;
};

TEST_F(LoopTest, PacingByDisplayAndGameRates)
{
  struct Case
  {
    int refresh, rate;
    const char* calls; // six passes
  };
  const Case cases[] = {
      {60, 60, "FRFRFRFRFRFR"},
      // 6 frames per 5 passes: the first pass of five runs two, announcing the first.
      {50, 60, "kFFRFRFRFRFRkFFRFR"},
      // A frame costs 6 ticks and a pass gives 5: one pass in six runs none and no render.
      {60, 50, "FRFRFRFRFR"},
  };
  for (const Case& c : cases)
  {
    fw.m_nRefreshRate = c.refresh;
    game.m_nFrameRate = c.rate;
    game.calls.clear();
    uint32_t now = 0, emulated = 0;
    for (int pass = 0; pass < (c.refresh == 50 ? 7 : 6); pass++)
      fw.Pass(now, emulated);
    EXPECT_EQ(game.calls, c.calls) << c.refresh << " Hz, " << c.rate << " fps";
  }
}

TEST_F(LoopTest, SplitCpuRendersBetweenSlices)
{
  game.m_bSplitCpu = 1;
  uint32_t now = 0, emulated = 0;
  fw.Pass(now, emulated);
  EXPECT_EQ(game.calls, "C5R");
  game.calls.clear();
  game.slice_left = 2;
  fw.Pass(now, emulated);
  EXPECT_EQ(game.calls, "C5RC2");
  EXPECT_EQ(emulated, now);
}

TEST_F(LoopTest, ButtonEdgesAndConnections)
{
  game.m_nPlayers = 4;
  fw.pads[0] = BTN_CROSS;
  fw.Frame(false);
  // Connected this frame only: no edges yet, but the button is down.
  fw.plugged[2] = true;
  fw.pads[2] = BTN_CIRCLE;
  fw.Frame(false);
  EXPECT_EQ(fw.IsButtonDown(2, BTN_CIRCLE), 1);
  EXPECT_EQ(fw.WasButtonPressed(2, BTN_CIRCLE), 0);
  EXPECT_EQ(fw.GetButtons(2), 0u);
  fw.pads[1] = BTN_SQUARE;
  fw.Frame(false);
  EXPECT_EQ(fw.WasButtonPressed(1, BTN_SQUARE), 1);
  fw.Frame(false);
  EXPECT_EQ(fw.WasButtonPressed(1, BTN_SQUARE), 0);
  EXPECT_EQ(fw.IsButtonDown(1, BTN_SQUARE), 1);
  fw.pads[1] = 0;
  fw.Frame(false);
  EXPECT_EQ(fw.WasButtonReleased(1, BTN_SQUARE), 1);
  EXPECT_EQ(fw.IsControllerConnected(5), 0);
  EXPECT_EQ(fw.IsButtonDown(5, 0xFFFFFFFF), 0);
  EXPECT_EQ(fw.GetConnectedMask(), 0x7u);
  // Pads from the game's player count up are switched off (once the front end is left).
  gFrontEndLeft = 1;
  game.m_nPlayers = 1;
  fw.Frame(false);
  EXPECT_EQ(fw.GetConnectedMask(), 0x1u);
}

TEST_F(LoopTest, HeldStartReachesTheGameForThirtyTwoFrames)
{
  game.m_nPlayers = 4;
  fw.pads[0] = BTN_START;
  fw.Frame(true);
  EXPECT_EQ(fw.m_players[0].state, PLAYER_HOLD_START);
  fw.pads[0] = 0;
  int frames_with_start = 0;
  for (int i = 0; i < 40; i++)
  {
    fw.Frame(true);
    frames_with_start += (fw.m_controllers[0].game & BTN_START) != 0;
  }
  EXPECT_EQ(frames_with_start, 31);
  EXPECT_EQ(fw.m_players[0].state, PLAYER_IDLE);
  // A playing player's START is hidden from the game but reaches the menus.
  game.in_game = 1;
  fw.Frame(true);
  EXPECT_EQ(fw.m_players[0].state, PLAYER_PLAYING);
  fw.pads[0] = BTN_START;
  fw.Frame(true);
  EXPECT_EQ(fw.IsButtonDown(0, BTN_START), 0);
  fw.UpdateBlockedButtons(0);
  EXPECT_EQ(fw.IsButtonDown(0, BTN_START), 1);
}

TEST_F(LoopTest, GarbageOptionRecordsAreClamped)
{
  // A cold boot's graphics memory: the set-up word is far outside 0-2.
  const uint32_t garbage[7] = {0x12345678, 7, 0xFFFFFFFF, 0xDEADBEEF, 3, 0x80000000, 9};
  fw.ApplyLaunchOptions(garbage, 4);
  EXPECT_EQ(fw.GameSettings()[16], 2);
  EXPECT_EQ(fw.GameSettings()[6], 1);
  EXPECT_EQ(fw.m_bAutoSave, 1);
  EXPECT_EQ(fw.SetupMask(0, 2), 0x100000u);
  EXPECT_EQ(fw.SetupMask(1, 7), 0x1000000u);
  fw.EnableButtonRemapping();
  EXPECT_EQ(fw.m_bRemapActive, 1);
  // Set-up 2 is empty: the pad keeps only the buttons outside the game inputs.
  fw.pads[0] = BTN_CROSS | BTN_UP;
  fw.Frame(true);
  EXPECT_EQ(fw.m_controllers[0].game, static_cast<uint32_t>(BTN_UP));
  EXPECT_EQ(fw.reports, "");
  // Set-up 0 of the polygon game: cross stays cross, L1 maps to the first shoulder.
  fw.GameSettings()[16] = 0;
  fw.pads[0] = BTN_L1;
  fw.Frame(true);
  EXPECT_EQ(fw.m_controllers[0].game & BTN_L1, static_cast<uint32_t>(BTN_L1));
  EXPECT_EQ(fw.m_controllers[0].gameShoulders[0].value, 255);
}

// A monitor whose clock the test sets.
class ClockedMonitor final : public TimeMonitor
{
public:
  ClockedMonitor() : TimeMonitor(60) {}
  void OpenOutput() override {}
  uint32_t ReadTime() override { return now; }
  void WriteHeader() override { headers++; }
  uint32_t now = 0;
  int headers = 0;
};

TEST_F(LoopTest, TimeMonitorDurationsScaleAndHeaders)
{
  ClockedMonitor tm;
  tm.ShowTimings(true);
  ASSERT_NE(tm.m_pGraphLayer, nullptr);
  static const char* const names[] = {"input", "CPU", "Draw"};
  const uint32_t times[] = {0, 40, 120};
  for (int frame = 0; frame < 2; frame++)
  {
    tm.StartFrame();
    for (int i = 0; i < 3; i++)
    {
      tm.now = times[i];
      tm.Mark(names[i]);
    }
    tm.now = 150;
    tm.DisplayTimings();
  }
  EXPECT_EQ(tm.headers, 1) << "the same names by address write one header";
  EXPECT_EQ(tm.m_nMarks, 3);
  EXPECT_EQ(tm.m_marks[3].time, 150);
  EXPECT_FLOAT_EQ(tm.m_fScale, 1.0f);
  tm.StartFrame();
  tm.now = 0;
  tm.Mark("Draw");
  tm.now = 250;
  tm.DisplayTimings();
  EXPECT_EQ(tm.headers, 2);
  EXPECT_FLOAT_EQ(tm.m_fScale, 0.96f);
  // More marks than the table holds are dropped, not stored past it.
  tm.StartFrame();
  for (int i = 0; i < 100; i++)
    tm.Mark("x");
  EXPECT_EQ(tm.m_nMarks, TimeMonitor::MAX_MARKS - 1);
  tm.DisplayTimings();
  fw.DestroyLayers();
}

TEST_F(LoopTest, TimingTextStaysInsideItsBuffer)
{
  PS2TimeMonitor tm(60);
  tm.m_pszFileName = "host0:no-such-folder/ps2timing.txt";
  tm.ShowTimings(true);
  for (int frame = 0; frame < 3000; frame++)
  {
    tm.StartFrame();
    tm.Mark("input");
    tm.Mark("Draw");
    tm.DisplayTimings();
    ASSERT_LT(tm.m_nWrite, PS2TimeMonitor::TEXT_BYTES);
  }
  const std::string line(tm.m_text);
  EXPECT_NE(line.find("0 0 (0.000000)\t. "), std::string::npos) << line;
  fw.DestroyLayers();
}
TEST_F(LoopTest, MessageStaysSixtyFramesFromThePress)
{
  fw.CreateErrorLayers();
  fw.pads[0] = 0;
  fw.Frame(false);
  fw.pads[0] = BTN_CROSS; // pressed on the message's first frame
  fw.draws = 0;
  fw.ShowMessage("Hello\nthere", 0x40000);
  EXPECT_EQ(fw.draws, 60);
  EXPECT_EQ(fw.m_pLayers, nullptr) << "the normal (empty) list is back";
}

TEST_F(LoopTest, DebugPrintfLimit)
{
  const std::string fits(1023, 'a'), over(1024, 'a');
  fw.DebugPrintf("%s", fits.c_str());
  EXPECT_EQ(fw.reports, "");
  ASSERT_NE(fw.m_pDebugLayer, nullptr);
  EXPECT_EQ(fw.m_pDebugLayer->m_destRect.left, 64);
  EXPECT_EQ(fw.m_pDebugLayer->m_destRect.top, 32);
  fw.DebugPrintf("%s", over.c_str());
  EXPECT_NE(
      fw.reports.find(
          "fatal:ASSERTION FAILED:\n     Description:Framework::DebugPrintf() - buffer overrun"),
      std::string::npos);
  fw.DestroyLayers();
}

TEST(LaunchArguments, TableOfCases)
{
  struct Case
  {
    std::vector<const char*> argv;
    int media;
    const char* game;
    bool clb, pal;
  };
  const Case cases[] = {
      {{"cdrom0:\\TARNVELO.ELF;1"}, MEDIA_DVD, nullptr, false, false},
      {{"x", "-game"}, MEDIA_DVD, nullptr, false, false},
      {{"x", "-game", "-cd"}, MEDIA_DVD, "-cd", false, false},
      {{"x", "-cd", "-hdd"}, MEDIA_HOST, nullptr, false, false},
      {{"x", "-hdd", "-cd", "-clb"}, MEDIA_CD, nullptr, true, false},
      {{"cdrom0:\\SLES_123.45;1"}, MEDIA_DVD, nullptr, false, true},
      {{"x", "-pal", "-what"}, MEDIA_DVD, nullptr, false, true},
  };
  for (const Case& c : cases)
  {
    std::vector<char*> argv;
    for (const char* a : c.argv)
      argv.push_back(const_cast<char*>(a));
    const LaunchArgs a = ParseLaunchArgs(static_cast<int>(argv.size()), argv.data(), false);
    EXPECT_EQ(a.media, c.media) << c.argv.back();
    EXPECT_STREQ(a.game, c.game) << c.argv.back();
    EXPECT_EQ(a.clb, c.clb) << c.argv.back();
    EXPECT_EQ(a.pal, c.pal) << c.argv.back();
  }
  char path[64];
  LaunchPath("hub", MEDIA_DVD, path, sizeof path);
  EXPECT_STREQ(path, "cdrom0:\\HUB.ELF;1");
  LaunchPath("hub", MEDIA_HOST, path, sizeof path);
  EXPECT_STREQ(path, "host0:hub.elf");
  LaunchPath("a-1_b", MEDIA_CD, path, sizeof path);
  EXPECT_STREQ(path, "cdrom0:\\A-1_B.ELF;1");
  EXPECT_EQ(GameIdFromPath("cdrom0:\\SCORVALE.ELF;1", nullptr), 0);
  EXPECT_EQ(GameIdFromPath("host0:kelvrin.elf", "kelvrin"), 1);
  EXPECT_EQ(GameIdFromPath("host0:Kelvrin.elf", "pack"), 2);
  EXPECT_EQ(GameIdFromPath("PLOVZEK", nullptr), 3);
  EXPECT_EQ(GameIdFromPath("tarnvelo", nullptr), 4);
  EXPECT_EQ(GameIdFromPath("hub", nullptr), -1);
}

TEST(ShiftJis, CardTitle)
{
  unsigned char out[64];
  ASSERT_TRUE(AsciiToJis(out, "AB1"));
  const unsigned char want[6] = {0x82, 0x60, 0x82, 0x61, 0x82, 0x50};
  EXPECT_EQ(std::memcmp(out, want, 6), 0);
  for (int i = 6; i < 64; i++)
    EXPECT_EQ(out[i], 0);
  ASSERT_TRUE(AsciiToJis(out, "Arcade 3 {x}~"));
  char back[40];
  EXPECT_EQ(JisToAscii(back, out), 0);
  EXPECT_STREQ(back, "Arcade 3 {x}~");
  EXPECT_FALSE(AsciiToJis(out, "tab\there"));
}
} // namespace

// The launcher's option words land in the persistent data's record of the running game (the
// one GetGameSettings gives the drivers), the controllers read that record, and the hand-off
// back to the launcher takes the same bytes.
TEST_F(LoopTest, LaunchOptionsLiveInThePersistentRecordAndGoBack)
{
  std::vector<uint8_t> block(PD_BLOCK_SIZE, 0);
  fw.LoadGameInfoFromStorage(block.data());
  fw.SetCurrentGameId(4);
  fw.m_nGameId = 4;
  const uint32_t record[7] = {1, 0, 1, 1, 0, 1, 0};
  fw.ApplyLaunchOptions(record, 4);
  const uint8_t* settings = fw.GetGameSettings(4);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(fw.GameSettings(), settings);
  const int bytes[] = {2, 3, 4, 6, 16};
  const int expected[] = {1, 0, 1, 1, 1};
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(settings[bytes[i]], expected[i]) << "byte " << bytes[i];
  EXPECT_EQ(fw.GetGameSettings(1)[16], 0) << "another game's record is untouched";
  // A page's commit writes the record; the controllers then use set-up 2 (empty).
  fw.GetGameSettings(4)[16] = 2;
  fw.ApplyLaunchOptions(nullptr, 4);
  fw.EnableButtonRemapping();
  fw.pads[0] = BTN_CROSS;
  fw.Frame(true);
  EXPECT_EQ(fw.m_controllers[0].game, 0u);
  // Round trip: the hand-off's option record carries the same words back.
  uint8_t options[CLB_OPTION_BYTES] = {};
  CrossLaunchBlock::StoreOptionRecords(options, 4, fw.GameSettings(), 1);
  uint32_t back[7];
  std::memcpy(back, options + 28 * 8, sizeof back);
  EXPECT_EQ(back[0], 1u);
  EXPECT_EQ(back[1], 0u);
  EXPECT_EQ(back[2], 1u);
  EXPECT_EQ(back[3], 2u);
  EXPECT_EQ(back[5], 1u);
  fw.LoadGameInfoFromStorage(nullptr);
}

// Pads past the game's player count drop out only after the front end has been left.
TEST_F(LoopTest, PlayerCountLimitsPadsOnlyAfterTheFrontEnd)
{
  game.m_nPlayers = 1;
  gFrontEndLeft = 0;
  fw.Frame(false);
  EXPECT_EQ(fw.GetConnectedMask(), 0x3u);
  gFrontEndLeft = 1;
  fw.Frame(false);
  EXPECT_EQ(fw.GetConnectedMask(), 0x1u);
}

// A framework that records the reports' source and line and silences the site.
class ReportingFramework final : public fwtest::FakeFramework
{
public:
  std::string where;
  void DrawLayers(Layer*) override {}
  void ReadControllers() override {}
  void Assert(const char* d, int fatal, int* ignore, const char* file, int line) override
  {
    FakeFramework::Assert(d, fatal, ignore, file, line);
    where = std::string(file) + ":" + std::to_string(line);
    *ignore = 1;
  }
};

TEST(MachineReports, ReachTheFrameworksAssertWithTheirText)
{
  ReportingFramework fw;
  gFramework = &fw;
  FwInstallMachineReports();
  bool reported = false;
  MachineAssert("bank out of range", "bank < 4", &reported, "/src/voruzid/Unit/source/Banks.cpp",
                77);
  EXPECT_EQ(
      fw.reports,
      "fatal:ASSERTION FAILED:\n     Description:bank out of range\n     Expression:bank < 4\n");
  EXPECT_EQ(fw.where, "Banks:77");
  EXPECT_TRUE(reported) << "the framework's ignore flag silences the site";

  // A notice (a case the machine recovers from) reaches Assert with the same text, not fatal.
  fw.reports.clear();
  bool noticed = false;
  MachineNotice("opcode without a handler", "handler", &noticed, "/src/voruzid/Cpu/cpu.cpp", 9);
  EXPECT_EQ(
      fw.reports,
      "ASSERTION FAILED:\n     Description:opcode without a handler\n     Expression:handler\n");
  EXPECT_EQ(fw.where, "cpu:9");
  SetMachineAssertHandler(nullptr);
  SetMachineNoticeHandler(nullptr);
  gFramework = nullptr;
}

// The screen size the player stored places the game's screen after a restart (a new framework
// over the same block); without one the screen sits half-way to the safe area.
TEST_F(LoopTest, StoredScreenSizePlacesTheGameAfterARestart)
{
  const LayerDesc full = gFullScreenRect, safe = gSafeScreenRect, screen = gScreenRect;
  gFullScreenRect = MakeDesc(0, 0, 640, 480);
  gSafeScreenRect = MakeDesc(32, 24, 608, 456);
  std::vector<uint8_t> block(PD_BLOCK_SIZE, 0);
  fw.LoadGameInfoFromStorage(block.data());
  fw.SetCurrentGameId(4);
  fw.m_nGameId = 4;
  fw.PlaceGameScreen();
  EXPECT_EQ(gScreenRect.left, 16);
  EXPECT_EQ(gScreenRect.top, 12);
  EXPECT_EQ(gScreenRect.right, 624);
  EXPECT_EQ(gScreenRect.bottom, 468);
  int32_t* r = fw.GetSafeRect(4); // top, bottom, left, right
  r[0] = 4;
  r[1] = 470;
  r[2] = 10;
  r[3] = 630;
  fw.LoadGameInfoFromStorage(nullptr);

  TestFramework again;
  again.LoadGameInfoFromStorage(block.data());
  again.m_nGameId = 4;
  again.PlaceGameScreen();
  EXPECT_EQ(gScreenRect.left, 10);
  EXPECT_EQ(gScreenRect.top, 4);
  EXPECT_EQ(gScreenRect.right, 630);
  EXPECT_EQ(gScreenRect.bottom, 470);
  // Another game's stored size is not this game's.
  again.SetCurrentGameId(1);
  again.m_nGameId = 1;
  again.PlaceGameScreen();
  EXPECT_EQ(gScreenRect.left, 16);
  again.LoadGameInfoFromStorage(nullptr);
  gFullScreenRect = full;
  gSafeScreenRect = safe;
  gScreenRect = screen;
}
