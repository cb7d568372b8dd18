// boot_test.cpp -- the simulation harness's disc booted on the console: a human driven by the
// harness's road script and five computer cars on track 0's generated course until every car
// has finished its two laps, every car checked every frame, the field's hashes against the values
// every build gives; a race run twice in one process giving the same hash every frame; and the
// view cameras' modes on the human's car against golden frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/boot_run.h"
#include "tests/support/golden.h"

namespace
{
// A field of the run's shots and the golden it must match.
struct FieldGolden
{
  int field;
  const char* golden;
};

void ExpectGoldens(const std::filesystem::path& shots, const std::vector<FieldGolden>& frames)
{
  for (const FieldGolden& f : frames)
  {
    const std::string shot = bootrun::ShotBetween(shots, "carsim", f.field, f.field);
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(golden::ReadPng(shot, w, h, px)) << shot;
    EXPECT_EQ(golden::MatchGoldenPng(std::string(GOLDEN_DIR) + "/" + f.golden, w, h, px), "")
        << shot;
  }
}

// The share of a shot's box [x0, x1) x [y0, y1) whose pixels pass `is` (0xAABBGGRR).
double Share(const std::filesystem::path& shots, int field, int x0, int y0, int x1, int y1,
             bool (*is)(uint32_t))
{
  const std::string shot = bootrun::ShotBetween(shots, "carsim", field, field);
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (!golden::ReadPng(shot, w, h, px) || x1 > int(w) || y1 > int(h))
    return -1;
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      n += is(px[size_t(y) * w + size_t(x)]) ? 1 : 0;
  return double(n) / double((x1 - x0) * (y1 - y0));
}
int Red(uint32_t c)
{
  return int(c & 0xFF);
}
int Green(uint32_t c)
{
  return int(c >> 8 & 0xFF);
}
int Blue(uint32_t c)
{
  return int(c >> 16 & 0xFF);
}
// The lamps' red; the human's blue paint, lit or in shadow; and what is neither the road's
// magenta, its green verge nor the black beyond it.
bool LampRed(uint32_t c)
{
  return Red(c) > 100 && Red(c) > 2 * Green(c) && Red(c) > 2 * Blue(c);
}
bool PaintBlue(uint32_t c)
{
  return Blue(c) > 40 && Blue(c) > Red(c) + 30 && Blue(c) > Green(c) + 30;
}
bool OffTheRoad(uint32_t c)
{
  const int r = Red(c), g = Green(c), b = Blue(c);
  if (r + g + b < 40)
    return false;
  if (std::abs(r - b) < 16 && g < 40 && r > 80)
    return false;
  return std::abs(r - 80) >= 24 || std::abs(g - 96) >= 24 || std::abs(b - 64) >= 24;
}

// The laps the harness printed for car c.
double Laps(const std::string& out, int c)
{
  const std::string key = "carsim: car " + std::to_string(c) + " (";
  const size_t at = out.find(key);
  if (at == std::string::npos)
    return -1;
  const size_t colon = out.find("): ", at);
  return colon == std::string::npos ? -1 : std::atof(out.c_str() + colon + 3);
}

TEST(CarsimBoot, AHumanOnTheRoadScriptAndFiveComputerCarsRaceTwoLapsOfTrackZero)
{
  const bootrun::Result r =
      bootrun::Run({.disc = "carsim",
                    .args = "--laps 2 --frames 21000 --hash-every 2400 --catch-up 5 --script road",
                    .frames = 100000});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find(">>>"), std::string::npos) << r.out;
  // Every car's laps as the race timing counts them at the start gate (catch-up level 5: the
  // computer cars do not wait for the human): theirs every 111-124 s over the 12,767-ft course,
  // braking for its bends, the human's (slot 0), coasting into them on the road script, last each
  // time. His second lap finishes the race, which leaves its racing mode before the frames run
  // out; no car is put back on the way.
  bootrun::ExpectInOrder(
      r.out, {"carsim: track 0, game type 0, 1 humans, 5 drones, 21000 frames\n",
              "carsim: frame 2400 tick 2401 hash 6961495b\n", "kesh: lap:2,111.35\n",
              "kesh: lap:5,123.28\n", "kesh: lap:0,141.31\n",
              "carsim: frame 9600 tick 9601 hash 11073553\n", "kesh: lap:2,226.75\n",
              "carsim: frame 14400 tick 14401 hash c22befb7\n", "kesh: lap:5,244.69\n",
              "kesh: lap:0,281.85\n", "carsim: frame 17004: the race left its racing mode",
              "carsim: checks: 0 under the ground, 0 not finite, 0 off the road, 0 off the route "
              "section, 0 out of place\n",
              "carsim: race hash 5d1cdf70 over 17003 frames\n", "carsim: done\n"});
  EXPECT_EQ(r.out.find("respawn flight"), std::string::npos) << r.out;
  for (int c = 0; c <= 5; c++)
    EXPECT_GE(Laps(r.out, c), 2.0) << "car " << c << "\n" << r.out;
}

// The race against ghosts: the human's one lap on the road script, recorded and saved at his
// finish, then raced twice more as a ghost car beside him as he drives it again. The ghost
// finishes at the recorded time in both races, and both replays keep the same pose every frame
// to its finish. The view watches from a trackside spot: the poses are what is checked, and the
// far chase's view down the road draws for far longer over the three races' 26,000 frames.
// On track 0's course the human beside the ghost leaves his lone drive from the third frame,
// and the ghost the recorded pose four frames before its finish (on the old flat ring, and on
// track 10's, both hold every frame): the harness prints where, and that is left open.
TEST(CarsimBoot, ARecordedDriveRacesAsAGhostCar)
{
  const bootrun::Result r =
      bootrun::Run({.disc = "carsim",
                    .args = "--ghost --laps 1 --frames 9000 --script road --camera 6@1",
                    .frames = 100000});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find(">>>"), std::string::npos) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"carsim: track 0, game type 2, 1 humans, 0 drones, 9000 frames\n",
                          "kesh: lap:0,141.76\n", "kesh: ghost saved:8716 ticks, 141.76 s\n",
                          "carsim: race hash be3c7955 over 8598 frames\n", "kesh: lap:1,141.76\n",
                          "kesh: lap:1,141.76\n", "finished at frame 8505 (recorded 8505)\n",
                          "carsim: ghost raced twice: every pose agreed", "carsim: done\n"});
}

// A computer car crashed at 10 s flies back 3.5 s later and lands; one dropped below the world
// at 15 s starts its flight in the next frame, the start's 5 s of grace long past, and drives on
// once landed. The race goes on with every car checked (the idle human's own resets besides).
// Each reset, from its request to its landing, refreshes the car once: the crashed car is
// refreshed as its reset is asked for, shows the hulk while it waits and its own body again
// from the flight on.
TEST(CarsimBoot, ACrashedCarAndAFallenOneRespawn)
{
  const bootrun::Result r = bootrun::Run(
      {.disc = "carsim", .args = "--frames 1500 --crash 2@600 --drop 3@900", .frames = 100000});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find(">>>"), std::string::npos) << r.out;
  bootrun::ExpectInOrder(
      r.out, {"carsim: frame 600 car 2: crashed at 10.02 s\n",
              "carsim: frame 602 car 2: body CAR1FRAME1, reset pending, refreshed for the reset\n",
              "carsim: frame 604 car 2: body CAR1HULK1, wrecked, reset pending, refreshed for the "
              "reset\n",
              "carsim: frame 812 car 2: body CAR1FRAME1, reset pending, refreshed for the reset\n",
              "carsim: frame 812 car 2: respawn flight starts at 13.55 s\n",
              "carsim: frame 816 car 2: body CAR1FRAME1\n",
              "carsim: frame 816 car 2: respawn flight lands at 13.62 s\n",
              "carsim: frame 900 car 3: dropped at 15.02 s\n",
              "carsim: frame 901 car 3: body CAR1FRAME1, reset pending\n",
              "carsim: frame 902 car 3: body CAR1FRAME1, reset pending, refreshed for the reset\n",
              "carsim: frame 902 car 3: respawn flight starts at 15.05 s\n",
              "carsim: frame 906 car 3: body CAR1FRAME1\n",
              "carsim: frame 906 car 3: respawn flight lands at 15.12 s\n",
              "carsim: checks: 0 under the ground, 0 not finite, 0 off the road, 0 off the route "
              "section, 0 out of place\n",
              "carsim: race hash 2d959554 over 1500 frames\n", "carsim: done\n"});
  // Both drive on after landing: no second flight (car 3 was put back once on its own before it
  // was dropped).
  EXPECT_EQ(r.out.find("car 3: respawn flight starts",
                       r.out.find("frame 906 car 3: respawn flight lands")),
            std::string::npos)
      << r.out;
  EXPECT_GT(Laps(r.out, 3), 0.15) << r.out; // some 1,900 ft of the 12,767
}

// The numbers after `key` in the harness's line that starts with it: "car 0 left from X Y Z, D ft
// from the main path, at V ft/s" gives X Y Z D V.
std::vector<double> NumbersAfter(const std::string& out, const std::string& key)
{
  std::vector<double> v;
  const size_t at = out.find(key);
  if (at == std::string::npos)
    return v;
  const char* p = out.c_str() + at + key.size();
  const char* end = out.c_str() + out.find('\n', at);
  while (p < end)
  {
    char* next = nullptr;
    const double d = std::strtod(p, &next);
    if (next == p)
      p++;
    else
      v.push_back(d), p = next;
  }
  return v;
}

// The race time in the harness's first line about car 0 that contains `what`, -1 without one.
double FirstTime(const std::string& out, const std::string& what)
{
  const size_t at = out.find(what);
  if (at == std::string::npos)
    return -1;
  const size_t frame = out.rfind("carsim: frame ", at);
  return frame == std::string::npos ? -1 : std::atof(out.c_str() + frame + 14) / 60.0;
}

// The generated track's two ways off its road, met in play: the road script turns the human out
// through the outer wall's opening. In the dead end's walled bay, which he enters scraping sparks
// from the wall, the car comes to rest against its back wall and is put back 6 s after it last
// ran at 25 ft/s; through the wall's gap it falls and is put back in the frame it passes 190 ft
// below zero. Either way once, landing on the road and driving on, every other check clean.
TEST(CarsimBoot, TheHumanDrivenIntoTheDeadEndOrOverTheGapIsPutBack)
{
  struct Case
  {
    const char* script;
    bool stuck; // else fallen
  };
  for (const Case& c : {Case{"deadend", true}, Case{"gap", false}})
  {
    SCOPED_TRACE(c.script);
    const bootrun::Result r = bootrun::Run(
        {.disc = "carsim",
         .args = std::string("--frames 1800 --hash-every 1800 --effects 0 --script ") + c.script,
         .frames = 100000});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find(">>>"), std::string::npos) << r.out;
    bootrun::ExpectInOrder(r.out, {"car 0: off the road at ", "car 0: respawn flight starts at ",
                                   "car 0: respawn flight lands at ", "0 not finite, ",
                                   " off the road, 0 off the route section, "
                                   "0 out of place\n",
                                   "carsim: done\n"});
    const std::string start = "respawn flight starts";
    EXPECT_EQ(r.out.find(start, r.out.find(start) + start.size()), std::string::npos) << r.out;
    const std::vector<double> left = NumbersAfter(r.out, "carsim: car 0 left from ");
    ASSERT_EQ(left.size(), 5u) << r.out;
    const double flight = FirstTime(r.out, "car 0: respawn flight starts");
    if (c.stuck)
    {
      // Turned in through the opening, the car scrapes the wall's end: two corners spark.
      EXPECT_NE(r.out.find("car 0: sparks 2, brake lights off"), std::string::npos) << r.out;
      // In the bay (20-70 ft out), at rest against its back wall, a good 6 s after it left the
      // road at 30 ft/s.
      EXPECT_GT(left[3], 40.0) << r.out;
      EXPECT_LT(left[3], 70.0) << r.out;
      EXPECT_LT(left[4], 5.0) << r.out;
      EXPECT_GT(flight - FirstTime(r.out, "car 0: off the road"), 6.0) << r.out;
    }
    else
    {
      // Caught in the first frame below -190, falling fast, clear of the road.
      EXPECT_LT(left[1], -190.0) << r.out;
      EXPECT_GT(left[1], -200.0) << r.out;
      EXPECT_GT(left[4], 100.0) << r.out;
      EXPECT_GT(left[3], 30.0) << r.out;
    }
    // Back on the road and racing: past the feature by the run's end.
    EXPECT_GT(Laps(r.out, 0), 0.12) << r.out;
  }
}

TEST(CarsimBoot, ARaceRunTwiceInOneProcessHashesTheSameEveryFrame)
{
  const bootrun::Result r = bootrun::Run(
      {.disc = "carsim", .args = "--frames 900 --hash-every 300 --twice", .frames = 100000});
  ASSERT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(
      r.out,
      {"carsim: frame 300 tick 301 hash 2906a38b\n", "carsim: frame 900 tick 901 hash 09260b23\n",
       "carsim: checks: 0 under the ground, 0 not finite, 0 off the road, 0 off the route "
       "section, 0 out of place\n",
       "carsim: second race: every frame's hash agreed\n", "carsim: done\n"});
}
// The camera modes on the idle human's car (slot 0) on the grid, one a second of the race, the
// fly-in in the countdown before them and the wreck camera after the car is crashed: every
// thirtieth field against its golden. The loading page ends at field 630, the countdown's 210
// fields follow, then a field a racing frame.
TEST(CarsimBoot, EachCameraModeFollowsTheHumansCar)
{
  namespace fs = std::filesystem;
  const fs::path shots = fs::path(PNG_DIR) / "cameras";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r = bootrun::Run(
      {.disc = "carsim",
       .args = "--frames 600 --camera 3@60 --camera 0@120 --camera 1@180 --camera 10@240 "
               "--camera 5@300 --camera 6@360 --camera 2@420 --crash 0@480",
       .frames = 100000,
       .env = "CONSOLE_SCREENSHOT_EVERY=30 CONSOLE_SCREENSHOTS=" + shots.string()});
  ASSERT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"carsim: frame 60: camera mode 3\n", "carsim: frame 420: camera mode 2\n",
                          "carsim: frame 480 car 0: crashed at 8.02 s\n", "carsim: done\n"});
  ExpectGoldens(
      shots,
      {
          {691, "carsim-flyin-ahead.png"},  // 80 ft ahead and 20 aside, sweeping behind
          {751, "carsim-flyin-settle.png"}, // from 40 ft behind onto the chase
          {871, "carsim-chase-far.png"},    // at rest: 16 ft behind, 7 up
          {931, "carsim-chase-near.png"},   // 10 behind, 5 up
          {991, "carsim-bumper.png"},       // 1.2 ft up, 4 ahead
          {1051, "carsim-in-car.png"},      // the driver's eye
          {1111, "carsim-rear-chase.png"},  // in front, looking back at the car
          {1171, "carsim-orbit.png"},       // 15 ft out, 10 up, turning
          {1231, "carsim-zoom-spot.png"},   // the trackside spot by the line ahead, a zoom spot
          {1411, "carsim-wreck.png"},       // 30 ft back, 16 up, closing in
      });
}

// Every car type as the race builds it, painted by its slot's paint job, on track 0 and on track
// 3 (the second brake lights and the trim): six cars a race on the grid at the countdown's end,
// seen in the far chase behind the human in slot 0.
TEST(CarsimBoot, EveryCarTypeIsBuiltAndPaintedOnTracksZeroAndThree)
{
  namespace fs = std::filesystem;
  const struct
  {
    int track;
    const char* cars; // the car selection's choices: slot, car type, paint
    const char* golden;
  } fields[] = {
      {0, "--car 0:0:0 --car 1:1:1 --car 2:2:2 --car 3:3:5 --car 4:4:4 --car 5:5:6",
       "carsim-cars-0-5-track0.png"},
      {0, "--car 0:6:7 --car 1:7:0 --car 2:8:1 --car 3:9:2 --car 4:10:6 --car 5:11:4",
       "carsim-cars-6-11-track0.png"},
      {0, "--car 0:12:3", "carsim-cars-12-track0.png"},
      {3, "--car 0:12:5 --car 1:0:1 --car 2:1:2 --car 3:2:3 --car 4:3:5 --car 5:4:0",
       "carsim-cars-12-4-track3.png"},
      {3, "--car 0:5:2 --car 1:6:3 --car 2:7:4 --car 3:8:5 --car 4:9:6 --car 5:10:7",
       "carsim-cars-5-10-track3.png"},
      {3, "--car 0:11:1", "carsim-cars-11-track3.png"},
  };
  int run = 0;
  for (const auto& f : fields)
  {
    const fs::path shots = fs::path(PNG_DIR) / ("cars" + std::to_string(run++));
    fs::remove_all(shots);
    fs::create_directories(shots);
    const std::string args =
        "--track " + std::to_string(f.track) + " --frames 30 --hash-every 30 " + f.cars;
    const bootrun::Result r =
        bootrun::Run({.disc = "carsim",
                      .args = args,
                      .frames = 100000,
                      .env = "CONSOLE_SCREENSHOT_EVERY=30 CONSOLE_SCREENSHOTS=" + shots.string()});
    ASSERT_EQ(r.status, 0) << r.out;
    bootrun::ExpectInOrder(r.out, {"carsim: done\n"});
    ExpectGoldens(shots, {{841, f.golden}});
  }
}

// The idle human crashed on the grid at racing frame 30: from two frames on his car is the hulk,
// and the fire in its body sends up a column of smoke that the wreck camera looks down on; 3.5 s
// later it flies back and lands mended, its own body in its paint, the column gone.
TEST(CarsimBoot, AWreckSmokesAsTheHulkAndFliesBackMended)
{
  namespace fs = std::filesystem;
  const fs::path shots = fs::path(PNG_DIR) / "wreck";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r =
      bootrun::Run({.disc = "carsim",
                    .args = "--frames 330 --hash-every 330 --crash 0@30",
                    .frames = 100000,
                    .env = "CONSOLE_SCREENSHOT_EVERY=10 CONSOLE_SCREENSHOTS=" + shots.string()});
  ASSERT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(
      r.out, {"carsim: frame 30 car 0: crashed at 0.52 s\n",
              "carsim: frame 32 car 0: body CAR1HULK1, wrecked, reset pending, refreshed for the "
              "reset\n",
              "carsim: frame 241 car 0: respawn flight starts at 4.03 s\n",
              "carsim: frame 243 car 0: body CAR1FRAME1\n", "carsim: done\n"});
  ExpectGoldens(shots, {{931, "carsim-wreck-smoke.png"}, {1151, "carsim-mended.png"}});
  // The hulk, dark in the blue paint, under the column that hides most of the road above it.
  EXPECT_GT(Share(shots, 931, 290, 222, 350, 258, PaintBlue), 0.3);
  EXPECT_GT(Share(shots, 931, 260, 120, 370, 210, OffTheRoad), 0.5);
  // Mended: its body fills the chase view's middle, nothing rises over it.
  EXPECT_GT(Share(shots, 1151, 260, 270, 380, 370, PaintBlue), 0.4);
  EXPECT_LT(Share(shots, 1151, 260, 150, 380, 250, OffTheRoad), 0.1);
}

// The idle human on the grid holds the brake from field 900 to 960: the lamps at his tail's two
// corners light red in the far chase, dark before.
TEST(CarsimBoot, TheBrakeLightsGlowWhileTheHumanBrakes)
{
  namespace fs = std::filesystem;
  const fs::path shots = fs::path(PNG_DIR) / "brakes";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r =
      bootrun::Run({.disc = "carsim",
                    .args = "--frames 100 --hash-every 100 --effects 0",
                    .script = "900 0 press L1\n960 0 release L1\n",
                    .frames = 100000,
                    .env = "CONSOLE_SCREENSHOT_EVERY=10 CONSOLE_SCREENSHOTS=" + shots.string()});
  ASSERT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(
      r.out, {"carsim: frame 1 car 0: sparks 0, brake lights off, wheels on 1 1 1 1\n",
              "car 0: sparks 0, brake lights on, wheels on 1 1 1 1\n", "carsim: done\n"});
  ExpectGoldens(shots, {{921, "carsim-brake-lights.png"}});
  EXPECT_EQ(Share(shots, 891, 250, 345, 390, 372, LampRed), 0.0);
  EXPECT_GT(Share(shots, 921, 250, 345, 390, 372, LampRed), 0.05);
}

// The road script's human at its cruising speed in car type 4, paint 1, seen in the near chase:
// the spinning wheels and the puffs its tyres throw trailing behind.
TEST(CarsimBoot, AtSpeedTheCarTrailsPuffsFromItsTyres)
{
  namespace fs = std::filesystem;
  const fs::path shots = fs::path(PNG_DIR) / "at-speed";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r = bootrun::Run(
      {.disc = "carsim",
       .args = "--frames 400 --hash-every 400 --script road --camera 3@300 --car 0:4:1",
       .frames = 100000,
       .env = "CONSOLE_SCREENSHOT_EVERY=10 CONSOLE_SCREENSHOTS=" + shots.string()});
  ASSERT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"carsim: frame 300: camera mode 3\n", "carsim: done\n"});
  ExpectGoldens(shots, {{1201, "carsim-at-speed.png"}});
}

// The human's wings asked out at racing frame 10 on the grid, seen in the near chase: part way
// through their six steps, their jets streaking, then out at their half span with their flames.
TEST(CarsimBoot, TheHumansWingsUnfoldWhenThePhysicsWantsThemOut)
{
  namespace fs = std::filesystem;
  const fs::path shots = fs::path(PNG_DIR) / "wings";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r =
      bootrun::Run({.disc = "carsim",
                    .args = "--frames 60 --hash-every 60 --camera 3@1 --wings 0@10",
                    .frames = 100000,
                    .env = "CONSOLE_SCREENSHOT_EVERY=10 CONSOLE_SCREENSHOTS=" + shots.string()});
  ASSERT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"carsim: frame 10 car 0: wings out\n", "carsim: done\n"});
  ExpectGoldens(shots, {{841, "carsim-wings-unfolding.png"}, {881, "carsim-wings.png"}});
}

// The in-car view of the road script's human, turned over onto his roof at 118 ft/s: the eye
// that sat 3.2 ft up the car's up axis keeps only 30 per cent of that offset once it points down,
// and the world turns over in the view, the pack ahead drawn above the horizon.
TEST(CarsimBoot, TheInCarViewOfACarOnItsRoofKeepsLessOfTheEyesDrop)
{
  namespace fs = std::filesystem;
  const fs::path shots = fs::path(PNG_DIR) / "in-car";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r = bootrun::Run(
      {.disc = "carsim",
       .args = "--frames 960 --hash-every 960 --script road --camera 1@840 --flip 0@900",
       .frames = 100000,
       .env = "CONSOLE_SCREENSHOT_EVERY=10 CONSOLE_SCREENSHOTS=" + shots.string()});
  ASSERT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out, {"carsim: frame 841: in-car view, the car's up axis y 1.00",
                                 "carsim: frame 900 car 0: turned over at ",
                                 "carsim: frame 901: in-car view, the car's up axis y -1.00",
                                 "carsim: done\n"});
  const std::vector<double> upright = NumbersAfter(r.out, "up axis y 1.00, the eye ");
  const std::vector<double> over = NumbersAfter(r.out, "up axis y -1.00, the eye ");
  ASSERT_FALSE(upright.empty()) << r.out;
  ASSERT_FALSE(over.empty()) << r.out;
  EXPECT_NEAR(upright[0], 3.45, 0.3) << "3.2 up and the body's place";
  EXPECT_NEAR(over[0], 0.3 * -3.2 + 0.25, 0.3) << "not the full 3.2 below";
  ExpectGoldens(shots, {{1751, "carsim-in-car-upside-down.png"}});
}
} // namespace

namespace
{
// The attract demo's race through its screen: six computer cars from the attract start node on
// track 0, view 0 on the first car, shots chosen by the director and a plain trackside spot (no
// zoom) set at racing frame 270. It opens with a trackside shot held 3 s, then the director's own
// choices; the near chase set at racing frame 480 sits 14 ft back and 5 up (the attract mode's
// chase measures), stretched by the quarter the speed over 100 ft/s brings. Fields 601 on are the
// race's frames.
TEST(CarsimBoot, TheAttractDemoRacesSixComputerCarsUnderTheDirectorsShots)
{
  namespace fs = std::filesystem;
  const fs::path shots = fs::path(PNG_DIR) / "attract";
  fs::remove_all(shots);
  fs::create_directories(shots);
  const bootrun::Result r =
      bootrun::Run({.disc = "carsim",
                    .args = "--attract --frames 600 --hash-every 300 --camera 6@270 "
                            "--camera 3@480",
                    .frames = 100000,
                    .env = "CONSOLE_SCREENSHOT_EVERY=30 CONSOLE_SCREENSHOTS=" + shots.string()});
  ASSERT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(
      r.out, {"kesh: car 5 placed at ", "kesh: attract:track 0, camera on car 0\n",
              "carsim: frame 1: attract shot 6 at 0.02 s",
              // a plain spot of the list, the camera standing there
              "carsim: frame 270: camera mode 6\ncarsim: trackside from 5200 549 384\n",
              "carsim: frame 480: camera mode 3\n", "carsim: frame 480: attract shot 3 at 8.00 s",
              "carsim: checks: 0 under the ground, 0 not finite, 0 off the "
              "road, 0 off the route section, 0 out of place\n",
              "carsim: done\n"});
  // The trackside opening holds its 3 s: the director's next shot (its own random choice, which
  // may be the same kind) comes no sooner.
  const std::string opening = "carsim: frame 1: attract shot 6 at 0.02 s";
  const size_t next = r.out.find("attract shot", r.out.find(opening) + opening.size());
  ASSERT_NE(next, std::string::npos) << r.out;
  EXPECT_GE(std::atoi(r.out.c_str() + r.out.rfind("frame ", next) + 6), 180) << r.out;
  EXPECT_EQ(r.out.find("(human)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("attract demo ended"), std::string::npos) << "30 s not yet up";
  // The car the view follows is past 100 ft/s from the near chase's start: the full stretch.
  const std::string key = "attract shot 3 at 8.00 s, car 0 at ";
  const size_t at = r.out.find(key);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_GE(std::atoi(r.out.c_str() + at + key.size()), 100) << r.out;
  ExpectGoldens(
      shots,
      {
          {631,
           "carsim-attract-trackside.png"},  // the opening shot: the field from a trackside spot
          {901, "carsim-trackside.png"},     // the pack past the plain spot
          {1111, "carsim-attract-near.png"}, // 14 back and 5 up, stretched by 1.25
      });
}
} // namespace

// On the first stunt arena (game type 4) the human's car thrown up turning head over heels: the
// stunt tracker credits its flips in the air, and the combo ends and scores a second after it is
// back on its wheels.
TEST(CarsimBoot, ACarTossedOnAStuntArenaScoresItsFlips)
{
  const bootrun::Result r =
      bootrun::Run({.disc = "carsim",
                    .args = "--track 14 --game-type 4 --drones 0 --frames 600 --toss 0@120",
                    .frames = 100000});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find(">>>"), std::string::npos) << r.out;
  // Two half turns forward in the air, then the combo of flips alone: 10 points x (1 + 25).
  bootrun::ExpectInOrder(r.out, {"carsim: frame 120 car 0: tossed at 2.02 s\n",
                                 "kesh: stunt:0 kind 1\n", "kesh: stunt:0 kind 1\n",
                                 "kesh: stunt:0 combo 260 of type 13, total 260\n",
                                 "carsim: checks: 0 under the ground, 0 not finite, 0 off the "
                                 "road, 0 off the route section, 0 out of place\n",
                                 "carsim: done\n"});
  const size_t end = r.out.find("kesh: stunt:0 combo");
  EXPECT_EQ(r.out.find("kesh: stunt:", end + 1), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("cancelled"), std::string::npos) << r.out;
}
