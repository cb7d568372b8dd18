// spray_picture_test.cpp -- the harness's race of one fast boat on the generated loop: after
// three seconds at full throttle spray flies from its bow and streams from its stern, and the
// low chase camera's picture of it matches its golden picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "boat/engine/worldob.h"
#include "boat/sim/racer.h"
#include "boat/sim/waterspray.h"
#include "console/base/settings.h"
#include "tests/boat/boatsim/picture.h"
#include "tests/boat/boatsim/race.h"
#include "tests/gs/gs_test_util.h"

namespace
{
TEST(BoatsimSprayPicture, SprayBehindAFastBoat)
{
  console::SetSetting("CONSOLE_HOST_ROOT", BOATSIM_WORLD_DIR);
  boatsim::Options o;
  o.racers = 1;
  o.humans = 1;
  o.camera = 1;
  o.script = "0 0 1\n";
  std::string error;
  ASSERT_TRUE(boatsim::Start(o, &error)) << error;
  while (boatsim::FrameCount() < 120)
    boatsim::Frame();
  const RacerRecord& r = racer_Table[0];
  EXPECT_GT(r.physBoat.speedMph, 30.0f);
  // The bow throws its spray ahead and aside at the hull's speed; the stern's wake streams out
  // behind, the oldest of it far astern.
  const WorldOb* ob = r.worldOb.get();
  const float* fwd = &ob->orient.rot[6];
  uint32_t bow = 0, wake = 0, farAstern = 0, wakeAhead = 0;
  const uint32_t live = waterspray_Live();
  for (uint32_t i = 0; i < live; ++i)
  {
    const SprayParticle& s = *waterspray_Particle(static_cast<int>(i));
    const float along =
        (s.q[0] - ob->orient.pos[0]) * fwd[0] + (s.q[2] - ob->orient.pos[2]) * fwd[2];
    if (s.kind == 0)
      ++bow;
    else
    {
      ++wake;
      wakeAhead += along > 0.0f;
      farAstern += along < -30.0f;
    }
  }
  EXPECT_GT(bow, 5u);
  EXPECT_GT(wake, 20u);
  EXPECT_EQ(wakeAhead, 0u);
  EXPECT_GT(farAstern, 5u);

  const std::string shot = (std::filesystem::temp_directory_path() /
                            ("boatsim_spray_" + std::to_string(getpid()) + ".png"))
                               .string();
  ASSERT_TRUE(boatsim::WritePicture(shot));
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> got;
  ASSERT_TRUE(gstest::ReadPng(shot, w, h, got));
  std::filesystem::remove(shot);
  const std::string golden = "tests/boat/boatsim/golden/spray_behind_fast_boat.png";
  EXPECT_EQ(gstest::MatchGoldenPng(golden, w, h, got), "");
}
} // namespace
