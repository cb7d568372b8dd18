// kesh_boot_test.cpp -- the car racer (KESH.ELF) booted headless on the virtual clock: first
// from its own disc through the start prompt, the intro movie and its splash page and the
// set-up page into a loaded track, its countdown and the race, with the area scenery's masks
// pictured as the camera leaves the first area; the splash page left alone running the attract
// demo and coming back; a second pad counted on the title and the main
// menu for two; a pad plugged in late, during the start-up's detection; a controller pulled at
// the prompt; the start-up's preloads with and without its disk image; the start-up page's logo
// blinking on a slow disc; then from the launcher's entry 1 in one script: the movie skipped,
// the player count on two pads, a race left by the pause overlay's EXIT RACE, the menus again
// and back to the launcher through its EXIT GAME.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/boot_run.h"
#include "tests/support/car/tone.h"
#include "tests/support/golden.h"
#include "tests/support/wav_left.h"
#include "tools/mkkeshdata/kesh_sounds.h"

namespace
{
namespace fs = std::filesystem;

// The frame number of the mode change "from -> to" in the program's log, -1 when absent.
int ChangeFrame(const std::string& out, const char* from, const char* to)
{
  const std::string key = std::string("mode: ") + from + " -> " + to + " (frame ";
  const size_t at = out.find(key);
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size());
}

// The tone of a bank's sample: each cue the game plays sounds at its own frequency.
double CueHz(int bank, int sample)
{
  return kesh_sounds::SampleTone(bank, sample).hz;
}

// How many pixels of the shot's box from (left, top) to (right, bottom) the test takes.
template <typename Test>
int Pixels(const fs::path& shot, int left, int top, int right, int bottom, Test test)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (!golden::ReadPng(shot.string(), w, h, px))
    return -1;
  int n = 0;
  for (int y = top; y < std::min(int(h), bottom); ++y)
    for (int x = left; x < std::min(int(w), right); ++x)
    {
      const uint32_t p = px[size_t(y) * w + size_t(x)];
      n += test(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF)) ? 1 : 0;
    }
  return n;
}

// The start countdown's number as a frame shows it: the box of the label's warm white pixels
// (255, 255, 192, as the screen shows it 248, 248, 184) read as seven bars; -1 when there is no
// number or the bars spell none. Only the part of the frame from (left, top) to (right, bottom) is
// read.
int CountdownDigit(const fs::path& shot, int left = 0, int top = 0, int right = 1 << 16,
                   int bottom = 1 << 16)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (!golden::ReadPng(shot.string(), w, h, px))
    return -1;
  const auto lit = [&](int x, int y)
  {
    const uint32_t p = px[size_t(y) * w + size_t(x)];
    const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
    return r >= 240 && g >= 240 && b >= 178 && b <= 190;
  };
  int x0 = int(w), y0 = int(h), x1 = -1, y1 = -1;
  for (int y = top; y < std::min(int(h), bottom); ++y)
    for (int x = left; x < std::min(int(w), right); ++x)
      if (lit(x, y))
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  if (x1 < 0 || y1 - y0 < 20)
    return -1;
  const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
  // A one is its right-hand bars alone.
  if (bw * 3 < bh)
    return 1;
  const int t = bw / 4;
  const int at[7][2] = {
      {bw / 2, t / 2},          {bw - 1 - t / 2, bh / 4}, {bw - 1 - t / 2, 3 * bh / 4},
      {bw / 2, bh - 1 - t / 2}, {t / 2, 3 * bh / 4},      {t / 2, bh / 4},
      {bw / 2, bh / 2}};
  int bars = 0;
  for (int b = 0; b < 7; ++b)
    if (lit(x0 + at[b][0], y0 + at[b][1]))
      bars |= 1 << b;
  static const int DIGITS[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  for (int d = 0; d < 10; ++d)
    if (DIGITS[d] == bars)
      return d;
  return -1;
}

void ExpectGolden(const fs::path& shot, const char* name)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(golden::ReadPng(shot.string(), w, h, px)) << shot;
  EXPECT_EQ(golden::MatchGoldenPng(std::string(GOLDEN_DIR) + "/" + name, w, h, px), "") << shot;
}

TEST(KeshBoot, FromTheStartPromptIntoALoadedTrackAndItsRace)
{
  const fs::path shots = fs::path(PNG_DIR) / "race";
  fs::remove_all(shots);
  fs::create_directories(shots);
  // SQUARE (the option menu) with CROSS in the same field leaves the prompt; CROSS on the first
  // logo changes nothing; the intro movie plays to its end (fields 211-355); CROSS leaves the
  // splash page, plays for one player on the title, chooses the main menu's first game type,
  // then starts the set-up page's race (track 1, three drones).
  const std::string script = bootrun::Press(40, "SQUARE") + bootrun::Press(40, "CROSS") +
                             bootrun::Press(100, "CROSS") + bootrun::Press(380, "CROSS") +
                             bootrun::Press(410, "CROSS") + bootrun::Press(450, "CROSS") +
                             bootrun::Press(480, "CROSS");
  const fs::path wav = fs::path(PNG_DIR) / "race.wav";
  fs::remove(wav);
  const bootrun::Result r =
      bootrun::Run({.disc = "kesh_game",
                    .script = script,
                    .frames = 890,
                    .env = "CONSOLE_SCREENSHOT_EVERY=10 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .wav = wav.string(),
                    .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(
      r.out, {"**MC**:No memcard, or No speical directory!\n",
              // the option menu's confirm sound, then CROSS ends the prompt in the same pass
              "g_stGameOptionInfo.vibration : 1\n", "g_stGameOptionInfo.pad_config : 0\n",
              "g_stGameOptionInfo.autosave : 1\n",
              // the first frame's two passes, then logo, boot, intro, title, profiles, the main
              // menu and the set-up page
              "mode: 0xffffffff -> 0x1 (frame ", "kesh: bank:common.kat,1\n",
              "mode: 0x1 -> 0x2 (frame ", "kesh: pak_Init\n", "kesh: pak_Refresh:1,0\n",
              "mode: 0x2 -> 0x40000000", "mode: 0x40000000 -> 0x4", "kesh: bank:front.kat,0\n",
              // the movie, once, then the splash page that CROSS leaves with the start sound
              "type(0:PCM big, 1:PCM little, 2:ADPCM): 1\n", "mode: 0x4 -> 0x10",
              // the title's menu music, then CROSS on its first slot
              "mode: 0x10 -> 0x20", "mode: 0x20 -> 0x40", "mode: 0x40 -> 0x80",
              "kesh: setup:type 0 track 0 players 1 drones 3 laps 3\n", "mode: 0x80 -> 0x40000",
              "kesh: bank:race.kat,0\n",
              // the track's sets load in the first loading call: on to the countdown
              "mode: 0x40000 -> 0x200000", "mode: 0x200000 -> 0x100000",
              "mode: 0x100000 -> 0x400000", "console: frame limit of 890 fields reached"});
  EXPECT_EQ(r.out.find("type(0:PCM big", r.out.find("type(0:PCM big") + 1), std::string::npos)
      << "the movie plays once";
  EXPECT_EQ(r.out.find(">>>"), std::string::npos) << r.out;
  // The track's route network, then the field of a player and three drones built from the set-up
  // and placed on the grid at the start route's main-path point (2336, 552, 1172), on the level
  // straight the road starts with, in the path's axes: the drones on grid places 0-2 beside it,
  // the player behind on place 3, 8.5 ft to the side and 20 ft back; stepped from the countdown on
  // (the drones by the computer driver, each on its line, their clocks staggered from the leading
  // one back for the first 5 s), at the start each car has settled on its springs on the road; a
  // second and a half later the drones have driven off the grid while the player, who touched no
  // pedal and so left the automatic in neutral, still stands on it; the racer records, synchronised
  // once a frame, show the speedometers.
  bootrun::ExpectInOrder(r.out, {"kesh: routes: 4, lap 12767, start time 37, side paths 3\n",
                                 "kesh: car 0 placed at 2328.0 552.3 1164.5\n",
                                 "kesh: car 1 placed at 2348.0 552.3 1173.0\n",
                                 "kesh: car 2 placed at 2348.0 552.3 1156.0\n",
                                 "kesh: car 3 placed at 2328.0 552.3 1181.5\n",
                                 "kesh: car 0 on the track: wheels -0.26 -0.26 -0.22 -0.22 over "
                                 "classes 0 0 0 0\n",
                                 "kesh: car 3 on the track: wheels -0.26 -0.26 -0.22 -0.22 over "
                                 "classes 0 0 0 0\n",
                                 "kesh: field at tick 90: state hash 13affbc4\n",
                                 "kesh: car 0 at tick 90: 0 from the grid, 0 ft/s in gear 0, "
                                 "its racer's speedometer 0, wheels down\n",
                                 "kesh: car 1 at tick 90: 51 from the grid, 61 ft/s in gear 1, "
                                 "its racer's speedometer 165, wheels down\n",
                                 "kesh: car 3 at tick 90: 51 from the grid, 63 ft/s in gear 1, "
                                 "its racer's speedometer 169, wheels down\n"});
  EXPECT_EQ(r.out.find("kesh: car 4 "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("kesh: reverb"), std::string::npos) << "no echo on the grid's road";
  // Heard: no start sound through the countdown, then as the race runs the start sound (cue 84,
  // bank 4's sample 30) and track 0's ambience, whose first update fires every record at once: the
  // eight announcement speakers over the grid and the birds, all on the fallback sample 10.
  const std::vector<int16_t> left = wavleft::Read(wav.string());
  EXPECT_LT(tone::Amplitude(left, CueHz(0, 10), 600, 740), 50.0);
  EXPECT_GT(tone::Peak(left, CueHz(0, 10), 740, 800), 3000.0);
  EXPECT_GT(tone::Peak(left, CueHz(4, 30), 740, 800), 1000.0);
  // The computer cars rev on the grid (cues 80-82, bank 4's samples 26-28). The engines idle
  // below their recorded pitch there; once the race runs their rpm rises through it and each
  // sample's own tone is heard: the player's first layer (cue 36), each drone's (39, 44, 34).
  EXPECT_GT(
      std::max({tone::Peak(left, CueHz(4, 26), 600, 740), tone::Peak(left, CueHz(4, 27), 600, 740),
                tone::Peak(left, CueHz(4, 28), 600, 740)}),
      2000.0);
  EXPECT_GT(tone::Peak(left, CueHz(2, 3), 740, 800), 1000.0);
  for (int drone : {6, 11, 1})
    EXPECT_GT(tone::Peak(left, CueHz(2, drone), 740, 800), 400.0) << drone;
  EXPECT_EQ(r.out.find("pad detected!"), std::string::npos) << "the pad was there all along";
  // Every model of the sets loaded found its objects, and every object its model.
  EXPECT_EQ(r.out.find("cannot be found!"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("has not linked!"), std::string::npos) << r.out;
  EXPECT_EQ(ChangeFrame(r.out, "0x1", "0x2"), ChangeFrame(r.out, "0xffffffff", "0x1"))
      << "the start-up's request is applied by a second pass of the same frame";
  EXPECT_EQ(ChangeFrame(r.out, "0x2", "0x40000000") - ChangeFrame(r.out, "0x1", "0x2"), 180)
      << "the first logo stays its 3 s whatever is pressed";
  const int countdown = ChangeFrame(r.out, "0x40000", "0x200000");
  EXPECT_EQ(ChangeFrame(r.out, "0x200000", "0x100000") - countdown, 210);
  EXPECT_EQ(ChangeFrame(r.out, "0x100000", "0x400000"), countdown + 210) << "20 for one pass";
  // The loading state (19) runs in the pass that applied the race's request (18): the track
  // loads under the in-game loading page in that call, and the countdown (21) is applied by the
  // same frame's second pass.
  EXPECT_EQ(countdown, ChangeFrame(r.out, "0x80", "0x40000"));

  // The prompt: the options menu's background frame, the panel, the game's title, the
  // controller picture and the blinking invitations.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 21, 21), "kesh-prompt.png");
  // The maker's logo page with its line.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 111, 111), "kesh-logo.png");
  // The intro movie halfway: the road at dusk, the car on it, the bands sweeping in.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 271, 271), "kesh-intro-movie.png");
  // The title: its five slots as 3D buttons over the scrolling background, "play" selected
  // with the player count beside it, the cursors at the row and at the count.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 401, 401), "kesh-title.png");
  // The main menu: the game types offered to one player as 3D buttons over the scrolling
  // background, the first selected (its plate turned to its back), the cursor beside it.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 431, 431), "kesh-mainmenu.png");
  // The set-up page with the front end's pictures along its top, drawn as 2D elements.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 461, 461), "kesh-setup.png");
  // The countdown's numbers as the shots show them, in their order: nothing in the first half
  // second, then 3, 2 and 1 for a second (six shots) each, then nothing once the race runs.
  // Each number's sound as it shows (cues 88, 90 and 78: bank 4's samples 34, 36 and 24), in
  // the count's order a second apart, before the start sound.
  int onset[3] = {-1, -1, -1};
  const int samples[3] = {34, 36, 24};
  for (int k = 0; k < 3; ++k)
    for (int field = 560; field < 800 && onset[k] < 0; ++field)
      if (tone::Amplitude(left, CueHz(4, samples[k]), field, field + 6) > 1000.0)
        onset[k] = field;
  EXPECT_GT(onset[0], 0) << "the 3's sound";
  EXPECT_NEAR(onset[1] - onset[0], 60, 4) << "the 2's sound a second after the 3's";
  EXPECT_NEAR(onset[2] - onset[1], 60, 4) << "the 1's sound a second after the 2's";
  std::vector<std::pair<int, int>> numbers; // (number, shots) as the count runs
  for (int field = 501; field <= 881; field += 10)
  {
    const int n = CountdownDigit(bootrun::ShotBetween(shots, "kesh", field, field));
    if (numbers.empty() || numbers.back().first != n)
      numbers.push_back({n, 0});
    ++numbers.back().second;
  }
  ASSERT_EQ(numbers.size(), 5u);
  EXPECT_EQ(numbers[0].first, -1);
  EXPECT_EQ(numbers[4].first, -1);
  for (int k = 1; k <= 3; ++k)
  {
    EXPECT_EQ(numbers[size_t(k)].first, 4 - k);
    EXPECT_GE(numbers[size_t(k)].second, 5);
    EXPECT_LE(numbers[size_t(k)].second, 6);
  }
  // The countdown opens with the fly-in: from ahead of the player's car and to its side, the
  // field on the grid with the ground picture of the first area and the scenery the area's mask
  // shows, the 3 held in front of the camera; then from behind the grid, closing in, under the 2.
  // No HUD read-out shows before the race runs.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 631, 631), "kesh-flyin-ahead.png");
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 661, 661), "kesh-flyin-behind.png");
  // The race in the far chase behind the player's car, still on the grid (no pedal): the car as
  // the car model assembly builds it (body, sheen layer and four wheels) over its blob shadow,
  // the drones gone ahead down the road. Over it the HUD: the speedometer's 000 and its unit top
  // left, the place 4/4 and the lap counter top right, the race clock below them.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 881, 881), "kesh-chase.png");
  // The speedometer's yellow digits and player 0's blue place digit, each in its own corner and
  // only once the race runs.
  const auto yellow = [](int red, int green, int blue)
  { return red >= 200 && green >= 200 && blue <= 20; };
  const auto playerBlue = [](int red, int green, int blue)
  { return red >= 50 && red <= 70 && green >= 110 && green <= 135 && blue >= 205; };
  const fs::path flyin = bootrun::ShotBetween(shots, "kesh", 631, 631),
                 racing = bootrun::ShotBetween(shots, "kesh", 881, 881);
  EXPECT_EQ(Pixels(flyin, 0, 0, 160, 80, yellow), 0);
  EXPECT_EQ(Pixels(flyin, 480, 0, 640, 60, playerBlue), 0);
  EXPECT_GE(Pixels(racing, 0, 0, 160, 80, yellow), 500);
  EXPECT_GE(Pixels(racing, 480, 0, 640, 60, playerBlue), 100);
  EXPECT_EQ(Pixels(racing, 0, 0, 320, 80, playerBlue), 0);
}

// Two players on the set-up page: each of the two views shows the countdown's numbers in front
// of its own camera, the same number at once, and each number's sound plays once.
TEST(KeshBoot, TwoPlayersSeeTheCountdownEachInTheirOwnView)
{
  const fs::path shots = fs::path(PNG_DIR) / "two";
  fs::remove_all(shots);
  fs::create_directories(shots);
  // A second pad in port 2; as the first case to the set-up page, then DOWN twice to the players'
  // row, RIGHT for two and CROSS.
  const std::string script = "0 1 plug\n" + bootrun::Press(40, "CROSS") +
                             bootrun::Press(100, "CROSS") + bootrun::Press(380, "CROSS") +
                             bootrun::Press(410, "CROSS") + bootrun::Press(450, "CROSS") +
                             bootrun::Press(470, "DOWN") + bootrun::Press(480, "DOWN") +
                             bootrun::Press(490, "RIGHT") + bootrun::Press(510, "CROSS");
  const bootrun::Result r =
      bootrun::Run({.disc = "kesh_game",
                    .script = script,
                    .frames = 1120,
                    .env = "CONSOLE_SCREENSHOT_EVERY=10 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"kesh: setup:type 0 track 0 players 2 drones 3 laps 3\n",
                                 "mode: 0x40000 -> 0x200000", "mode: 0x200000 -> 0x100000"});
  // The views one above the other: each half reads its own number, the same in both, through
  // 3, 2 and 1; on the frame a number changes the last view shows it first, and the other
  // catches up on the next frame.
  std::vector<int> numbers;
  int swapFrames = 0;
  for (int field = 701; field <= 1111; field += 10)
  {
    const fs::path shot = bootrun::ShotBetween(shots, "kesh", field, field);
    const int top = CountdownDigit(shot, 0, 0, 640, 224), bottom = CountdownDigit(shot, 0, 224);
    SCOPED_TRACE(field);
    if (top != bottom)
    {
      EXPECT_EQ(bottom, top == 1 ? -1 : top - 1);
      ++swapFrames;
    }
    if (top != -1 && (numbers.empty() || numbers.back() != top))
      numbers.push_back(top);
  }
  EXPECT_EQ(numbers, (std::vector<int>{3, 2, 1}));
  EXPECT_LE(swapFrames, 3) << "one frame a number at most";
  // The 2 in both views, each before its own player's car on the grid.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 901, 901), "kesh-countdown-two.png");
}

// Left alone, the splash page gives way to the attract demo after its 30 s: the demo field of six
// computer cars placed from the attract start node on track 0, raced under the director's shots
// for the demo's own 30 s, then the intro again, whose splash page CROSS leaves for the title.
TEST(KeshBoot, TheSplashPageLeftAloneRunsTheAttractDemoAndComesBack)
{
  const fs::path shots = fs::path(PNG_DIR) / "attract";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const std::string script = bootrun::Press(40, "CROSS") + bootrun::Press(4000, "CROSS");
  const bootrun::Result r =
      bootrun::Run({.disc = "kesh_game",
                    .script = script,
                    .frames = 4200,
                    .env = "CONSOLE_SCREENSHOT_EVERY=100 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find(">>>"), std::string::npos) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"mode: 0x40000000 -> 0x4", "mode: 0x4 -> 0x8",
                          "kesh: routes: 4, lap 12767", "kesh: car 0 placed at 5080.0 ",
                          "kesh: car 5 placed at ", "kesh: attract:track 0, camera on car 0\n",
                          "kesh: attract:end\n", "mode: 0x8 -> 0x4", "mode: 0x4 -> 0x10"});
  EXPECT_EQ(r.out.find("(human)"), std::string::npos) << r.out;
  const int splash = ChangeFrame(r.out, "0x40000000", "0x4");
  const int demo = ChangeFrame(r.out, "0x4", "0x8");
  EXPECT_EQ(demo - splash, 1801) << "the splash page's 30 s";
  EXPECT_EQ(ChangeFrame(r.out, "0x8", "0x4") - demo, 1800) << "the demo's own 30 s";
  // The demo's opening shot: the field of cars down the road from a trackside spot.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 2301, 2301), "kesh-attract.png");
}

// With a second pad in port 1 the title's RIGHT counts 1, 2, 1, 2 players, and the main menu
// then offers the two-player game types; the pause overlay opens over it.
TEST(KeshBoot, TwoPadsOnTheTitleAndTheMainMenuForTwo)
{
  const fs::path shots = fs::path(PNG_DIR) / "twopads";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const std::string script =
      "0 1 plug\n" + bootrun::Press(40, "CROSS") + bootrun::Press(380, "CROSS") +
      bootrun::Press(400, "RIGHT") + bootrun::Press(440, "RIGHT") + bootrun::Press(470, "RIGHT") +
      bootrun::Press(500, "CROSS") + bootrun::Press(545, "START") + bootrun::Press(580, "DOWN") +
      bootrun::Press(600, "CROSS") + bootrun::Press(640, "TRIANGLE") + bootrun::Press(660, "DOWN") +
      bootrun::Press(680, "CROSS") + bootrun::Press(700, "LEFT", 160);
  const bootrun::Result r =
      bootrun::Run({.disc = "kesh_game",
                    .script = script,
                    .frames = 880,
                    .env = "CONSOLE_SCREENSHOT_EVERY=10 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"mode: 0x4 -> 0x10", "mode: 0x10 -> 0x20", "mode: 0x20 -> 0x40"});
  // Two players chosen: both numbers lit, the second the current one.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 421, 421), "kesh-title-two.png");
  // The main menu for two: race, sprint, stunt arena and battle.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 541, 541), "kesh-mainmenu-two.png");
  // START there opens the pause overlay over the menu: EXIT RACE grey, no race running.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 561, 561), "kesh-pause-frontend.png");
  // The first CONTROLS shows the first controller picture.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 621, 621), "kesh-pause-controls.png");
  // SCREEN SIZE with LEFT held 150 fields: the picture shrunk by the level's limit, 100.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 871, 871), "kesh-pause-size.png");
}

// The start-up polls the pads for ten fields, and when none is there ten more: a pad that
// arrives in the second round is reported with the round it was seen in.
TEST(KeshBoot, APadPluggedInDuringDetection)
{
  struct Case
  {
    const char* disc;
    int plugField; // -1: never plugged in
    const char* line;
  };
  const Case cases[] = {{"kesh_game", 14, "pad detected! 0\n"},
                        {"kesh_game", 21, "pad detected! 7\n"},
                        {"kesh_game", -1, nullptr},
                        {"kesh_hub", 14, "pad detected! 0\n"}};
  for (const Case& c : cases)
  {
    // CROSS at the prompt: the start-up's option lines follow. From the launcher, entry 1.
    const bool hub = std::string(c.disc) == "kesh_hub";
    const std::string script =
        (hub ? "[hub]\n" + bootrun::Press(30, "DOWN") + bootrun::Press(50, "CROSS", 6) + "[kesh]\n"
             : std::string()) +
        (c.plugField < 0 ? "0 0 unplug\n"
                         : bootrun::PlugLate(c.plugField) + bootrun::Press(40, "CROSS"));
    const bootrun::Result r =
        bootrun::Run({.disc = c.disc,
                      .script = script,
                      .frames = hub ? 200 : 60,
                      .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
    EXPECT_EQ(r.status, 0) << r.out;
    if (c.line)
      bootrun::ExpectInOrder(
          r.out, {"Set the GameOptionInfo!\n", c.line, "g_stGameOptionInfo.vibration : 1\n",
                  "g_stGameOptionInfo.pad_config : 0\n", "g_stGameOptionInfo.autosave : 1\n"});
    else
      EXPECT_EQ(r.out.find("pad detected!"), std::string::npos) << r.out;
  }
}

// Port 1 pulled at the start prompt: the controller-removed screen covers it until the pad is
// back and CROSS is let go on it; holding CROSS does not end it, and the release that ends it
// does not also leave the prompt, which a later CROSS does. The screen in both wordings.
TEST(KeshBoot, AControllerPulledAtThePrompt)
{
  const fs::path shots = fs::path(PNG_DIR) / "removed";
  const std::string script = "30 0 unplug\n60 0 plug\n80 0 press cross\n100 0 release cross\n" +
                             bootrun::Press(120, "CROSS");
  struct Case
  {
    int frames;
    const char* args;
    bool ended, left;
    const char* golden; // the picture at field 51, or none
  };
  const Case cases[] = {{95, "", false, false, "kesh-removed-ntsc.png"},
                        {115, "", true, false, nullptr},
                        {140, "", true, true, nullptr},
                        {55, "-pal", false, false, "kesh-removed-pal.png"}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.frames);
    fs::remove_all(shots);
    fs::create_directories(shots);
    const fs::path wav = shots / "run.wav";
    const bootrun::Result r =
        bootrun::Run({.disc = "kesh_game",
                      .args = c.args,
                      .script = script,
                      .frames = c.frames,
                      .env = "CONSOLE_SCREENSHOT_EVERY=50 CONSOLE_SCREENSHOTS=" + shots.string(),
                      .wav = wav.string(),
                      .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
    EXPECT_EQ(r.status, 0) << r.out;
    // The options are set before the prompt's first frame.
    const size_t prompt = r.out.find("Set the GameOptionInfo!\n");
    ASSERT_NE(prompt, std::string::npos) << r.out;
    // The screen's end (CROSS let go at field 100) plays the select sound, cue 0's tone.
    const double select = tone::Peak(wavleft::Read(wav.string()), CueHz(0, 0), 100, 110);
    EXPECT_EQ(select > 500.0, c.ended) << select;
    EXPECT_EQ(r.out.find("g_stGameOptionInfo.vibration : 1\n") != std::string::npos, c.left)
        << r.out;
    if (c.golden)
      ExpectGolden(bootrun::ShotBetween(shots, "kesh", 51, 51), c.golden);
  }
}

// The logo's and fonts' files are preloaded only from an open image. One that does not open is
// named once and the program goes on to its prompt, reading the host's files, which CROSS
// leaves.
TEST(KeshBoot, TheStartUpPreloadsOnlyFromAnOpenImage)
{
  // The program's disc without its image.
  const fs::path bare = fs::path(PNG_DIR) / "no-image-disc";
  fs::remove_all(bare);
  fs::create_directories(bare);
  for (const char* name : {"KESH.ELF", "SYSTEM.CNF", "MODULES2"})
    fs::create_symlink(fs::path(DISCS_DIR) / "kesh_game" / name, bare / name);
  const std::string closed =
      "kesh: disk image \\KESH.IMG;1 does not open; reading the host's files\n";
  struct Case
  {
    std::string disc;
    const char* args;
    bool preloads;
    bool named;
  };
  const Case cases[] = {{"kesh_game", "", true, false},
                        {"kesh_game", "-nodi", false, false},
                        {fs::relative(bare, DISCS_DIR).string(), "", false, true}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.disc + " " + c.args);
    const bootrun::Result r =
        bootrun::Run({.disc = c.disc,
                      .args = c.args,
                      .script = bootrun::Press(40, "CROSS"),
                      .frames = 60,
                      .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
    EXPECT_EQ(r.status, 0) << r.out;
    if (c.preloads)
      bootrun::ExpectInOrder(r.out, {"cached on IOP: \\PS2ALL\\DIGITXLFONTDAT.LZS",
                                     "cached on IOP: \\PS2ALL\\HUDXLFONTDAT.LZS",
                                     "cached on IOP: \\PS2ALL\\HUDLGFONTTEX.LZS",
                                     "g_stGameOptionInfo.vibration : 1\n"});
    else
      EXPECT_EQ(r.out.find("cached on IOP"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(closed) != std::string::npos, c.named) << r.out;
    EXPECT_NE(r.out.find("g_stGameOptionInfo.vibration : 1\n"), std::string::npos) << r.out;
  }
}

// A slow disc (20 ms a read) keeps the start-up page up while the preloads come in, so its
// logo is seen to blink from the boot itself: dark on the page's first fields, lit half a
// blink later, dark again after a whole one. The launch picture is up throughout.
TEST(KeshBoot, TheStartUpPageBlinksItsLogoWhileTheDiscIsSlow)
{
  const fs::path shots = fs::path(PNG_DIR) / "page8";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r = bootrun::Run(
      {.disc = "kesh_game",
       .frames = 160,
       .env = "CONSOLE_DISC_LATENCY_US=20000 CONSOLE_SCREENSHOT_EVERY=1 CONSOLE_SCREENSHOTS=" +
              shots.string(),
       .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  struct Shot
  {
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t At(uint32_t x, uint32_t y) const { return px[size_t(y) * w + x]; }
  };
  const auto shotAt = [&](int field)
  {
    Shot s;
    const fs::path path = bootrun::ShotBetween(shots, "kesh", field, field);
    EXPECT_TRUE(!path.empty() && golden::ReadPng(path.string(), s.w, s.h, s.px)) << field;
    return s;
  };
  // The page's first field: the launch picture's corner is no longer black.
  int first = -1;
  for (int field = 1; field <= 100 && first < 0; ++field)
  {
    const Shot s = shotAt(field);
    if (!s.px.empty() && (s.At(10, 10) & 0xFFFFFF) != 0)
      first = field;
  }
  ASSERT_GT(first, 0) << "the start-up page never showed";
  const auto brightness = [](uint32_t c)
  { return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF); };
  const Shot dark = shotAt(first + 2), lit = shotAt(first + 30), darkAgain = shotAt(first + 58);
  ASSERT_FALSE(dark.px.empty() || lit.px.empty() || darkAgain.px.empty());
  // The logo's corner: pixels the blink lights, and that it puts out again.
  int lighted = 0, back = 0;
  for (uint32_t y = dark.h - 120; y < dark.h - 20; ++y)
    for (uint32_t x = dark.w - 220; x < dark.w - 20; ++x)
      if (int(brightness(lit.At(x, y))) > int(brightness(dark.At(x, y))) + 150)
      {
        ++lighted;
        back += std::abs(int(brightness(darkAgain.At(x, y))) - int(brightness(dark.At(x, y)))) < 40;
      }
  EXPECT_GT(lighted, 500) << "the logo lights up half a blink into the page";
  EXPECT_EQ(back, lighted) << "and is dark again a blink later";
  EXPECT_EQ(lit.At(10, 10), dark.At(10, 10)) << "the launch picture stays";
}

TEST(KeshBoot, TheLaunchersEntryOneThroughItsMenusAndARaceAndBack)
{
  const fs::path shots = fs::path(PNG_DIR) / "hub";
  fs::remove_all(shots);
  fs::create_directories(shots);
  // Entry 1 of the launcher; START on the prompt, CROSS on the logo (ignored), START let go 30
  // fields into the movie; with a second pad RIGHT twice on the title (1, 2, 1 players), the
  // main menu's first game type and the set-up page's race; in the race START, EXIT RACE, YES;
  // back on the splash page CROSS, the title and the main menu; START there, EXIT GAME, YES,
  // and CROSS on the no-card page.
  const std::string script =
      "[hub]\n" + bootrun::Press(30, "DOWN") + bootrun::Press(50, "CROSS", 6) + "[kesh]\n" +
      "0 1 plug\n" + bootrun::Press(40, "START") + bootrun::Press(100, "CROSS") +
      bootrun::Press(270, "START") + bootrun::Press(300, "CROSS") + bootrun::Press(325, "RIGHT") +
      bootrun::Press(345, "RIGHT") + bootrun::Press(365, "CROSS") + bootrun::Press(400, "CROSS") +
      bootrun::Press(420, "CROSS") + bootrun::Press(730, "START") + bootrun::Press(750, "DOWN") +
      bootrun::Press(765, "DOWN") + bootrun::Press(780, "DOWN") + bootrun::Press(790, "CROSS") +
      bootrun::Press(820, "UP") + bootrun::Press(840, "CROSS") + bootrun::Press(940, "CROSS") +
      bootrun::Press(960, "CROSS") + bootrun::Press(990, "START") + bootrun::Press(1010, "DOWN") +
      bootrun::Press(1025, "DOWN") + bootrun::Press(1040, "DOWN") + bootrun::Press(1055, "CROSS") +
      bootrun::Press(1075, "UP") + bootrun::Press(1090, "CROSS") + bootrun::Press(1130, "CROSS") +
      "[hub]\n";
  const bootrun::Result r =
      bootrun::Run({.disc = "kesh_hub",
                    .script = script,
                    .frames = 1310,
                    .env = "CONSOLE_SCREENSHOT_EVERY=20 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(
      r.out, {"hub: menu ready", "launch: cdrom0:\\KESH.ELF\n", "g_stGameOptionInfo.autosave : 1\n",
              "mode: 0x1 -> 0x2", "mode: 0x2 -> 0x40000000", "mode: 0x40000000 -> 0x4",
              // the movie once, the splash page's start sound, the title's two RIGHTs and CROSS
              "type(0:PCM big, 1:PCM little, 2:ADPCM): 1\n", "mode: 0x4 -> 0x10",
              "mode: 0x10 -> 0x20", "mode: 0x20 -> 0x40", "mode: 0x40 -> 0x80",
              "kesh: setup:type 0 track 0 players 1 drones 3 laps 3\n", "mode: 0x80 -> 0x40000",
              "mode: 0x100000 -> 0x400000",
              // START opens the overlay; DOWN to EXIT RACE, CROSS, UP to YES, CROSS: the race is
              // left a second later for the intro's splash page
              "kesh: inrace_CreatePage\n", "mode: 0x400000 -> 0x4", "mode: 0x4 -> 0x10",
              "mode: 0x10 -> 0x20", "mode: 0x20 -> 0x40",
              // START on the main menu; EXIT GAME, YES: no card, so CROSS on that page leaves
              // without the autosave, the options packed
              "kesh: mcRestoreWatchedStatus\n", "Set the GameOptionInfo!\n",
              "***QT***:loader VRAMAddr:", "launch: hub.elf  -ll  -nologo\n",
              "launch: cdrom0:\\HUB.ELF", "hub: menu ready"});
  // The movie plays once: no stream opens again before the launcher's own.
  const size_t splash = r.out.find("mode: 0x4 -> 0x10");
  EXPECT_GT(r.out.find("type(0:PCM big", splash), r.out.find("launch: hub.elf"))
      << "the movie plays once";
  EXPECT_EQ(ChangeFrame(r.out, "0x2", "0x40000000") - ChangeFrame(r.out, "0x1", "0x2"), 180)
      << "the logo stays its 3 s whatever is pressed";
  EXPECT_EQ(r.out.find("hand-off block damaged"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(">>>"), std::string::npos) << r.out;
  // START let go 30 fields into the intro movie skipped it: the splash page is up 10 fields
  // later, its two pictures and the pulsing prompt over the second line.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 281, 281), "kesh-splash.png");
  // The title with two players after the first RIGHT, and the main menu for one after the
  // second.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 341, 341), "kesh-hub-title.png");
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 381, 381), "kesh-hub-mainmenu.png");
  // The pause overlay over the race: its background, the bar on RESUME, EXIT RACE offered;
  // EXIT RACE's question, NO first.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 741, 741), "kesh-pause.png");
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 801, 801), "kesh-pause-exitrace.png");
  // Back on the main menu after the race: EXIT GAME's question with YES chosen, then the leaving
  // page without a card.
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 1081, 1081), "kesh-pause-exitgame.png");
  ExpectGolden(bootrun::ShotBetween(shots, "kesh", 1101, 1101), "kesh-pause-nocard.png");
}

// From the launcher's menu to a finished race and back, as a player would: entry 1, the start
// prompt, the movie skipped, the splash page, the title and main menu, then on the set-up page
// track 6 (a ring), five computer cars and two laps. An input script cannot see the road, so the
// human holds the throttle with the stick part-way left, the ring's own bend, and asks for a
// reset every 5 s: each puts him back on the road ahead, facing along it. He finishes his two
// laps, the race ends through the high scores to the set-up page, a second race starts and the
// pause overlay's EXIT GAME takes him back to the launcher's menu, which starts again with the
// options as it left them.
TEST(KeshBoot, FromTheLauncherToAFinishedRaceAndBack)
{
  const fs::path shots = fs::path(PNG_DIR) / "launcher-race";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const fs::path wav = fs::path(PNG_DIR) / "launcher-race.wav";
  fs::remove(wav);
  std::string kesh = bootrun::Press(40, "START") + bootrun::Press(270, "START") +
                     bootrun::Press(300, "CROSS") + bootrun::Press(320, "CROSS") +
                     bootrun::Press(340, "CROSS");
  // The set-up page's rows: track 6, five computer cars (from three), two laps (from three).
  int field = 352;
  const auto tap = [&](const char* button)
  {
    kesh += bootrun::Press(field, button, 3);
    field += 6;
  };
  tap("DOWN");
  for (int i = 0; i < 6; i++)
    tap("RIGHT");
  tap("DOWN");
  tap("DOWN");
  tap("RIGHT");
  tap("RIGHT");
  tap("DOWN");
  tap("LEFT");
  field += 6;
  tap("CROSS");
  // On the grid: first gear out of neutral, the throttle and the stick; a reset every 300
  // fields while the race runs.
  const int go = 720;
  for (int k = 0; k < 4; k++)
    kesh += bootrun::Press(go + 20 * k, "TRIANGLE");
  kesh += std::to_string(go) + " 0 press R1\n" + std::to_string(go) + " 0 stick left 80 128\n";
  for (int at = go + 300; at <= 4200; at += 300)
    kesh += bootrun::Press(at, "UP");
  // Back on the set-up page: the second race, paused and left: four rows down to EXIT GAME,
  // YES, and CROSS on the page that says there is no card.
  kesh += bootrun::Press(4400, "CROSS") + bootrun::Press(4800, "START");
  for (int k = 0; k < 4; k++)
    kesh += bootrun::Press(4820 + 15 * k, "DOWN");
  kesh += bootrun::Press(4880, "CROSS") + bootrun::Press(4900, "UP") +
          bootrun::Press(4915, "CROSS") + bootrun::Press(4955, "CROSS");
  const std::string script = "[hub]\n" + bootrun::Press(30, "DOWN") +
                             bootrun::Press(50, "CROSS", 6) + "[kesh]\n" + kesh + "[hub]\n";
  const bootrun::Result r =
      bootrun::Run({.disc = "kesh_hub",
                    .script = script,
                    .frames = 5600,
                    .env = "CONSOLE_SCREENSHOT_EVERY=30 CONSOLE_SCREENSHOTS=" + shots.string(),
                    .wav = wav.string(),
                    .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  std::ofstream(shots / "run.log") << r.out; // kept beside the frames
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find(">>>"), std::string::npos) << r.out;
  bootrun::ExpectInOrder(
      r.out, {"hub: menu ready", "launch: cdrom0:\\KESH.ELF\n",
              "kesh: setup:type 0 track 6 players 1 drones 5 laps 2\n",
              "mode: 0x200000 -> 0x100000", "mode: 0x100000 -> 0x400000",
              // the covered stretch of each lap echoes: the reverb comes up and goes down again
              "kesh: reverb up at tick ", "kesh: reverb down at tick ", "kesh: lap:0,",
              "kesh: reverb up at tick ", "kesh: reverb down at tick ", "kesh: lap:0,",
              "kesh: view 0: finish orbit round car 0 at tick ", "mode: 0x400000 -> 0x1000000",
              "mode: 0x800000 -> 0x4", "mode: 0x40 -> 0x80", "mode: 0x100000 -> 0x400000",
              "Set the GameOptionInfo!\n", "launch: cdrom0:\\HUB.ELF", "hub: menu ready"});
  EXPECT_EQ(r.out.find("hand-off block damaged"), std::string::npos) << r.out;
  // The human (slot 0) crosses the start line twice, the second time finishing; no third lap.
  const size_t first = r.out.find("kesh: lap:0,");
  ASSERT_NE(first, std::string::npos) << r.out;
  const size_t second = r.out.find("kesh: lap:0,", first + 1);
  ASSERT_NE(second, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("kesh: lap:0,", second + 1), std::string::npos) << r.out;
  EXPECT_LT(std::atof(r.out.c_str() + second + 12), 120.0) << "two laps of the 1,557-ft ring";
  // The run's sound: the race's start sound (cue 84, bank 4's sample 30) as the first race
  // starts, then the ring's own music (track 6's stream 4, "High", at option 12's full level) in
  // place of the menus' stream 19.
  const std::vector<int16_t> left = wavleft::Read(wav.string());
  EXPECT_LT(tone::Amplitude(left, CueHz(4, 30), 600, 740), 100.0);
  EXPECT_GT(tone::Peak(left, CueHz(4, 30), 700, 900), 1000.0);
  const auto stream = [](int s) { return 220.0 * std::pow(2.0, s / 12.0); };
  EXPECT_GT(tone::Peak(left, stream(4), 1000, 1300, 30), 3000.0);
  EXPECT_LT(tone::Amplitude(left, stream(19), 1000, 1300), 300.0);
  // The launcher's menu starts again as it first did, its cursor and options as they were.
  uint32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  std::vector<uint32_t> before, after;
  ASSERT_TRUE(
      golden::ReadPng(bootrun::ShotBetween(shots, "01-hub", 31, 31).string(), w0, h0, before));
  ASSERT_TRUE(
      golden::ReadPng(bootrun::ShotBetween(shots, "03-hub", 31, 31).string(), w1, h1, after));
  EXPECT_TRUE(w0 == w1 && h0 == h1 && before == after) << "the menu came back changed";
}
// The menus heard: the title's side and confirm sounds, the main menu's cursor and back
// sounds, each cue's own tone in the fields after its press, over the menu music (stream 19)
// at option 12's level; with "-nosound" nothing sounds at all.
TEST(KeshBoot, TheMenusAreHeardWhereTheyArePressed)
{
  const fs::path dir = fs::path(PNG_DIR) / "heard";
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Press
  {
    int field;
    const char* button;
    int bank, sample; // the cue's sample
  };
  // CROSS leaves the prompt; then the front end's presses: the first CROSS sounds the start
  // sound (bank 3's), RIGHT and TRIANGLE the cancel sound, the next CROSS the confirm sound and
  // DOWN the cursor sound.
  const Press presses[] = {{380, "CROSS", 3, 3},
                           {420, "RIGHT", 0, 1},
                           {460, "CROSS", 0, 0},
                           {500, "DOWN", 0, 2},
                           {540, "TRIANGLE", 0, 1}};
  std::string script = bootrun::Press(40, "CROSS");
  for (const Press& p : presses)
    script += bootrun::Press(p.field, p.button);
  for (const bool on : {true, false})
  {
    SCOPED_TRACE(on ? "sound on" : "-nosound");
    const fs::path wav = dir / (on ? "on.wav" : "off.wav");
    const bootrun::Result r =
        bootrun::Run({.disc = "kesh_game",
                      .args = on ? "" : "-nosound",
                      .script = script,
                      .frames = 580,
                      .wav = wav.string(),
                      .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<int16_t> left = wavleft::Read(wav.string());
    ASSERT_GT(left.size(), size_t(570 * tone::FRAMES_PER_FIELD));
    if (!on)
    {
      EXPECT_LT(wavleft::Loudness(left, size_t(360 * tone::FRAMES_PER_FIELD), left.size()), 5.0)
          << "no voice, no stream";
      continue;
    }
    bootrun::ExpectInOrder(r.out,
                           {"mode: 0x4 -> 0x10", "mode: 0x10 -> 0x20", "mode: 0x20 -> 0x40"});
    for (const Press& p : presses)
    {
      const double hz = CueHz(p.bank, p.sample);
      const double during = tone::Peak(left, hz, p.field, p.field + 8);
      const double before = tone::Amplitude(left, hz, p.field - 12, p.field - 2);
      EXPECT_GT(during, 500.0) << p.button << " at " << p.field << ": " << hz << " Hz";
      EXPECT_LT(before, during / 4) << p.button << " sounds only once pressed";
    }
    // The menu music plays under them (option 12 at 10: the stream's tone, 6000 at full level).
    const double music = tone::Amplitude(left, 220.0 * std::pow(2.0, 19 / 12.0), 420, 560);
    EXPECT_GT(music, 3000.0);
  }
}
} // namespace
