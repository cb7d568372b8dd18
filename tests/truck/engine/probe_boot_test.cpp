// probe_boot_test.cpp -- the engine probe (KLVRN_VX.ELF) booted from its disc, headless on the
// virtual clock: the demo track flown round through its fog; the scene's frames paced at two
// fields, the fog distance of the first fogged frame and of the near distance, nothing dropped, and
// goldens of the scene (the cube out past the left edge, the cube through the near plane with the
// controller picture, fog at 98160 and at the near distance) over the immediate triangles, sprite
// and menu bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/gs/gs_test_util.h"
#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

// The field at which the probe reports frame n ("klvrn: frame N at field F, ..."), -1 if none.
long FieldOf(const std::string& out, int frame)
{
  const std::string key = "klvrn: frame " + std::to_string(frame) + " at field ";
  const size_t at = out.find(key);
  return at == std::string::npos ? -1 : std::atol(out.c_str() + at + key.size());
}

// The probe booted from its own disc, a screenshot every second field into a fresh `dir`.
bootrun::Boot ProbeBoot(const fs::path& dir, const std::string& args, int frames)
{
  fs::remove_all(dir);
  fs::create_directories(dir);
  bootrun::Boot b;
  b.disc = "klvrn_vx";
  b.args = args;
  b.frames = frames;
  b.env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=2";
  return b;
}

// The screenshot taken at `field` matches the golden picture of that name.
void ExpectShotMatches(const fs::path& dir, int field, const std::string& golden)
{
  const fs::path shot = bootrun::ShotBetween(dir, "klvrn_vx", field, field);
  ASSERT_FALSE(shot.empty()) << "no frame at field " << field;
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(gstest::ReadPng(shot.string(), w, h, px)) << shot;
  EXPECT_EQ(gstest::MatchGoldenPng("tests/truck/engine/golden/" + golden + ".png", w, h, px,
                                   {.alpha = false}),
            "")
      << golden;
}

TEST(TruckProbeBoot, DrawsItsSceneAtTwoFieldsAFrame)
{
  const fs::path dir = fs::path(PNG_DIR) / "scene";
  bootrun::Boot b = ProbeBoot(dir, "-scene", 360);
  const bootrun::Result r = bootrun::Run(b);
  ASSERT_NE(r.out.find("klvrn: drawing from field"), std::string::npos) << r.out;
  const long f60 = FieldOf(r.out, 60), f120 = FieldOf(r.out, 120);
  ASSERT_GT(f60, 0) << r.out;
  EXPECT_EQ(f120 - f60, 120) << "60 frames take 120 fields";
  EXPECT_NE(r.out.find("frame 120 at field " + std::to_string(f120) + ", fog distance 98160.0"),
            std::string::npos)
      << "the first frame with fog after frames without";
  EXPECT_NE(r.out.find("frame 170 at field " + std::to_string(FieldOf(r.out, 170)) +
                       ", fog distance 8000.0"),
            std::string::npos)
      << "fifty frames on: the near distance (K 0)";
  EXPECT_EQ(r.out.find("ERROR! No memory for DMA list!"), std::string::npos);
  EXPECT_EQ(r.out.find(" 1 dropped"), std::string::npos);
  const struct
  {
    int field;
    const char* golden;
  } shots[] = {{121, "left_edge"}, {229, "near_plane"}, {245, "fog_far"}, {351, "fog_near"}};
  for (const auto& s : shots)
    ExpectShotMatches(dir, s.field, s.golden);
}

// The default view: the demo track flown round from place 18, into the fog bank at frame 120
// and under the sky's fog from frame 540; goldens of a lamp's light and glow ahead with the
// figure model's trees and shrubs along the verges (one cut by the left edge; a crown passing
// out through the left and top planes at once), a beacon's red light on the road (an
// instance's mesh light) and the road in the fog bank, each with the flight's counts in the
// port font.
TEST(TruckProbeBoot, FliesRoundTheDemoTrackIntoItsFog)
{
  const fs::path dir = fs::path(PNG_DIR) / "track";
  fs::remove_all(dir);
  fs::create_directories(dir);
  bootrun::Boot b;
  b.disc = "klvrn_vx";
  b.frames = 1090;
  b.env = "CONSOLE_SCREENSHOTS=" + dir.string() + " CONSOLE_SCREENSHOT_EVERY=40";
  const bootrun::Result r = bootrun::Run(b);
  ASSERT_NE(r.out.find("klvrn: frame 60 at field "), std::string::npos) << r.out;
  EXPECT_EQ(FieldOf(r.out, 120) - FieldOf(r.out, 60), 120) << "60 frames take 120 fields";
  EXPECT_EQ(r.out.find("the track did not load"), std::string::npos);
  const std::string f60 = "frame 60 at field " + std::to_string(FieldOf(r.out, 60));
  // 41 groups: the world's and the marker's.
  EXPECT_NE(r.out.find(f60 + ", sector 18, 15 visible, 41 groups, 408 figure triangles, fog 0\n"),
            std::string::npos)
      << r.out;
  const std::string f120 = "frame 120 at field " + std::to_string(FieldOf(r.out, 120));
  EXPECT_NE(r.out.find(f120 + ", sector 19, 15 visible, 41 groups, 360 figure triangles, fog 1\n"),
            std::string::npos)
      << "the far edge's fog";
  const std::string f540 = "frame 540 at field " + std::to_string(FieldOf(r.out, 540));
  EXPECT_NE(
      r.out.find(f540 +
                 ", sector 24, 15 visible, 61 groups, 0 figure triangles, fog 1 over the sky"),
      std::string::npos);
  EXPECT_EQ(r.out.find(">>> "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(" 1 dropped"), std::string::npos);
  // The four dynamic instances of places 19-20 live while the camera's sector is near them,
  // intermediate again once it has gone on; the three beacons, the marker, the six strobe
  // lamps of places 34-36, the eight trees of places 36.6-38, the five cards and the tree of
  // places 52-54, the crates, the two puddles and the pond of places 55-57 and the fifteen
  // clouds over every fourth place stay.
  for (const auto& [frame, live] : {std::pair{0, 47}, std::pair{300, 43}})
  {
    const size_t at = r.out.find("klvrn: frame " + std::to_string(frame) + " over ground ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    const std::string want = ", " + std::to_string(live) + " live";
    EXPECT_EQ(line.substr(line.size() - want.size()), want) << line;
  }
  for (const auto& [field, golden] :
       {std::pair{41, "track_lamp"}, std::pair{81, "track_figure_corner"},
        std::pair{121, "track_beacon"}, std::pair{601, "track_fog"}})
    ExpectShotMatches(dir, field, golden);
}

// Over places 40-44 the lightning's lamp lights the terrain on the frames the flash is lit:
// the first flash comes 30 frames after start-up, on odd frames only (fields 67, 71, 75, ...);
// a golden of its brightest frame with the road and verges lit, the frames between dark.
TEST(TruckProbeBoot, TheLightningLampFlashesOnTheTerrain)
{
  const fs::path dir = fs::path(PNG_DIR) / "lightning";
  bootrun::Boot b = ProbeBoot(dir, "-at 40.5", 90);
  const bootrun::Result r = bootrun::Run(b);
  ASSERT_NE(r.out.find("klvrn: frame 0 at field 0, sector 40"), std::string::npos) << r.out;
  ExpectShotMatches(dir, 71, "track_lightning");
  // The road's brightness a frame: lit at 71, dark at 69 and 73 (the same view near enough).
  auto road = [&](int field)
  {
    const fs::path shot = bootrun::ShotBetween(dir, "klvrn_vx", field, field);
    uint32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    if (shot.empty() || !gstest::ReadPng(shot.string(), w, h, px) || h < 400)
      return 0u;
    uint32_t sum = 0;
    for (uint32_t x = 0; x < 100; ++x)
      sum += px[400u * w + x] & 0xFF;
    return sum;
  };
  const uint32_t before = road(69), lit = road(71), after = road(73);
  ASSERT_GT(before, 0u);
  EXPECT_GT(lit, before + before / 4) << "the flash lights the road";
  EXPECT_LT(after, lit - lit / 5) << "dark again on the even frame";
}

// The flight over the demo track's bridge (places 46-48) keeps 7 ft over the ground: up the
// ramp onto the deck 12 ft over the road beneath it. Driven by the pad, turned across the road
// and on, the camera is held at the wall beyond the verge.
TEST(TruckProbeBoot, KeepsToTheGroundOverTheBridgeAndStopsAtTheWall)
{
  const bootrun::Result bridge =
      bootrun::Run({.disc = "klvrn_vx", .args = "-at 45.5", .frames = 340});
  for (const auto& [frame, ground] : {std::pair{0, "0.0"}, std::pair{150, "12.0"}})
    EXPECT_NE(bridge.out.find("klvrn: frame " + std::to_string(frame) + " over ground " + ground +
                              " at "),
              std::string::npos)
        << frame << "\n"
        << bridge.out;
  const size_t ramp = bridge.out.find("klvrn: frame 90 over ground ");
  ASSERT_NE(ramp, std::string::npos) << bridge.out;
  const float up = std::stof(bridge.out.substr(ramp + 28));
  EXPECT_GT(up, 1.0f) << "on the ramp";
  EXPECT_LT(up, 11.0f) << "on the ramp";
  EXPECT_EQ(bridge.out.find(">>> "), std::string::npos) << bridge.out;

  const std::string s = bootrun::Press(20, "RIGHT", 78) + bootrun::Press(120, "UP", 80);
  const bootrun::Result wall = bootrun::Run({.disc = "klvrn_vx", .script = s, .frames = 240});
  const size_t held = wall.out.find("klvrn: frame 90 over ground 0.0 at ");
  ASSERT_NE(held, std::string::npos) << wall.out;
  float x = 0, z = 0;
  ASSERT_EQ(
      std::sscanf(wall.out.c_str() + held, "klvrn: frame 90 over ground 0.0 at %f %f", &x, &z), 2);
  const float across = std::sqrt(x * x + z * z) - 6000.0f;
  EXPECT_GT(across, 50.0f) << "it crossed the road";
  EXPECT_LT(across, 66.0f) << "the outer wall stands 66 ft out";
  EXPECT_NE(wall.out.find(", held at a wall", held), std::string::npos) << wall.out;
}

// Turned outwards at the beacon of place 21 and driven at it, the camera is held short of the
// post by the post's own collision polygons, before the verge's wall (which runs 66 ft out at
// a whole place, nearer the road between them).
TEST(TruckProbeBoot, StopsAtABeaconsPost)
{
  const std::string s = bootrun::Press(0, "RIGHT", 78) + bootrun::Press(100, "UP", 60);
  const bootrun::Result run =
      bootrun::Run({.disc = "klvrn_vx", .args = "-at 20.96", .script = s, .frames = 240});
  const size_t held = run.out.find("klvrn: frame 60 over ground 0.0 at ");
  ASSERT_NE(held, std::string::npos) << run.out;
  float x = 0, z = 0;
  ASSERT_EQ(std::sscanf(run.out.c_str() + held, "klvrn: frame 60 over ground 0.0 at %f %f", &x, &z),
            2);
  const float across = std::sqrt(x * x + z * z) - 6000.0f;
  EXPECT_GT(across, 50.0f) << "it went across the road";
  EXPECT_LT(across, 59.5f) << "the post's face stands 61.5 ft out, the camera 2 ft wide";
  EXPECT_NE(run.out.find(", held at an object", held), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(">>> "), std::string::npos) << run.out;
}

// The track's particles in play: from place 18 the fire, the fountain and the chimney's smoke
// ahead, dust kicked up by the mover ahead; SQUARE throws sparks at the wall beside the road.
// Goldens of the fire and fountain in view and of the shower against the wall.
TEST(TruckProbeBoot, ShowsTheTracksParticlesAndThrowsSparksAtTheWall)
{
  const fs::path dir = fs::path(PNG_DIR) / "particles";
  bootrun::Boot b = ProbeBoot(dir, "-at 17.9", 130);
  b.script = bootrun::Press(100, "SQUARE");
  const bootrun::Result r = bootrun::Run(b);
  int live = 0, vertices = 0, showers = 0;
  const size_t counts = r.out.find(" particles live", r.out.find("klvrn: frame 60 "));
  ASSERT_NE(counts, std::string::npos) << r.out;
  ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.rfind("klvrn: frame 60 ", counts),
                        "klvrn: frame 60 %d particles live, %d card vertices, %d spark showers",
                        &live, &vertices, &showers),
            3)
      << r.out;
  EXPECT_GT(live, 40) << "the emitters' and the dust";
  EXPECT_GT(vertices, 100);
  EXPECT_EQ(showers, 0) << "thrown at frame 49 at the wall 80 ft ahead, ended once passed";
  EXPECT_EQ(r.out.find(">>> "), std::string::npos) << r.out;
  for (const auto& [field, golden] :
       {std::pair{61, "particles_fire_fountain"}, std::pair{111, "particles_sparks"}})
    ExpectShotMatches(dir, field, golden);
}

// "-trail" has the dust's mover ahead lay the flame trail: strips of points fading behind it,
// drawn on the road between it and the camera; a golden of the trail on the road.
TEST(TruckProbeBoot, TheMoverAheadLaysAFadingFlameTrail)
{
  const fs::path dir = fs::path(PNG_DIR) / "trail";
  bootrun::Boot b = ProbeBoot(dir, "-at 30 -trail", 130);
  const bootrun::Result r = bootrun::Run(b);
  int points = 0, triangles = 0;
  const size_t at = r.out.find("klvrn: frame 60 ", r.out.find("klvrn: frame 60 over ground"));
  ASSERT_NE(at, std::string::npos) << r.out;
  const size_t line = r.out.find("trail points", at);
  ASSERT_NE(line, std::string::npos) << r.out;
  ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.rfind("klvrn: frame 60 ", line),
                        "klvrn: frame 60 %d trail points, %d trail triangles", &points, &triangles),
            2)
      << r.out;
  // Seven or eight frames' points live (0.7 fading 0.1 a frame to the cutoff 0.05), a frame's
  // step apart, each strip's first point also ending its predecessor.
  EXPECT_GE(points, 6);
  EXPECT_LE(points, 12);
  EXPECT_GT(triangles, 4) << "drawn between the camera and the mover";
  EXPECT_EQ(r.out.find(">>> "), std::string::npos) << r.out;
  ExpectShotMatches(dir, 121, "trail_flame");
}

// The marker 20 ft ahead casts its shadow as a truck does: every frame the road's triangles
// under it take shadow triangles, drawn as a soft dark disc at the marker's foot (golden).
TEST(TruckProbeBoot, TheMarkerAheadCastsItsShadowOnTheRoad)
{
  const fs::path dir = fs::path(PNG_DIR) / "shadow";
  bootrun::Boot b = ProbeBoot(dir, "-at 30 -nodust", 130);
  const bootrun::Result r = bootrun::Run(b);
  for (int frame : {0, 30, 60})
  {
    const std::string key = "klvrn: frame " + std::to_string(frame) + " marker at ";
    const size_t at = r.out.find(key);
    ASSERT_NE(at, std::string::npos) << r.out;
    const size_t count = r.out.find(", ", at + key.size());
    ASSERT_NE(count, std::string::npos) << r.out;
    EXPECT_GT(std::atoi(r.out.c_str() + count + 2), 0) << r.out.substr(at, 80);
  }
  EXPECT_EQ(r.out.find(">>> "), std::string::npos) << r.out;
  ExpectShotMatches(dir, 61, "shadow_marker");
}

// The marker ahead is a world object its update moves: flown on from place 18.5 it crosses
// into places 19, 20 and 21 (each connection's tripwire 1000 + place fired forwards, once);
// driven back by the pad from just past place 19's start it crosses back, fired against.
TEST(TruckProbeBoot, TheMarkerCrossesTheTracksTripwiresBothWays)
{
  const bootrun::Result on = bootrun::Run({.disc = "klvrn_vx", .args = "-at 18.5", .frames = 500});
  bootrun::ExpectInOrder(on.out, {"the marker crossed tripwire 1018 1\n",
                                  "the marker crossed tripwire 1019 1\n",
                                  "the marker crossed tripwire 1020 1\n"});
  EXPECT_EQ(on.out.find("tripwire 1018 1", on.out.find("tripwire 1018 1") + 1), std::string::npos)
      << "fired once";
  for (size_t at = on.out.find("the marker crossed"); at != std::string::npos;
       at = on.out.find("the marker crossed", at + 1))
    EXPECT_EQ(on.out.substr(on.out.find('\n', at) - 2, 2), " 1") << "forwards only";
  EXPECT_EQ(on.out.find(">>> "), std::string::npos) << on.out;

  const bootrun::Result back = bootrun::Run({.disc = "klvrn_vx",
                                             .args = "-at 19.02",
                                             .script = bootrun::Press(20, "DOWN", 40),
                                             .frames = 120});
  EXPECT_NE(back.out.find("the marker crossed tripwire 1018 0\n"), std::string::npos) << back.out;
  EXPECT_EQ(back.out.find(">>> "), std::string::npos) << back.out;
}

// Past the bridge the demo track's animated cards (four flipbooks, one fading) and its two
// generic animations (the tree, id 1; the dynamic sign, id 2) are made from their instances;
// the cards in view step through their frames as they are drawn.
TEST(TruckProbeBoot, TheCardsAndGenericAnimationsPastTheBridgeRun)
{
  const fs::path dir = fs::path(PNG_DIR) / "animations";
  bootrun::Boot b = ProbeBoot(dir, "-at 51.9 -nodust", 130);
  const bootrun::Result r = bootrun::Run(b);
  std::vector<std::string> lines;
  for (int frame : {0, 60})
  {
    const std::string key = "klvrn: frame " + std::to_string(frame) + " cards";
    const size_t at = r.out.find(key);
    ASSERT_NE(at, std::string::npos) << r.out;
    lines.push_back(r.out.substr(at + key.size(), r.out.find('\n', at) - at - key.size()));
  }
  int frames[2][4], fade[2];
  float tree[2], sign[2];
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(std::sscanf(lines[i].c_str(), " %d %d %d %d v%d, animations 1@%f 2@%f", &frames[i][0],
                          &frames[i][1], &frames[i][2], &frames[i][3], &fade[i], &tree[i],
                          &sign[i]),
              7)
        << lines[i];
  EXPECT_NE(std::vector<int>(frames[0], frames[0] + 4), std::vector<int>(frames[1], frames[1] + 4))
      << "cards in view step";
  EXPECT_GE(tree[0], 0.0f) << "the tree's animation is registered";
  EXPECT_GE(sign[0], 0.0f) << "the sign's, made as an intermediate object";
  // The tree's sound emitters in the world: the rustle rides the swaying crown (bound to its
  // part), the creak stays on the trunk.
  float sounds[2][6];
  for (int i = 0; i < 2; ++i)
  {
    const size_t at = lines[i].find(", sounds ");
    ASSERT_NE(at, std::string::npos) << lines[i];
    ASSERT_EQ(std::sscanf(lines[i].c_str() + at, ", sounds %f %f %f %f %f %f", &sounds[i][0],
                          &sounds[i][1], &sounds[i][2], &sounds[i][3], &sounds[i][4],
                          &sounds[i][5]),
              6)
        << lines[i];
  }
  EXPECT_GT(std::hypot(sounds[1][0] - sounds[0][0], sounds[1][1] - sounds[0][1]), 0.5f)
      << "the rustle swayed with the crown: " << lines[0] << " / " << lines[1];
  EXPECT_NEAR(sounds[0][1], 16.0f, 1.0f) << "up in the crown";
  for (int k = 3; k < 6; ++k)
    EXPECT_EQ(sounds[0][k], sounds[1][k]) << "the creak stays on the trunk";
  EXPECT_NEAR(sounds[0][4], 4.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(sounds[0][0] - sounds[0][3], sounds[0][2] - sounds[0][5]), 5.0f, 1.0f)
      << "the rustle stands over the tree";
  EXPECT_EQ(r.out.find(">>> "), std::string::npos) << r.out;
}

// The sign, a dynamic object standing in its sector on the road's inner edge, comes live with
// the camera's activity and turns while drawn, the lamp on its board's end going round with
// the board; a golden of it ahead on its post.
TEST(TruckProbeBoot, TheDynamicSignComesLiveAndTurnsInView)
{
  const fs::path dir = fs::path(PNG_DIR) / "sign";
  bootrun::Boot b = ProbeBoot(dir, "-at 54.0 -nodust", 64);
  const bootrun::Result r = bootrun::Run(b);
  float sign[2], lamp[2][2];
  for (int i = 0; i < 2; ++i)
  {
    const std::string key = "klvrn: frame " + std::to_string(30 * i) + " cards";
    const size_t at = r.out.find(key);
    ASSERT_NE(at, std::string::npos) << r.out;
    const size_t two = r.out.find(" 2@", at);
    ASSERT_NE(two, std::string::npos) << r.out;
    sign[i] = std::strtof(r.out.c_str() + two + 3, nullptr);
    const size_t light = r.out.find(", lamp ", at);
    ASSERT_LT(light, r.out.find('\n', at)) << "the sign's lamp is attached\n" << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + light, ", lamp %f %f", &lamp[i][0], &lamp[i][1]), 2);
  }
  EXPECT_GT(sign[1], sign[0]) << "the sign's animation steps only while it is drawn";
  // 30 frames of a turn in 200 take a lamp 6.5 ft out about 5.9 ft round; unbound it stays put.
  EXPECT_GT(std::hypot(lamp[1][0] - lamp[0][0], lamp[1][1] - lamp[0][1]), 4.0f) << r.out;
  ExpectShotMatches(dir, 61, "probe_sign");
  EXPECT_EQ(r.out.find(">>> "), std::string::npos) << r.out;
}

// Past the cards two puddles on the road step through their pictures (the first back and
// forth over four, the second round three) while drawn, and the marker running ahead of the
// camera finds the water under it.
TEST(TruckProbeBoot, PuddlesOnTheRoadStepTheirFramesAndHoldTheMarkersWater)
{
  const fs::path dir = fs::path(PNG_DIR) / "puddles";
  bootrun::Boot b = ProbeBoot(dir, "-at 55.1 -nodust", 260);
  const bootrun::Result r = bootrun::Run(b);
  std::vector<std::vector<int>> seen(2);
  int wet = 0;
  for (size_t at = r.out.find("klvrn: frame "); at != std::string::npos;
       at = r.out.find("klvrn: frame ", at + 1))
  {
    int frame = 0, a = 0, c = 0, frames = 0;
    float h = 0;
    const int n = std::sscanf(r.out.c_str() + at,
                              "klvrn: frame %d puddles %d %d, the marker in water %d frames, "
                              "last at %f",
                              &frame, &a, &c, &frames, &h);
    if (n < 3)
      continue;
    seen[0].push_back(a), seen[1].push_back(c);
    if (n == 5)
    {
      wet += frames;
      EXPECT_NEAR(h, 0.3f, 2 * 48 * 0.012f) << "the puddles' level and their waves";
    }
  }
  ASSERT_GE(seen[0].size(), 4u) << r.out;
  for (size_t i = 0; i < 2; ++i)
  {
    EXPECT_NE(std::set<int>(seen[i].begin(), seen[i].end()).size(), 1u)
        << "puddle " << i << " steps while drawn";
    for (int f : seen[i])
      EXPECT_LT(f, i == 0 ? 4 : 3) << "puddle " << i;
  }
  EXPECT_GT(wet, 0) << "the marker passes over a puddle: " << r.out;
  EXPECT_EQ(r.out.find(">>> "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Puddle"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("puddle_Add"), std::string::npos) << r.out;
}

// The marker runs into the stack of crates at place 55.3: it splits into its three parts, each
// drawn as a world object of its own, thrown up and out and back on the road.
TEST(TruckProbeBoot, TheCratesSplitIntoTheirPartsWhenTheMarkerRunsIntoThem)
{
  const fs::path dir = fs::path(PNG_DIR) / "crates";
  bootrun::Boot b = ProbeBoot(dir, "-at 55.0 -nodust", 130);
  const bootrun::Result r = bootrun::Run(b);
  ASSERT_NE(r.out.find("klvrn: the crates split into 3 pieces\n"), std::string::npos) << r.out;
  std::vector<std::vector<float>> heights;
  for (size_t at = r.out.find("klvrn: frame "); at != std::string::npos;
       at = r.out.find("klvrn: frame ", at + 1))
  {
    int frame = 0;
    float h[3];
    if (std::sscanf(r.out.c_str() + at, "klvrn: frame %d pieces at %f %f %f", &frame, &h[0], &h[1],
                    &h[2]) == 4)
      heights.push_back({h[0], h[1], h[2]});
  }
  ASSERT_GE(heights.size(), 2u) << r.out;
  EXPECT_GT(*std::max_element(heights[0].begin(), heights[0].end()), 2.0f) << "thrown up";
  EXPECT_GT(heights[0][2], heights[0][0]) << "the top crate highest";
  for (float h : heights.back())
    EXPECT_EQ(h, 0.0f) << "back on the road";
  EXPECT_EQ(r.out.find(">>> "), std::string::npos) << r.out;
}

// The waterfall off the ledge at place 58 is made by the track set-up from its record and its
// four textures; flying up to it, its sheet is drawn and its foot puffs mist.
TEST(TruckProbeBoot, TheWaterfallPastThePondFallsWithMistAtItsFoot)
{
  const fs::path dir = fs::path(PNG_DIR) / "waterfall";
  bootrun::Boot b = ProbeBoot(dir, "-at 57.3 -nodust", 130);
  const bootrun::Result r = bootrun::Run(b);
  uint32_t sheet = 0, mist = 0;
  int lines = 0;
  for (size_t at = r.out.find("klvrn: frame "); at != std::string::npos;
       at = r.out.find("klvrn: frame ", at + 1))
  {
    int frame = 0, made = 0;
    unsigned s = 0, m = 0;
    if (std::sscanf(r.out.c_str() + at,
                    "klvrn: frame %d waterfalls %d, %u sheet triangles, %u mist triangles", &frame,
                    &made, &s, &m) != 4)
      continue;
    ++lines;
    EXPECT_EQ(made, 1) << r.out;
    sheet += s, mist += m;
  }
  ASSERT_GE(lines, 3) << r.out;
  EXPECT_GT(sheet, 0u) << r.out;
  EXPECT_GT(mist, 0u) << r.out;
  EXPECT_EQ(r.out.find("WARNING: Waterfall"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(">>> "), std::string::npos) << r.out;
}

// CIRCLE shows where the camera stands on the track path: from place 9.5 over the fork into
// two lanes and on past their merge at place 12, the distance to go falling all the way.
TEST(TruckProbeBoot, CircleShowsThePathSectorTheDistanceToGoAndHowFarAcross)
{
  const bootrun::Result run = bootrun::Run({.disc = "klvrn_vx",
                                            .args = "-at 9.5",
                                            .script = bootrun::Press(10, "CIRCLE"),
                                            .frames = 600});
  std::vector<int> sectors;
  float last = 1e9f;
  for (size_t at = run.out.find("klvrn: frame "); at != std::string::npos;
       at = run.out.find("klvrn: frame ", at + 1))
  {
    int frame = 0, sector = 0;
    float toGo = 0, across = 0;
    if (std::sscanf(run.out.c_str() + at,
                    "klvrn: frame %d on path sector %d, %f ft to go, across %f", &frame, &sector,
                    &toGo, &across) != 4)
      continue;
    EXPECT_LT(toGo, last) << frame;
    last = toGo;
    if (sector == 9 || sector == 12)
    {
      // The camera keeps to the ring, a little outside the sectors' straight middles.
      EXPECT_GT(across, 0.5f) << frame;
      EXPECT_LT(across, 0.65f) << frame;
    }
    if (sectors.empty())
    {
      EXPECT_EQ(sector, 9);
      // 50 of the lap's 60 places to go.
      EXPECT_GT(toGo, 31000.0f);
      EXPECT_LT(toGo, 32300.0f);
    }
    sectors.push_back(sector);
  }
  ASSERT_GT(sectors.size(), 5u) << run.out;
  // Over the fork in the outer lane (the ring runs over the lanes' border, bulging outwards).
  EXPECT_NE(std::find(sectors.begin(), sectors.end(), 60), sectors.end()) << run.out;
  EXPECT_EQ(sectors.back(), 12) << run.out;
  EXPECT_EQ(run.out.find("(nearest)"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(">>> "), std::string::npos) << run.out;
}

// The rest of each line of `out` holding `key` between the first `from` and the first `to`
// after it.
std::vector<std::string> LinesBetween(const std::string& out, const std::string& from,
                                      const std::string& to, const std::string& key)
{
  std::vector<std::string> lines;
  const size_t begin = out.find(from);
  if (begin == std::string::npos)
    return lines;
  const size_t end = out.find(to, begin);
  for (size_t at = out.find(key, begin); at != std::string::npos && at < end;
       at = out.find(key, at + 1))
    lines.push_back(out.substr(at + key.size(), out.find('\n', at) - at - key.size()));
  return lines;
}

size_t Distinct(const std::vector<std::string>& lines)
{
  return std::set<std::string>(lines.begin(), lines.end()).size();
}

// The light-coloured pixels of a picture's sky over the road (rows 70-180, below the counts).
long BrightSky(const fs::path& png)
{
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  if (!gstest::ReadPng(png.string(), w, h, px) || h < 180)
    return -1;
  long n = 0;
  for (uint32_t y = 70; y < 180; ++y)
    for (uint32_t x = 0; x < w; ++x)
    {
      const uint32_t p = px[y * w + x];
      n += (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF) > 450;
    }
  return n;
}

// The probe's run goes on round the ring with R1: to the lightning's stretch, whose cloud
// sprites light up over the road on a flash's lit frames and are gone on the frame after, then
// over the bridge's deck with the marker's shadow, past the stepping cards and the turning sign,
// into the crates and over the puddles, and to the pond and the waterfall with its mist; START
// brings the launcher's menu up. Goldens of what it shows at each sight after the lightning's.
TEST(TruckProbeBoot, TheProbesRunGoesOnToTheLightningAndTheWater)
{
  const fs::path dir = fs::path(PNG_DIR) / "launcher_sights";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string s = "[klvrn_vx]\n";
  const int onward[] = {120, 1000, 1100, 1250, 1450, 1600, 1800};
  for (int field : onward)
    s += bootrun::Press(field, "R1");
  s += bootrun::Press(2100, "START") + "[hub]\n";
  const bootrun::Result r =
      bootrun::Run({.disc = "klvrn_vx",
                    .script = s,
                    .frames = 2400,
                    .env = "CONSOLE_SCREENSHOT_EVERY=2 CONSOLE_SCREENSHOTS=" + dir.string(),
                    .unset = {"CONSOLE_WAV", "CONSOLE_RUN_FIELDS", "CONSOLE_RUN_PROGRAMS"}});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string at40 = "klvrn: on to place 40.0", at46 = "klvrn: on to place 46.0",
                    at52 = "klvrn: on to place 52.0", at54 = "klvrn: on to place 54.0",
                    at55 = "klvrn: on to place 55.0", at57 = "klvrn: on to place 56.9",
                    back = "klvrn: back to the launcher";
  bootrun::ExpectInOrder(r.out,
                         {at40, at46, "klvrn: on to place 47.5", at52, at54, at55,
                          "klvrn: the crates split into 3 pieces", at57, back, "hub: menu ready"});
  EXPECT_EQ(r.out.find(">>> "), std::string::npos) << r.out;

  // A flash between the first two steps on: a lit frame bright over the road, the next dark.
  bool flashed = false;
  for (int field = onward[0] + 1; field < onward[1] && !flashed; field += 2) // shots at odd fields
  {
    const fs::path lit = bootrun::ShotBetween(dir, "klvrn_vx", field, field);
    const fs::path next = bootrun::ShotBetween(dir, "klvrn_vx", field + 2, field + 2);
    if (lit.empty() || next.empty())
      continue;
    const long a = BrightSky(lit), b = BrightSky(next);
    flashed = a > 200 && b * 4 < a;
  }
  EXPECT_TRUE(flashed) << "no lit lightning frame in the lightning's stretch";

  // On the deck the marker stands 12 ft up with its shadow under it.
  bool onDeck = false;
  for (const std::string& line : LinesBetween(r.out, at46, at52, " marker at "))
  {
    float x = 0, y = 0, z = 0;
    unsigned triangles = 0;
    onDeck =
        onDeck || (std::sscanf(line.c_str(), "%f %f %f, %u shadow", &x, &y, &z, &triangles) == 4 &&
                   y == 12.0f && triangles > 0);
  }
  EXPECT_TRUE(onDeck) << r.out;
  // The cards step, the sign turns, the puddles step through their pictures.
  EXPECT_GT(Distinct(LinesBetween(r.out, at52, at54, " cards ")), 1u) << r.out;
  std::vector<std::string> sign;
  for (const std::string& line : LinesBetween(r.out, at54, at55, " cards "))
    sign.push_back(line.substr(line.find(" 2@")));
  EXPECT_GT(Distinct(sign), 1u) << r.out;
  EXPECT_GT(Distinct(LinesBetween(r.out, at55, at57, " puddles ")), 1u) << r.out;
  // The waterfall's sheet and its mist are drawn.
  bool falls = false;
  for (const std::string& line : LinesBetween(r.out, at57, back, " waterfalls "))
  {
    unsigned n = 0, sheet = 0, mist = 0;
    falls = falls ||
            (std::sscanf(line.c_str(), "%u, %u sheet triangles, %u mist", &n, &sheet, &mist) == 3 &&
             sheet > 0 && mist > 0);
  }
  EXPECT_TRUE(falls) << r.out;

  // The pictures a player sees at the sights, fields after the press that went on to each.
  const struct
  {
    int field;
    const char* golden;
  } pictures[] = {
      {onward[1] + 61, "launcher_deck_shadow"}, // the marker's shadow dark on the deck
      {onward[2] + 101, "bridge_beside"},       // beside the bridge: the probe's own disc's picture
      {onward[3] + 41, "launcher_cards"},       // a flipbook card on each verge
      {onward[4] + 61, "launcher_sign"},        // the sign on its post, turning
      {onward[5] + 51, "launcher_crates"},      // the crates thrown apart
      {onward[5] + 101, "launcher_puddle"},     // the puddle's frame by the marker
      {onward[6] + 181, "launcher_waterfall"},  // the sheet across the road and its mist
  };
  for (const auto& p : pictures)
    ExpectShotMatches(dir, p.field, p.golden);
}

// Beside the bridge (R1 past its ramp), the camera off the road looks across at the marker on
// the deck's near edge: its shadow lies on the deck, and the road beneath the deck, in view
// under the deck's edge, takes none (the path's shadow surfaces hide it); golden.
TEST(TruckProbeBoot, BesideTheBridgeTheDeckTakesTheShadowAndTheRoadBeneathNone)
{
  const fs::path dir = fs::path(PNG_DIR) / "bridge";
  bootrun::Boot b = ProbeBoot(dir, "-at 45 -nodust", 104);
  b.script = bootrun::Press(20, "R1") + bootrun::Press(40, "R1");
  const bootrun::Result r = bootrun::Run(b);
  bootrun::ExpectInOrder(
      r.out, {"klvrn: on to place 46.0", "klvrn: on to place 47.5", "klvrn: frame 30 marker at "});
  const size_t at = r.out.find("klvrn: frame 30 marker at ");
  ASSERT_NE(at, std::string::npos) << r.out;
  float x = 0, y = 0, z = 0;
  unsigned triangles = 0;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at, "klvrn: frame 30 marker at %f %f %f, %u shadow", &x, &y,
                        &z, &triangles),
            4)
      << r.out;
  EXPECT_EQ(y, 12.0f) << "on the deck";
  EXPECT_GT(triangles, 0u);
  ExpectShotMatches(dir, 101, "bridge_beside");
  EXPECT_EQ(r.out.find(">>> "), std::string::npos) << r.out;
}

long Reported(const std::string& out, const std::string& what, int frame)
{
  const std::string key = "klvrn: frame " + std::to_string(frame) + " " + what + " at field ";
  const size_t at = out.find(key);
  return at == std::string::npos ? -1 : std::atol(out.c_str() + at + key.size());
}

TEST(TruckProbeBoot, ALateFrameDoesNotWaitAndScreenshotsTakeTheNextFreeName)
{
  const fs::path host = fs::path(PNG_DIR).parent_path() / "truck_probe_host";
  fs::remove_all(host);
  fs::create_directories(host);
  for (const char* taken : {"image000.raw", "image001.raw"})
    std::fclose(std::fopen((host / taken).c_str(), "wb"));
  bootrun::Boot b;
  b.disc = "klvrn_vx";
  b.args = "-scene -shot -late";
  b.frames = 90;
  b.env = "CONSOLE_HOST_ROOT=" + host.string();
  const bootrun::Result r = bootrun::Run(b);
  EXPECT_NE(r.out.find("klvrn: screenshot 2 taken"), std::string::npos) << r.out;
  ASSERT_TRUE(fs::exists(host / "image002.raw"));
  EXPECT_EQ(fs::file_size(host / "image002.raw"), 860160u) << "640 x 448 RGB";
  // On time, a frame waits for its second field; late, it flips at once and the next frame is
  // due two fields after that.
  EXPECT_EQ(Reported(r.out, "flipped", 29) - Reported(r.out, "done", 29), 2) << r.out;
  EXPECT_EQ(Reported(r.out, "flipped", 30), Reported(r.out, "done", 30)) << r.out;
  EXPECT_EQ(Reported(r.out, "flipped", 31) - Reported(r.out, "flipped", 30), 2) << r.out;
}
// "-drive" puts truck 0 on the road where the flight starts, driven by the pad through the
// truck's physics: dropped onto its four wheels, full throttle gains speed along the road (the
// road curves away before it is met); two boots step it alike.
TEST(TruckProbeBoot, DrivesATruckAlongTheRoad)
{
  const std::string s = bootrun::Press(40, "UP", 240);
  bootrun::Result runs[2];
  for (bootrun::Result& r : runs)
    r = bootrun::Run({.disc = "klvrn_vx", .args = "-at 18 -drive", .script = s, .frames = 260});
  const std::string& out = runs[0].out;
  ASSERT_NE(out.find("klvrn: truck 0 (type 0) at "), std::string::npos) << out;
  EXPECT_EQ(out.find(">>> "), std::string::npos) << out;
  std::vector<float> speeds;
  for (int f = 0; f <= 90; f += 30)
  {
    const std::string key = "klvrn: frame " + std::to_string(f) + " truck 0 at ";
    const size_t at = out.find(key);
    ASSERT_NE(at, std::string::npos) << f << "\n" << out;
    const std::string text = out.substr(at, out.find('\n', at) - at);
    float x, y, z, v, rpm;
    int gear;
    unsigned wheels, state;
    ASSERT_EQ(std::sscanf(text.c_str() + key.size(),
                          "%f %f %f, %f ft/s, gear %d, rpm %f, wheels %x, state %x", &x, &y, &z, &v,
                          &gear, &rpm, &wheels, &state),
              8)
        << text;
    EXPECT_EQ(wheels, 15u) << text;
    speeds.push_back(v);
    EXPECT_NE(runs[1].out.find(text), std::string::npos) << "the second boot differs: " << text;
  }
  EXPECT_LT(std::fabs(speeds[0]), 0.5f) << "standing before the throttle";
  EXPECT_GT(speeds[3], speeds[2]) << "gaining speed";
  EXPECT_GT(speeds[3], 200.0f);
}
} // namespace
