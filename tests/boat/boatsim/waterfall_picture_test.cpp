// waterfall_picture_test.cpp -- the harness's race of one boat down the generated sprint course,
// its waterfall edge 40 high across the straight: past the edge the boat is on the lower water,
// and the race view looking back from ahead of it (the water, the fall's curtain and its mist
// from the waterfall object over the edge) matches its golden picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "boat/engine/worldob.h"
#include "boat/sim/racer.h"
#include "console/base/settings.h"
#include "tests/boat/boatsim/race.h"
#include "tests/boat/boatsim/view.h"
#include "tests/gs/gs_test_util.h"

namespace
{
TEST(BoatsimWaterfallPicture, TheFallSeenLookingBackFromBelowIt)
{
  console::SetSetting("CONSOLE_HOST_ROOT", BOATSIM_WORLD_DIR);
  boatsim::Options o;
  o.racers = 1;
  o.humans = 1;
  o.laps = 1;
  o.camera = boatsim::CAMERA_LOOK_BACK;
  o.course = "HSPRINT____";
  o.script = "0 0 1\n";
  o.pilot = true;
  o.view = true;
  std::string error;
  ASSERT_TRUE(boatsim::Start(o, &error)) << error;
  const WorldOb* ob = racer_Table[0].worldOb.get();
  ASSERT_NE(ob, nullptr);
  EXPECT_LT(ob->orient.pos[2], 1900.0f) << "the grid is above the edge at 2000";
  EXPECT_GT(ob->orient.pos[1], 30.0f);
  // Down to the lower water past the edge: the frame it lands.
  while (boatsim::FrameCount() < 600 && (ob->orient.pos[2] < 2000.0f || ob->orient.pos[1] > 10.0f))
    boatsim::Frame();
  ASSERT_LT(boatsim::FrameCount(), 600u) << "the boat came down past the edge";
  EXPECT_GT(ob->orient.pos[2], 2050.0f) << "thrown clear of the curtain";

  const std::string shot = (std::filesystem::temp_directory_path() /
                            ("boatsim_waterfall_" + std::to_string(getpid()) + ".png"))
                               .string();
  ASSERT_TRUE(boatsim::WriteViewPicture(shot));
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> got;
  ASSERT_TRUE(gstest::ReadPng(shot, w, h, got));
  std::filesystem::remove(shot);
  const std::string golden = "tests/boat/boatsim/golden/waterfall_looking_back.png";
  EXPECT_EQ(gstest::MatchGoldenPng(golden, w, h, got), "");
}
} // namespace
