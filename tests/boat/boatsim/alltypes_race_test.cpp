// alltypes_race_test.cpp -- the harness's race of every boat type: thirteen racers, one of each
// type, each put on the water at the high kind as the attract demo does; every one loads whole,
// deploys its booster, fires it with the button held while deployed and stows it again, on the
// course; the race run again in the same process agrees frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boat/sim/boattypes.h"
#include "boat/sim/racer.h"
#include "console/base/settings.h"
#include "tests/boat/boatsim/alltypes.h"
#include "tests/boat/boatsim/race.h"

namespace
{
constexpr uint32_t kFrames = 540;

struct Seen
{
  int maxState = 0;
  uint32_t deployed = 0, firing = 0, stowing = 0, backAtRest = 0;
};

std::vector<uint32_t> Race(std::vector<Seen>* seen, std::vector<int>* status,
                           std::vector<int>* kinds, std::vector<int>* boats)
{
  boatsim::Options o;
  o.racers = BOAT_TYPES;
  o.allTypes = true;
  std::string error;
  std::vector<uint32_t> hashes;
  EXPECT_TRUE(boatsim::Start(o, &error)) << error;
  if (!error.empty())
    return hashes;
  seen->assign(BOAT_TYPES, Seen{});
  status->clear();
  kinds->clear();
  boats->clear();
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    status->push_back(racerList[i]->loadStatus);
    kinds->push_back(racerList[i]->lodKind);
    boats->push_back(racerList[i]->boat);
  }
  while (boatsim::FrameCount() < kFrames)
  {
    hashes.push_back(boatsim::Frame());
    const uint32_t f = boatsim::FrameCount();
    for (uint32_t i = 0; i < racerCount; ++i)
    {
      const RacerRecord* r = racerList[i];
      Seen& s = (*seen)[i];
      const int state = r->physBoat.boosterState;
      s.maxState = state > s.maxState ? state : s.maxState;
      s.deployed += state == 2;
      // The fire: the button held while deployed, the physics boosting on it.
      s.firing += state == 2 && (r->controls.buttons & 2u) && r->physBoat.boostRequest;
      s.stowing += state == 3;
      s.backAtRest += f > boatsim::kBoostUntil && state == 0;
    }
  }
  return hashes;
}
} // namespace

TEST(BoatsimAllTypes, ThirteenTypesDeployFireAndStowAndTheRaceRepeats)
{
  console::SetSetting("CONSOLE_HOST_ROOT", BOATSIM_WORLD_DIR);
  std::vector<Seen> seen;
  std::vector<int> status, kinds, boats;
  const std::vector<uint32_t> first = Race(&seen, &status, &kinds, &boats);
  ASSERT_EQ(first.size(), kFrames);
  std::vector<int> every(BOAT_TYPES);
  for (int b = 0; b < BOAT_TYPES; ++b)
    every[b] = b;
  EXPECT_EQ(boats, every);
  EXPECT_EQ(status, std::vector<int>(BOAT_TYPES, 3));
  EXPECT_EQ(kinds, std::vector<int>(BOAT_TYPES, BOAT_LOD_HIGH));
  for (int b = 0; b < BOAT_TYPES; ++b)
  {
    SCOPED_TRACE(boatNames[b]);
    EXPECT_EQ(seen[b].maxState, 3);
    EXPECT_GT(seen[b].deployed, 60u);
    EXPECT_GT(seen[b].firing, 60u);
    EXPECT_GT(seen[b].stowing, 0u);
    EXPECT_GT(seen[b].backAtRest, 0u);
  }
  const boatsim::Checks& c = boatsim::GetChecks();
  EXPECT_EQ(c.noSectorFrames, 0u);
  EXPECT_EQ(c.capsizedFrames, 0u);
  // Every frame the same again.
  std::vector<Seen> again;
  const std::vector<uint32_t> second = Race(&again, &status, &kinds, &boats);
  EXPECT_EQ(second, first);
}
