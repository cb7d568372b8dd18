// game_run_test.cpp -- the race game (`cabinet_game`) under `board`, headless on the virtual
// clock, on the game disk: one player's game from a coin to the results and back, read from
// the sound processor's commands and the lamp latch in the board's trace.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/board_run.h"
#include "tests/support/cab_blittext.h"
#include "tests/support/cab_hud.h"
#include "tests/support/cab_shot.h"
#include "tests/support/wav_left.h"

namespace
{
namespace fs = std::filesystem;
using boardrun::ExpectInOrder;

// The power-up wheel check on a blank battery RAM ends about 825.
constexpr int GAME = 900;

std::string Press(int at, const char* button, int frames = 6, int pad = 0)
{
  const std::string p = " " + std::to_string(pad);
  return std::to_string(at) + p + " press " + button + "\n" + std::to_string(at + frames) + p +
         " release " + button + "\n";
}

// The wheel held at raw position x from retrace `at`.
std::string Wheel(int at, int x)
{
  return std::to_string(at) + " 0 stick left " + std::to_string(x) + " 128\n";
}

// VIEW1 starts a paid game with the wheel hard left; the gas locks the first track (a second
// after the select's libraries are in, some 50 retraces after the start, at the earliest; the
// lone cabinet's wait is then cut to a second, its last half the agreement), picks the first
// car and confirms the automatic. The wheel goes back to the centre for the race, which loads
// from the third press.
// `x`: the wheel's raw place through the choices (0 the first track, car and the automatic).
std::string Choose(int at, int x = 0)
{
  return Wheel(at + 90, x) + Press(at + 100, "SQUARE") + Press(at + 230, "UP") +
         Press(at + 330, "UP") + Press(at + 500, "UP") + Wheel(at + 510, 128);
}

// Three coins (one credit at the default price), then the start and the choices.
std::string Start(int at, int x = 0)
{
  return Press(at, "SELECT") + Press(at + 20, "SELECT") + Press(at + 40, "SELECT") + Choose(at, x);
}

// `counters`: mkcabbram's --counter arguments for the battery RAM; empty: a blank one.
std::string Play(const std::string& name, const std::string& script, int retraces,
                 const std::string& counters = "", const std::string& env = "")
{
  const fs::path dir =
      fs::path(testing::TempDir()) / ("game-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string disk = (dir / "disk.img").string();
  fs::copy_file(std::string(DISCS) + "/cabinet_game.img", disk);
  if (!counters.empty())
  {
    const std::string make =
        std::string(MKCABBRAM) + " " + (dir / "cab.bram").string() + " " + counters;
    EXPECT_EQ(boardrun::RunCommand(make).status, 0);
  }
  boardrun::Run r;
  r.image = GAME_BIN;
  r.disk = disk;
  r.retraces = retraces;
  r.script = script;
  r.env = "BOARD_BRAM=" + (dir / "cab.bram").string() + " BOARD_TRACE=sound,latches " + env;
  const boardrun::Result res = boardrun::Start(r);
  fs::remove_all(dir);
  return res.out;
}

// The last picture of a run to `retraces` on a blank battery RAM (or one with mkcabbram's
// `counters`).
cabshot::Shot Picture(const std::string& name, const std::string& script, int retraces,
                      const std::string& env = "", const std::string& counters = "")
{
  const fs::path dir =
      fs::path(testing::TempDir()) / ("game-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string disk = (dir / "disk.img").string();
  fs::copy_file(std::string(DISCS) + "/cabinet_game.img", disk);
  if (!counters.empty())
  {
    const std::string make =
        std::string(MKCABBRAM) + " " + (dir / "cab.bram").string() + " " + counters;
    EXPECT_EQ(boardrun::RunCommand(make).status, 0);
  }
  boardrun::Run r;
  r.image = GAME_BIN;
  r.disk = disk;
  r.retraces = retraces;
  r.script = script;
  r.env = "BOARD_BRAM=" + (dir / "cab.bram").string() + " " + env;
  cabshot::Shot shot = cabshot::Take(r, dir / "shots");
  fs::remove_all(dir);
  return shot;
}

// Where the picture shows `text` as a screen's font blits in the 12-pixel fonts.
cabblit::Found Title(const cabshot::Shot& s, const std::string& text)
{
  static const cabblit::Font font = cabblit::Load(std::string(CONTENT) + "/STATIC", "FONT1");
  EXPECT_TRUE(font.ok) << "no FONT1 in the content";
  return cabblit::Find(s.pixels, s.w, s.h, font, text);
}
bool Yellow(const cabblit::Found& f)
{
  const int r = int(f.colour & 0xFF), g = int(f.colour >> 8 & 0xFF), b = int(f.colour >> 16 & 0xFF);
  return f && r > 200 && g > 170 && b < 100;
}
bool White(const cabblit::Found& f)
{
  return f && (f.colour & 0xFF) > 200 && (f.colour >> 8 & 0xFF) > 200 &&
         (f.colour >> 16 & 0xFF) > 200;
}

// The results' winner line at one and a half times the size.
cabblit::Found Winner(const cabshot::Shot& s, const std::string& text)
{
  static const cabblit::Font font = cabblit::Load(std::string(CONTENT) + "/STATIC", "FONT1YEL");
  EXPECT_TRUE(font.ok) << "no FONT1YEL in the content";
  return cabblit::Find(s.pixels, s.w, s.h, font, text, 1.5f);
}

// Pixels of the countdown numeral's yellow within its rectangle.
int NumeralPixels(const cabshot::Shot& s)
{
  int n = 0;
  for (uint32_t y = 123; y < 251 && y < s.h; y++)
    for (uint32_t x = 216; x < 280 && x < s.w; x++)
    {
      const uint32_t p = s.pixels[size_t(y) * s.w + x];
      // Red in the low byte.
      if ((p & 0xFF) > 200 && (p >> 8 & 0xFF) > 170 && (p >> 16 & 0xFF) < 90)
        n++;
    }
  return n;
}

// The retrace of the first trace line holding `what`, -1 when none.
int RetraceOf(const std::string& out, const std::string& what)
{
  const size_t at = out.find(what);
  if (at == std::string::npos)
    return -1;
  const size_t line = out.rfind("retrace ", at);
  return line == std::string::npos ? -1 : std::stoi(out.substr(line + 8));
}

TEST(GameRun, OneGameFromCoinToResultsAndBackToAttract)
{
  const std::string out =
      Play("flow", Start(GAME) + Press(GAME + 900, "R3") + Start(GAME + 3500), GAME + 3700);
  // The attract tune (its MUSIC lamp 0x10 lit until the first page puts lamps 3-9 out), the
  // start (the music stopped), the countdown's numerals with their start lights, the go with
  // the race's first tune, MUSIC stepping to the next, out of time with the car standing: the
  // race ends unfinished, its tune stops, the results hold the ABORT lamp, the lamps go out on
  // the way back to attract, where a second credit starts.
  ExpectInOrder(out, {"command 0x8001", "latch 4 = 0x10", "latch 4 = 0x00", "command 0x8052",
                      "command 0x8000", "command 0x8002", "command 0x80d3", "command 0x8092",
                      "latch 4 = 0x20", "command 0x8093", "latch 4 = 0x40", "command 0x8094",
                      "latch 4 = 0x80", "latch 4 = 0x00", "command 0x8095", "command 0x8052",
                      "command 0x8053", "command 0x8050", "command 0x809a", "command 0x8000",
                      "command 0x805c", "command 0x8051", "latch 4 = 0x08", "latch 4 = 0x00",
                      "command 0x80d3"});
  // Three coins 20 frames apart: three coin sounds at least 501 ms apart, and the credit's
  // sound once the third completes it, before the start.
  size_t at = 0;
  int last = -100;
  for (int k = 0; k < 3; k++)
  {
    at = out.find("command 0x8090", at + 1);
    ASSERT_NE(at, std::string::npos) << k;
    const int r = std::stoi(out.substr(out.rfind("retrace ", at) + 8));
    EXPECT_GE(r - last, 31) << k;
    last = r;
  }
  EXPECT_LT(RetraceOf(out, "command 0x8091"), RetraceOf(out, "command 0x80d3"));
  EXPECT_GT(RetraceOf(out, "command 0x8091"), GAME + 40);
  // Stopping everything holds the game until the port has emptied and 100 ms more.
  const std::string race = out.substr(out.find("command 0x8095"));
  EXPECT_GE(RetraceOf(race, "command 0x805c") - RetraceOf(race, "command 0x8000"), 6) << out;
  // One of the three start announcements, and its own follow-up 4 s (some 240 frames) later.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("command 0x(809c|809e|80a0)"))) << out;
  const int first = std::stoi(m[1].str(), nullptr, 16);
  const int go = RetraceOf(out, m[0].str());
  char follow[24];
  std::snprintf(follow, sizeof follow, "command 0x%04x", first + 1);
  const int after = RetraceOf(out, follow);
  EXPECT_GE(after - go, 240) << out;
  EXPECT_LE(after - go, 250) << out;
  // The lone cabinet's own number reaches 0 with some 1000 ms left: the numeral and its
  // light go before the timer's last 500 ms hand over to the go.
  const int dark = RetraceOf(out.substr(out.find("latch 4 = 0x80")), "latch 4 = 0x00");
  EXPECT_GE(RetraceOf(out, "command 0x8095") - dark, 25) << out;
  // The countdown numerals a second apart.
  EXPECT_NEAR(RetraceOf(out, "command 0x8093") - RetraceOf(out, "command 0x8092"), 60, 2);
  EXPECT_NEAR(RetraceOf(out, "command 0x8094") - RetraceOf(out, "command 0x8093"), 60, 2);
}

TEST(GameRun, TheWholeGameIsHeardAndTheResultsAreQuiet)
{
  // The flow's game with a burst of gas in the race, then the brake: its mix at 800 samples a
  // retrace. The car stands on the grid until its time runs out and the race stops, well before
  // the run's end.
  const std::string wav = testing::TempDir() + "game-" + std::to_string(getpid()) + ".wav";
  const std::string out =
      Play("wav", Start(GAME) + Press(GAME + 750, "UP", 60) + Press(GAME + 810, "DOWN", 3000),
           GAME + 4600, "", "CONSOLE_WAV=" + wav);
  const std::vector<int16_t> left = wavleft::Read(wav);
  std::remove(wav.c_str());
  ASSERT_GE(left.size(), size_t(GAME + 3300) * 800) << out;
  auto loud = [&left](int from, int to)
  { return wavleft::Loudness(left, size_t(from) * 800, size_t(to) * 800); };
  const int tune = RetraceOf(out, "command 0x8052"), go = RetraceOf(out, "command 0x8095");
  // The stop after the race (the start's own stop came before it).
  const int stop = RetraceOf(out.substr(out.find("command 0x8095")), "command 0x8000");
  ASSERT_GT(tune, 0) << out;
  ASSERT_GT(go, 0) << out;
  ASSERT_GT(stop, go) << out;
  // The attract tune, the race (its tune, the engine and the drones' voices), then after the
  // stop and the race's last sound nothing until the next game.
  EXPECT_GT(loud(tune + 10, tune + 60), 0.0);
  EXPECT_GT(loud(go + 60, go + 400), loud(tune + 10, tune + 60));
  EXPECT_EQ(loud(stop + 40, stop + 200), 0.0);
}

TEST(GameRun, TheCountdownShowsItsNumeralThenTheRaceItsTime)
{
  // The numeral some 17 frames into the countdown, which follows the car select's press and
  // the race's load (it blinks four frames on, four off: in the middle of an "on").
  const cabshot::Shot three = Picture("three", Start(GAME), GAME + 562);
  EXPECT_GT(NumeralPixels(three), 1000) << three.text;
  // (Off the frames the board shows with the HUD's last blits missing.)
  const cabshot::Shot race = Picture("race", Start(GAME), GAME + 897);
  EXPECT_EQ(NumeralPixels(race), 0);
  // The car stands at the back of the grid, the seven drones ahead of it.
  EXPECT_EQ(cabhud::Place(race), 8);
  EXPECT_EQ(cabhud::Tune(race), 1);
}

// Pixels of the logo letters' red, and of black, over the whole picture.
struct LogoPixels
{
  int red = 0, black = 0;
};
LogoPixels Logo(const cabshot::Shot& s)
{
  LogoPixels n;
  for (uint32_t p : s.pixels)
  {
    const int r = int(p & 0xFF), g = int(p >> 8 & 0xFF), b = int(p >> 16 & 0xFF);
    n.red += r > 150 && g < 80 && b < 80;
    n.black += r < 10 && g < 10 && b < 10;
  }
  return n;
}

TEST(GameRun, TheLogoLettersFlyBeforeTheBlackWhileTheSelectAndTheRaceLoad)
{
  // The game's start loads the select's libraries behind the logo; the car select's end the
  // race's. The letters turn and come nearer between the load's chunks.
  const LogoPixels start = Logo(Picture("logo-start", Start(GAME), GAME + 130));
  EXPECT_GT(start.red, 5000);
  EXPECT_GT(start.black, 512 * 384 / 2);
  const LogoPixels early = Logo(Picture("logo-early", Start(GAME), GAME + 510));
  const LogoPixels late = Logo(Picture("logo-late", Start(GAME), GAME + 535));
  EXPECT_GT(early.red, 5000);
  EXPECT_GT(early.black, 512 * 384 / 2);
  EXPECT_GT(late.red, early.red) << "nearer, so larger";
  // Gone with the race's first frames.
  EXPECT_LT(Logo(Picture("logo-gone", Start(GAME), GAME + 590)).black, 512 * 384 / 8);
}

TEST(GameRun, TheHudShowsTheLapTimeTheExtendedTimeAndTheFinalLap)
{
  // The gas held, the wheel left to its motor: the car runs off at the bends and is put back
  // on the road ahead. Where its first checkpoint and its first lap fall turns on the frames'
  // timing, so the pictures are taken a little after each as this script's trace gives them.
  const std::string gas = Start(GAME) + Press(GAME + 600, "UP", 5400);
  const std::string out = Play("hud", gas, GAME + 4000);
  const int first = RetraceOf(out, "command 0x8084"), lap = RetraceOf(out, "command 0x80a2");
  ASSERT_GT(first, RetraceOf(out, "command 0x8095")) << out;
  ASSERT_GT(lap, first) << out;
  const cabshot::Shot shown = Picture("first", gas, first + 30);
  // The lap time is the first checkpoint's time from the release, within the race's.
  const int lap_time = cabhud::LapTime(shown);
  EXPECT_GT(lap_time, 0);
  EXPECT_LE(lap_time, cabhud::RaceTime(shown));
  EXPECT_TRUE(cabhud::Extended(shown));
  EXPECT_FALSE(cabhud::FinalLap(shown));
  const cabshot::Shot last = Picture("last", gas, lap + 28);
  EXPECT_TRUE(cabhud::FinalLap(last));
}

// The developers' switches on pad buttons: DIAG1 (0x20000) on L1, DIAG3 (0x80000) on R1,
// DIAG12 (0x10000000) on the second pad's R3.
std::string DebugMap(const std::string& name)
{
  const fs::path map =
      fs::path(testing::TempDir()) / ("game-map-" + name + "-" + std::to_string(getpid()));
  std::ofstream(map) << "DIAG1 0 L1\nDIAG3 0 R1\nDIAG12 1 R3\n";
  return "BOARD_MAP=" + map.string();
}

TEST(GameRun, TheDevelopersKeysForceACheckpointAndViewTheNextCar)
{
  // The forced checkpoint passes the car's next one and ends the race for everybody: the
  // time is pushed 600 s on, so the standing car is never warned out of time.
  const std::string out = Play("force", "0 1 plug\n" + Start(GAME) + Press(GAME + 1000, "R3", 6, 1),
                               GAME + 1200, "", DebugMap("force"));
  ASSERT_NE(out.find("command 0x8095"), std::string::npos) << out;
  ExpectInOrder(out.substr(out.find("command 0x8095")), {"command 0x8084", "command 0x803d"});
  EXPECT_EQ(out.find("command 0x809a"), std::string::npos) << out;
  // DIAG1 held with a DIAG3 press views the leader (the car stands last): its speed is a
  // drone's; letting DIAG1 go brings the cabinet's own car back.
  const std::string script = Start(GAME) + Press(GAME + 1000, "L1", 100) + Press(GAME + 1030, "R1");
  const cabshot::Shot other = Picture("other", script, GAME + 1063, DebugMap("other"));
  EXPECT_GT(cabhud::Speed(other), 0);
  EXPECT_EQ(cabhud::Place(other), 1);
  const cabshot::Shot own = Picture("own", script, GAME + 1139, DebugMap("own"));
  EXPECT_EQ(cabhud::Speed(own), 0);
  EXPECT_EQ(cabhud::Place(own), 8);
}

TEST(GameRun, TheDevelopersMenusOpenOverTheRaceAndWalkToTheMaxpathList)
{
  // DIAG3 (R1) held with a press of the test switch (START) opens the main menu; VIEW3 (L3)
  // steps to "Max Path", VIEW2 (TRIANGLE) chooses it: the base set of the track's paths.
  // DIAG9 (L2) held meanwhile flies the car. One picture, as it takes the whole way there.
  const int at = GAME + 1000;
  const std::string script = Start(GAME) + Press(at - 100, "L2", 400) + Press(at, "R1", 400) +
                             Press(at + 20, "START") + Press(at + 60, "L3") + Press(at + 80, "L3") +
                             Press(at + 100, "TRIANGLE");
  const fs::path map = fs::path(testing::TempDir()) / ("game-map-menu-" + std::to_string(getpid()));
  std::ofstream(map) << "DIAG3 0 R1\nDIAG9 0 L2\n";
  const cabshot::Shot list = Picture("menu-list", script, at + 130, "BOARD_MAP=" + map.string());
  EXPECT_TRUE(cabshot::Has(list, "FLY MODE")) << list.text;
  EXPECT_TRUE(cabshot::Has(list, "Max Path menu")) << list.text;
  EXPECT_TRUE(cabshot::Has(list, "Current set=0   Num points=")) << list.text;
  EXPECT_TRUE(cabshot::Has(list, "Forward Backward Edit_path Save_Path Save_Rec Link"))
      << list.text;
  // The race runs on under them (dtree and dmenu's own tests cover the rest in-process).
  EXPECT_GT(cabhud::RaceTime(list), 0);
}

TEST(GameRun, DIAG15HeldAtTheReleaseRecordsTheCarsWayIntoTheBaseSet)
{
  // The recorder's lines from the start (a point every 20 ft of the car's way, the gas held).
  const std::string script = Start(GAME) + Press(GAME + 600, "UP", 800);
  const cabshot::Shot s = Picture("record", script, GAME + 1300, "BOARD_DIAG_SWITCHES=0x8000");
  EXPECT_TRUE(cabshot::Has(s, "Point set 0")) << s.text;
  EXPECT_TRUE(cabshot::Has(s, "MAX PATH RECORD:")) << s.text;
  EXPECT_TRUE(cabshot::Has(s, "path index =")) << s.text;
  EXPECT_FALSE(cabshot::Has(s, "path index = 0\n")) << "the car's way was recorded: " << s.text;
}

// The pacing's lines on DIAG2 (0x40000), held on L2.
std::string PaceMap(const std::string& name)
{
  const fs::path map =
      fs::path(testing::TempDir()) / ("game-map-" + name + "-" + std::to_string(getpid()));
  std::ofstream(map) << "DIAG2 0 L2\n";
  return "BOARD_MAP=" + map.string();
}

TEST(GameRun, SevenDronesRaceTheHumanPacedByTheirRules)
{
  // Three laps on track 1 (the race options' defaults but for its laps), the gas held to the
  // end, the pacing's lines shown throughout.
  const std::string laps3 = "--counter 0x18=0x12cb634";
  const std::string script =
      Start(GAME) + Press(GAME + 600, "UP", 3600) + Press(GAME + 600, "L2", 3600);
  // Each drone's line (rows 40-46: colour, place, rule, A*, A, gap, B*, B): early in the race
  // (some 3 s in, the start's rules) every drone is placed, paced by a rule, its factors near 1.
  const cabshot::Shot early = Picture("pace-early", script, GAME + 961, PaceMap("early"), laps3);
  const std::regex line("(BLUE|GREEN|YELLOW|PURPLE|ORANGE|WHITE|BLACK) ([0-7]) +([0-9]+) 1 +"
                        "([0-9.]+) +([0-9.]+) +(-?[0-9.]+) +([0-9.]+) +([0-9.]+)");
  std::set<std::string> colours;
  std::set<int> places;
  for (auto it = std::sregex_iterator(early.text.begin(), early.text.end(), line);
       it != std::sregex_iterator(); ++it)
  {
    const std::smatch& m = *it;
    colours.insert(m[1]);
    places.insert(std::stoi(m[2]));
    const int rule = std::stoi(m[3]);
    EXPECT_GE(rule, 1) << m[0];
    EXPECT_LE(rule, 12) << m[0];
    for (int k : {4, 5, 7, 8})
    {
      EXPECT_GT(std::stod(m[k]), 0.5) << m[0];
      EXPECT_LT(std::stod(m[k]), 1.5) << m[0];
    }
  }
  EXPECT_EQ(colours.size(), 7u) << early.text;
  EXPECT_EQ(places.size(), 7u) << early.text;
  // With the wheel left alone the car runs off at every bend and is put back on the road: three
  // laps are beyond its time. On two (the defaults) the drones, paced, wait for it: it passes
  // them all and wins, the final lap announced, then the finish. (Which bends it leaves turns
  // on the frames' timing: the lines are not shown in this run.)
  const std::string two = Start(GAME) + Press(GAME + 600, "UP", 6000);
  const std::string out = Play("pace-race", two, GAME + 6600);
  ExpectInOrder(out, {"command 0x8095", "command 0x80a2", "command 0x803c", "latch 4 = 0x08"});
  const int home = RetraceOf(out, "command 0x803c");
  ASSERT_GT(home, 0) << out;
  // Up to the results' lamp (an attract demo races after them).
  const std::string race = out.substr(0, out.find("latch 4 = 0x08", out.find("command 0x803c")));
  EXPECT_EQ(race.find("command 0x805c"), std::string::npos) << "the human did not finish";
  const cabshot::Shot results = Picture("pace-results", two, home + 60);
  EXPECT_TRUE(Yellow(Winner(results, "RED car wins!")));
}

TEST(GameRun, AfterARaceTheContinuePriceIsTakenBeforeTheStartPrice)
{
  // A start costs 3 coins, a continue 1. The first game pays the start price; three coins
  // after it pay a continue, so the two left pay two more without a coin.
  const std::string second = Press(GAME + 3500, "SELECT") + Press(GAME + 3520, "SELECT") +
                             Press(GAME + 3540, "SELECT") + Choose(GAME + 3500);
  const std::string third = Choose(GAME + 6900);
  const std::string out =
      Play("continue", Start(GAME) + second + third, GAME + 7100, "--counter 0x15=0x40");
  ExpectInOrder(out, {"command 0x80d3", "command 0x805c", "command 0x80d3", "command 0x805c",
                      "command 0x80d3"});
  EXPECT_GE(RetraceOf(out.substr(out.rfind("command 0x805c")), "command 0x80d3"), GAME + 7000)
      << out;
  // Between the games the raced track's table offers the continue.
  const cabshot::Shot table =
      Picture("continue-table", Start(GAME), GAME + 3460, "", "--counter 0x15=0x40");
  EXPECT_TRUE(Yellow(Title(table, "TRACK 1 BEST TIMES")));
  EXPECT_TRUE(Yellow(Title(table, "CONTINUE")));
  const cabshot::Shot plain = Picture("plain-table", Start(GAME), GAME + 3460);
  EXPECT_TRUE(Yellow(Title(plain, "TRACK 1 BEST TIMES")));
  EXPECT_FALSE(Title(plain, "CONTINUE")) << "no continue price, no continue";
}

TEST(GameRun, MusicStepsThroughTheTunesAndSilenceAndWraps)
{
  // Eight MUSIC presses in the race: each stops the tune and starts the next, tune 7 is
  // silence (its start 0x8055, its stop tune 0's), and the eighth wraps to tune 0.
  std::string script = Start(GAME);
  for (int k = 0; k < 8; k++)
    script += Press(GAME + 900 + 20 * k, "R3");
  const std::string out = Play("music", script, GAME + 1100);
  const size_t go = out.find("command 0x8095");
  ASSERT_NE(go, std::string::npos) << out;
  ExpectInOrder(out.substr(go),
                {"command 0x8052", "command 0x8053", "command 0x8050", "command 0x8051",
                 "command 0x8056", "command 0x8057", "command 0x80d8", "command 0x80d9",
                 "command 0x8054", "command 0x8055", "command 0x8058", "command 0x8059",
                 "command 0x805a", "command 0x805b", "command 0x8055", "command 0x8053",
                 "command 0x8052"});
}

TEST(GameRun, WithCheatModesMusicUnderVIEW3ResetsTheCarAndWithVIEW1EndsTheRace)
{
  // Cheat Modes on (the other game options at their first choices).
  const std::string cheats = "--counter 0x17=0x40000";
  // VIEW3 held: MUSIC puts the car back instead of changing the tune.
  const std::string reset =
      Play("cheat-reset", Start(GAME) + Press(GAME + 1000, "L3", 40) + Press(GAME + 1010, "R3"),
           GAME + 1100, cheats);
  const size_t go = reset.find("command 0x8095");
  ASSERT_NE(go, std::string::npos) << reset;
  EXPECT_EQ(reset.find("command 0x8053", go), std::string::npos) << reset;
  // VIEW1 held as well: the race ends at once, unfinished.
  const std::string end = Play("cheat-end",
                               Start(GAME) + Press(GAME + 1000, "L3", 40) +
                                   Press(GAME + 1005, "SQUARE", 30) + Press(GAME + 1010, "R3"),
                               GAME + 1100, cheats);
  ASSERT_NE(end.find("command 0x8095"), std::string::npos) << end;
  const int over = RetraceOf(end, "command 0x805c");
  EXPECT_GE(over, GAME + 1010) << end;
  EXPECT_LE(over, GAME + 1030) << end;
  EXPECT_EQ(end.find("command 0x809a"), std::string::npos) << end;
}

TEST(GameRun, OutOfTimeEndsOnlyOnceTheCarIsSlowAndACheckpointClearsIt)
{
  // The gas held from the grid late in the first lap's time: the time runs out with the car
  // driving (some 3660), its first checkpoint comes some 3 s later, and the gas is held on
  // a little past it. Then the brake: the car stands until its time runs out again and the race
  // ends. Where it stands, and so whether a lapping drone knocks it on through a checkpoint
  // or two, turns on the frames' timing: the time it gains bounds the end loosely.
  const std::string script =
      Start(GAME) + Press(GAME + 2450, "UP", 850) + Press(GAME + 3300, "DOWN", 3000);
  const std::string out = Play("slow", script, GAME + 8000);
  const int warned = RetraceOf(out, "command 0x809a");
  const int ended = RetraceOf(out, "command 0x805c");
  ASSERT_GT(warned, 0) << out;
  ASSERT_GT(ended, warned) << out;
  // Out of time and still driving: the time left shows 0, never below, and the car is fast,
  // so the race goes on past the warning.
  const cabshot::Shot over = Picture("over", script, warned + 3);
  EXPECT_EQ(cabhud::TimeLeft(over), 0);
  EXPECT_GT(cabhud::Speed(over), 20);
  // Only a checkpoint's time clears a warning; the race ends on the last warning, once the car
  // is slow: after the time is used up (500 ms on) it brakes itself whatever the pedals say.
  // (The race's part of the trace: a demo's follows it.)
  const std::string race = out.substr(0, out.find("command 0x805c"));
  int clears = 0, warnings = 0;
  for (size_t at = race.find("command 0x809a"); at != std::string::npos;
       at = race.find("command 0x809a", at + 1))
    warnings++;
  for (size_t at = race.find("command 0x809b"); at != std::string::npos;
       at = race.find("command 0x809b", at + 1), clears++)
  {
    const size_t line = race.rfind("retrace ", at);
    const std::string retrace = race.substr(line, race.find(':', line) - line);
    EXPECT_NE(race.find(retrace + ": command 0x8084"), std::string::npos)
        << "cleared without a checkpoint at " << retrace;
  }
  EXPECT_EQ(race.find("command 0x809b", race.rfind("command 0x809a")), std::string::npos)
      << "the last warning cleared";
  EXPECT_EQ(clears + 1, warnings) << "a warning neither cleared nor ending the race";
}

TEST(GameRun, ARaceRunTwiceOnTheVirtualClockGivesTheSameTrace)
{
  // Board time alone paces the cars: the draw threads, the host's load and its clock must not
  // reach the race. One run draws on the image's thread, the other on four; the wheel moves
  // through the first checkpoint so the steering, the drones and the time all take part.
  const std::string script = Start(GAME) + Press(GAME + 600, "UP", 1800) + Wheel(GAME + 900, 150) +
                             Wheel(GAME + 1000, 100) + Wheel(GAME + 1100, 128);
  const std::string one = Play("twice-1", script, GAME + 2500, "", "BOARD_VIDEO_THREADS=1");
  const std::string four = Play("twice-4", script, GAME + 2500, "", "BOARD_VIDEO_THREADS=4");
  ASSERT_GT(RetraceOf(one, "command 0x8084"), RetraceOf(one, "command 0x8095")) << one;
  // The first line that differs, rather than two whole traces.
  const size_t at =
      size_t(std::mismatch(one.begin(), one.end(), four.begin(), four.end()).first - one.begin());
  const size_t line = one.rfind('\n', at) == std::string::npos ? 0 : one.rfind('\n', at) + 1;
  EXPECT_EQ(one.size(), four.size());
  EXPECT_EQ(at, one.size()) << "one thread: " << one.substr(line, 200)
                            << "\nfour threads: " << four.substr(line, 200);
}

TEST(GameRun, TheGasHeldRunsTheLapsThroughTheCheckpointsToTheFinish)
{
  // The gas held, the wheel left alone: the finish some 4400 frames into the race.
  const std::string out = Play("laps", Start(GAME) + Press(GAME + 600, "UP", 5400), GAME + 5700);
  // Checkpoints on the first lap each give time; the line ends lap one with one lap left
  // and its bonus; the second crossing is the finish, whose bonus is never given.
  ExpectInOrder(out, {"command 0x8095", "command 0x8084", "command 0x8085", "command 0x80a2",
                      "command 0x8085", "command 0x8084", "command 0x8085", "command 0x803c",
                      "command 0x809a", "latch 4 = 0x08"});
  const size_t home = out.find("command 0x803c");
  ASSERT_NE(home, std::string::npos) << out;
  // After it only the last seconds' beeps (0x8085 as well): the first as the 5 s left become
  // 4, the next frame, then a second apart; none at the line itself, where the bonus would be.
  int beeps = 0, last = RetraceOf(out, "command 0x803c");
  for (size_t at = out.find("command 0x8085", out.rfind("retrace ", home)); at != std::string::npos;
       at = out.find("command 0x8085", at + 1))
  {
    const int r = std::stoi(out.substr(out.rfind("retrace ", at) + 8));
    EXPECT_GE(r - last, beeps ? 55 : 1) << "the last line's bonus was given, or a beep came early";
    last = r;
    beeps++;
  }
  EXPECT_GE(beeps, 4);
  EXPECT_LE(beeps, 5);
  // Five seconds left after the finish: the warning some 4.5 s (270 frames) later, the race
  // ended once the finished car has braked itself to a stop, finished (no stop-everything).
  EXPECT_NEAR(RetraceOf(out, "command 0x809a") - RetraceOf(out, "command 0x803c"), 270, 3);
  EXPECT_GT(RetraceOf(out, "latch 4 = 0x08"), RetraceOf(out, "command 0x809a"));
  EXPECT_EQ(RetraceOf(out, "command 0x805c"), -1);
  // The engine: silenced at the load, then revving with the gas held (800 + 50 a mph).
  const size_t load = out.find("command 0x8033");
  ASSERT_NE(load, std::string::npos) << out;
  EXPECT_LT(load, out.find("command 0x8095"));
  EXPECT_EQ(out.substr(out.find("parameter", load), 16), "parameter 0x0000");
  // The car stands at the start: some later frame revs it above the idle's.
  int top = 0;
  for (size_t race = out.find("command 0x8033", out.find("command 0x8095"));
       race != std::string::npos; race = out.find("command 0x8033", race + 1))
    top = std::max(top, std::stoi(out.substr(out.find("parameter 0x", race) + 12, 4), nullptr, 16));
  EXPECT_GT(top, 800);
  // From the back of the grid past the seven drones into the lead, announced, and 3 s (180
  // frames) after it its second call: each call follows the last announcement by 3 s, and no
  // announcement has two (a lead lost sooner, and taken again, has none).
  const int lead = RetraceOf(out, "command 0x8088");
  ASSERT_GT(lead, RetraceOf(out, "command 0x8095")) << out;
  ASSERT_NE(out.find("command 0x8089"), std::string::npos) << out;
  auto retrace = [&out](size_t at) { return std::stoi(out.substr(out.rfind("retrace ", at) + 8)); };
  size_t last_taken = std::string::npos;
  for (size_t second = out.find("command 0x8089"); second != std::string::npos;
       second = out.find("command 0x8089", second + 1))
  {
    const size_t taken = out.rfind("command 0x8088", second);
    ASSERT_NE(taken, std::string::npos) << out;
    EXPECT_NEAR(retrace(second) - retrace(taken), 180, 2) << retrace(second);
    EXPECT_NE(taken, last_taken) << "a second call twice for the lead at " << retrace(taken);
    last_taken = taken;
  }
  // The drones passed and passing are heard on their own channels (the third word), never
  // the viewed car's; each voice left behind is stopped on its channel. Only the race's part:
  // the attract demo after the results hears its viewed car too.
  std::set<int> voiced;
  std::vector<int> sent[8]; // the retraces of each channel's voice commands
  const size_t results = out.find("latch 4 = 0x08", out.find("command 0x803c"));
  for (size_t at = out.find("command 0x8031"); at != std::string::npos && at < results;
       at = out.find("command 0x8031", at + 1))
  {
    size_t word = at;
    for (int k = 0; k < 3; k++)
      word = out.find("parameter 0x", word + 1);
    const int channel = std::stoi(out.substr(word + 12, 4), nullptr, 16);
    EXPECT_EQ(channel & 0x7F, 0x50);
    voiced.insert(channel >> 7);
    sent[channel >> 7 & 7].push_back(std::stoi(out.substr(out.rfind("retrace ", at) + 8)));
  }
  // The simulation tick's feedback sends them every 10 ms: a car heard for a whole second (60
  // retraces) gets some 100, not the frames' 60, and never more than the 10 ms allow.
  size_t most = 0;
  for (const std::vector<int>& r : sent)
    for (size_t a = 0, b = 0; a < r.size(); a++)
    {
      while (b < r.size() && r[b] < r[a] + 60)
        b++;
      most = std::max(most, b - a);
    }
  EXPECT_GE(most, 90u);
  EXPECT_LE(most, 101u);
  EXPECT_GE(voiced.size(), 3u);
  EXPECT_EQ(voiced.count(0), 0u);
  EXPECT_TRUE(std::regex_search(
      out, std::regex("command 0x801b\nboard: retrace [0-9]+: parameter 0x0[0-3]80")));
  // The demo: its cars heard four at a time at most, its viewed car among them.
  std::set<int> demo;
  for (size_t at = out.find("command 0x8031", results); at != std::string::npos;
       at = out.find("command 0x8031", at + 1))
  {
    size_t word = at;
    for (int k = 0; k < 3; k++)
      word = out.find("parameter 0x", word + 1);
    demo.insert(std::stoi(out.substr(word + 12, 4), nullptr, 16) >> 7);
  }
  if (!demo.empty())
  {
    EXPECT_EQ(demo.count(0), 1u);
  }
}

// Where a race with the gas held through both laps (the wheel left alone) finishes, and when
// its results screen lights the ABORT lamp: the car's crashes, and so these, turn on the
// frames' timing.
struct Finish
{
  int home, results;
};
Finish RaceToFinish(const std::string& name, const std::string& counters = "")
{
  const std::string out =
      Play(name, Start(GAME) + Press(GAME + 600, "UP", 6000), GAME + 6600, counters);
  const size_t home = out.find("command 0x803c");
  EXPECT_NE(home, std::string::npos) << out;
  if (home == std::string::npos)
    return {-1, -1};
  return {RetraceOf(out, "command 0x803c"), RetraceOf(out.substr(home), "latch 4 = 0x08")};
}

// That race, the gas let go once home (which leaves the race as it was), its results cut by
// ABORT 30 frames in: name entry starts some 8 frames later. Then "ABC" on the wheel (some 20
// units of its travel a count of the stick, 315 a detent): hard left runs the cursor to "A",
// the first detent out keeps it, each detent on is the next letter; hard right runs it to "}".
// `abort`: the retrace of that press.
std::string NameEntryGame(const Finish& f, int* abort = nullptr)
{
  const int a = f.results + 30;
  if (abort)
    *abort = a;
  std::string s = Start(GAME) + Press(GAME + 600, "UP", f.home + 10 - (GAME + 600)) +
                  Press(a, "CROSS", 10) + Wheel(a + 20, 0);
  const int detent[3] = {66, 81, 96};
  for (int k = 0; k < 3; k++)
    s += Wheel(a + 100 + 70 * k, detent[k]) + Press(a + 140 + 70 * k, "UP");
  s += Wheel(a + 310, 255) + Wheel(a + 460, 189) + Press(a + 500, "UP");
  return s;
}

TEST(GameRun, AFinishedRaceEntersItsNameOnTheWheelAndItsTableShowsIt)
{
  const Finish f = RaceToFinish("entry-race");
  ASSERT_GT(f.results, f.home);
  int a = 0;
  const std::string game = NameEntryGame(f, &a);
  const std::string out = Play("entry", game, a + 100);
  // The finish, the stop, the name entry's call.
  ExpectInOrder(out, {"command 0x803c", "command 0x8000", "command 0x8042"});
  EXPECT_EQ(RetraceOf(out, "command 0x803c"), f.home) << "letting the gas go once home moved it";
  // The results once the race is over: the only human car, in the first slot, wins.
  const cabshot::Shot results = Picture("results", game, f.results + 20);
  EXPECT_TRUE(Yellow(Winner(results, "RED car wins!")));
  // Its place's figure beside the time: the lone human won. The results' banner over both.
  EXPECT_EQ(cabhud::Digit(results, {120, 72, 20, 32}), 1);
  EXPECT_TRUE(cabhud::Plate(results, {128, 8, 256, 32}, 0x102060, 0xFFE020));
  // The race's time, which the table then shows beside the name.
  std::smatch time;
  ASSERT_TRUE(std::regex_search(results.text, time, std::regex("[0-9]:[0-9]{2}\\.[0-9]{2}")))
      << results.text;
  // The page's title over the race's track behind it.
  const cabshot::Shot typing = Picture("typing", game, a + 300);
  EXPECT_TRUE(Yellow(Title(typing, "ENTER YOUR NAME")));
  EXPECT_TRUE(cabshot::Has(typing, "AB")) << typing.text;
  // The high-score pages' banner over it, the frame down both sides.
  EXPECT_TRUE(cabhud::Plate(typing, {128, 0, 256, 32}, 0x602010, 0xFFE020));
  EXPECT_TRUE(cabhud::Plate(typing, {0, 32, 16, 330}, 0x602010, 0xFFE020));
  EXPECT_EQ(cabhud::Digit(typing, {120, 72, 20, 32}), -1) << "the results' figure is gone";
  EXPECT_FALSE(cabhud::Plate(typing, {128, 8, 256, 32}, 0x102060, 0xFFE020)) << "and its banner";
  // "}" ends it: the page's call, then the raced track's table with the new row first.
  const std::string ended = Play("entered", game, a + 560);
  EXPECT_GT(RetraceOf(ended, "command 0x805e"), a + 500) << ended;
  const cabshot::Shot table = Picture("table", game, a + 560);
  EXPECT_TRUE(Yellow(Title(table, "TRACK 1 BEST TIMES")));
  EXPECT_TRUE(std::regex_search(table.text, std::regex(" 1 ABC +" + time.str(0))))
      << time.str(0) << "\n"
      << table.text;
  EXPECT_TRUE(cabshot::Has(table, "11 9:99.99")) << table.text;
  EXPECT_TRUE(cabhud::Plate(table, {128, 0, 256, 32}, 0x602010, 0xFFE020));
  EXPECT_TRUE(cabhud::Plate(table, {448, 0, 32, 32}, 0x602010, 0xFFFFFF)) << "the track's badge";
}

TEST(GameRun, TheWheelSteersTheCarOffItsStraightLine)
{
  // The gas held from the start, the wheel held from then. Turned hard right the car spins
  // into the wall off the grid and is put back there each time: it never reaches the first
  // checkpoint. Left to the wheel's motor (the stick centred) and turned left it gets there,
  // each on its own line, so at different times.
  struct Case
  {
    int x; // the stick's raw position, 128 the middle (the wheel then on its motor)
    const char* line;
  } cases[] = {{128, "centre"}, {196, "right"}, {60, "left"}};
  int first[3];
  for (int k = 0; k < 3; k++)
  {
    const std::string script =
        Start(GAME) + Press(GAME + 600, "UP", 2000) + Wheel(GAME + 600, cases[k].x);
    const std::string out = Play(std::string("steer-") + cases[k].line, script, GAME + 2600);
    const size_t race = out.find("command 0x8095");
    ASSERT_NE(race, std::string::npos) << out;
    first[k] = RetraceOf(out.substr(race), "command 0x8084");
  }
  EXPECT_GT(first[0], 0) << "centre";
  EXPECT_EQ(first[1], -1) << "the wheel to the right did not leave the road";
  EXPECT_GT(first[2], 0) << "left";
  EXPECT_NE(first[2], first[0]) << "the wheel to the left did not change the car's line";
}

// Pixels of the picture that are not black.
int Lit(const cabshot::Shot& s)
{
  int n = 0;
  for (uint32_t p : s.pixels)
    n += (p & 0xFFFFFF) != 0;
  return n;
}

TEST(GameRun, TheWinnerWithFreeGameOnGetsAGameWithoutPaying)
{
  // The race options at their defaults with Free Game for Winner on. The option changes the
  // drones' pacing, so the finish falls elsewhere: the results are looked at a second after it.
  const std::string free = "--counter 0x18=0x12ab635";
  const Finish f = RaceToFinish("free-race", free);
  ASSERT_GT(f.results, f.home);
  int a = 0;
  const std::string game = NameEntryGame(f, &a);
  const std::string out = Play("free-start", game, a + 1200, free);
  const int home = RetraceOf(out, "command 0x803c");
  ASSERT_EQ(home, f.home) << out;
  const cabshot::Shot results = Picture("free", game, home + 70, "", free);
  EXPECT_TRUE(Yellow(Winner(results, "RED car wins!")));
  EXPECT_TRUE(cabshot::Has(results, "FREE GAME")) << results.text;
  // The free game starts after the race with no coin and no button.
  const std::string after = out.substr(out.find("command 0x803c"));
  EXPECT_GT(RetraceOf(after, "command 0x80d3"), home) << out;
  EXPECT_EQ(after.find("command 0x8090"), std::string::npos) << "a coin was taken";
  // Without the option there is no free game to show.
  const Finish paid_race = RaceToFinish("paid-race");
  ASSERT_GT(paid_race.home, 0);
  const cabshot::Shot paid = Picture("paid", NameEntryGame(paid_race), paid_race.home + 60);
  EXPECT_TRUE(Yellow(Winner(paid, "RED car wins!")));
  EXPECT_FALSE(cabshot::Has(paid, "FREE GAME")) << paid.text;
}

TEST(GameRun, TheAttractPagesRunWithTheCreditMessage)
{
  // Seven coins at three a credit: two credits and a coin.
  std::string coins;
  for (int k = 0; k < 7; k++)
    coins += Press(GAME + 100 + 20 * k, "SELECT");
  // Movie 4 first, its frame over the whole screen, with nothing paid in.
  const cabshot::Shot empty = Picture("empty", "", GAME + 50);
  EXPECT_TRUE(cabshot::Has(empty, "INSERT COINS")) << empty.text;
  EXPECT_TRUE(cabshot::Has(empty, "CREDITS 0/3")) << empty.text;
  EXPECT_EQ(Lit(empty), 512 * 384);
  // Its 60 frames of 44 ms end the page early: the advisory follows, its texts over the demo
  // race's track.
  const cabshot::Shot after = Picture("after", "", GAME + 400);
  EXPECT_TRUE(Yellow(Title(after, "ADVISORY")));
  EXPECT_GT(Lit(after), 512 * 384 / 4);
  // The advisory page over a demo race (at a frame with no car right behind its lines),
  // then "WINRACE".
  const cabshot::Shot advisory = Picture("advisory", coins, 1380);
  EXPECT_TRUE(Yellow(Title(advisory, "ADVISORY")));
  EXPECT_TRUE(White(Title(advisory, "Version 1.00")));
  EXPECT_TRUE(cabshot::Has(advisory, "PRESS START")) << advisory.text;
  EXPECT_TRUE(cabshot::Has(advisory, "CREDITS 2 1/3")) << advisory.text;
  EXPECT_EQ(cabhud::Speed(advisory), -1) << "a demo without the race displays";
  const cabshot::Shot winrace = Picture("winrace", coins, 2200);
  EXPECT_TRUE(Yellow(Title(winrace, "WINRACE")));
  // Page 16: a demo race with its displays, every car a drone driving itself; in Km/h with
  // Speed Units (the game options' bit 15): the same race, its mph x 1.61.
  const cabshot::Shot demo = Picture("demo", coins, 2800);
  const int mph = cabhud::Speed(demo);
  EXPECT_GT(mph, 10);
  EXPECT_EQ(cabhud::Units(demo), 'M');
  EXPECT_FALSE(Title(demo, "WINRACE"));
  const cabshot::Shot kph = Picture("kph", coins, 2800, "", "--counter 0x17=0x8000");
  EXPECT_EQ(cabhud::Units(kph), 'K');
  // That record clears the other game options too (the attract effects and music among them),
  // so the two demos may be a frame apart: within one mph of the conversion.
  const int km = cabhud::Speed(kph);
  EXPECT_GE(km, (mph - 1) * 161 / 100) << mph;
  EXPECT_LE(km, (mph + 1) * 161 / 100) << mph;
}

// Pixels of the rectangle at (x, y), w x h, within 40 of colour 0xRRGGBB in every channel.
int Near(const cabshot::Shot& s, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t rgb)
{
  int n = 0;
  for (uint32_t j = y; j < y + h && j < s.h; j++)
    for (uint32_t i = x; i < x + w && i < s.w; i++)
    {
      const uint32_t p = s.pixels[size_t(j) * s.w + i];
      bool near = true;
      for (int c = 0; c < 3; c++)
      {
        const int have = int(p >> (8 * c) & 0xFF), want = int(rgb >> (16 - 8 * c) & 0xFF);
        near = near && have - want < 40 && want - have < 40;
      }
      n += near;
    }
  return n;
}

TEST(GameRun, TheWheelChoosesTheTrackTheCarAndTheGearboxAndTheGasLocksEach)
{
  struct Case
  {
    int x;                 // the wheel through the select
    uint32_t picture;      // the track picture's colour on the panel
    const char* sounds[6]; // from the lock: the track's announcement, the car's calls
    int laps;     // the chosen track's laps left on the race's display (the fourth runs more)
    char gearbox; // the gear element: 'A' the automatic, 'M' the shifter
  } cases[] = {
      {0,
       0x802020,
       {"command 0x808b", "command 0x80e5", "command 0x80b7", "command 0x804b", "command 0x808a",
        "command 0x8092"},
       2,
       'A'},
      {255,
       0x806020,
       {"command 0x808b", "command 0x80e8", "command 0x8099", "command 0x8097", "command 0x808d",
        "command 0x808a"},
       4,
       'M'},
  };
  for (const Case& c : cases)
  {
    const std::string name = "select" + std::to_string(c.x);
    const std::string script = Start(GAME, c.x);
    // The track panel before the lock: the track's picture.
    const cabshot::Shot panel = Picture(name + "-panel", script, GAME + 160);
    EXPECT_GT(Near(panel, 192, 64, 128, 64, c.picture), 4000) << c.x;
    EXPECT_GT(Near(panel, 128, 16, 256, 24, 0x203060), 4000) << c.x;
    // Locked, the lone cabinet's second of waiting: the panel's prompt gone, the waiting
    // text in the screens' font across the middle; none before the lock or in the car select.
    const cabshot::Shot locked = Picture(name + "-locked", script, GAME + 245);
    EXPECT_EQ(Near(locked, 128, 248, 256, 32, 0xFFE020), 0) << c.x;
    EXPECT_GT(Near(locked, 168, 290, 160, 28, 0xFFFFFF), 200) << c.x;
    EXPECT_EQ(Near(panel, 168, 290, 160, 28, 0xFFFFFF), 0) << c.x;
    // The car select over the room's turntable: the car's sign where the panel was, the panel
    // gone, the gearbox not yet shown; once the car is chosen the gearbox's word shows below.
    const cabshot::Shot car = Picture(name + "-car", script, GAME + 300);
    EXPECT_LT(Near(car, 128, 16, 256, 24, 0x203060), 100) << "the panel's frame stayed";
    EXPECT_GT(Near(car, 192, 40, 128, 64, c.picture), 4000) << c.x;
    EXPECT_GT(Near(car, 0, 240, 512, 144, 0xE0B020), 40) << "the lit pad in front";
    EXPECT_EQ(Near(car, 352, 320, 128, 16, 0xFFFFFF), 0) << c.x;
    EXPECT_EQ(Near(car, 168, 290, 160, 28, 0xFFFFFF), 0) << c.x;
    const cabshot::Shot gearbox = Picture(name + "-gearbox", script, GAME + 400);
    EXPECT_GT(Near(gearbox, 352, 320, 128, 16, 0xFFFFFF), 20) << c.x;
    // The choices heard in their order, then the race on the chosen track with the gearbox.
    const std::string out = Play(name, script, GAME + 620);
    const size_t start = out.find("command 0x8046");
    ASSERT_NE(start, std::string::npos) << out;
    ExpectInOrder(out.substr(start),
                  {c.sounds[0], c.sounds[1], c.sounds[2], c.sounds[3], c.sounds[4], c.sounds[5]});
    const cabshot::Shot race = Picture(name + "-race", script, GAME + 903);
    EXPECT_EQ(cabhud::LapsLeft(race), c.laps) << c.x;
    EXPECT_EQ(cabhud::Gearbox(race), c.gearbox) << c.x;
  }
}
TEST(GameRun, TheDevelopersSwitchesShowTheLogTheFixedLinesAndTheMemory)
{
  // The log (0x800000), the fixed lines (0x400000) and the memory read-out (0x1000000) held
  // for the whole run: the developer switches' bits 7, 6 and 8.
  const cabshot::Shot s = Picture("debug", Start(GAME), GAME + 320, "BOARD_DIAG_SWITCHES=0x1C0");
  // The states' lines numbered in turn with the link's (its channel taken meanwhile); the
  // select writes over the last one's end.
  EXPECT_TRUE(std::regex_search(s.text, std::regex("[0-9]\\) TRKSEL -> CARSE"))) << s.text;
  EXPECT_TRUE(std::regex_search(s.text, std::regex("[0-9]\\) Got one: [0-9]+"))) << s.text;
  EXPECT_TRUE(cabshot::Has(s, "LINK: ALONE  STATE:CARSEL")) << s.text;
  EXPECT_TRUE(cabshot::Has(s, "DBG:01C00000")) << s.text;
  EXPECT_TRUE(cabshot::Has(s, "MemFree :")) << s.text;
  EXPECT_TRUE(cabshot::Has(s, "TexFree :")) << s.text;
  EXPECT_TRUE(cabshot::Has(s, "TexHoles:")) << s.text;
  // Under the log's switch the engine-sound editor with the tuning's start values.
  EXPECT_TRUE(cabshot::Has(s, "RPM Bias   :0.0")) << s.text;
  EXPECT_TRUE(cabshot::Has(s, "RPM Scale  :1.0000")) << s.text;
  // The profiler's switch alone in a race: the time bars, the first value (MBOX) in the
  // chart's colour 12 from x = 6, the frame markers above them and their rates on row 46.
  const cabshot::Shot bars = Picture("bars", Start(GAME) + Press(GAME + 700, "UP", 200), GAME + 900,
                                     "BOARD_DIAG_SWITCHES=0x100");
  const cabshot::Shot race =
      Picture("race", Start(GAME) + Press(GAME + 700, "UP", 200), GAME + 900);
  ASSERT_EQ(bars.w, race.w);
  auto at = [](const cabshot::Shot& p, int x, int y)
  { return p.pixels[size_t(y) * p.w + size_t(x)] & 0xFFFFFF; };
  // MBOX's bar: one colour from x = 6 (its width is the board's render time: at least the
  // first 40 pixels here), its filtered left edge aside, over what the race draws there without
  // the switch.
  int same = 0, changed = 0;
  for (int x = 12; x < 44; x++)
  {
    same += at(bars, x, 364) == at(bars, 24, 364);
    changed += at(bars, x, 364) != at(race, x, 364);
  }
  EXPECT_EQ(same, 32) << bars.text;
  EXPECT_GT(changed, 24) << bars.text;
  // The markers above it: drawn where the race is not.
  EXPECT_NE(at(bars, 200, 356), at(race, 200, 356));
  // The race over, its bars are gone with it: none of MBOX's colour where its bar was. (The
  // attract's demo race behind differs from a run without the switch, whose frames take less
  // time: its cars stand elsewhere.)
  // The car coasts on through checkpoints after the gas; the race ends some 5090 frames in.
  const std::string raced = Start(GAME) + Press(GAME + 700, "UP", 200);
  const cabshot::Shot over = Picture("over", raced, GAME + 6000, "BOARD_DIAG_SWITCHES=0x100");
  int barred = 0;
  for (int x = 8; x < 40; x++)
    barred += at(over, x, 364) == at(bars, 24, 364);
  EXPECT_EQ(barred, 0) << over.text;
  // Without them none of it.
  const cabshot::Shot plain = Picture("plain", Start(GAME), GAME + 320);
  EXPECT_FALSE(cabshot::Has(plain, "TRKSEL -> CARSEL")) << plain.text;
  EXPECT_FALSE(cabshot::Has(plain, "MemFree")) << plain.text;
}

// The statistics of one game: a credit, the race until its time runs out, then back in
// attract the viewer's chord (MUSIC, then VIEW1 after more than a second, VIEW2, VIEW3) and
// its pages; the operator's statistics from the same battery RAM under the self-test.
class GameStatistics : public testing::Test
{
protected:
  // Back in attract after the race.
  static constexpr int AFTER = GAME + 3400;

  void SetUp() override
  {
    m_dir = fs::path(testing::TempDir()) / ("game-stats-" + std::to_string(getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    fs::copy_file(std::string(DISCS) + "/cabinet_game.img", m_dir / "disk.img");
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // The chord from `at`, MUSIC held `music` retraces before VIEW1 (the game's clock, which
  // the chord times, runs at 11-21 ms a retrace here); all let go 30 retraces on.
  static std::string Chord(int at, int music = 100)
  {
    const std::string t = std::to_string(at + music);
    return std::to_string(at) + " 0 press R3\n" + t + " 0 press SQUARE\n" +
           std::to_string(at + music + 10) + " 0 press TRIANGLE\n" +
           std::to_string(at + music + 20) + " 0 press L3\n" + std::to_string(at + music + 30) +
           " 0 release R3 SQUARE TRIANGLE L3\n";
  }

  // The last picture of `image` on the battery RAM the last run left.
  cabshot::Shot Shot(const std::string& image, const std::string& script, int retraces)
  {
    boardrun::Run r;
    r.image = image;
    r.disk = (m_dir / "disk.img").string();
    r.retraces = retraces;
    r.script = script;
    r.env = "BOARD_BRAM=" + (m_dir / "cab.bram").string();
    return cabshot::Take(r, m_dir / "shots");
  }

  // Runs `image` on a blank battery RAM keeping a picture every 20 retraces, for At.
  void Pictures(const std::string& image, const std::string& script, int retraces)
  {
    fs::remove(m_dir / "cab.bram");
    fs::remove_all(m_dir / "shots");
    boardrun::Run r;
    r.image = image;
    r.disk = (m_dir / "disk.img").string();
    r.retraces = retraces;
    r.script = script;
    r.env = "CONSOLE_SCREENSHOT_EVERY=20 CONSOLE_SCREENSHOTS=" + (m_dir / "shots").string() +
            " BOARD_BRAM=" + (m_dir / "cab.bram").string();
    const boardrun::Result res = boardrun::Start(r);
    EXPECT_EQ(res.status, 0) << res.out;
  }

  // The first picture of the last run at or after retrace `at`.
  cabshot::Shot At(int at)
  {
    cabshot::Shot s;
    int best = -1;
    fs::path path;
    for (const fs::directory_entry& e : fs::directory_iterator(m_dir / "shots"))
    {
      const std::string name = e.path().stem().string();
      const size_t dash = name.rfind('-');
      if (dash == std::string::npos ||
          name.substr(dash + 1).find_first_not_of("0123456789") != std::string::npos)
        continue;
      const int field = std::stoi(name.substr(dash + 1));
      if (field >= at && (best < 0 || field < best))
      {
        best = field;
        path = e.path();
      }
    }
    EXPECT_GE(best, 0) << "no picture from retrace " << at;
    if (best >= 0)
    {
      EXPECT_TRUE(golden::ReadPng(path.string(), s.w, s.h, s.pixels)) << path;
    }
    s.text = cabtext::Screen(s.pixels, s.w, s.h);
    return s;
  }

  fs::path m_dir;
};

TEST_F(GameStatistics, ARaceShowsOnTheViewersPagesAndTheOperatorsStatistics)
{
  // One run through the pages, a picture every 20 retraces: the chord, MUSIC twice, VIEW1
  // twice, ABORT.
  const int open = AFTER + 140;
  const std::string game = Start(GAME) + Chord(AFTER) + Press(open, "R3") + Press(open + 40, "R3") +
                           Press(open + 80, "SQUARE") + Press(open + 120, "SQUARE") +
                           Press(open + 220, "CROSS");
  Pictures(GAME_BIN, game, open + 320);
  // The first common page: the one race in one bucket of track 1, all of the games.
  const cabshot::Shot histogram = At(open - 10);
  for (const char* text : {"GAME STATISTICS", "PRESS ABORT TO EXIT", "ALL TRACKS - HISTOGRAM"})
    EXPECT_TRUE(cabshot::Has(histogram, text)) << text << "\n" << histogram.text;
  EXPECT_TRUE(cabshot::Has(histogram, "1      0      0      1  100%")) << histogram.text;
  EXPECT_FALSE(cabshot::Has(histogram, "CREDITS")) << "the attract's page is hidden";
  // MUSIC steps through the common pages: the hour and weekday of the board's clock
  // (Saturday 2000-01-01, midnight), then the selects.
  const cabshot::Shot days = At(open + 20);
  EXPECT_TRUE(cabshot::Has(days, "TIMExDAY HISTOGRAM")) << days.text;
  EXPECT_TRUE(cabshot::Has(days, "00:00-01:00    0    0    0    0    0    1    0  100%"))
      << days.text;
  EXPECT_EQ(golden::MatchGoldenPng("tests/arcade/game/golden/stats_days.png", days.w, days.h,
                                   days.pixels, {.alpha = false}),
            "")
      << days.text;
  const cabshot::Shot selects = At(open + 60);
  EXPECT_TRUE(cabshot::Has(selects, "COMMON - SELECT STATS")) << selects.text;
  EXPECT_TRUE(cabshot::Has(selects, "Total Games Played           1      1      0      0"))
      << selects.text;
  EXPECT_TRUE(cabshot::Has(selects, "Race Finishes                0      0      0      0"))
      << selects.text;
  // VIEW1 opens track 1's histogram, again its numbers with the clock's day and hour (reading
  // the board's clock for them takes some frames).
  const cabshot::Shot track = At(open + 100);
  EXPECT_TRUE(cabshot::Has(track, "TRACK 1 - HISTOGRAM")) << track.text;
  const cabshot::Shot numbers = At(open + 200);
  EXPECT_TRUE(cabshot::Has(numbers, "TRACK 1 NUMBERS")) << numbers.text;
  EXPECT_TRUE(cabshot::Has(numbers, "DAY:5  HOUR:0")) << numbers.text;
  // ABORT closes it without starting a game; the attract goes on.
  const cabshot::Shot closed = At(open + 300);
  EXPECT_FALSE(cabshot::Has(closed, "GAME STATISTICS")) << closed.text;
  EXPECT_FALSE(cabshot::Has(closed, "TRACK SELECT")) << closed.text;
  // The block in the battery RAM file, a byte a lane from lane 0x4000, each word high byte
  // first: the seconds counted are the race's and 10 for each 10 s of attract since (some
  // 13 s after the race).
  std::ifstream file(m_dir / "cab.bram", std::ios::binary);
  std::vector<uint8_t> bram((std::istreambuf_iterator<char>(file)), {});
  ASSERT_EQ(bram.size(), 32768u);
  auto word = [&bram](int w)
  {
    const uint8_t* b = &bram[0x4000 + 4 * size_t(w)];
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  };
  const uint32_t race = word(169 + 1 + 3); // track 1's race seconds
  EXPECT_GE(race, 30u);
  EXPECT_EQ(word(0), race + 10);
  // The same game seen by the operator, from the battery RAM it left: one new game, its
  // minutes and its time in the new games' histogram.
  const std::string stats = cabshot::Presses(260, {"TRIANGLE", "CROSS"});
  const cabshot::Shot page = Shot(CABINET_BIN, stats, 300);
  EXPECT_TRUE(cabshot::Has(page, "New Games     :           1")) << page.text;
  EXPECT_TRUE(cabshot::Has(page, "Total Games   :           1")) << page.text;
  // REVERSE twice to the histograms, ABORT shows the new games' times: the game, from its
  // start to its end some 48 s, in 30-59 (bin 1); the car and track selected in theirs.
  const std::string histograms = stats + cabshot::Press(310, "CIRCLE") +
                                 cabshot::Press(325, "CIRCLE") + cabshot::Press(350, "CROSS");
  const cabshot::Shot times = Shot(CABINET_BIN, histograms, 370);
  EXPECT_TRUE(cabshot::Has(times, "New Game Times")) << times.text;
  EXPECT_TRUE(cabshot::Has(times, "30-59       1 100%")) << times.text;
  EXPECT_TRUE(cabshot::Has(times, "MEDIAN:   30-59")) << times.text;
  const cabshot::Shot cars =
      Shot(CABINET_BIN,
           histograms.substr(0, histograms.rfind("350 0 press")) +
               cabshot::Presses(350, {"TRIANGLE", "TRIANGLE", "TRIANGLE", "CROSS"}),
           400);
  EXPECT_TRUE(cabshot::Has(cars, "Car Selected:")) << cars.text;
  EXPECT_TRUE(cabshot::Has(cars, " 1           1 100%")) << cars.text;
}

TEST_F(GameStatistics, ALongGameFallsInTheLastBinOfTheNewGamesHistogram)
{
  // The developers' long race (switch 0x20000 held: 700 s) with the car standing: a game of
  // over 570 s, then the self-test's new games' histogram from the battery RAM it left.
  boardrun::Run r;
  r.image = GAME_BIN;
  r.disk = (m_dir / "disk.img").string();
  r.retraces = GAME + 46000;
  r.script = Start(GAME);
  r.env = "BOARD_DIAG_SWITCHES=0x2 BOARD_BRAM=" + (m_dir / "cab.bram").string();
  const boardrun::Result res = boardrun::Start(r);
  const std::string histograms = cabshot::Presses(260, {"TRIANGLE", "CROSS"}) +
                                 cabshot::Press(310, "CIRCLE") + cabshot::Press(325, "CIRCLE") +
                                 cabshot::Press(350, "CROSS");
  const cabshot::Shot times = Shot(CABINET_BIN, histograms, 370);
  EXPECT_TRUE(cabshot::Has(times, "570+         1 100%")) << times.text << res.out;
}

TEST_F(GameStatistics, MusicHeldUnderASecondBeforeView1OpensNothing)
{
  Pictures(GAME_BIN, Start(GAME) + Chord(AFTER, 30) + Chord(AFTER + 100), AFTER + 260);
  const cabshot::Shot soon = At(AFTER + 80);
  EXPECT_FALSE(cabshot::Has(soon, "GAME STATISTICS")) << soon.text;
  // Once more, held long enough, it opens.
  const cabshot::Shot again = At(AFTER + 240);
  EXPECT_TRUE(cabshot::Has(again, "GAME STATISTICS")) << again.text;
}

TEST(GameRun, TheMapShowsADotPerCarAndTheRadarTheDronesAhead)
{
  // The race some 360 frames in: the car at the back of the grid, the drones ahead of it.
  const cabshot::Shot race = Picture("map", Start(GAME), GAME + 900);
  // The first track's map (64 x 64, right-aligned on 502, 87 down), its ring half seen
  // through; the viewed car's yellow dot and the drones' white ones on it.
  EXPECT_GT(Near(race, 438, 87, 64, 64, 0x40C040) + Near(race, 438, 87, 64, 64, 0x208020), 300);
  // The viewed car's dot blinks: yellow, or 0xA0 see-through (over black or over the road).
  const auto yellow = [&](uint32_t x, uint32_t y, uint32_t w, uint32_t h)
  {
    return Near(race, x, y, w, h, 0xFFE020) + Near(race, x, y, w, h, 0x5A5A10) +
           Near(race, x, y, w, h, 0x8E8E49);
  };
  EXPECT_GT(yellow(432, 80, 76, 76), 40) << "the viewed car's dot";
  EXPECT_GT(Near(race, 432, 80, 76, 76, 0xFFFFFF), 20) << "the drones' dots";
  // The radar: the viewed car at its centre (41.5, 203), the drones' red dots above it, none
  // behind it and none beyond the radar's top.
  EXPECT_GT(yellow(36, 197, 12, 12), 40) << "the viewed car in the middle";
  EXPECT_GT(Near(race, 8, 100, 64, 100, 0xFF2020), 40) << "the drones ahead";
  EXPECT_EQ(Near(race, 8, 212, 64, 172, 0xFF2020), 0) << "none behind";
  EXPECT_EQ(Near(race, 0, 0, 80, 96, 0xFF2020), 0) << "none beyond the radar";
}
} // namespace

// The set-up page while the Tournament Setup option is on: the cursor to the cabinets, this
// cabinet (slot 0) in, down to Exit, "Save". Then the attract shows the tournament's credit
// message.
TEST(GameRun, TheTournamentPageSetsUpATournamentThatSavingLeavesOn)
{
  const std::string setup = "--field 0x17:0-1=1";
  // The page: the label of the cursor's row, this cabinet's icon in its colour (the only live
  // slot), the eight cars.
  const cabshot::Shot page = Picture("tourney-page", "", GAME + 60, "", setup);
  EXPECT_GT(Near(page, 160, 33, 16, 16, 0xFF2020), 200) << "slot 0's icon";
  EXPECT_EQ(Near(page, 190, 33, 16, 16, 0x20C020), 0) << "slot 1 is not live";
  for (int car = 0; car < 8; car++)
    EXPECT_GT(Near(page, 225 + 35 * car, 130, 32, 16, 0x404040), 100) << car;
  EXPECT_FALSE(cabshot::Has(page, "INSERT COINS")) << "nothing but the set-up";
  std::string keys = cabshot::Press(GAME + 100, "TRIANGLE") + cabshot::Press(GAME + 112, "CROSS");
  for (int k = 0; k < 10; k++)
    keys += cabshot::Press(GAME + 124 + 12 * k, "TRIANGLE");
  keys += cabshot::Press(GAME + 250, "L3") + cabshot::Press(GAME + 262, "L3");
  // The member's glow around its icon before the save.
  const cabshot::Shot member = Picture("tourney-member", keys, GAME + 200, "", setup);
  EXPECT_GT(Near(member, 155, 29, 32, 32, 0xBDAD18), 100) << "the glow";
  EXPECT_EQ(Near(page, 155, 29, 32, 32, 0xBDAD18), 0) << "no glow before";
  keys += cabshot::Press(GAME + 274, "CROSS");
  const cabshot::Shot saved = Picture("tourney-saved", keys, GAME + 400, "", setup);
  EXPECT_TRUE(cabshot::Has(saved, "JOIN NOW")) << saved.text;
  EXPECT_TRUE(cabshot::Has(saved, "TOURNAMENT")) << saved.text;
}

// A battery RAM with a tournament of this cabinet, free play and join mode Remote: no coin
// starts it until a start message comes; JOIN on the second pad sends it (and this cabinet,
// in the tournament itself, takes it), and the gas then starts the game.
TEST(GameRun, ARemoteTournamentStartsOnlyAfterJoin)
{
  const std::string bram = "--tourney 0x01:1:1";
  std::string keys = std::to_string(GAME) + " 1 plug\n" + Press(GAME + 20, "UP", 6);
  const cabshot::Shot waiting = Picture("tourney-wait", keys, GAME + 100, "", bram);
  EXPECT_TRUE(cabshot::Has(waiting, "JOIN NOW")) << waiting.text;
  EXPECT_FALSE(cabshot::Has(waiting, "CREDITS")) << "free play shows no figures";
  keys += Press(GAME + 120, "CROSS", 6, 1) + Press(GAME + 160, "UP");
  const std::string out = Play("tourney-join", keys, GAME + 300, bram);
  // The game starts (the select's sound) after JOIN, not at the first gas.
  EXPECT_GT(RetraceOf(out, "command 0x8046"), GAME + 120) << out.substr(0, 4000);
}
