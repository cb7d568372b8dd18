// boot_test.cpp -- the simulation harness (TRUCKSIM.ELF) booted from its disc, headless on the
// virtual clock, its trucks on the test ground driven by its control scripts: dropped trucks
// settle on four wheels, held ones keep their place, a braked truck holds on the tarmac slope and
// slides on the ice one, full throttle climbs through the gears to the top speed, the booster
// patch pushes, the trucks are drawn posed from their wheels and gather mud on the mud patch;
// every frame's state hash is the same in two boots, in two drives of one boot and the one
// checked in here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"
#include "tools/mktrucktrack/track_builder.h"

namespace
{
// One "klvrn: frame F truck K at X Y Z, V ft/s, gear G, rpm R, wheels M, state H" line.
struct Truck
{
  float x = 0, y = 0, z = 0, speed = 0, rpm = 0, pitch = 0, roll = 0;
  int gear = -1;
  unsigned wheels = 0, state = 0;
  bool found = false;
};

Truck At(const std::string& out, int frame, int truck)
{
  Truck t;
  const std::string key =
      "klvrn: frame " + std::to_string(frame) + " truck " + std::to_string(truck) + " at ";
  const size_t at = out.find(key);
  if (at == std::string::npos)
    return t;
  t.found =
      std::sscanf(out.c_str() + at + key.size(),
                  "%f %f %f, %f ft/s, gear %d, rpm %f, wheels %x, state %x, pitch %f, roll %f",
                  &t.x, &t.y, &t.z, &t.speed, &t.gear, &t.rpm, &t.wheels, &t.state, &t.pitch,
                  &t.roll) == 10;
  return t;
}

// Every "klvrn: frame F trucks H" line, by frame.
std::map<int, unsigned> Hashes(const std::string& out)
{
  std::map<int, unsigned> h;
  size_t at = 0;
  const std::string key = "klvrn: frame ";
  while ((at = out.find(key, at)) != std::string::npos)
  {
    int frame;
    unsigned hash;
    if (std::sscanf(out.c_str() + at + key.size(), "%d trucks %x", &frame, &hash) == 2)
      h[frame] = hash;
    at += key.size();
  }
  return h;
}

// An empty folder for a run's PNG frames under PNG_DIR.
std::filesystem::path FreshShots(const char* name)
{
  const std::filesystem::path dir = std::filesystem::path(PNG_DIR) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The race frame shown at `field` against tests/truck/trucksim/golden/NAME.png.
void ExpectFieldGolden(const std::filesystem::path& dir, int field, const std::string& golden)
{
  const std::filesystem::path shot = bootrun::ShotBetween(dir, "trucksim", field, field);
  ASSERT_FALSE(shot.empty()) << "no frame at field " << field;
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(gstest::ReadPng(shot.string(), w, h, px)) << shot;
  EXPECT_EQ(gstest::MatchGoldenPng("tests/truck/trucksim/golden/" + golden + ".png", w, h, px,
                                   {.alpha = false}),
            "")
      << golden;
}

// The mean brightness (r + g + b over 3) of the race frame shown at `field`.
float FieldBrightness(const std::filesystem::path& dir, int field)
{
  const std::filesystem::path shot = bootrun::ShotBetween(dir, "trucksim", field, field);
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (shot.empty() || !gstest::ReadPng(shot.string(), w, h, px) || px.empty())
    return -1.0f;
  double sum = 0;
  for (uint32_t p : px)
    sum += ((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) / 3.0;
  return static_cast<float>(sum / static_cast<double>(px.size()));
}

// A drive of `frames` frames on the ground; the fields leave the load and the drive room.
bootrun::Result Ground(const std::string& args, int frames, int drives = 1)
{
  return bootrun::Run({.disc = "trucksim",
                       .args = args + " --frames " + std::to_string(frames),
                       .frames = 2 * drives * frames + 200});
}

// Held (settling) until frame 80, the brake on from the start: the flat runway, the tarmac
// slope and the ice slope.
TEST(TrucksimBoot, HeldTrucksSettleAndTheBrakeHoldsOnTarmacNotOnIce)
{
  const bootrun::Result r = Ground("--trucks 3 --release 80 --script 0:D", 100);
  const std::string& out = r.out;
  ASSERT_TRUE(At(out, 0, 2).found) << out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  for (int k = 0; k < 3; ++k)
  {
    const Truck start = At(out, 0, k);
    for (int f : {30, 60})
    {
      const Truck t = At(out, f, k);
      ASSERT_TRUE(t.found) << f << " " << k;
      EXPECT_EQ(t.x, start.x) << "held in place, truck " << k << " frame " << f;
      EXPECT_EQ(t.z, start.z) << "held in place, truck " << k << " frame " << f;
    }
    EXPECT_EQ(At(out, 60, k).wheels, 15u) << "settled on four wheels, truck " << k;
  }
  // Ten frames after the release: the tarmac holds both, the ice lets go.
  for (int k : {0, 1})
  {
    const Truck held = At(out, 60, k), t = At(out, 90, k);
    EXPECT_NEAR(t.z, held.z, 0.1f) << "braked on tarmac, truck " << k;
    EXPECT_NEAR(t.x, held.x, 0.1f) << "braked on tarmac, truck " << k;
    EXPECT_EQ(t.wheels, 15u) << k;
  }
  const Truck ice = At(out, 90, 2);
  EXPECT_LT(ice.z, At(out, 60, 2).z - 0.3f) << "down the ice slope";
  EXPECT_NEAR(ice.x, At(out, 60, 2).x, 0.1f) << "never sideways";
}

// Full throttle from the start on the runway, flat ice and past the booster patch, for 15 s
// (the runway's end); two boots agree frame by frame and with the hash checked in here.
TEST(TrucksimBoot, FullThrottleReachesTopSpeedAndEveryFrameHashesAlike)
{
  constexpr int LAST = 450;
  // The standard trucks' TOP_SPEED_MPH in ft/s; the torque falls to its floor short of it.
  constexpr float TOP = 385.0f * 1.4666667f;
  bootrun::Result runs[2];
  for (bootrun::Result& r : runs)
    r = Ground("--trucks 5 --script 0:U", LAST + 1);
  const std::string& out = runs[0].out;
  ASSERT_TRUE(At(out, LAST, 4).found) << out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  // Each second faster on the runway until near the top speed, then held there; on its four
  // wheels, straight, up through the four gears.
  float was = -1.0f, at12 = 0.0f;
  int gear = 1;
  for (int f = 30; f <= LAST; f += 30)
  {
    const Truck t = At(out, f, 0);
    ASSERT_TRUE(t.found) << f;
    if (was < 0.85f * TOP)
      EXPECT_GT(t.speed, was) << "frame " << f;
    else
      EXPECT_GT(t.speed, was - 0.02f * TOP) << "frame " << f;
    EXPECT_LE(t.speed, TOP) << "frame " << f;
    EXPECT_EQ(t.wheels, 15u) << "frame " << f;
    EXPECT_GE(t.gear, gear) << "frame " << f;
    EXPECT_NEAR(t.x, 40.0f, 0.5f) << "straight along the runway, frame " << f;
    was = t.speed, gear = t.gear;
    at12 = f == 360 ? t.speed : at12;
  }
  EXPECT_NEAR(was, at12, 0.02f * TOP) << "held at the top from 12 s to 15 s";
  EXPECT_EQ(gear, 4);
  EXPECT_GT(was, 0.88f * TOP) << "ft/s after 15 s";
  // Flat ice's grip limits the pull: its truck trails the runway's, yet gets away. Over the
  // booster patch (z 100-400) the truck draws ahead of the runway's.
  for (int f : {60, 150, 300})
    EXPECT_LT(At(out, f, 3).z, At(out, f, 0).z - 50.0f) << "frame " << f;
  EXPECT_GT(At(out, 300, 3).speed, 0.5f * TOP);
  EXPECT_GT(At(out, 120, 4).z, At(out, 120, 0).z + 1.0f);
  const std::map<int, unsigned> first = Hashes(out), second = Hashes(runs[1].out);
  for (int f = 0; f <= LAST; ++f)
    ASSERT_EQ(first.count(f), 1u) << "a hash every frame: " << f;
  EXPECT_EQ(first, second) << "the second boot steps the trucks differently";
  // The trucks' states after ten seconds, as every build steps them.
  EXPECT_EQ(first.at(300), 0x13cd857du) << std::hex << first.at(300);
}

// Full throttle up the ramp's lane (lane 6): the truck rides up the ramp's face at 250 ft/s, not
// through it (a wheel's sweep that measured no move let it sink into the face), leaves the crest
// into the air past the drop, its nose pitched down by the crest and lifted back by the
// throttle's pitch in the air, and comes down on its wheels on the flat beyond. Within a second
// it drives on along its lane on four wheels, level: no rocking from axle to axle.
TEST(TrucksimBoot, TheRampsTruckClimbsItsFaceFliesOffTheCrestAndLandsBeyond)
{
  namespace g = mktrucktrack::ground;
  constexpr int LAST = 198;
  const bootrun::Result r = Ground("--trucks 7 --log-every 2 --script 0:U", LAST + 2);
  const std::string& out = r.out;
  ASSERT_TRUE(At(out, LAST, g::RAMP).found) << out;
  int onFace = 0, flying = 0, landed = -1;
  float steepest = 0.0f;
  for (int f = 0; f <= LAST; f += 2)
  {
    const Truck t = At(out, f, g::RAMP);
    ASSERT_TRUE(t.found) << f;
    EXPECT_NEAR(t.x, g::LaneX(g::RAMP), 0.5f) << "frame " << f;
    if (t.z > g::RAMP_FROM + 5.0f && t.z < g::RAMP_TO && t.wheels != 0)
    {
      ++onFace;
      EXPECT_GT(t.y, g::Height(g::RAMP, t.z) + 2.0f) << "on the ramp's face, frame " << f;
    }
    if (landed < 0 && t.wheels == 0 && t.z > g::RAMP_TO)
    {
      ++flying;
      EXPECT_GT(t.y, 1.0f) << "over the ground, frame " << f;
      steepest = std::min(steepest, t.pitch);
    }
    else if (landed < 0 && flying > 0 && t.wheels != 0)
    {
      landed = f;
      EXPECT_GT(t.z, g::RAMP_TO + 100.0f) << "flew, frame " << f;
      EXPECT_GT(t.y, 0.0f) << "on the flat, not through it, frame " << f;
      EXPECT_LT(t.y, 6.0f) << "on the flat, frame " << f;
    }
  }
  EXPECT_GE(onFace, 3);
  EXPECT_GE(flying, 5) << "off the crest";
  ASSERT_GE(landed, 0) << "down again";
  EXPECT_LT(landed, 120);
  EXPECT_GT(steepest, -30.0f) << "degrees nose-down at worst in the air";
  int high = 0;
  for (int f = 0; f <= landed; f += 2)
    high = std::max(high, static_cast<int>(At(out, f, g::RAMP).y));
  EXPECT_GT(high, static_cast<int>(g::RAMP_TOP) + 5) << "above the crest";
  for (int f = landed + 30; f <= LAST; f += 2)
  {
    const Truck t = At(out, f, g::RAMP);
    EXPECT_EQ(t.wheels, 15u) << "four wheels down, frame " << f;
    EXPECT_NEAR(t.pitch, 0.0f, 4.0f) << "level, frame " << f;
    EXPECT_NEAR(t.y, At(out, LAST, 0).y, 0.5f) << "at the runway truck's ride height, frame " << f;
  }
  EXPECT_GT(At(out, LAST, g::RAMP).speed, At(out, landed, g::RAMP).speed + 50.0f) << "drives on";
}

// Steered off the runway to the left, the truck drives on over the catch floor's margin at its
// ride height on four wheels, as on the lane.
TEST(TrucksimBoot, ATruckSteeredOffItsLaneDrivesOnOverTheCatchFloor)
{
  namespace g = mktrucktrack::ground;
  const bootrun::Result r = Ground("--trucks 1 --log-every 10 --script 0:U,20:UL,26:U", 91);
  const std::string& out = r.out;
  ASSERT_TRUE(At(out, 90, 0).found) << out;
  const float ride = At(out, 10, 0).y;
  for (int f = 10; f <= 90; f += 10)
  {
    const Truck t = At(out, f, 0);
    EXPECT_EQ(t.wheels, 15u) << "frame " << f;
    EXPECT_NEAR(t.y, ride, 0.5f) << "frame " << f;
  }
  EXPECT_LT(At(out, 70, 0).x, -20.0f) << "off the lane, whose edge is at x 0";
  EXPECT_LT(At(out, 90, 0).x, -0.5f * g::MARGIN) << "well out over the margin";
}

// "-drones": truck 0 is the chosen truck, the others the roster's drone list, never a truck the
// world has no turning table for; each truck's sound categories are read and its channels set
// up, truck 0's with its three
// flame flipbooks (the one template the world holds frames of), which run while the throttle
// is down. Two boots draw the same list.
TEST(TrucksimBoot, TheDroneListFillsTheOtherLanesAndTheFlamesRun)
{
  std::string lists[2];
  for (std::string& list : lists)
  {
    const bootrun::Result r = Ground("--trucks 8 --drones --hash-every 30 --script 0:-,10:U", 70);
    const std::string& out = r.out;
    EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
    const size_t at = out.find("klvrn: drone list ");
    ASSERT_NE(at, std::string::npos) << out;
    list = out.substr(at, out.find('\n', at) - at);
    unsigned bits = 0;
    int truck[8], scheme[8];
    ASSERT_EQ(std::sscanf(list.c_str(),
                          "klvrn: drone list %x: %d/%d %d/%d %d/%d %d/%d %d/%d %d/%d "
                          "%d/%d %d/%d",
                          &bits, &truck[0], &scheme[0], &truck[1], &scheme[1], &truck[2],
                          &scheme[2], &truck[3], &scheme[3], &truck[4], &scheme[4], &truck[5],
                          &scheme[5], &truck[6], &scheme[6], &truck[7], &scheme[7]),
              17)
        << list;
    EXPECT_EQ(bits, 0u) << list;
    EXPECT_EQ(truck[0], 0) << list;
    for (int k = 1; k < 8; ++k)
    {
      EXPECT_GE(truck[k], 0) << list;
      EXPECT_LT(truck[k], 16) << list;
      EXPECT_NE(truck[k], 7) << "no turning table: never a drone, " << list;
      EXPECT_NE(truck[k], 14) << "no turning table: never a drone, " << list;
      EXPECT_NE(out.find("klvrn: truck " + std::to_string(k) + " (type " +
                         std::to_string(truck[k]) + ") at "),
                std::string::npos)
          << "placed with its own physics data, truck " << k;
      EXPECT_NE(out.find("klvrn: truck " + std::to_string(k) + " is "), std::string::npos) << k;
      // Engine layers, nitro, bumps and the fourth category; category 2's are left out.
      EXPECT_NE(out.find("klvrn: truck " + std::to_string(k) + " sounds 4 3 2 1\n"),
                std::string::npos)
          << k;
    }
    EXPECT_NE(out.find("klvrn: truck 0 is Hyena, channels loaded, 36 flame frames"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("klvrn: truck 1 is "), std::string::npos) << out;
    EXPECT_NE(out.find("klvrn: frame 0 truck 0 flames out at 0"), std::string::npos) << out;
    // Lit from the throttle at frame 10, a frame a step through group 0's twelve, round again.
    EXPECT_NE(out.find("klvrn: frame 30 truck 0 flames lit at "), std::string::npos) << out;
    const std::string key = "klvrn: frame 60 truck 0 flames lit at ";
    const size_t lit = out.find(key);
    ASSERT_NE(lit, std::string::npos) << out;
    const float frame = std::stof(out.substr(lit + key.size()));
    EXPECT_GE(frame, 0.0f);
    EXPECT_LE(frame, 11.0f);
  }
  EXPECT_EQ(lists[0], lists[1]);
}

// A drive with steering, braking and a release run twice from a fresh set-up in one boot: every
// frame hashes alike, and the first drive's frames as a boot of the one drive does.
TEST(TrucksimBoot, ADriveTwiceInOneProcessHashesAlikeEveryFrame)
{
  const std::string drive = "--trucks 4 --release 20 --script 0:U,20:UR,26:U,40:UL,46:U,80:D,120:-";
  const bootrun::Result twice = Ground(drive + " --twice", 150, 2);
  const bootrun::Result once = Ground(drive, 150);
  ASSERT_NE(twice.out.find("trucksim: 150 frames driven, drive hash "), std::string::npos)
      << twice.out;
  EXPECT_NE(twice.out.find("trucksim: the second drive agreed every frame\n"), std::string::npos)
      << twice.out;
  const std::string key = "trucksim: 150 frames driven, drive hash ";
  const size_t a = twice.out.find(key), b = once.out.find(key);
  ASSERT_NE(b, std::string::npos) << once.out;
  EXPECT_EQ(twice.out.substr(a, key.size() + 8), once.out.substr(b, key.size() + 8));
  // It turned and stayed on the ground: truck 0 left its lane's line.
  const Truck turned = At(once.out, 60, 0);
  EXPECT_GT(std::fabs(turned.x - At(once.out, 0, 0).x), 1.0f) << once.out;
  EXPECT_GT(turned.y, 0.0f) << once.out;
}

// On the demo track one truck stands on the road's middle at its place 18, facing along the
// ring, and drives off along it on its four wheels.
TEST(TrucksimBoot, OnTheDemoTrackTheTruckDrivesAlongTheRoad)
{
  const bootrun::Result r = Ground("--track demo --trucks 5 --script 0:U", 61);
  const std::string& out = r.out;
  ASSERT_NE(out.find("trucksim: HMTTUNNELH0 loaded\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  EXPECT_FALSE(At(out, 0, 1).found) << "one truck on the road";
  const Truck start = At(out, 0, 0), t = At(out, 60, 0);
  ASSERT_TRUE(start.found && t.found) << out;
  // Place 18 of 60 round the ring of 6,030 ft; along the ring is (-sin, cos) of its angle.
  const float a = 6.2831853f * 18.0f / 60.0f;
  EXPECT_NEAR(std::hypot(start.x, start.z), 6030.0f, 1.0f);
  const float along = (t.x - start.x) * -std::sin(a) + (t.z - start.z) * std::cos(a);
  EXPECT_GT(along, 150.0f) << out;
  EXPECT_NEAR(std::hypot(t.x, t.z), 6030.0f, 30.0f) << "on the road";
  EXPECT_EQ(t.wheels, 15u);
  EXPECT_NEAR(t.y, start.y + 0.6f, 1.0f) << "on the road's surface";
}

// What the harness cannot read stops it before the engine starts.
TEST(TrucksimBoot, RefusesABadScript)
{
  const struct
  {
    const char* args;
    const char* says;
  } cases[] = {
      {"--script 0:UX", "trucksim: bad --script 0:UX"},
      {"--script 10:U,5:D", "trucksim: bad --script 10:U,5:D"},
      {"--trucks 9", "trucksim: bad --trucks 9"},
      {"--track moon", "trucksim: bad --track moon"},
      {"--race 1 --racers 13", "trucksim: bad --racers 13"},
      {"--race 1 --racers 4 --humans 5", "trucksim: bad --humans 5 of 4 racers"},
  };
  for (const auto& c : cases)
  {
    const bootrun::Result r = Ground(c.args, 10);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    EXPECT_EQ(r.out.find("loaded"), std::string::npos) << "refused before the load: " << c.args;
  }
}

// Each truck's body with its levels, the wheel layout its animation data measure, a shadow for
// all but the player's; every frame the trucks are posed from their wheels and drawn, and the
// truck on the patches' lane gathers mud crossing the mud patch (z 200 to 400), the runway's
// none.
TEST(TrucksimBoot, TheTrucksArePosedFromTheirWheelsAndGatherMudOnTheMudPatch)
{
  const bootrun::Result r = Ground("--trucks 8 --drones --script 0:U", 340);
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  EXPECT_EQ(out.find("TruckAnim: "), std::string::npos) << out;
  for (int k = 0; k < 8; ++k)
  {
    const std::string key = "klvrn: truck " + std::to_string(k) + " body loaded, ";
    const size_t at = out.find(key);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string line = out.substr(at + key.size(), out.find('\n', at) - at - key.size());
    const std::string rest = "levels, wheels 8.0 13.0 apart, radii 2.0 2.2, travel 0.5 2.0, ";
    EXPECT_EQ(line.substr(line.find(' ') + 1), rest + (k == 0 ? "unshadowed" : "shadowed")) << k;
  }
  EXPECT_NE(out.find("klvrn: truck 0 body loaded, 5 levels"), std::string::npos) << out;
  const auto drawn = [&out](int frame, int truck, float* suspension, float* mud)
  {
    const std::string key = "klvrn: frame " + std::to_string(frame) + " truck " +
                            std::to_string(truck) + " drawn at level ";
    const size_t at = out.find(key);
    int level = -1;
    float spin = 0;
    if (at == std::string::npos ||
        std::sscanf(out.c_str() + at + key.size(), "%d, suspension %f %f %f %f, spin %f, mud %f",
                    &level, &suspension[0], &suspension[1], &suspension[2], &suspension[3], &spin,
                    mud) != 7)
      return -1;
    return level;
  };
  float s[4], mud = 0;
  for (int f : {30, 90, 150})
  {
    ASSERT_EQ(drawn(f, 0, s, &mud), 0) << "the followed truck at its first level, frame " << f;
    for (float v : s)
    {
      EXPECT_GE(v, -1.0f) << f;
      EXPECT_LE(v, 1.0f) << f;
      EXPECT_NE(v, 0.0f) << "the springs carry the truck, frame " << f;
    }
    EXPECT_EQ(mud, 0.0f) << "the runway throws no mud, frame " << f;
  }
  ASSERT_GE(drawn(30, 7, s, &mud), 0) << out;
  EXPECT_EQ(mud, 0.0f) << "not yet at the mud patch";
  ASSERT_GE(drawn(150, 7, s, &mud), 0) << out;
  EXPECT_GT(mud, 0.0f) << "muddy from the patch";
}
// This unit's truck races over the dirt road of places 4-6 at near its top speed: on the tarmac
// before it no mud is thrown; on the dirt the front wheels throw mud onto their guards, more
// with every stretch of it; the kicker at place 5 throws the truck into the air and its landing
// on the dirt throws mud of its own; back on the tarmac the mud stays and grows no more. Golden
// of the muddy truck from behind, on the tarmac past the dirt (frame 400).
TEST(TrucksimBoot, OnTheDirtRoadTheWheelsAndTheJumpsLandingThrowMudOnTheTruck)
{
  namespace dirt = mktrucktrack::dirt;
  const std::filesystem::path dir = FreshShots("race_mud");
  const bootrun::Result r =
      bootrun::Run({.disc = "trucksim",
                    .args = "--race 1 --racers 4 --script 0:U --log-every 10 "
                            "--frames 401",
                    .frames = 1000,
                    .env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=20"});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  struct Sample
  {
    int frame, sector;
    float y, mud, landed;
  };
  std::vector<Sample> samples;
  for (int f = 0; f <= 400; f += 10)
  {
    const std::string key = "trucksim: frame " + std::to_string(f) + " racer 0 lap 1 at ";
    const size_t at = out.find(key);
    ASSERT_NE(at, std::string::npos) << key << "\n" << out;
    Sample s{f, -1, 0, 0, 0};
    float x, z, distance, speed;
    int gear, place;
    unsigned flags;
    ASSERT_EQ(std::sscanf(out.c_str() + at + key.size(),
                          "%f %f %f, %f ft, %f ft/s, gear %d, place %d, path sector %d, flags %x, "
                          "mud %f (%f landed)",
                          &x, &s.y, &z, &distance, &speed, &gear, &place, &s.sector, &flags, &s.mud,
                          &s.landed),
              11)
        << out.substr(at, 300);
    samples.push_back(s);
  }
  int onDirt = 0, flying = 0;
  float lastMud = 0.0f, mudBeforeKicker = 0.0f;
  for (size_t i = 0; i < samples.size(); ++i)
  {
    const Sample& s = samples[i];
    const bool dirtRoad = s.sector >= dirt::FIRST && s.sector <= dirt::LAST;
    if (s.sector < dirt::FIRST)
    {
      EXPECT_EQ(s.mud, 0.0f) << "the tarmac throws no mud, frame " << s.frame;
    }
    else if (dirtRoad)
    {
      ++onDirt;
      EXPECT_GE(s.mud, lastMud) << "frame " << s.frame;
      if (s.sector == dirt::KICKER - 1)
        mudBeforeKicker = s.mud;
      if (s.y > dirt::KICKER_TOP)
        ++flying;
    }
    else
    {
      EXPECT_EQ(s.mud, lastMud) << "past the dirt the mud stays, frame " << s.frame;
    }
    if (s.sector < dirt::KICKER)
    {
      EXPECT_EQ(s.landed, 0.0f) << "no landing on the dirt before the kicker, frame " << s.frame;
    }
    lastMud = s.mud;
  }
  EXPECT_GE(onDirt, 8) << out;
  EXPECT_GT(mudBeforeKicker, 0.0f) << "the wheels' mud, before the jump";
  EXPECT_GE(flying, 1) << "off the kicker, over its top";
  ASSERT_EQ(samples.back().sector, dirt::LAST + 1) << "past the dirt by frame 400";
  EXPECT_GT(samples.back().mud, 2.0f * mudBeforeKicker) << "more mud over the rest of the dirt";
  // The landing's throw is printed as it lands, on the dirt past the kicker.
  float thrown = 0.0f;
  int landedAt = -1, throws = 0;
  const std::string lands = " racer 0 lands, mud ";
  for (size_t at = out.find(lands); at != std::string::npos; at = out.find(lands, at + 1))
  {
    const size_t line = out.rfind("trucksim: frame ", at);
    float mud = 0.0f;
    std::sscanf(out.c_str() + at + lands.size(), "%f", &mud);
    thrown += mud, ++throws;
    if (landedAt < 0)
      landedAt = std::atoi(out.c_str() + line + 16);
  }
  ASSERT_GT(landedAt, 0) << "the landing threw mud\n" << out;
  EXPECT_GT(thrown, 0.0f);
  EXPECT_NEAR(samples.back().landed, thrown, static_cast<float>(throws))
      << "the log's landed share is the landings' throws";
  for (const Sample& s : samples)
    if (s.frame >= landedAt && s.frame < landedAt + 10)
    {
      EXPECT_EQ(s.sector, dirt::KICKER) << "landed on the dirt past the kicker";
    }
  ExpectFieldGolden(dir, 801, "race_muddy_truck");
}

// Racer k's lap, race distance, speed, path sector and physics flags at a logged frame.
struct RaceLine
{
  int lap = 0, sector = -1;
  float distance = 0, speed = 0;
  unsigned flags = 0;
  bool found = false;
};

RaceLine RacerLine(const std::string& out, int frame, int racer)
{
  RaceLine l;
  const std::string key =
      "trucksim: frame " + std::to_string(frame) + " racer " + std::to_string(racer) + " lap ";
  const size_t at = out.find(key);
  if (at == std::string::npos)
    return l;
  float x, y, z;
  int gear, place;
  l.found = std::sscanf(out.c_str() + at + key.size(),
                        "%d at %f %f %f, %f ft, %f ft/s, gear %d, place %d, path sector %d, "
                        "flags %x",
                        &l.lap, &x, &y, &z, &l.distance, &l.speed, &gear, &place, &l.sector,
                        &l.flags) == 10;
  return l;
}

// A "trucksim: frame F wheel particles N, surface S spawner K: n, ..." line: the total and the
// counts by surface and spawner; -1 when the frame has none.
int WheelParticles(const std::string& out, int frame, std::map<std::pair<int, int>, int>* by)
{
  const std::string key = "trucksim: frame " + std::to_string(frame) + " wheel particles ";
  const size_t at = out.find(key);
  if (at == std::string::npos)
    return -1;
  const size_t end = out.find('\n', at);
  const std::string line = out.substr(at + key.size(), end - at - key.size());
  int all = 0, n = 0;
  std::sscanf(line.c_str(), "%d%n", &all, &n);
  for (size_t p = static_cast<size_t>(n); (p = line.find(", surface ", p)) != std::string::npos;
       ++p)
  {
    int surface, spawner, count;
    if (std::sscanf(line.c_str() + p, ", surface %d spawner %d: %d", &surface, &spawner, &count) ==
        3)
      (*by)[{surface, spawner}] += count;
  }
  return all;
}

// Four racers at full throttle over the demo track's dirt road: the dirt's dust spawner throws
// particles under the wheels there only, its switched-off spawner none, the tarmac none; the
// dust is short-lived, gone soon after the last racer has left the dirt.
TEST(TrucksimBoot, TheWheelsThrowTheDirtsDustOnTheDirtRoadOnly)
{
  namespace dirt = mktrucktrack::dirt;
  constexpr int RACERS = 4, LAST = 500;
  const bootrun::Result r =
      bootrun::Run({.disc = "trucksim",
                    .args = "--race 1 --racers 4 --script 0:U --log-every 10 --frames " +
                            std::to_string(LAST + 1),
                    .frames = 1200});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  constexpr int DIRT = mktrucktrack::ground::DIRT; // the default table's dirt
  int dusty = 0, pastFrom = -1;
  for (int f = 0; f <= LAST; f += 10)
  {
    std::map<std::pair<int, int>, int> by;
    const int all = WheelParticles(out, f, &by);
    ASSERT_GE(all, 0) << "frame " << f << "\n" << out;
    int before = 0, on = 0, past = 0;
    for (int k = 0; k < RACERS; ++k)
    {
      const RaceLine l = RacerLine(out, f, k);
      ASSERT_TRUE(l.found) << f << " " << k;
      (l.sector < dirt::FIRST ? before : l.sector > dirt::LAST ? past : on) += 1;
    }
    for (const auto& [key, n] : by)
    {
      EXPECT_EQ(key.first, DIRT) << "only the dirt throws particles, frame " << f;
      EXPECT_NE(key.second, 1) << "the dirt's spawner 1 is switched off, frame " << f;
    }
    if (before == RACERS)
    {
      EXPECT_EQ(all, 0) << "nothing thrown on the tarmac, frame " << f;
    }
    if (on > 0)
    {
      EXPECT_GT((by[{DIRT, 0}]), 0) << "the dust behind the wheels, frame " << f;
      ++dusty;
    }
    if (past == RACERS && pastFrom < 0)
      pastFrom = f;
    if (pastFrom >= 0 && f >= pastFrom + 30)
    {
      EXPECT_EQ(all, 0) << "a second after the dirt the dust is gone, frame " << f;
    }
  }
  EXPECT_GE(dusty, 10) << out;
  ASSERT_GE(pastFrom, 0) << "every racer past the dirt by frame " << LAST;
  EXPECT_LE(pastFrom + 30, LAST);
}

// The numbers of a "trucksim: frame F racer K finished, place P" line, in the order printed.
std::vector<std::pair<int, int>> Finishes(const std::string& out)
{
  std::vector<std::pair<int, int>> f;
  size_t at = 0;
  const std::string key = "trucksim: frame ";
  while ((at = out.find(key, at)) != std::string::npos)
  {
    int frame, racer, place;
    if (std::sscanf(out.c_str() + at + key.size(), "%d racer %d finished, place %d", &frame, &racer,
                    &place) == 3)
      f.emplace_back(racer, place);
    at += key.size();
  }
  return f;
}

// Four racers made from the set-up race three laps of the demo track: this unit's on the
// script's full throttle, three linked units on the pilot at 0.95, 0.9 and 0.85. Each crosses
// the line three times and finishes once, no one is lifted off the road, the places print in
// the order they finished, each racer having raced three lengths of the track; a second race
// in the same process and a second boot step every frame alike.
TEST(TrucksimBoot, FourScriptedTrucksRaceThreeLapsAndThePlacesPrint)
{
  const std::string race = "--race 3 --racers 4 --script 0:U --draw-every 30 --hash-every 30 "
                           "--log-every 300 ";
  const bootrun::Result r = Ground(race + "--twice", 12000, 2);
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  float length = 0;
  const size_t grid = out.find("trucksim: 4 racers on the grid, 3 laps of ");
  ASSERT_NE(grid, std::string::npos) << out;
  std::sscanf(out.c_str() + grid + 42, "%f", &length);
  EXPECT_GT(length, 30000.0f);
  EXPECT_NE(out.find("trucksim: racer 0 truck 0 (Hyena) scheme 0, this unit's\n"),
            std::string::npos);
  EXPECT_NE(out.find("trucksim: racer 3 truck "), std::string::npos);
  // The coast after the line may roll a truck over; racing, no one left the road.
  EXPECT_GT(out.find("picked up"), out.find(" finished, place 1\n")) << "no one left the road";
  const auto finishes = Finishes(out);
  ASSERT_EQ(finishes.size(), 8u) << "four finishers in each race\n" << out;
  std::vector<int> seen;
  for (size_t i = 0; i < 4; ++i)
  {
    EXPECT_EQ(finishes[i].second, static_cast<int>(i) + 1);
    EXPECT_EQ(finishes[i + 4], finishes[i]) << "the second race finished alike";
    seen.push_back(finishes[i].first);
    // The places in the order they finished, each over three lengths of the track.
    const std::string key = "trucksim: place " + std::to_string(i + 1) + " racer " +
                            std::to_string(finishes[i].first) + " (";
    const size_t at = out.find(key);
    ASSERT_NE(at, std::string::npos) << out;
    const size_t close = out.find("), ", at);
    float distance = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + close + 3, "%f", &distance), 1);
    EXPECT_NEAR(distance, 3.0f * length, 0.05f * length) << key;
    EXPECT_NE(out.substr(close, out.find('\n', at) - close).find("finished at frame"),
              std::string::npos);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_NE(out.find("trucksim: the second drive agreed every frame"), std::string::npos) << out;
  // A second boot's first 900 frames hash as the first's.
  const bootrun::Result again = Ground(race, 900);
  const auto first = Hashes(out), second = Hashes(again.out);
  ASSERT_GE(second.size(), 30u) << again.out;
  for (const auto& [frame, hash] : second)
  {
    if (frame < 900)
    {
      EXPECT_EQ(hash, first.at(frame)) << "frame " << frame;
    }
  }
}

// One "trucksim: frame F racer K <what> at D ft, lap L" line's frame and distance; -1 when none.
int Event(const std::string& out, int racer, const std::string& what, float* distance)
{
  size_t at = 0;
  const std::string key = "trucksim: frame ";
  const std::string tail = " racer " + std::to_string(racer) + " " + what + " at ";
  while ((at = out.find(key, at)) != std::string::npos)
  {
    at += key.size();
    int frame = 0, n = 0;
    if (std::sscanf(out.c_str() + at, "%d%n", &frame, &n) == 1 &&
        out.compare(at + static_cast<size_t>(n), tail.size(), tail) == 0)
    {
      std::sscanf(out.c_str() + at + static_cast<size_t>(n) + tail.size(), "%f", distance);
      return frame;
    }
  }
  return -1;
}

// This unit's racer turned over onto its roof on the road mid-race (stopped, a little over the
// road): the physics flags it upside down, the road's response throws it back onto its wheels
// along the path within a second, it comes down on them and races on, never lifted.
TEST(TrucksimBoot, ATruckTurnedOntoItsRoofIsThrownBackOntoItsWheelsAndRacesOn)
{
  constexpr int UPEND = 100, LAST = 400;
  constexpr unsigned UPSIDE_DOWN = 0x200;
  const bootrun::Result r =
      bootrun::Run({.disc = "trucksim",
                    .args = "--race 1 --racers 4 --script 0:U --log-every 10 --frames " +
                            std::to_string(LAST + 1) + " --upend " + std::to_string(UPEND),
                    .frames = 1000});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  float at = 0.0f;
  ASSERT_EQ(Event(out, 0, "turned over", &at), UPEND) << out;
  const std::string roof = "trucksim: frame " + std::to_string(UPEND) + " racer 0 on its roof\n";
  EXPECT_NE(out.find(roof), std::string::npos) << "flagged upside down at once\n" << out;
  const size_t launch = out.find(" racer 0 launched\n");
  ASSERT_NE(launch, std::string::npos) << out;
  const int launched = std::atoi(out.c_str() + out.rfind("trucksim: frame ", launch) + 16);
  EXPECT_GT(launched, UPEND);
  EXPECT_LE(launched, UPEND + 30) << "thrown back within a second";
  EXPECT_EQ(out.find(" racer 0 picked up"), std::string::npos) << "never lifted\n" << out;
  for (int f = UPEND + 60; f <= LAST; f += 10)
  {
    const RaceLine l = RacerLine(out, f, 0);
    ASSERT_TRUE(l.found) << f;
    EXPECT_EQ(l.flags & UPSIDE_DOWN, 0u) << "on its wheels, frame " << f;
  }
  const RaceLine end = RacerLine(out, LAST, 0);
  EXPECT_GT(end.distance, at + 2000.0f) << "raced on along the road";
  EXPECT_GT(end.speed, 300.0f);
  EXPECT_EQ(out.find(" racer 0 on its roof", out.find(roof) + roof.size()), std::string::npos)
      << "it stays on its wheels\n"
      << out;
}

// This unit's truck steered into the wall beside the road at 350 ft/s: the contact's first frame
// sounds the wall's impact, the second and third throw sparks without a sound, the fourth
// starts the scrape, which loops and is not started again; the wall turns the truck back along
// the road and, the contact over, the scrape fades out. The truck races on, never lifted.
TEST(TrucksimBoot, ATruckSteeredIntoTheWallScrapesAlongItAndRacesOn)
{
  const bootrun::Result r = Ground("--race 1 --racers 2 --script 0:U,120:UL,130:U --draw-every 30 "
                                   "--log-every 30",
                                   400);
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  // The frame of each of the contact's first five frames.
  int frames[6] = {};
  for (int n = 1; n <= 5; ++n)
  {
    const std::string key = " racer 0 wall contact " + std::to_string(n) + " on Wall";
    const size_t at = out.find(key);
    ASSERT_NE(at, std::string::npos) << n << "\n" << out;
    const size_t line = out.rfind("trucksim: frame ", at);
    ASSERT_EQ(std::sscanf(out.c_str() + line, "trucksim: frame %d", &frames[n]), 1);
  }
  EXPECT_GT(frames[1], 120);
  // The sounds of a frame, in the order heard.
  auto sounds = [&out](int frame)
  {
    std::vector<std::string> heard;
    const std::string key = "trucksim: frame " + std::to_string(frame) + " sound_";
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
      heard.push_back(out.substr(at + key.size() - 6, out.find('\n', at) - at - key.size() + 6));
    return heard;
  };
  const std::vector<std::string> impact = sounds(frames[1]);
  ASSERT_EQ(impact.size(), 1u) << out;
  EXPECT_EQ(impact[0].rfind("sound_Spawn 43904107", 0), 0u) << impact[0] << ": a wall impact";
  EXPECT_EQ(impact[0].substr(impact[0].size() - 5), "254 1") << "this unit's, played once";
  EXPECT_TRUE(sounds(frames[2]).empty());
  EXPECT_TRUE(sounds(frames[3]).empty());
  const std::vector<std::string> scrape = sounds(frames[4]);
  ASSERT_EQ(scrape.size(), 1u) << out;
  EXPECT_EQ(scrape[0].rfind("sound_Spawn 439041057 ", 0), 0u) << scrape[0];
  EXPECT_EQ(scrape[0].back(), '0') << "looping";
  EXPECT_TRUE(sounds(frames[5]).empty()) << "the scrape started once";
  const size_t ends = out.find(" racer 0 wall contact ends", out.find(" wall contact 5 "));
  ASSERT_NE(ends, std::string::npos) << out;
  EXPECT_NE(out.find("sound_FadeVolume 439041057 0 30", ends), std::string::npos) << out;
  EXPECT_EQ(out.find(" racer 0 picked up"), std::string::npos) << out;
  EXPECT_EQ(out.find(" racer 0 on its roof"), std::string::npos) << out;
  // On the road again at speed, along the path.
  const std::string last = "trucksim: frame 390 racer 0 lap 1 at ";
  const size_t end = out.find(last);
  ASSERT_NE(end, std::string::npos) << out;
  float x, y, z, distance, speed;
  ASSERT_EQ(std::sscanf(out.c_str() + end + last.size(), "%f %f %f, %f ft, %f ft/s", &x, &y, &z,
                        &distance, &speed),
            5);
  EXPECT_GT(speed, 300.0f);
  EXPECT_NEAR(y, 3.1f, 1.0f) << "on the road's surface";
  EXPECT_EQ(out.substr(end, out.find('\n', end) - end).find("off the path"), std::string::npos);
}
// The start's countdown runs four seconds to the green light. Circle pressed early and held,
// then cross alone inside its window and held, then circle again held to the light earns the
// start boost and the power-up: this unit's truck leaves the line kicked and boosted, well ahead
// of where it gets without them. Letting go of the last pedal loses both; no presses, no stage.
TEST(TrucksimBoot, TheStartLineLaunchEarnsItsRewardsAndPullsAway)
{
  const struct
  {
    const char* script;
    const char* green;
    bool ahead;
  } cases[] = {
      {"0:U,10:UB,45:UA,75:UB,121:U", "launch stage 5, boost 1, power-up 1", true},
      {"0:U,10:UB,45:UA,70:U", "launch stage 6, boost 0, power-up 0", false},
      {"0:U", "launch stage 0, boost 0, power-up 0", false},
  };
  for (const auto& c : cases)
  {
    const bootrun::Result r =
        Ground(std::string("--race 1 --racers 2 --release 120 --draw-every 30 --log-every 30 "
                           "--script ") +
                   c.script,
               160);
    const std::string& out = r.out;
    EXPECT_NE(out.find("trucksim: frame 120 green light, racer 0 " + std::string(c.green) + "\n"),
              std::string::npos)
        << c.script << "\n"
        << out;
    EXPECT_NE(out.find("trucksim: frame 120 green light, racer 1 launch stage 0, boost 0"),
              std::string::npos)
        << "the linked unit pressed nothing";
    const std::string key = "trucksim: frame 150 racer 0 lap 1 at ";
    const size_t at = out.find(key);
    ASSERT_NE(at, std::string::npos) << out;
    float x, y, z, distance = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at + key.size(), "%f %f %f, %f ft", &x, &y, &z, &distance),
              4);
    // Without the rewards about 115 ft on at frame 150; boosted and kicked about twice that.
    EXPECT_EQ(distance > 170.0f, c.ahead) << c.script << ": " << distance << " ft";
  }
}
// The set-up's twelve entries: this unit's truck the chosen one, the linked units' and the
// drones' from the drone list (never trucks 7 or 14), each made and on the grid; the drones
// wait for the car AI at the line while the driven racers leave it, until the driven ones
// reach them and shove them into the drones ahead. The flag mode's tags load
// with the flag's twelve frames.
TEST(TrucksimBoot, TwelveRacersFromTheRosterAndTheDroneListTakeTheGrid)
{
  const bootrun::Result r =
      Ground("--race 1 --humans 4 --mode 3 --truck 3 --script 0:U --draw-every 30 --log-every 10 "
             "--ai-off",
             61);
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  EXPECT_NE(out.find("trucksim: tags of mode 3 loaded, 12 carried frames\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("trucksim: 12 racers on the grid, 1 laps of "), std::string::npos) << out;
  for (int k = 0; k < 12; ++k)
  {
    const std::string key = "trucksim: racer " + std::to_string(k) + " truck ";
    const size_t at = out.find(key);
    ASSERT_NE(at, std::string::npos) << out;
    int truck = -1;
    std::sscanf(out.c_str() + at + key.size(), "%d", &truck);
    const std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_EQ(line.find("not made"), std::string::npos) << line;
    EXPECT_NE(line.find(k == 0  ? "this unit's"
                        : k < 4 ? "a linked unit's"
                                : "a drone"),
              std::string::npos)
        << line;
    if (k == 0)
      EXPECT_EQ(truck, 3);
    else
      EXPECT_TRUE(truck >= 0 && truck < 16 && truck != 7 && truck != 14) << line;
    // At frame 10 the driven racers are under way, the drones where they stood; by frame 60
    // the driven ones, from the back of the grid, have run into the drones and shoved the
    // nearest on.
    float distance[2] = {}, speed[2] = {};
    for (int i = 0; i < 2; ++i)
    {
      const std::string when = "trucksim: frame " + std::to_string(i ? 60 : 10) + " racer " +
                               std::to_string(k) + " lap 1 at ";
      const size_t m = out.find(when);
      ASSERT_NE(m, std::string::npos) << out;
      float x, y, z;
      ASSERT_EQ(std::sscanf(out.c_str() + m + when.size(), "%f %f %f, %f ft, %f ft/s", &x, &y, &z,
                            &distance[i], &speed[i]),
                5);
    }
    EXPECT_EQ(speed[0] > 20.0f, k < 4) << k << ": " << speed[0] << " ft/s";
    if (k == 4 || k == 5)
    {
      EXPECT_GT(distance[1], distance[0] + 10.0f) << k << " shoved on";
    }
  }
  // The contacts as they begin: a driven truck's into a drone, and a shoved drone's into the
  // drone ahead of it, before the drones' own pair gets the silent push.
  const size_t driven = out.find("(driven) meets racer 4 (drone)");
  const size_t drones = out.find("(drone) meets racer 6 (drone)");
  EXPECT_NE(driven, std::string::npos) << out;
  EXPECT_NE(drones, std::string::npos) << out;
  EXPECT_LT(driven, drones) << "the drones meet once shoved";
}
// Eleven drones driven by the car AI race the scripted truck three laps: the drones pace
// themselves on their desired race distances, the places change as the race goes, every racer
// completes its laps, and the race is the same in a second drive and a second boot.
// The fence across the road past the grid stands asleep until the pack reaches it: the trucks
// wake it and knock its boards off, each flying on as an object of its own, while the beam, its
// top part, stays with its broken look; some fragment comes down and rests on the road. A second
// race in the same process finds the fence whole again and steps every frame alike. Golden of
// the beam knocked askew and two boards in the air.
TEST(TrucksimBoot, TheTrucksKnockTheFenceApartAndItsBoardsFlyOff)
{
  const std::filesystem::path dir = FreshShots("race_fence");
  const bootrun::Result r = bootrun::Run(
      {.disc = "trucksim",
       .args = "--race 1 --racers 4 --script 0:U --log-every 60 --frames 460 --twice",
       .frames = 2200,
       .env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=740"});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  ExpectFieldGolden(dir, 741, "race_fence_fragments");
  const std::string made = "trucksim: frame 0 destructible 0 (part 0 on top) at ";
  const size_t first = out.find(made);
  ASSERT_NE(first, std::string::npos) << out;
  const size_t second = out.find(made, first + 1);
  ASSERT_NE(second, std::string::npos) << "made again for the second race\n" << out;
  const std::string race = out.substr(first, second - first);
  const size_t woken = race.find(" destructible 0 awake, parts ");
  ASSERT_NE(woken, std::string::npos) << race;
  std::set<int> fragments;
  for (size_t at = race.find(" (part "); at != std::string::npos; at = race.find(" (part ", at + 1))
  {
    int part = -1;
    ASSERT_EQ(std::sscanf(race.c_str() + at, " (part %d on top)", &part), 1);
    if (part != 0)
      fragments.insert(part);
  }
  EXPECT_GE(fragments.size(), 2u) << "boards broke off\n" << race;
  EXPECT_TRUE(fragments.count(0) == 0);
  // The beam's own bit stays in its parts; some board rests on the road.
  unsigned parts = 0;
  for (size_t at = race.find(" destructible 0 awake, parts "); at != std::string::npos;
       at = race.find(" destructible 0 awake, parts ", at + 1))
  {
    ASSERT_EQ(std::sscanf(race.c_str() + at, " destructible 0 awake, parts %x", &parts), 1);
    EXPECT_TRUE(parts & 1) << "the beam never leaves";
  }
  EXPECT_NE(parts & 0xE, 0xEu) << "boards gone from the beam";
  bool resting = false;
  for (size_t at = race.find("trucksim: frame 450 destructible "); at != std::string::npos;
       at = race.find("trucksim: frame 450 destructible ", at + 1))
  {
    int index = 0;
    unsigned bits = 0;
    float x, y, z;
    if (std::sscanf(race.c_str() + at,
                    "trucksim: frame 450 destructible %d awake, parts %x at %f %f %f", &index,
                    &bits, &x, &y, &z) == 5 &&
        index != 0 && y > 0.0f && y < 8.0f)
      resting = true;
  }
  EXPECT_TRUE(resting) << race;
  EXPECT_NE(out.find("trucksim: the second drive agreed every frame"), std::string::npos) << out;
}

// The row of power-ups across the road at place 5: the four driven trucks reach it on each lap,
// and each truck through one takes it: its slot fills (nitro, or the spiked tyres' second slot)
// and this unit's nitro plays the pick-up and shows the race flow's message. Taken on lap 1, a
// power-up is there again on lap 2 and taken again, never twice on one lap.
TEST(TrucksimBoot, TheTrucksTakeThePowerUpsOnEachLap)
{
  const bootrun::Result r =
      Ground("--race 2 --racers 4 --script 0:U --log-every 300 --hash-every 300", 3400);
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  // Each racer's takes, by frame.
  std::map<int, std::vector<int>> takes;
  for (size_t at = out.find(" takes a power-up, nitro "); at != std::string::npos;
       at = out.find(" takes a power-up, nitro ", at + 1))
  {
    const size_t line = out.rfind("trucksim: frame ", at);
    int frame = 0, racer = -1;
    ASSERT_EQ(std::sscanf(out.c_str() + line, "trucksim: frame %d racer %d", &frame, &racer), 2);
    takes[racer].push_back(frame);
  }
  ASSERT_FALSE(takes.empty()) << out;
  int twice = 0;
  for (const auto& [racer, frames] : takes)
  {
    // The start line's reward is the first take of a racer that earned it; the row's come
    // after, a truck through two neighbours taking both within a few frames: one visit.
    std::vector<int> visits;
    for (int f : frames)
      if (f > 120 && (visits.empty() || f - visits.back() > 60))
        visits.push_back(f);
    for (size_t i = 1; i < visits.size(); ++i)
      EXPECT_GT(visits[i] - visits[i - 1], 1000) << "racer " << racer << ": once a lap";
    twice += visits.size() >= 2 ? 1 : 0;
  }
  EXPECT_GE(twice, 1) << "a racer took one on both laps\n" << out;
  EXPECT_NE(out.find(" race_MsgNitro "), std::string::npos) << out;
  EXPECT_NE(out.find(" raceflow_PickupSound"), std::string::npos) << out;
}

// The collision course down the fork's outer lane: the truck steered into it wakes the loose
// obstructions asleep on the road (a cone, both barrels, the hay bales and the spare tyre), each
// knocked with its own kind's sound; the large bale and the tyre are thrown on, knocking the road
// as they land (the world's knock at the object's own priority, not the player's), a barrel
// knocks the water wall, and a barrel comes to rest again. On through the rows beyond it takes a
// nitro and spiked tyres. The second race finds every obstruction back in its place asleep and
// steps every frame alike. Golden of the large hay bale thrown over the outer kerb.
TEST(TrucksimBoot, TheCollisionCourseKnocksItsObstructionsAboutWithTheirSounds)
{
  const std::filesystem::path dir = FreshShots("race_course");
  const bootrun::Result r = bootrun::Run(
      {.disc = "trucksim",
       .args = "--race 1 --racers 4 --script 0:U,490:UR,512:U --log-every 30 --frames 600 --twice",
       .frames = 2600,
       .env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=1110"});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  ExpectFieldGolden(dir, 1111, "race_course_thrown");
  EXPECT_NE(out.find("trucksim: the second drive agreed every frame"), std::string::npos) << out;
  const size_t second = out.find("trucksim: 4 racers on the grid", out.find("drive hash"));
  ASSERT_NE(second, std::string::npos) << out;
  const std::string race = out.substr(0, second);
  // Where each one starts, asleep, in both races alike.
  std::map<int, std::string> start;
  for (size_t at = race.find("trucksim: frame 0 obstruction "); at != std::string::npos;
       at = race.find("trucksim: frame 0 obstruction ", at + 1))
  {
    const std::string line = race.substr(at, race.find('\n', at) - at);
    EXPECT_NE(line.find(") asleep at "), std::string::npos) << line;
    EXPECT_NE(out.find(line, second), std::string::npos) << "back in its place: " << line;
    start[std::atoi(line.c_str() + 30)] = line.substr(line.find(" at "));
  }
  EXPECT_EQ(start.size(), 9u) << race;
  // The kinds on the course by their game-collision type: woken, the truck's knock (this unit's
  // priority) of the kind's soft or hard sample in that frame; thrown from its place, the hard
  // sample's knock on the road at the object's own priority; the water wall knocked by a barrel
  // the truck threw into it (the object's soft sample at its own priority).
  const struct
  {
    const char* name;
    unsigned type;
    bool byTruck, thrown;
  } kinds[] = {{"PYLON___", 24, true, false}, {"BARREL__", 23, true, false},
               {"SMHAYBAL", 21, true, false}, {"LGHAYBAL", 22, true, true},
               {"SPARTIRE", 26, true, true},  {"H20_WALL", 25, false, false}};
  // A sound's volume, pitch and priority as the harness prints it.
  const auto heard = [&race](unsigned id, int frame, auto&& take)
  {
    const std::string f = frame < 0 ? " sound_Spawn " + std::to_string(id) + " "
                                    : "trucksim: frame " + std::to_string(frame) + " sound_Spawn " +
                                          std::to_string(id) + " ";
    for (size_t s = race.find(f); s != std::string::npos; s = race.find(f, s + 1))
    {
      int volume = 0, pitch = 0, priority = 0;
      if (std::sscanf(race.c_str() + s + f.size(), "%d %d %d", &volume, &pitch, &priority) == 3)
        take(priority);
    }
  };
  for (const auto& k : kinds)
  {
    const unsigned soft = 0x1a2b3e00u + 2u * k.type;
    const std::string woken = std::string(" (") + k.name + ") awake at ";
    bool byTruck = false, moved = false, landed = false, byObject = false;
    for (size_t at = race.find(woken); at != std::string::npos; at = race.find(woken, at + 1))
    {
      const size_t line = race.rfind("trucksim: frame ", at);
      int frame = -1, index = -1;
      ASSERT_EQ(
          std::sscanf(race.c_str() + line, "trucksim: frame %d obstruction %d", &frame, &index), 2);
      const size_t where = race.find(" at ", at);
      moved |= race.substr(where, race.find('\n', at) - where) != start[index];
      for (unsigned id : {soft, soft + 1})
        heard(id, frame, [&](int priority) { byTruck |= priority == 254; });
      heard(soft, frame, [&](int priority) { byObject |= priority < 10; });
    }
    heard(soft + 1, -1, [&](int priority) { landed |= priority < 10; });
    EXPECT_EQ(byTruck, k.byTruck) << k.name << " knocked by the truck\n" << race;
    if (k.thrown)
    {
      EXPECT_TRUE(moved && landed) << k.name << " thrown, knocking the road";
    }
    if (!k.byTruck)
    {
      EXPECT_TRUE(byObject) << k.name << " knocked by an object";
    }
  }
  EXPECT_NE(race.find(" (BARREL__) asleep at ", race.find(" (BARREL__) awake at ")),
            std::string::npos)
      << "a barrel comes to rest again";
  EXPECT_NE(race.find("path sector 60,"), std::string::npos) << "down the outer lane";
  // The rows beyond: a nitro and a spiked tyres of the course's kinds.
  bool nitro = false, tyres = false;
  for (size_t at = race.find(" racer 0 takes a power-up, nitro "); at != std::string::npos;
       at = race.find(" racer 0 takes a power-up, nitro ", at + 1))
  {
    int frame = 0;
    float n = 0, second_slot = 0;
    const size_t line = race.rfind("trucksim: frame ", at);
    ASSERT_EQ(std::sscanf(race.c_str() + line,
                          "trucksim: frame %d racer 0 takes a power-up, nitro %f, second slot %f",
                          &frame, &n, &second_slot),
              3);
    if (frame > 560)
      (second_slot > 0.0f ? tyres : nitro) = true;
  }
  EXPECT_TRUE(nitro && tyres) << race;
}

// Down the course's outer edge: this unit's truck scrapes the low wall (its own sounds: an
// impact from its lower thresholds, then its own scrape, started once and faded when the
// contact ends, the truck never lifted) and meets the speed hazard, which rolls it; steered onto
// the edge further on instead, it meets the flip hazard, which throws it end over end onto its
// roof. The speed hazard's crash speed, 0 in the table, is raised to 88 ft/s; the flip hazard
// keeps its 60. The course's hopping nitro runs its generic animation at 2.0 frames a frame.
TEST(TrucksimBoot, TheCoursesEdgeScrapesRollsAndFlipsTheTruck)
{
  auto run = [](const char* script)
  {
    return bootrun::Run({.disc = "trucksim",
                         .args = std::string("--race 1 --racers 4 --script ") + script +
                                 " --log-every 30 --frames 620",
                         .frames = 1500})
        .out;
  };
  const std::string out = run("0:U,490:UR,512:U,560:UR,590:U");
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  auto frameOf = [](const std::string& log, const std::string& what, size_t from = 0)
  {
    const size_t at = log.find(what, from);
    if (at == std::string::npos)
      return -1;
    int frame = -1;
    std::sscanf(log.c_str() + log.rfind("trucksim: frame ", at), "trucksim: frame %d", &frame);
    return frame;
  };
  auto sounds = [&out](int frame)
  {
    std::vector<std::string> heard;
    const std::string key = "trucksim: frame " + std::to_string(frame) + " sound_Spawn ";
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
      heard.push_back(out.substr(at + key.size() - 12, out.find('\n', at) - at - key.size() + 12));
    return heard;
  };
  int frames[6] = {};
  for (int n = 1; n <= 5; ++n)
  {
    frames[n] = frameOf(out, " racer 0 wall contact " + std::to_string(n) + " on Low wall");
    ASSERT_GT(frames[n], 0) << n << "\n" << out;
  }
  const std::vector<std::string> impact = sounds(frames[1]);
  ASSERT_EQ(impact.size(), 1u) << out;
  // One of the low wall's entries (0x1a2b3c40-43), not the wall's (0x1a2b3c30-33).
  const unsigned id = static_cast<unsigned>(std::strtoul(impact[0].c_str() + 12, nullptr, 10));
  EXPECT_GE(id, 0x1a2b3c40u) << impact[0];
  EXPECT_LE(id, 0x1a2b3c43u) << impact[0];
  EXPECT_EQ(impact[0].substr(impact[0].size() - 5), "254 1") << impact[0];
  EXPECT_TRUE(sounds(frames[2]).empty());
  EXPECT_TRUE(sounds(frames[3]).empty());
  const std::vector<std::string> scrape = sounds(frames[4]);
  ASSERT_EQ(scrape.size(), 1u) << out;
  EXPECT_EQ(scrape[0].rfind("sound_Spawn 439041058 ", 0), 0u) << scrape[0] << ": its own scrape";
  EXPECT_EQ(scrape[0].back(), '0') << "looping";
  const size_t ends = out.find(" racer 0 wall contact ends", out.find(" wall contact 5 on Low"));
  ASSERT_NE(ends, std::string::npos) << out;
  int started = 0;
  for (size_t at = out.find("sound_Spawn 439041058 ", out.find(" wall contact 1 on Low"));
       at < ends; at = out.find("sound_Spawn 439041058 ", at + 1))
    ++started;
  EXPECT_EQ(started, 1) << "the scrape started once in the contact";
  EXPECT_NE(out.find("sound_FadeVolume 439041058 0 30", ends), std::string::npos) << out;
  EXPECT_EQ(frameOf(out, " racer 0 picked up"), -1) << out;
  EXPECT_GT(frameOf(out, " racer 0 rolls"), frames[5]) << out;
  EXPECT_EQ(out.find(" on Speed hazard"), std::string::npos) << "a hazard is no wall";
  EXPECT_NE(out.find("trucksim: hazard surface 7 (Speed hazard) crash speed 88 ft/s"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("trucksim: hazard surface 10 (Flip hazard) crash speed 60 ft/s"),
            std::string::npos)
      << out;
  const size_t animated = out.find(" animated, rate 2.00\n");
  ASSERT_NE(animated, std::string::npos) << out;
  const size_t now = out.find(" animation at frame ", animated);
  ASSERT_NE(now, std::string::npos) << out;
  EXPECT_GT(std::atof(out.c_str() + now + 20), 0.0) << "advanced by its draws";

  // The trucks behind knock the course's second fence and stack apart: the fence's last board
  // goes alone (the end of its chain), then the rest, the beam staying; the stack keeps its
  // pallet and loses crates.
  EXPECT_NE(out.find("trucksim: frame 0 destructible 1 (part 0 on top) at "), std::string::npos);
  EXPECT_NE(out.find("trucksim: frame 0 destructible 2 (part 0 on top) at "), std::string::npos);
  auto partsOf = [&out](int index)
  {
    std::vector<unsigned> seen;
    const std::string key = " destructible " + std::to_string(index) + " awake, parts ";
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
      seen.push_back(
          static_cast<unsigned>(std::strtoul(out.c_str() + at + key.size(), nullptr, 16)));
    return seen;
  };
  const std::vector<unsigned> fence = partsOf(1), stack = partsOf(2);
  ASSERT_FALSE(fence.empty()) << out;
  ASSERT_FALSE(stack.empty()) << out;
  EXPECT_EQ(fence.front() & 0xF, 0x7u) << "the last board alone first";
  EXPECT_EQ(fence.back() & 0xF, 0x1u) << "every board off, the beam stays";
  EXPECT_TRUE(stack.back() & 1) << "the pallet stays";
  EXPECT_NE(stack.back() & 0xE, 0xEu) << "crates knocked off";

  const std::string flip = run("0:U,490:UR,512:U,585:UR,600:U");
  const int launched = frameOf(flip, " racer 0 launched");
  ASSERT_GT(launched, 0) << flip;
  EXPECT_EQ(frameOf(flip, " racer 0 rolls"), -1) << "the flip hazard launches, it does not roll";
  EXPECT_GT(frameOf(flip, " racer 0 on its roof", flip.find(" racer 0 launched")), launched)
      << flip;
}

TEST(TrucksimBoot, ElevenDronesRaceTheScriptedTruckThreeLapsAndEveryoneFinishes)
{
  const std::string race = "--race 3 --humans 1 --script 0:U --draw-every 300 --hash-every 30 "
                           "--log-every 300 ";
  const bootrun::Result r = Ground(race + "--twice", 9000, 2);
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  float length = 0;
  const size_t grid = out.find("trucksim: 12 racers on the grid, 3 laps of ");
  ASSERT_NE(grid, std::string::npos) << out;
  std::sscanf(out.c_str() + grid + 43, "%f", &length);
  ASSERT_GT(length, 30000.0f);
  const auto finishes = Finishes(out);
  ASSERT_EQ(finishes.size(), 24u) << "every racer finished in each race\n" << out;
  // Nobody falls off the bridge (places 46-48 of the lap's 60): no pickup from its ramps or deck.
  for (size_t at = 0; (at = out.find(" picked up at ", at)) != std::string::npos; ++at)
  {
    float where = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at, " picked up at %f ft", &where), 1);
    EXPECT_FALSE(where > length * 45.0f / 60.0f && where < length * 50.0f / 60.0f)
        << out.substr(out.rfind('\n', at) + 1, out.find('\n', at) - out.rfind('\n', at) - 1);
  }
  int human = 0, firstFrame = -1, humanFrame = -1;
  for (size_t i = 0; i < 12; ++i)
  {
    EXPECT_EQ(finishes[i + 12], finishes[i]) << "the second race finished alike";
    if (finishes[i].first == 0)
      human = finishes[i].second;
    const std::string key = "trucksim: place " + std::to_string(i + 1) + " racer " +
                            std::to_string(finishes[i].first) + " (";
    const size_t at = out.find(key);
    ASSERT_NE(at, std::string::npos) << out;
    const size_t close = out.find("), ", at);
    float distance = 0;
    int frame = -1;
    ASSERT_EQ(
        std::sscanf(out.c_str() + close + 3, "%f ft, finished at frame %d", &distance, &frame), 2);
    EXPECT_NEAR(distance, 3.0f * length, 0.02f * length) << key;
    if (i == 0)
      firstFrame = frame;
    if (finishes[i].first == 0)
      humanFrame = frame;
  }
  // The drones keep the race close: the scripted truck finishes among them, not laps behind.
  EXPECT_GT(human, 1);
  EXPECT_LT(humanFrame - firstFrame, 900) << out;
  // The places change as the race goes: the scripted truck starts last and passes drones.
  const std::string atStart = "trucksim: frame 0 racer 0 lap 1 at ";
  const size_t early = out.find(atStart);
  ASSERT_NE(early, std::string::npos);
  const std::string line = out.substr(early, out.find('\n', early) - early);
  EXPECT_NE(line.find("place 12,"), std::string::npos) << line;
  EXPECT_LT(human, 12);
  // Each drone's desired distance is logged and followed: after the pack has formed, no drone
  // is further from it than the pack's spread.
  size_t logged = 0;
  for (size_t at = 0; (at = out.find("trucksim: frame ", at)) != std::string::npos; ++at)
  {
    int frame = 0, drone = 0;
    float desired = 0, error = 0;
    if (std::sscanf(out.c_str() + at, "trucksim: frame %d drone %d desired %f ft, error %f", &frame,
                    &drone, &desired, &error) != 4)
      continue;
    ++logged;
    EXPECT_GT(desired, 0.0f);
    if (frame >= 1200)
    {
      EXPECT_LT(std::fabs(error), 8000.0f) << out.substr(at, out.find('\n', at) - at);
    }
  }
  EXPECT_GT(logged, 11u * 20u);
  EXPECT_NE(out.find("trucksim: the second drive agreed every frame"), std::string::npos) << out;
  const bootrun::Result again = Ground(race, 900);
  const auto first = Hashes(out), second = Hashes(again.out);
  ASSERT_GE(second.size(), 30u) << again.out;
  for (const auto& [frame, hash] : second)
  {
    if (frame < 900)
    {
      EXPECT_EQ(hash, first.at(frame)) << "frame " << frame;
    }
  }
}

// A derby's boosted launch into drones worn to their limit: the scripted truck's hard hit on a
// racing drone wrecks it (its wreck sound), its three parts fly at the next frame's upkeep, 29
// frames on the puff sounds and the drone is parked with its wreck in its place; the race ends
// with every other racer over the line.
TEST(TrucksimBoot, AWornDroneRammedHardIsWreckedAndItsWreckTakesItsPlace)
{
  const bootrun::Result r =
      Ground("--race 1 --humans 1 --mode 1 --release 120 --damage 100 --script "
             "0:U,10:UB,45:UA,75:UB,121:U --draw-every 300 --hash-every 300 --log-every 300",
             3200);
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  int frame = -1, racer = -1;
  const size_t wrecked = out.find(" wrecked, 1 drones wrecked\n");
  ASSERT_NE(wrecked, std::string::npos) << out;
  const size_t line = out.rfind("trucksim: frame ", wrecked);
  ASSERT_EQ(std::sscanf(out.c_str() + line, "trucksim: frame %d racer %d", &frame, &racer), 2);
  EXPECT_GT(racer, 0);
  EXPECT_NE(out.find("trucksim: frame " + std::to_string(frame) +
                     " sound_Spawn 3461635860 255 128 240 1\n"),
            std::string::npos)
      << "the first wreck sound";
  // The fan blade, the first gear wheel and the flywheel, in turn.
  const std::string next = "trucksim: frame " + std::to_string(frame + 1) + " sound_Spawn ";
  for (const char* part : {"1780223553", "1033589415", "2180301778"})
    EXPECT_NE(out.find(next + part + " 255 128 240 1\n"), std::string::npos) << part;
  const std::string parked = "trucksim: frame " + std::to_string(frame + 29) + " racer " +
                             std::to_string(racer) + " parked, its wreck at ";
  EXPECT_NE(out.find(parked), std::string::npos) << out;
  EXPECT_NE(out.find("trucksim: frame " + std::to_string(frame + 29) +
                     " sound_Spawn 1937170347 255 128 240 1\n"),
            std::string::npos)
      << "the puff";
  const auto finishes = Finishes(out);
  size_t wrecks = 0;
  for (size_t at = 0; (at = out.find(", wrecked\n", at)) != std::string::npos; ++at)
    ++wrecks;
  EXPECT_GE(wrecks, 1u);
  EXPECT_EQ(finishes.size() + wrecks, 12u) << "the race ended with everyone over or out\n" << out;
  for (const auto& [who, place] : finishes)
    EXPECT_NE(who, racer) << "the wrecked drone never finishes";
  // The derby's scoring: this unit's racer wrecked a drone, a count worth 2,000 points, and its
  // hits' force turns into whole points of its score, 100 each.
  const std::string scored = "trucksim: frame " + std::to_string(frame) + " racer 0 score ";
  const size_t at = out.find(scored);
  ASSERT_NE(at, std::string::npos) << out;
  int score = -1, hits = -1, points = -1;
  ASSERT_EQ(std::sscanf(out.c_str() + at + scored.size(), "%d, hits %d, points %d", &score, &hits,
                        &points),
            3);
  EXPECT_EQ(hits, 1);
  EXPECT_GE(points, 2000 + 100 * score);
  // The result screen's rating of this unit's racer.
  const size_t rated = out.find("trucksim: racer 0 rating ");
  ASSERT_NE(rated, std::string::npos) << out;
  float rating = -1.0f;
  unsigned raced = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + rated, "trucksim: racer 0 rating %f over %u frames", &rating,
                        &raced),
            2);
  EXPECT_GT(rating, 0.0f);
  EXPECT_LE(rating, 1.0f);
  EXPECT_GT(raced, 1000u);
}

// Drones worn to full damage smoke from their front and engine points as the derby starts: the
// pack ahead of this unit's truck trails grey puffs.
TEST(TrucksimBoot, WornDronesTrailSmokeFromTheirSmokePoints)
{
  const std::filesystem::path dir = FreshShots("race_smoke");
  const bootrun::Result r = bootrun::Run(
      {.disc = "trucksim",
       .args = "--race 1 --humans 1 --mode 1 --damage 100 --script 0:U --log-every 60 --frames 125",
       .frames = 400,
       .env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=60"});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  ExpectFieldGolden(dir, 241, "race_smoke_worn_drones");
  int puffs = 0, flames = -1;
  const size_t at = out.find("trucksim: frame 120 smoke ");
  ASSERT_NE(at, std::string::npos) << out;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "trucksim: frame 120 smoke %d puffs, %d flames", &puffs,
                        &flames),
            2);
  EXPECT_GT(puffs, 100) << "eleven drones at full damage";
  EXPECT_EQ(flames, 0) << "nobody wrecked yet";
}

// This unit's truck held by its brakes at full throttle on the grid is stuck: on the 60th frame
// it is lifted 800 ft on along the road and set down upright; the drone resting beside it
// without throttle is left where it stands.
TEST(TrucksimBoot, ATruckHeldAtFullThrottleIsLiftedEightHundredOnARestingOneIsNot)
{
  const bootrun::Result r = Ground(
      "--race 1 --racers 2 --humans 1 --script 0:UD --draw-every 30 --log-every 30 --ai-off", 120);
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  float from = 0, to = 0;
  EXPECT_EQ(Event(out, 0, "picked up", &from), 59) << out;
  ASSERT_GT(Event(out, 0, "set down", &to), 59) << out;
  EXPECT_NEAR(to - from, 800.0f, 30.0f);
  EXPECT_EQ(out.find(" racer 1 picked up"), std::string::npos) << "the resting drone stays";
  const std::string key = "trucksim: frame 90 racer 1 lap 1 at ";
  const size_t at = out.find(key);
  ASSERT_NE(at, std::string::npos) << out;
  float x, y, z, distance = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + at + key.size(), "%f %f %f, %f ft", &x, &y, &z, &distance),
            4);
  EXPECT_NEAR(distance, 30.0f, 1.0f) << "where it stood on the grid";
}
std::vector<uint8_t> HostBytes(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The console's recording (CONSOLE_WAV: 48 kHz stereo, 16 bits).
struct ConsoleWav
{
  std::vector<int16_t> left, right;
  // Whether samples [from, to) are the same on both sides.
  bool Alike(double from, double to) const
  {
    const auto a = static_cast<size_t>(from), b = std::min(left.size(), static_cast<size_t>(to));
    return std::equal(left.begin() + a, left.begin() + b, right.begin() + a);
  }
};
ConsoleWav ReadConsoleWav(const std::filesystem::path& path)
{
  const std::vector<uint8_t> bytes = HostBytes(path);
  ConsoleWav wav;
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4)
  {
    wav.left.push_back(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8));
    wav.right.push_back(static_cast<int16_t>(bytes[at + 2] | bytes[at + 3] << 8));
  }
  return wav;
}

// The root mean square of samples [from, to), 0 past the end.
double Rms(const std::vector<int16_t>& v, double from, double to)
{
  const auto a = static_cast<size_t>(from), b = std::min(v.size(), static_cast<size_t>(to));
  double sum = 0;
  for (size_t i = a; i < b; ++i)
    sum += static_cast<double>(v[i]) * v[i];
  return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
}

// Samples of the console's recording a field (NTSC: 48,000 x 1,001 / 60,000).
constexpr double FIELD_SAMPLES = 800.8;

// The field of `program`'s last PNG frame ("NN-program-FIELD.png"), -1 without one.
int LastShotField(const std::filesystem::path& dir, const std::string& program)
{
  const std::filesystem::path shot = bootrun::ShotBetween(dir, program, 0, 1 << 30);
  return shot.empty() ? -1 : std::atoi(shot.stem().string().c_str() + program.size() + 1);
}

// The demo track's own weather script (its ambience, as the launcher's race runs it): calm and
// bright for the first 15 s, then the states of its events in order as the day darkens, the
// litter blowing, the ambient sounds playing from the gusts on, and by 90 s the full storm
// (wind, gusts, rain and fog 1, litter 0.7, the storm level back at 0.2) with the day's light at
// 0.09: the frame then far darker than one at 13 s (golden race_ambience_storm, frame 2700).
// The race's sounds: this unit's racer plays its engine layers and a tyre sound, the racers
// nearest the camera one layer each and the rest none; the mix goes to a WAV that is whole and
// heard from the first frame, and the console's sound carries the same mix: its loudness frame
// by frame follows the WAV's, a few frames behind.
TEST(TrucksimBoot, TheRaceSoundsItsEnginesAndTyresIntoTheWav)
{
  const std::filesystem::path dir = FreshShots("race_wav");
  const int frames = 450;
  const bootrun::Result r =
      bootrun::Run({.disc = "trucksim",
                    .args = "--race 3 --humans 1 --script 0:U --draw-every 450 --hash-every 450 "
                            "--log-every 30 --wav host:race.wav --frames " +
                            std::to_string(frames),
                    .frames = 2 * frames + 200,
                    .env = "CONSOLE_HOST_ROOT=" + dir.string(),
                    .wav = (dir / "console.wav").string()});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  int localTyres = 0, near = 0, silent = 0, lines = 0;
  for (size_t at = 0; (at = out.find("trucksim: frame ", at)) != std::string::npos; ++at)
  {
    const size_t s = out.find(" sounds ", at);
    if (s == std::string::npos || s > out.find('\n', at))
      continue;
    ++lines;
    std::vector<std::array<int, 3>> racers;
    const char* p = out.c_str() + s + 8;
    int d = 0, l = 0, t = 0, n = 0;
    while (std::sscanf(p, "%d/%d/%d%n", &d, &l, &t, &n) == 3)
    {
      racers.push_back({d, l, t});
      p += n;
      while (*p == ' ')
        ++p;
    }
    ASSERT_EQ(racers.size(), 12u) << out.substr(at, 120);
    EXPECT_EQ(racers[0][0], 2) << "this unit's racer hears everything";
    EXPECT_GE(racers[0][1], 1);
    localTyres += racers[0][2];
    int detailed = 0;
    for (size_t k = 1; k < racers.size(); ++k)
    {
      detailed += racers[k][0] == 1;
      silent += racers[k][0] == 0;
      EXPECT_LE(racers[k][1], racers[k][0] == 1 ? 1 : 0) << "one layer at most, none silent";
      EXPECT_LE(racers[k][2], racers[k][0] == 1 ? 1 : 0);
    }
    EXPECT_LE(detailed, 4) << "the four nearest at most";
    near += detailed;
  }
  EXPECT_EQ(lines, frames / 30);
  EXPECT_GT(localTyres, 0) << "the tyres roll";
  EXPECT_GT(near, 0);
  EXPECT_GT(silent, 0);
  // 24,000 Hz mono, 16 bits, 800 samples a frame, every frame written.
  std::ifstream in(dir / "race.wav", std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 44u + 1600u * frames);
  const auto word = [&](size_t at)
  {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
  };
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  EXPECT_EQ(word(24), 24000u);
  EXPECT_EQ(word(40), 1600u * frames);
  for (int second = 0; second < frames / 30; ++second)
  {
    double sum = 0;
    for (size_t i = 0; i < 24000; ++i)
    {
      const size_t at = 44 + 2 * (24000 * second + i);
      const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                          (static_cast<uint8_t>(bytes[at + 1]) << 8));
      sum += static_cast<double>(v) * v;
    }
    EXPECT_GT(std::sqrt(sum / 24000), 1000.0) << "second " << second;
  }
  // Each frame's loudness in the WAV (800 samples) and in the console's sound (two fields).
  std::vector<double> mix, heard;
  for (int f = 0; f < frames; ++f)
  {
    double sum = 0;
    for (size_t i = 0; i < 800; ++i)
    {
      const size_t at = 44 + 2 * (800 * static_cast<size_t>(f) + i);
      const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                          (static_cast<uint8_t>(bytes[at + 1]) << 8));
      sum += static_cast<double>(v) * v;
    }
    mix.push_back(std::sqrt(sum / 800));
  }
  const ConsoleWav wav = ReadConsoleWav(dir / "console.wav");
  EXPECT_TRUE(wav.Alike(0, static_cast<double>(wav.left.size())));
  for (double at = 0; at + 2 * FIELD_SAMPLES <= wav.left.size(); at += 2 * FIELD_SAMPLES)
    heard.push_back(Rms(wav.left, at, at + 2 * FIELD_SAMPLES));
  // The console plays what the frames mixed a buffer later: the best lag within a second, and
  // how closely the two follow each other there.
  const auto correlation = [&](size_t lag)
  {
    const size_t n = std::min(mix.size(), heard.size() - lag);
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i)
      ma += mix[i] / n, mb += heard[i + lag] / n;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i)
      ab += (mix[i] - ma) * (heard[i + lag] - mb), aa += (mix[i] - ma) * (mix[i] - ma),
          bb += (heard[i + lag] - mb) * (heard[i + lag] - mb);
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
  };
  double best = -1;
  size_t lag = 0;
  for (size_t k = 0; k < 30 && k + frames / 2 < heard.size(); ++k)
    if (const double c = correlation(k); c > best)
      best = c, lag = k;
  // (Tones beat differently at the two rates, so the frames' loudness agrees only broadly; a
  // buffer of 32 chunks of 256 samples is 5 frames.)
  EXPECT_GT(best, 0.75) << "at a lag of " << lag << " frames";
  EXPECT_GE(lag, 3u);
  EXPECT_LE(lag, 10u);
  EXPECT_GT(Rms(wav.left, 2 * FIELD_SAMPLES * lag, 2 * FIELD_SAMPLES * (lag + frames)), 200.0);
}

TEST(TrucksimBoot, TheDemoTracksAmbienceDarkensTheDayIntoAStorm)
{
  const std::filesystem::path dir = FreshShots("race_ambience");
  const bootrun::Result r =
      bootrun::Run({.disc = "trucksim",
                    .args = "--race 3 --humans 1 --script 0:U --draw-every 25 --hash-every 300 "
                            "--log-every 25 --frames 2710 --ambience",
                    .frames = 5440,
                    .env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=2"});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  EXPECT_NE(out.find("trucksim: the weather reset with 0 errors"), std::string::npos);
  EXPECT_NE(out.find("trucksim: the ambience loaded 17 litter meshes and the video screens\n"),
            std::string::npos);
  std::vector<int> states;
  bool soundA = false, soundB = false;
  int litter = 0;
  std::map<int, int> drops; // by frame
  for (int f = 0; f <= 2700; f += 25)
  {
    const std::string k = "trucksim: frame " + std::to_string(f) + " ambience ";
    const size_t at = out.find(k);
    ASSERT_NE(at, std::string::npos) << f << "\n" << out;
    float seconds = 0;
    int state = 0, a = 0, b = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + at + k.size(), "%f s state %d", &seconds, &state), 2);
    ASSERT_EQ(std::sscanf(out.c_str() + out.find(", sounds ", at), ", sounds %d %d", &a, &b), 2);
    EXPECT_NEAR(seconds, (f + 1) / 30.0f, 0.01f);
    if (states.empty() || states.back() != state)
      states.push_back(state);
    soundA = soundA || a, soundB = soundB || b;
    const std::string w = "trucksim: frame " + std::to_string(f) + " weather ";
    for (size_t i = out.find(w); i != std::string::npos; i = out.find(w, i + 1))
    {
      int d = 0, l = 0;
      if (std::sscanf(out.c_str() + i + w.size(), "%d drops, %d litter", &d, &l) == 2)
        litter = std::max(litter, l), drops[f] = d;
    }
  }
  // The roof over places 51-52 (frames 2325-2425 here) keeps the rain out beneath it: the drops
  // fall to under half of the open road's before and after, in full rain.
  int under = 1 << 30;
  for (int f = 2325; f <= 2425; f += 25)
    under = std::min(under, drops[f]);
  EXPECT_LT(2 * under, drops[2275]) << "before the roof";
  EXPECT_LT(2 * under, drops[2500]) << "after the roof";
  // The times are drawn each race, so two events may start close enough to hide a state from
  // the log; the storm's states always come in this order.
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), -1);
  EXPECT_EQ(states.back(), -1) << "the sounds stop at the storm's override";
  const auto at = [&](int s) { return std::find(states.begin(), states.end(), s); };
  EXPECT_LT(at(0), at(2));
  EXPECT_LT(at(2), at(4));
  EXPECT_LT(at(4), at(6));
  EXPECT_NE(at(6), states.end());
  EXPECT_TRUE(soundA && soundB);
  EXPECT_GT(litter, 5);
  EXPECT_NE(out.find("trucksim: frame 2700 ambience 90.03 s state -1, wind 1.00 gust 1.00 rain "
                     "1.00 cloud 0.70 fog 1.00 litter 0.70 storm 0.20 tint 0.09"),
            std::string::npos)
      << out;
  const float day = FieldBrightness(dir, 2 * 400 + 7), storm = FieldBrightness(dir, 2 * 2700 + 7);
  ASSERT_GT(day, 0.0f);
  ASSERT_GE(storm, 0.0f);
  EXPECT_LT(storm, day / 3.0f);
  ExpectFieldGolden(dir, 2 * 2700 + 7, "race_ambience_storm");
}

// The demo disc as a player starts it: the launcher's third entry, the truck racer, starts
// trucksim with the launcher's arguments ("-ll" among them). It replays its load from the
// disc's recorded loading order, puts this unit's truck on the grid among eleven drones, sweeps
// the camera round it and fades in; the pad drives it (L1, R1, triangle the views 0-2) and START
// brings the launcher's menu back.
TEST(TrucksimBoot, TheLaunchersTruckEntryStartsTrucksimAndStartComesBack)
{
  namespace fs = std::filesystem;
  const std::filesystem::path dir = FreshShots("launcher");
  const std::string s = "[hub]\n" + bootrun::Press(40, "DOWN", 8) + bootrun::Press(60, "DOWN", 8) +
                        bootrun::Press(80, "CROSS", 8) + "[klvrn_vx]\n" +
                        bootrun::Press(100, "TRIANGLE") + bootrun::Press(160, "L1") +
                        bootrun::Press(220, "R1") + bootrun::Press(300, "START") + "[hub]\n";
  const bootrun::Result r =
      bootrun::Run({.disc = "demo",
                    .script = s,
                    .frames = 800,
                    .env = "CONSOLE_SCREENSHOT_EVERY=20 CONSOLE_SCREENSHOTS=" + dir.string(),
                    .wav = (dir / "console.wav").string(),
                    .unset = {"CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"hub: menu ready", "launch: cdrom0:\\KLVRN_VX.ELF\n",
                          "trucksim: the load replayed ", "trucksim: 12 racers on the grid, 3 laps",
                          "trucksim: the ambience loaded 17 litter meshes and the video screens\n",
                          ", view 2\n", ", view 0\n", ", view 1\n",
                          "trucksim: back to the launcher", "hub: menu ready"});
  // The player races eleven drones, the car AI pacing each of them.
  for (int k = 1; k < 12; ++k)
    EXPECT_NE(r.out.find("trucksim: racer " + std::to_string(k) + " truck "), std::string::npos);
  EXPECT_EQ(r.out.find("a linked unit's"), std::string::npos);
  for (int k = 1; k < 12; ++k)
    EXPECT_NE(r.out.find(" drone " + std::to_string(k) + " desired "), std::string::npos) << k;
  const std::vector<uint8_t> liner = HostBytes(TRUCK_LINER);
  ASSERT_FALSE(liner.empty()) << TRUCK_LINER;
  EXPECT_NE(r.out.find("trucksim: the load replayed " + std::to_string(liner.size()) +
                       " bytes of track_00.lin, 0 left over\n"),
            std::string::npos)
      << r.out;
  for (const char* bad :
       {"This game is not on the disc.", "the track did not load", "failed to open lin",
        "Read less data", "the engine did not start", "hand-off block damaged", ">>> "})
    EXPECT_EQ(r.out.find(bad), std::string::npos) << bad << "\n" << r.out;
  // The race as it is shown: the sky, the road and the trucks fill the picture.
  const fs::path shot = bootrun::ShotBetween(dir, "klvrn_vx", 200, 260);
  ASSERT_FALSE(shot.empty());
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(gstest::ReadPng(shot.string(), w, h, px)) << shot;
  const auto lit =
      std::count_if(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; });
  EXPECT_GT(lit, static_cast<long>(px.size() / 2)) << shot;
  // The race is heard in the console's sound: from two thirds of a second into the race program
  // (the hub's run ends within 20 fields of its last frame) to the race's last frame shown, every
  // sixth of a second carries the racers' and the ambience's tones, alike on both sides.
  const ConsoleWav wav = ReadConsoleWav(dir / "console.wav");
  const int hub = LastShotField(dir, "01-hub"), race = LastShotField(dir, "02-klvrn_vx");
  ASSERT_GT(hub, 0);
  ASSERT_GT(race, 200);
  for (int field = hub + 60; field + 10 <= hub + race; field += 10)
    EXPECT_GT(Rms(wav.left, field * FIELD_SAMPLES, (field + 10) * FIELD_SAMPLES), 200.0)
        << "field " << field << " of " << wav.left.size() / FIELD_SAMPLES;
  EXPECT_TRUE(wav.Alike((hub + 60) * FIELD_SAMPLES, (hub + race) * FIELD_SAMPLES));
}

// The recorded loading order on the demo disc is trucksim's own: recorded again from its disc
// ("-sle", as the build's recording run does), it comes out byte for byte.
TEST(TrucksimBoot, TheDemoDiscsLoadingOrderIsWhatTrucksimRecordsNow)
{
  namespace fs = std::filesystem;
  const fs::path host = fs::path(PNG_DIR).parent_path() / "trucksim_record";
  fs::remove_all(host);
  fs::create_directories(host);
  const bootrun::Result r = bootrun::Run({.disc = "trucksim",
                                          .args = "-sle",
                                          .frames = 100,
                                          .env = "CONSOLE_HOST_ROOT=" + host.string()});
  const std::vector<uint8_t> recorded = HostBytes(host / "track_00.lin");
  ASSERT_FALSE(recorded.empty()) << r.out;
  EXPECT_NE(r.out.find("trucksim: the load recorded " + std::to_string(recorded.size()) +
                       " bytes into track_00.lin\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(recorded == HostBytes(TRUCK_LINER))
      << "the liner packed on the demo disc is stale: " << recorded.size() << " bytes now, "
      << HostBytes(TRUCK_LINER).size() << " packed";
  EXPECT_EQ(r.out.find(">>> "), std::string::npos) << r.out;
  fs::remove_all(host);
}
} // namespace

// The race cameras: at the launch the eye stands on the front side of this unit's truck behind
// a black screen; the start's sweep takes it round the truck's side in 30 frames as the picture
// fades in, then it settles behind the truck at the truck camera's 55 ft and 12000 elevation
// (about 22 ft up) and blends on behind it from the green light, the truck under way. Goldens
// of the sweep beside the grid half faded in (frame 12, the sun over the dome's far side) and of
// the grid from behind (frame 57), both under the track's sky.
TEST(TrucksimBoot, TheRaceCameraSweepsRoundTheTruckAndFollowsBehindIt)
{
  const std::filesystem::path dir = FreshShots("race_camera");
  const bootrun::Result r =
      bootrun::Run({.disc = "trucksim",
                    .args = "--race 1 --racers 4 --release 60 --script 0:U --log-every 60 "
                            "--frames 150",
                    .frames = 500,
                    .env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=30"});
  const std::string& out = r.out;
  for (const auto& [field, golden] :
       {std::pair{31, "race_sweep_fading"}, {121, "race_grid_behind"}})
  {
    ExpectFieldGolden(dir, field, golden);
  }
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  struct Shot
  {
    float ahead = 0, above = 0, aside = 0;
    int fade = -1, mode = -1;
  };
  const auto at = [&](int frame)
  {
    Shot s;
    const std::string key = "trucksim: frame " + std::to_string(frame) + " camera ";
    const size_t p = out.find(key);
    if (p != std::string::npos)
      std::sscanf(out.c_str() + p + key.size(), "%f ahead %f above %f aside, fade %d, mode %d",
                  &s.ahead, &s.above, &s.aside, &s.fade, &s.mode);
    return s;
  };
  const Shot launch = at(0), mid = at(15), swept = at(30), green = at(60), racing = at(135);
  ASSERT_EQ(launch.fade, 255) << out;
  EXPECT_GT(launch.ahead, 30.0f) << "the front side";
  EXPECT_GT(mid.fade, 0);
  EXPECT_LT(mid.fade, 255);
  EXPECT_GT(std::fabs(mid.aside), 40.0f) << "round the side";
  EXPECT_EQ(swept.fade, 0);
  EXPECT_LT(swept.ahead, -30.0f);
  EXPECT_EQ(green.mode, 1) << "blending from the green light";
  for (const Shot& s : {green, racing})
  {
    EXPECT_LT(s.ahead, -45.0f);
    EXPECT_GT(s.ahead, -65.0f);
    EXPECT_NEAR(s.above, 22.5f, 3.0f);
    EXPECT_NEAR(s.aside, 0.0f, 3.0f);
  }
}

// The wheels' trails: nothing is laid on the grid; from the green light this unit's truck,
// boosted by its start-line launch, lays flame trails behind its wheels, and weaving at speed
// afterwards it leaves its tyres' marks on the tarmac. Its path sector gives its physics the
// road's turn ahead. Goldens of the flames (frame 170) and of
// the marks behind the weave (frame 220).
TEST(TrucksimBoot, TheWheelsLayFlameTrailsWhileBoostedAndTyreMarksWhenTheySlide)
{
  const std::filesystem::path dir = FreshShots("race_trails");
  const bootrun::Result r =
      bootrun::Run({.disc = "trucksim",
                    .args = "--race 1 --racers 4 --release 120 --log-every 10 --frames 230 "
                            "--script 0:U,10:UB,45:UA,75:UB,121:U,190:UL,205:UR,220:U",
                    .frames = 600,
                    .env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=10"});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  ASSERT_NE(out.find("green light, racer 0 launch stage 5, boost 1"), std::string::npos) << out;
  const auto freePoints = [&out](int frame)
  {
    const std::string key = "trucksim: frame " + std::to_string(frame) + " trails ";
    const size_t at = out.find(key);
    unsigned closed = 0, free = 0;
    if (at == std::string::npos ||
        std::sscanf(out.c_str() + at + key.size(), "%u strips closed, %u points free", &closed,
                    &free) != 2)
      return -1;
    return static_cast<int>(free);
  };
  EXPECT_EQ(freePoints(110), 1024) << "nothing laid on the grid";
  EXPECT_LT(freePoints(170), 1000) << out;
  // The racers' path sectors reach the physics: the turn of the ring 500 ft ahead, eased.
  const std::string key = "trucksim: frame 150 racer 0 lap 1 at ";
  const size_t at = out.find(key);
  ASSERT_NE(at, std::string::npos) << out;
  const size_t turn = out.find("path turn ", at);
  ASSERT_NE(turn, std::string::npos);
  EXPECT_NEAR(std::strtof(out.c_str() + turn + 10, nullptr), -0.103f, 0.01f);
  for (const auto& [field, golden] :
       {std::pair{341, "race_flame_trails"}, {441, "race_tyre_marks"}})
  {
    ExpectFieldGolden(dir, field, golden);
  }
}

// A rewarded launch takes a nitro; held on after the start boost, it ignites and burns, and this
// unit's truck shows its exhaust flames at the body's back corners beside the burn's tongue.
// Golden of the truck from behind with the nitro burning (frame 207).
TEST(TrucksimBoot, TheBurningNitroShowsTheExhaustFlames)
{
  const std::filesystem::path dir = FreshShots("nitro_flames");
  const bootrun::Result r =
      bootrun::Run({.disc = "trucksim",
                    .args = "--race 1 --racers 2 --release 120 --log-every 10 "
                            "--script 0:U,10:UB,45:UA,75:UB,121:U,130:UA --frames 215",
                    .frames = 500,
                    .env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=10"});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  EXPECT_NE(
      out.find("trucksim: frame 120 green light, racer 0 launch stage 5, boost 1, power-up 1"),
      std::string::npos)
      << out;
  ExpectFieldGolden(dir, 421, "race_nitro_flames");
}

// The view buttons in the race: triangle takes the chopper's view, L1 the driver's, R1 back to
// the overhead one; the camera follows each (the chopper's eye far behind and high, the
// driver's on the truck).
TEST(TrucksimBoot, TheViewButtonsChangeTheRaceCamera)
{
  const bootrun::Result r = bootrun::Run(
      {.disc = "trucksim",
       .args = "--race 1 --racers 2 --release 30 --log-every 60 --draw-every 30 --frames 181 "
               "--script 0:U,60:U2,64:U,105:U0,109:U,150:U1,154:U",
       .frames = 500});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  const auto at = [&](int frame, float* ahead, float* above)
  {
    const std::string key = "trucksim: frame " + std::to_string(frame) + " camera ";
    const size_t p = out.find(key);
    int fade = 0, mode = 0, view = -1;
    if (p != std::string::npos)
      std::sscanf(out.c_str() + p + key.size(),
                  "%f ahead %f above %*f aside, fade %d, mode %d, view %d", ahead, above, &fade,
                  &mode, &view);
    return view;
  };
  float ahead[4] = {}, above[4] = {};
  EXPECT_EQ(at(45, &ahead[0], &above[0]), 1) << out;
  EXPECT_EQ(at(90, &ahead[2], &above[2]), 2);
  EXPECT_EQ(at(135, &ahead[1], &above[1]), 0);
  EXPECT_EQ(at(180, &ahead[3], &above[3]), 1);
  EXPECT_GT(ahead[1], -15.0f) << "the driver's eye on the truck";
  const auto far = [&](int k) { return std::hypot(ahead[k], above[k]); };
  EXPECT_GT(far(2), far(0) + 10.0f) << "the chopper further off than the overhead";
  EXPECT_GT(above[2], above[0] + 15.0f) << "and higher";
}

// The drones' pack takes the demo track's first bend ahead of the scripted truck, seen from the
// race camera behind it four seconds after the start: a golden of the pack in the bend, the
// trucks in front dented where the ones behind them knocked them.
TEST(TrucksimBoot, TheDronesPackTakesTheFirstBendAheadOfTheScriptedTruck)
{
  const std::filesystem::path dir = FreshShots("race_pack");
  const bootrun::Result r =
      bootrun::Run({.disc = "trucksim",
                    .args = "--race 1 --humans 1 --script 0:U --log-every 120 --frames 125",
                    .frames = 400,
                    .env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=60"});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  ExpectFieldGolden(dir, 241, "race_pack_first_bend");
  // Every drone is under way and ahead of the scripted truck, which started last.
  float own = 0;
  const std::string mine = "trucksim: frame 120 racer 0 lap 1 at ";
  const size_t at = out.find(mine);
  ASSERT_NE(at, std::string::npos) << out;
  float x, y, z, speed;
  ASSERT_EQ(std::sscanf(out.c_str() + at + mine.size(), "%f %f %f, %f ft", &x, &y, &z, &own), 4);
  for (int k = 1; k < 12; ++k)
  {
    const std::string key = "trucksim: frame 120 racer " + std::to_string(k) + " lap 1 at ";
    const size_t p = out.find(key);
    ASSERT_NE(p, std::string::npos) << key;
    float distance = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + p + key.size(), "%f %f %f, %f ft, %f ft/s", &x, &y, &z,
                          &distance, &speed),
              5);
    EXPECT_GT(speed, 150.0f) << k;
    EXPECT_GT(distance, own - 100.0f) << k;
  }
}

namespace
{
// The item games' takes and passes from the log: (frame, from, to) in order.
std::vector<std::array<int, 3>> ItemMoves(const std::string& out, bool flag)
{
  std::vector<std::array<int, 3>> moves;
  const std::string key = "trucksim: frame ";
  for (size_t at = 0; (at = out.find(key, at)) != std::string::npos; at += key.size())
  {
    int f, a, b;
    if (flag && std::sscanf(out.c_str() + at + key.size(),
                            "%d racer %d takes the flag from racer %d", &f, &b, &a) == 3)
      moves.push_back({f, a, b});
    if (!flag && std::sscanf(out.c_str() + at + key.size(),
                             "%d racer %d passes the bomb to racer %d", &f, &a, &b) == 3)
      moves.push_back({f, a, b});
  }
  return moves;
}

// Racer 0's lines "score S, hits H, points P" while it carries the item: (S, P).
std::vector<std::pair<int, int>> LocalScores(const std::string& out, int until)
{
  std::vector<std::pair<int, int>> scores;
  const std::string key = "trucksim: frame ";
  for (size_t at = 0; (at = out.find(key, at)) != std::string::npos; at += key.size())
  {
    int f, score, hits, points;
    if (std::sscanf(out.c_str() + at + key.size(), "%d racer 0 score %d, hits %d, points %d", &f,
                    &score, &hits, &points) == 4 &&
        f < until)
      scores.emplace_back(score, points);
  }
  return scores;
}
} // namespace

// Snag the flag among four players and eight drones: the flag starts with the first linked unit
// beside this unit's truck on the grid; the scripted truck swerves into it and takes it (500
// points), then earns 200 for every second it carries it, the picture's line saying so (golden
// race_flag_carried: the flag over the truck in front, FLAG 0 and the points); a loser cannot
// take it back until the taker's guard has run out.
TEST(TrucksimBoot, TheFlagGoesToTheTruckThatRamsItsCarrierAndScoresItsSeconds)
{
  const std::filesystem::path dir = FreshShots("race_flag");
  const bootrun::Result r =
      bootrun::Run({.disc = "trucksim",
                    .args = "--race 1 --humans 4 --mode 3 --script 0:U,20:UR,30:U --log-every 30 "
                            "--frames 420",
                    .frames = 1000,
                    .env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=30"});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  EXPECT_NE(out.find("trucksim: frame 0 racer 1 starts with the flag\n"), std::string::npos) << out;
  const auto moves = ItemMoves(out, true);
  ASSERT_FALSE(moves.empty()) << out;
  EXPECT_EQ(moves[0][1], 1);
  EXPECT_EQ(moves[0][2], 0) << "the scripted truck takes it";
  EXPECT_LT(moves[0][0], 45);
  const int lost = moves.size() > 1 ? moves[1][0] : 420;
  for (size_t i = 1; i < moves.size(); ++i)
    EXPECT_GE(moves[i][0] - moves[i - 1][0], 60) << "taken again within the taker's guard";
  const auto scores = LocalScores(out, lost);
  ASSERT_GE(scores.size(), 5u) << out;
  for (const auto& [score, points] : scores)
  {
    if (score > 0)
    {
      EXPECT_EQ(points, 500 + 200 * (score / 30)) << "score " << score;
    }
  }
  ExpectFieldGolden(dir, 121, "race_flag_carried");
}

// The bomb among four players: it starts with this unit's truck (100 points a second while it
// holds it, golden race_bomb_held: BOMB 0 and its fuse over the picture), passes on contact
// between players, never straight back to its giver within 60 frames, and at the fuse's end (600
// frames from the green light) goes off under its holder, which is launched with the blast's
// sound, and a new bomb goes to another player.
TEST(TrucksimBoot, TheBombPassesOnContactAndGoesOffUnderItsHolderAtTheFuse)
{
  const std::filesystem::path dir = FreshShots("race_bomb");
  const bootrun::Result r =
      bootrun::Run({.disc = "trucksim",
                    .args = "--race 1 --humans 4 --mode 4 --script 0:U --log-every 30 --frames 640",
                    .frames = 1500,
                    .env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=30"});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  EXPECT_NE(out.find("trucksim: frame 0 racer 0 starts with the bomb\n"), std::string::npos) << out;
  const auto moves = ItemMoves(out, false);
  ASSERT_GE(moves.size(), 2u) << out;
  EXPECT_EQ(moves[0][1], 0);
  int holder = 0;
  for (size_t i = 0; i < moves.size() && moves[i][0] < 599; ++i)
  {
    EXPECT_EQ(moves[i][1], holder) << "passed by its holder at frame " << moves[i][0];
    EXPECT_LT(moves[i][2], 4) << "to a player";
    for (size_t j = 0; j < i; ++j)
    {
      if (moves[j][1] == moves[i][2] && moves[j][2] == moves[i][1])
      {
        EXPECT_GE(moves[i][0] - moves[j][0], 60) << "back to its giver at frame " << moves[i][0];
      }
    }
    holder = moves[i][2];
  }
  EXPECT_NE(out.find("trucksim: frame 599 the bomb goes off under racer " + std::to_string(holder) +
                     "\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("trucksim: frame 600 racer " + std::to_string(holder) + " launched\n"),
            std::string::npos)
      << out;
  // The blast's sound: volume 255, pitch 128, priority 240, once.
  bool blast = false;
  for (size_t at = 0; (at = out.find("trucksim: frame 600 sound_Spawn ", at)) != std::string::npos;
       ++at)
    blast = blast || out.compare(out.find('\n', at) - 14, 14, " 255 128 240 1") == 0;
  EXPECT_TRUE(blast) << out;
  const size_t gets = out.find(" gets the bomb\n");
  ASSERT_NE(gets, std::string::npos) << out;
  int frame = -1, next = -1;
  ASSERT_EQ(std::sscanf(out.c_str() + out.rfind("trucksim: frame ", gets),
                        "trucksim: frame %d racer %d", &frame, &next),
            2);
  EXPECT_EQ(frame, 599);
  EXPECT_NE(next, holder);
  EXPECT_LT(next, 4);
  for (const auto& [score, points] : LocalScores(out, 599))
    EXPECT_EQ(points, 100 * (score / 30)) << "score " << score;
  EXPECT_FALSE(LocalScores(out, 599).empty()) << out;
  ExpectFieldGolden(dir, 91, "race_bomb_held");
}

// The storm builds over the race's first 1,200 frames: the levels rise together, the lightning
// flashes (its light a flicker, sampled every 5 frames) and the world dims under the cloud;
// the rain and the litter grow with it. Past place 34 the strobe lamps flash in their chase,
// each 4 frames after the one before; the trees past them lean in the wind. The deepest
// dimming the log shows darkens its frame to under a third of a frame in the storm's plain
// light; at frame 1475 the rain streaks down past the clouds (golden race_storm_rain, whatever
// light the storm gives it then).
TEST(TrucksimBoot, TheStormDarkensTheRaceAndTheStrobesChaseAlongTheRoad)
{
  const std::filesystem::path dir = FreshShots("race_storm");
  const bootrun::Result r =
      bootrun::Run({.disc = "trucksim",
                    .args = "--race 3 --humans 1 --script 0:U --draw-every 25 --hash-every 300 "
                            "--log-every 5 --frames 1710 --storm 1200",
                    .frames = 3440,
                    .env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=2"});
  const std::string& out = r.out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  EXPECT_NE(out.find("trucksim: the weather reset with 0 errors"), std::string::npos)
      << "the rain texture is there";
  EXPECT_NE(out.find("trucksim: the figure trees sway\n"), std::string::npos);
  ASSERT_NE(out.find("trucksim: frame 600 weather cloud 0.50 storm 0.50 gust 0.50 rain 0.50"),
            std::string::npos)
      << out;
  ASSERT_NE(out.find("trucksim: frame 1200 weather cloud 1.00 storm 1.00 gust 1.00 rain 1.00"),
            std::string::npos);
  int flashes = 0, dimmings = 0;
  for (size_t at = out.find(" weather cloud "); at != std::string::npos;
       at = out.find(" weather cloud ", at + 1))
  {
    const size_t light = out.find(", dimming ", at);
    unsigned speed = 0;
    float flash = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + light, ", dimming %u, flash %f", &speed, &flash), 2);
    flashes += flash > 0.0f;
    dimmings += speed != 0;
  }
  EXPECT_GE(flashes, 3);
  EXPECT_GE(dimmings, 3);
  // The chase: lamp k at cycle frame (c + 4k) mod 24 of its 6 frames on and 18 off.
  const std::string key = "trucksim: frame 1650 strobes";
  const size_t at = out.find(key);
  ASSERT_NE(at, std::string::npos) << out;
  float v[6];
  ASSERT_EQ(std::sscanf(out.c_str() + at + key.size(), "%f %f %f %f %f %f", &v[0], &v[1], &v[2],
                        &v[3], &v[4], &v[5]),
            6);
  const auto cycle = [](int t)
  {
    if (t <= 6)
      return (2.0f - t / 6.0f) * t / 6.0f;
    const float g = (t - 6) / 18.0f;
    return (1.0f - g) * (1.0f - g);
  };
  int matches = 0;
  for (int c = 0; c < 24; ++c)
  {
    bool all = true;
    for (int k = 0; k < 6; ++k)
      all = all && std::fabs(v[k] - cycle((c + 4 * k) % 24)) < 0.006f;
    matches += all;
  }
  EXPECT_EQ(matches, 1) << out.substr(at, 60);
  // The eight trees sway, bent well over by the wind that has blown on them since they came
  // into view.
  const std::string trees = "trucksim: frame 1700 weather 8 trees sway";
  const size_t sway = out.find(trees);
  ASSERT_NE(sway, std::string::npos) << out;
  const char* p = out.c_str() + sway + trees.size();
  for (int k = 0; k < 8; ++k)
  {
    char* end = nullptr;
    const float level = std::strtof(p, &end);
    ASSERT_NE(end, p) << k;
    EXPECT_GT(level, 0.5f) << k;
    EXPECT_LE(level, 1.0f) << k;
    p = end;
  }
  // The rain and the litter: none before the storm starts, then more drops as it builds.
  const auto drops = [&](int frame)
  {
    const std::string k = "trucksim: frame " + std::to_string(frame) + " weather ";
    for (size_t i = out.find(k); i != std::string::npos; i = out.find(k, i + 1))
    {
      int d = 0, l = 0;
      if (std::sscanf(out.c_str() + i + k.size(), "%d drops, %d litter", &d, &l) == 2)
        return std::pair<int, int>(d, l);
    }
    return std::pair<int, int>(-1, -1);
  };
  EXPECT_EQ(drops(0), (std::pair<int, int>(0, 0)));
  EXPECT_NE(out.find("trucksim: the weather reset with 0 errors, 17 litter meshes"),
            std::string::npos);
  EXPECT_GT(drops(600).first, 10);
  EXPECT_GT(drops(1500).first, 3 * drops(600).first) << "full rain";
  int litter = 0;
  for (int f = 600; f <= 1700; f += 25)
    litter = std::max(litter, drops(f).second);
  EXPECT_GT(litter, 5);
  // Frames drawn every 25 show at field 2 x frame + 7: the darkest dimming against the plain
  // light the storm's tint gives (0.55).
  int darkest = -1, plain = -1;
  float deepest = 1.0f;
  for (int f = 1225; f <= 1700; f += 25)
  {
    const std::string k = "trucksim: frame " + std::to_string(f) + " weather cloud ";
    const size_t line = out.find(k);
    ASSERT_NE(line, std::string::npos) << f;
    float light = 0, flash = 0;
    unsigned speed = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find(", light ", line), ", light %f", &light), 1);
    ASSERT_EQ(std::sscanf(out.c_str() + out.find(", dimming ", line), ", dimming %u, flash %f",
                          &speed, &flash),
              2);
    if (flash == 0.0f && speed != 0 && light < deepest)
      deepest = light, darkest = f;
    if (flash == 0.0f && speed == 0 && plain < 0)
      plain = f;
  }
  ASSERT_GE(darkest, 0) << "a dimming";
  ASSERT_GE(plain, 0);
  EXPECT_LT(deepest, 0.3f);
  const float dark = FieldBrightness(dir, 2 * darkest + 7),
              lit = FieldBrightness(dir, 2 * plain + 7);
  ASSERT_GT(lit, 0.0f) << plain;
  ASSERT_GE(dark, 0.0f) << darkest;
  EXPECT_LT(dark, lit / 3.0f) << "frames " << darkest << " and " << plain;
  ExpectFieldGolden(dir, 2957, "race_storm_rain");
}
