// world_run_test.cpp -- the race game (`cabinet_game`) under `board` on the game disk: the
// track's world with its trackside objects as a race drives through them, against goldens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/board_run.h"
#include "tests/support/cab_shot.h"

namespace
{
namespace fs = std::filesystem;

// After the power-up wheel check on a blank battery RAM.
constexpr int GAME = 900;
// The race's inputs and pictures: the track's load ends some 525 retraces after GAME, as
// long as its library takes to stream.
constexpr int RACE = GAME + 3;

std::string Press(int at, const char* button, int frames = 6)
{
  return std::to_string(at) + " 0 press " + button + "\n" + std::to_string(at + frames) +
         " 0 release " + button + "\n";
}

std::string Wheel(int at, int x)
{
  return std::to_string(at) + " 0 stick left " + std::to_string(x) + " 128\n";
}

// Three coins, the start, the first track, car and the automatic, then the gas held: the race
// starts some 740 retraces after the first coin; VIEW1 then takes the driver's view, whose
// hood leaves the road ahead open (the chase view's car would hide it). The drones ahead knock the
// cones in the car's own line first; some 1 s in, a lane change (left, then a little less right)
// moves the car onto the line of those off the centre, which a steer held alone would miss or hit
// by the retrace it began. The wheel is then left alone: the car scrapes the walls of the bends and
// reaches the loose stretch's panes some 13 s in.
std::string RaceWithTheGasHeld()
{
  return Press(GAME, "SELECT") + Press(GAME + 20, "SELECT") + Press(GAME + 40, "SELECT") +
         Wheel(GAME + 90, 0) + Press(GAME + 100, "SQUARE") + Press(GAME + 230, "UP") +
         Press(GAME + 330, "UP") + Press(GAME + 500, "UP") + Wheel(GAME + 510, 128) +
         std::to_string(GAME + 600) + " 0 press UP\n" + Press(RACE + 760, "SQUARE") +
         Wheel(RACE + 800, 84) + Wheel(RACE + 830, 168) + Wheel(RACE + 860, 128) +
         std::to_string(GAME + 3600) + " 0 release UP\n";
}

// The same race in the chase view, the car swung hard left then right some 1.1 s in: its
// tyres slide, laying skid marks and throwing smoke, until it crashes into the wall.
std::string RaceInTheChaseView()
{
  return Press(GAME, "SELECT") + Press(GAME + 20, "SELECT") + Press(GAME + 40, "SELECT") +
         Wheel(GAME + 90, 0) + Press(GAME + 100, "SQUARE") + Press(GAME + 230, "UP") +
         Press(GAME + 330, "UP") + Press(GAME + 500, "UP") + Wheel(GAME + 510, 128) +
         std::to_string(GAME + 600) + " 0 press UP\n" + Wheel(RACE + 800, 88) +
         Wheel(RACE + 830, 168) + Wheel(RACE + 860, 128) + Wheel(RACE + 1100, 0) +
         Wheel(RACE + 1160, 255) + Wheel(RACE + 1220, 128);
}

cabshot::Shot Picture(const std::string& name, int retraces,
                      const std::string& script = RaceWithTheGasHeld())
{
  const fs::path dir =
      fs::path(testing::TempDir()) / ("world-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string disk = (dir / "disk.img").string();
  fs::copy_file(std::string(DISCS) + "/cabinet_game.img", disk);
  boardrun::Run r;
  r.image = GAME_BIN;
  r.disk = disk;
  r.retraces = retraces;
  r.script = script;
  r.env = "BOARD_BRAM=" + (dir / "cab.bram").string() + " BOARD_TRACE=sound";
  cabshot::Shot shot = cabshot::Take(r, dir / "shots");
  fs::remove_all(dir);
  return shot;
}

// How many pixels of the rectangle from (x0, y0) to (x1, y1), excluded, show `colour`.
struct Region
{
  int x0, y0, x1, y1;
  bool (*colour)(int r, int g, int b);
  int least; // the pixels that must show it
};

int Count(const cabshot::Shot& s, const Region& k)
{
  int n = 0;
  for (int y = k.y0; y < k.y1 && y < int(s.h); y++)
    for (int x = k.x0; x < k.x1 && x < int(s.w); x++)
    {
      const uint32_t p = s.pixels[size_t(y) * s.w + size_t(x)];
      n += k.colour(int(p & 255), int(p >> 8 & 255), int(p >> 16 & 255)); // 0xAABBGGRR
    }
  return n;
}

// The cone's orange, the two panes' blue and peach, the blast's pale yellow (not the HUD's
// deep yellow, whose blue is nearly none, nor the red car).
bool ConeOrange(int r, int g, int b)
{
  return r > 150 && 4 * g > r && 10 * g < 6 * r && 4 * b < r;
}
bool GlassBlue(int r, int g, int b)
{
  return b > 150 && 4 * r < 3 * b && 20 * g > 11 * b && 20 * g < 17 * b;
}
bool GlassPeach(int r, int g, int b)
{
  return r > 160 && 20 * g > 13 * r && 20 * g < 17 * r && 20 * b > 9 * r && 10 * b < 7 * r;
}
bool BlastYellow(int r, int g, int b)
{
  return r > 180 && g > 150 && b > 50 && b < 210 && r > b + 50;
}

TEST(RaceWorld, TheCarKnocksAConeFlyingAndDrivesAtTheWindowsAcrossTheLooseStretch)
{
  // In the chase view, 1 s into the lane change, the cone the car knocked on the boost tiles
  // flies out behind it (its impact heard); with the gas held in the driver's view, some 13.3 s
  // in, the loose stretch's blue and peach panes across the road are ahead, the drones at them.
  struct Case
  {
    const char* name;
    std::string script;
    int retraces;
    const char* heard; // the viewed car's impact by then; null: none asked
    Region shows[2];
  } cases[] = {{"cones",
                RaceInTheChaseView(),
                RACE + 1028,
                "command 0x807a",
                {{0, 250, 512, 384, ConeOrange, 200}, {0, 0, 0, 0, nullptr, 0}}},
               {"windows",
                RaceWithTheGasHeld(),
                RACE + 1551,
                nullptr,
                {{0, 0, 512, 260, GlassBlue, 2000}, {0, 0, 512, 260, GlassPeach, 200}}}};
  for (const Case& c : cases)
  {
    const cabshot::Shot shot = Picture(c.name, c.retraces, c.script);
    if (c.heard)
    {
      EXPECT_NE(shot.run.out.find(c.heard), std::string::npos) << c.name << "\n" << shot.run.out;
    }
    for (const Region& k : c.shows)
      if (k.colour)
      {
        EXPECT_GE(Count(shot, k), k.least) << c.name;
      }
    EXPECT_EQ(
        golden::MatchGoldenPng(std::string("tests/arcade/game/golden/race_") + c.name + ".png",
                               shot.w, shot.h, shot.pixels, {.alpha = false}),
        "")
        << c.name << "\n"
        << shot.text;
  }
}
} // namespace

namespace
{
TEST(RaceWorld, ASlidingCarLaysSkidMarksThrowsSmokeCastsItsShadowAndBlowsUpInTheWall)
{
  // The slide: the car's shadow under it, the marks of its tyres and of the drones' beside
  // it; the crash 6 retraces on: the blast over the car, as wide as it; then the wreck
  // while the car is put back on the road.
  for (const auto& [name, at] : {std::pair{"skids", 1136}, {"blast", 1142}, {"wreck", 1158}})
  {
    const cabshot::Shot shot = Picture(name, RACE + at, RaceInTheChaseView());
    if (std::string(name) == "blast")
    {
      const Region over_the_car{150, 60, 360, 220, BlastYellow, 2000};
      EXPECT_GE(Count(shot, over_the_car), over_the_car.least);
    }
    EXPECT_EQ(golden::MatchGoldenPng(std::string("tests/arcade/game/golden/race_") + name + ".png",
                                     shot.w, shot.h, shot.pixels, {.alpha = false}),
              "")
        << name << "\n"
        << shot.text;
  }
}
} // namespace
