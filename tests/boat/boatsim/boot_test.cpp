// boot_test.cpp -- the simulation harness's disc booted on the console: eight computer racers
// of the attract roster over three laps, and fifteen with a scripted human, with the collision
// pass; every frame's state hash the same in two boots and in a second race of the same process,
// and the race's hash the checked-in one, which every build preset reproduces; the physics step
// alone without the pass; the attract demo's pack on the collision course.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/boot_run.h"

namespace
{
// The eight-racer race's hash of every frame's state hash.
constexpr const char* kEightRacerRaceHash = "1fea0203";

struct Outcome
{
  std::vector<std::string> frames; // "frame N hash H" lines
  struct Line
  {
    unsigned place, slot, boat;
    std::string kind;
    double time;
  };
  std::vector<Line> results;
  unsigned putBacks = 0, noSector = 0, capsized = 0, upsideDown = 0, sunk = 0, fullSteps = 0,
           farSteps = 0, maxFull = 0, speedAdjust = 0, contacts = 0, pickups = 0;
  std::string raceHash, finished, second;
};

Outcome Parse(const std::string& out)
{
  Outcome o;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
  {
    Outcome::Line r;
    char kind[16] = {};
    char hash[16] = {}, fin[16] = {}, agree[16] = {};
    unsigned frames = 0;
    if (line.rfind("frame ", 0) == 0)
      o.frames.push_back(line);
    else if (std::sscanf(line.c_str(), "result place %u slot %u boat %u %15s time %lf", &r.place,
                         &r.slot, &r.boat, kind, &r.time) == 5)
    {
      r.kind = kind;
      o.results.push_back(r);
    }
    else if (std::sscanf(line.c_str(),
                         "boatsim: checks putbacks %u nosector %u capsized %u upsidedown %u "
                         "sunk %u fullsteps %u farsteps %u maxfull %u speedadjust %u",
                         &o.putBacks, &o.noSector, &o.capsized, &o.upsideDown, &o.sunk,
                         &o.fullSteps, &o.farSteps, &o.maxFull, &o.speedAdjust) == 9)
    {
      const size_t at = line.find(" contacts ");
      if (at != std::string::npos)
        std::sscanf(line.c_str() + at, " contacts %u pickups %u", &o.contacts, &o.pickups);
    }
    else if (std::sscanf(line.c_str(), "boatsim: race hash %15s frames %u finished %15s", hash,
                         &frames, fin) == 3)
    {
      o.raceHash = hash;
      o.finished = fin;
    }
    else if (std::sscanf(line.c_str(), "boatsim: second run %15s", agree) == 1)
      o.second = agree;
  }
  return o;
}

bootrun::Result Boot(const std::string& args, const std::string& env = "")
{
  bootrun::Boot b;
  b.disc = "boatsim";
  b.args = args;
  b.frames = 1000000;
  b.env = env;
  return bootrun::Run(b);
}
} // namespace

TEST(BoatSimBoot, EightDronesOfTheAttractRosterRaceThreeLaps)
{
  const bootrun::Result first = Boot("--twice");
  ASSERT_EQ(first.status, 0) << first.out;
  const Outcome o = Parse(first.out);
  // Everyone finishes, in places that follow the finish times; every tracker has a path sector
  // every frame; no boat capsizes or turns over. The pack bumps; banked, the course keeps every
  // boat on it. One drone sticks against its bank on the second lap and is put back by the
  // stuck rule.
  ASSERT_EQ(o.results.size(), 8u) << first.out;
  EXPECT_EQ(o.finished, "all");
  for (size_t i = 0; i < o.results.size(); ++i)
  {
    EXPECT_EQ(o.results[i].place, i + 1);
    EXPECT_EQ(o.results[i].kind, "drone");
    EXPECT_GT(o.results[i].time, 0.0);
    if (i > 0)
    {
      EXPECT_GE(o.results[i].time, o.results[i - 1].time) << i;
    }
  }
  // The attract roster's boats on the grid.
  std::vector<unsigned> boats(8);
  for (const Outcome::Line& r : o.results)
    boats[r.slot] = r.boat;
  EXPECT_EQ(boats, (std::vector<unsigned>{6, 5, 1, 0, 5, 6, 3, 4}));
  EXPECT_GT(o.contacts, 200u);
  EXPECT_LE(o.putBacks, 1u);
  EXPECT_EQ(o.noSector, 0u);
  EXPECT_EQ(o.capsized, 0u);
  EXPECT_EQ(o.upsideDown, 0u);
  EXPECT_LE(o.sunk, 1u);
  // Determinism: the same race again in the process, in a second boot, and the checked-in hash.
  EXPECT_EQ(o.second, "agrees");
  const bootrun::Result again = Boot("");
  ASSERT_EQ(again.status, 0) << again.out;
  const Outcome p = Parse(again.out);
  EXPECT_GT(o.frames.size(), 1000u);
  EXPECT_EQ(p.frames, o.frames);
  EXPECT_EQ(o.raceHash, kEightRacerRaceHash);
}

TEST(BoatSimBoot, FifteenDronesRaceThreeLapsWithoutAPutBack)
{
  // The physics step alone (no collision pass): no boat is put back, capsizes, turns over or
  // sinks. With the pass every boat still finishes on the path, none capsizes.
  for (const char* pass : {"--no-collisions", ""})
  {
    SCOPED_TRACE(pass);
    const bootrun::Result r = Boot(std::string("--racers 15 --hash-every 0 ") + pass);
    ASSERT_EQ(r.status, 0) << r.out;
    const Outcome o = Parse(r.out);
    ASSERT_EQ(o.results.size(), 15u) << r.out;
    EXPECT_EQ(o.finished, "all");
    for (size_t i = 1; i < o.results.size(); ++i)
      EXPECT_GE(o.results[i].time, o.results[i - 1].time) << i;
    EXPECT_EQ(o.noSector, 0u);
    EXPECT_EQ(o.capsized, 0u);
    if (*pass)
    {
      EXPECT_EQ(o.putBacks, 0u);
      EXPECT_EQ(o.upsideDown, 0u);
      EXPECT_EQ(o.sunk, 0u);
    }
  }
}

TEST(BoatSimBoot, FifteenDronesAndAScriptedHuman)
{
  // The human holds full throttle and steers a little right for a second; read from the host.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("boatsim-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  {
    std::ofstream script(root / "human.txt");
    script << "# frame steer throttle buttons\n0 0 1\n60 0.3 1 0\n90 0 1\n";
  }
  // The physics step alone: the far step's share and the pacing (the pass's own checks are the
  // next test's).
  const bootrun::Result r = Boot("--racers 16 --humans 1 --script host0:human.txt "
                                 "--frames 900 --hash-every 0 --twice --no-collisions",
                                 "CONSOLE_HOST_ROOT=" + root.string());
  std::filesystem::remove_all(root);
  ASSERT_EQ(r.status, 0) << r.out;
  const Outcome o = Parse(r.out);
  ASSERT_EQ(o.results.size(), 16u) << r.out;
  unsigned humans = 0;
  for (const Outcome::Line& l : o.results)
    humans += l.kind == "human" ? 1u : 0u;
  EXPECT_EQ(humans, 1u);
  EXPECT_EQ(o.noSector, 0u);
  EXPECT_EQ(o.capsized, 0u);
  EXPECT_EQ(o.upsideDown, 0u);
  EXPECT_EQ(o.sunk, 0u);
  // At most three drones run the full step in any frame, the rest the far step; pacing and
  // catch-up write the speed adjustment.
  EXPECT_EQ(o.fullSteps + o.farSteps, 15u * 900u);
  EXPECT_LE(o.maxFull, 3u);
  EXPECT_GT(o.farSteps, o.fullSteps);
  EXPECT_GT(o.speedAdjust, 0u);
  EXPECT_EQ(o.second, "agrees");
}

TEST(BoatSimBoot, SixteenBoatsBumpInTheCollisionPass)
{
  // The scripted human and fifteen drones with the collision pass after the physics (every
  // race's): the pack bumps, every tracker keeps a path sector, none capsizes, and the same race
  // again agrees frame by frame; without the pass the race differs.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("boatsim-coll-" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  std::ofstream(root / "human.txt") << "0 0 1\n60 0.3 1 0\n90 0 1\n";
  const std::string args = "--racers 16 --humans 1 --script host0:human.txt --frames 1800 "
                           "--hash-every 0";
  const std::string env = "CONSOLE_HOST_ROOT=" + root.string();
  const bootrun::Result r = Boot(args + " --twice", env);
  const bootrun::Result plain = Boot(args + " --no-collisions", env);
  std::filesystem::remove_all(root);
  ASSERT_EQ(r.status, 0) << r.out;
  const Outcome o = Parse(r.out);
  ASSERT_EQ(o.results.size(), 16u) << r.out;
  // Only boats near a human keep their contacts; the far ones pass through each other.
  EXPECT_GT(o.contacts, 20u);
  EXPECT_EQ(o.noSector, 0u);
  EXPECT_EQ(o.capsized, 0u);
  EXPECT_EQ(o.second, "agrees");
  EXPECT_NE(o.raceHash, Parse(plain.out).raceHash);
}

TEST(BoatSimBoot, TheAttractPackOnTheCollisionCourse)
{
  // Sixteen drones of the attract demo round the collision course: through the pickups (which
  // computer racers take in the demo), the buoys, rafts and piling and past the ramps and the
  // graded and silent walls. Everyone finishes on the path, and the race repeats exactly.
  const bootrun::Result r = Boot("--racers 16 --course HCOLLCOURSE --hash-every 0 --twice");
  ASSERT_EQ(r.status, 0) << r.out;
  const Outcome o = Parse(r.out);
  ASSERT_EQ(o.results.size(), 16u) << r.out;
  EXPECT_EQ(o.finished, "all");
  EXPECT_EQ(o.noSector, 0u);
  EXPECT_EQ(o.capsized, 0u);
  EXPECT_GT(o.contacts, 500u);
  EXPECT_GT(o.pickups, 16u);
  EXPECT_EQ(o.second, "agrees");
}

TEST(BoatSimBoot, BadArgumentsAndAMissingScript)
{
  const bootrun::Result bad = Boot("--racers 17");
  EXPECT_NE(bad.out.find("boatsim: bad argument '17'"), std::string::npos) << bad.out;
  const bootrun::Result missing = Boot("--humans 1 --script host0:no-such-script.txt");
  EXPECT_NE(missing.out.find("boatsim: cannot read the controls script"), std::string::npos)
      << missing.out;
}

TEST(BoatSimBoot, PicturesFromEveryCamera)
{
  // A picture at frame 150 from inside the boat, the low and the high chase camera and the
  // attract demo's camera script, and one of the victory orbit after the winner's finish (at
  // 115 s): five PNG files, each different.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("boatsim-png-" + std::to_string(getpid()));
  struct Shot
  {
    int camera, frame;
  };
  std::vector<std::string> pictures;
  for (const Shot shot : {Shot{0, 150}, Shot{1, 150}, Shot{2, 150}, Shot{4, 150}, Shot{3, 3600}})
  {
    const std::filesystem::path dir = root / std::to_string(shot.camera);
    std::filesystem::create_directories(dir);
    const std::string frame = std::to_string(shot.frame);
    const bootrun::Result r =
        Boot("--frames " + frame + " --hash-every 0 --camera " + std::to_string(shot.camera) +
             " --png " + dir.string() + " --png-from " + frame);
    ASSERT_EQ(r.status, 0) << r.out;
    char name[32];
    std::snprintf(name, sizeof(name), "boatsim-%06d.png", shot.frame);
    std::ifstream in(dir / name, std::ios::binary);
    ASSERT_TRUE(in) << shot.camera << "\n" << r.out;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 500u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    pictures.push_back(bytes);
  }
  std::filesystem::remove_all(root);
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
}

TEST(BoatSimBoot, AHumanOnThePadOfTheInputScript)
{
  // With --pad the human's controls come from pad 0, a field a frame: cross drives, the
  // direction buttons steer; a button the harness does not read changes nothing.
  auto race = [](const std::string& input)
  {
    bootrun::Boot b;
    b.disc = "boatsim";
    b.args = "--racers 2 --humans 1 --pad --frames 300 --hash-every 0";
    b.frames = 100000;
    b.script = input;
    const bootrun::Result r = bootrun::Run(b);
    EXPECT_EQ(r.status, 0) << r.out;
    return Parse(r.out).raceHash;
  };
  const std::string idle = race("0 0 press L1\n");
  const std::string drive = race("5 0 press CROSS\n");
  const std::string turn = race("5 0 press CROSS RIGHT\n");
  ASSERT_FALSE(idle.empty());
  EXPECT_NE(drive, idle);
  EXPECT_NE(turn, drive);
  EXPECT_EQ(race(""), idle);
}
