// tracks_race_test.cpp -- races on the generated tracks 1 and 3 through the harness: on track 1
// the five fish schools swim their loops, the storm comes on at its tripwire and rumbles after
// the light animation's flashes, and the race view draws the low sun's flare once the display's
// depth test finds it clear, with glare as it nears the screen centre, and lightning over the
// basin at the second flash against a golden picture; on track 3 the two
// schools swim, the ambient craft wait beside the far straight and all start escorting the human
// as it comes by and run with it down the course, and the circling craft goes round its circler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "boat/sim/finale.h"
#include "boat/sim/fish.h"
#include "boat/sim/flare.h"
#include "boat/sim/nileslab.h"
#include "boat/sim/niletraps.h"
#include "boat/sim/physcraft.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "boat/sim/storm.h"
#include "console/base/settings.h"
#include "tests/boat/boatsim/census.h"
#include "tests/boat/boatsim/race.h"
#include "tests/boat/boatsim/view.h"
#include "tests/boat/support/game_standin.h"
#include "tests/gs/gs_test_util.h"

namespace
{
boatsim::Options Track(int number, bool view)
{
  console::SetSetting("CONSOLE_HOST_ROOT", BOATSIM_WORLD_DIR);
  boatsim::Options o;
  o.racers = 2;
  o.humans = 1;
  o.camera = 1;
  o.script = "0 0 1\n";
  o.track = number;
  o.course = number == 1 ? "HTRACK_1___" : "HTRACK_3___";
  o.view = view;
  return o;
}

struct School
{
  const FishSchoolRecord* record;
  float x, z;
};

std::vector<School> Schools()
{
  std::vector<School> out;
  for (WorldOb* ob : boatsim::ObjectsUpdatedBy(fish_UpdateSchool))
  {
    const auto* s = reinterpret_cast<const FishSchool*>(ob->racer.get());
    out.push_back({s ? s->record : nullptr, ob->orient.pos[0], ob->orient.pos[2]});
  }
  return out;
}

constexpr uint32_t kFrames = 1000;

// The race view's frame as the GS shows it against tests/boat/boatsim/golden/NAME.png
// (UPDATE_GOLDEN=1 rewrites it); "" when they agree.
std::string MatchGolden(const std::string& name)
{
  const std::string shot = (std::filesystem::temp_directory_path() /
                            ("boatsim_" + name + std::to_string(getpid()) + ".png"))
                               .string();
  if (!boatsim::WriteViewPicture(shot))
    return "cannot write " + shot;
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> got;
  const bool read = gstest::ReadPng(shot, w, h, got);
  std::filesystem::remove(shot);
  if (!read)
    return "cannot read " + shot;
  const std::string golden = "tests/boat/boatsim/golden/" + name + ".png";
  return gstest::MatchGoldenPng(golden, w, h, got);
}

int Count(const std::string& line)
{
  int n = 0;
  for (const std::string& l : boat_game::Log())
    n += l == line;
  return n;
}
} // namespace

TEST(BoatsimTracks, TrackOneFishStormAndTheSunsFlare)
{
  std::string error;
  ASSERT_TRUE(boatsim::Start(Track(1, true), &error)) << error;
  const std::vector<School> start = Schools();
  ASSERT_EQ(start.size(), 5u);
  std::set<int> numbers;
  for (const School& s : start)
  {
    ASSERT_NE(s.record, nullptr);
    EXPECT_EQ(s.record->number, 1);
    numbers.insert(static_cast<int>(s.record - fish_Schools));
  }
  EXPECT_EQ(numbers, (std::set<int>{0, 1, 2, 7, 8}));
  EXPECT_EQ(storm_State.active, 0) << "off until its tripwire";
  bool stormBefore = true;
  std::vector<uint32_t> rumbles; // the frames that sounded one
  while (boatsim::FrameCount() < 450)
  {
    const int before = Count("audio_Call 43 255 127 17 112");
    boatsim::Frame();
    if (boatsim::FrameCount() == 40)
      stormBefore = storm_State.active != 0;
    if (Count("audio_Call 43 255 127 17 112") > before)
      rumbles.push_back(boatsim::FrameCount());
    if (boatsim::FrameCount() == 150)
    {
      EXPECT_EQ(MatchGolden("track1_storm_view"), "");
    }
  }
  EXPECT_FALSE(stormBefore);
  // The schools have swum on their loops.
  const std::vector<School> now = Schools();
  ASSERT_EQ(now.size(), 5u);
  for (size_t i = 0; i < now.size(); ++i)
    EXPECT_GT(std::hypot(now[i].x - start[i].x, now[i].z - start[i].z), 50.0f) << i;
  // The human crossed the storm's tripwire: on, and the flashes brought rumbles.
  EXPECT_EQ(storm_State.active, 1);
  const boatsim::ViewStats& v = boatsim::GetViewStats();
  EXPECT_EQ(v.frames, 450u);
  EXPECT_GT(v.stormFrames, 300u);
  ASSERT_GE(rumbles.size(), 1u);
  for (size_t i = 1; i < rumbles.size(); ++i)
    EXPECT_GT(rumbles[i] - rumbles[i - 1], 31u) << "never within 31 frames of the last";
  // The sun ahead over open water: seen clear, its glare near the centre.
  EXPECT_GT(v.flareVisible, 400u);
  EXPECT_GT(v.glareFrames, 0u);
  EXPECT_LE(v.maxGlare, 0.12f);
  EXPECT_GT(v.maxGlare, 0.0f);
}

TEST(BoatsimTracks, TrackThreeFishAndTheAmbientCraft)
{
  std::string error;
  // The race view drawn over the last hundred frames: it changes nothing in the race (below).
  boatsim::Options o = Track(3, true);
  o.viewFrom = kFrames - 100;
  ASSERT_TRUE(boatsim::Start(o, &error)) << error;
  const std::vector<School> schools = Schools();
  ASSERT_EQ(schools.size(), 2u);
  for (const School& s : schools)
    EXPECT_EQ(s.record->number, 3);
  const std::vector<std::string> first = boatsim::CraftLines();
  ASSERT_EQ(first.size(), 9u) << "eight ambient craft and the circler: "
                              << testing::PrintToString(first);
  for (size_t i = 0; i < 8; ++i)
    EXPECT_NE(first[i].find(" waiting at "), std::string::npos) << first[i];
  EXPECT_EQ(first[8].rfind("circler 0 subtype 3", 0), 0u) << first[8];
  EXPECT_EQ(boatsim::CraftEscorting(), 0u);
  std::vector<WorldOb*> craft;
  std::vector<std::array<float, 3>> placed;
  for (uint32_t i = 0; i < racectl_State.craftCount; ++i)
  {
    craft.push_back(racectl_State.craft[i].get());
    placed.push_back({craft.back()->orient.pos[0], 0.0f, craft.back()->orient.pos[2]});
  }
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      EXPECT_GT(std::hypot(placed[i][0] - placed[j][0], placed[i][2] - placed[j][2]), 50.0f)
          << "craft " << j << " and " << i << " placed apart";
  std::vector<uint32_t> hashes;
  uint32_t most = 0;
  while (boatsim::FrameCount() < kFrames)
  {
    hashes.push_back(boatsim::Frame());
    most = std::max(most, boatsim::CraftEscorting());
  }
  EXPECT_EQ(most, 8u) << "the craft take up the human as it passes";
  // Awake when their escort starts, they ran with the human down the course and are on its
  // water still.
  for (size_t i = 0; i < craft.size(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_GT(
        std::hypot(craft[i]->orient.pos[0] - placed[i][0], craft[i]->orient.pos[2] - placed[i][2]),
        1000.0f);
    const Physicscraft* c = physcraft_Get(craft[i]);
    ASSERT_NE(c, nullptr);
    Sector* s = c->physBoat.path.worldSector.get();
    ASSERT_NE(s, nullptr);
    EXPECT_GT(craft[i]->orient.pos[1],
              water_GetHeight(s, craft[i]->orient.pos[0], craft[i]->orient.pos[2]) - 10.0f);
  }
  const std::vector<std::string> last = boatsim::CraftLines();
  ASSERT_EQ(last.size(), 9u);
  EXPECT_NE(last[8], first[8]) << "the circler has moved on";
  EXPECT_EQ(boatsim::GetViewStats().frames, 100u);
  // The same race again, without the view.
  ASSERT_TRUE(boatsim::Start(Track(3, false), &error)) << error;
  std::vector<uint32_t> again;
  while (boatsim::FrameCount() < kFrames)
    again.push_back(boatsim::Frame());
  EXPECT_EQ(again, hashes);
  EXPECT_EQ(boatsim::CraftLines(), last);
}

// The temple course (track 5) raced point to point by a human steering itself down the middle at
// full throttle, with a computer racer behind: the stampers drop at their tripwire, the middle
// drop block falls at its trigger, the gates' trigger swings both gates open and shut, the slab
// swings, the light circles, both sarcophagi that can fall fall in front of the human, the storm
// comes on and off at its tripwires, and the finale runs over its stretch with the beams; the
// human finishes at the course's end, and the race repeats frame for frame.
TEST(BoatsimTracks, TempleCourseRunsItsTrapsAndTheFinale)
{
  boatsim::Options o = Track(5, false);
  o.course = "HTEMPLE5___";
  o.pilot = true;
  o.laps = 1;
  struct Seen
  {
    int stampers[6] = {};
    int blocks[3] = {}, gates[2] = {};
    uint32_t gatesOpened[2] = {};
    int slab = 0, light = 0, sarcophagi[2] = {};
    uint32_t stormFrames = 0, stormSwitches = 0, beamFrames = 0, finaleFrom = 0;
    int finaleStep = 0;
    bool landingShown = false; // the landing piece active on the first impact
  };
  auto race = [&](std::vector<uint32_t>* hashes)
  {
    Seen seen;
    std::string error;
    EXPECT_TRUE(boatsim::Start(o, &error)) << error;
    EXPECT_EQ(race_State.looped, 0) << "the temple course runs point to point";
    EXPECT_EQ(sarcophagus_Table.count, 2);
    EXPECT_EQ(finale_State.stretchCount, 5);
    int storm = storm_State.active;
    while (boatsim::FrameCount() < 2600 && racer_Table[0].finishTime == 0.0f)
    {
      hashes->push_back(boatsim::Frame());
      const uint32_t f = boatsim::FrameCount();
      for (int k = 0; k < 6; ++k)
        if (nile_Stampers[k])
          seen.stampers[k] = std::max(seen.stampers[k], nile_Stampers[k]->state);
      for (int k = 0; k < 3; ++k)
        seen.blocks[k] = std::max(seen.blocks[k], nile_DropBlocks[k].state);
      seen.landingShown |=
          nile_DropBlocks[1].landing && !(nile_DropBlocks[1].landing->flags & WORLDOB_FROZEN);
      for (int k = 0; k < 2; ++k)
      {
        if (nile_Gates[k].state > 0 && seen.gates[k] == 0)
          seen.gatesOpened[k] = f;
        seen.gates[k] = std::max(seen.gates[k], nile_Gates[k].state);
      }
      seen.slab = std::max(seen.slab, nile_Slab ? nile_Slab->state : 0);
      seen.light = std::max(seen.light, nile_Light ? nile_Light->state : 0);
      for (int k = 0; k < 2; ++k)
        seen.sarcophagi[k] =
            std::max(seen.sarcophagi[k], sarcophagus_Table.entries[k].record->state);
      seen.stormFrames += storm_State.active != 0;
      seen.stormSwitches += storm_State.active != storm;
      storm = storm_State.active;
      if (finale_State.running && !seen.finaleFrom)
        seen.finaleFrom = f;
      seen.finaleStep = std::max(seen.finaleStep, finale_State.step);
      seen.beamFrames += finale_State.beam != 0;
    }
    return seen;
  };
  std::vector<uint32_t> hashes;
  const Seen seen = race(&hashes);
  for (int k = 0; k < 6; ++k)
    EXPECT_GE(seen.stampers[k], 2) << "stamper " << k << " dropped";
  EXPECT_EQ(seen.blocks[0], 0) << "its trigger lies off the human's line";
  EXPECT_GE(seen.blocks[1], 2) << "the middle block fell";
  EXPECT_TRUE(seen.landingShown);
  EXPECT_GE(seen.gates[0], 5) << "gate 61 opened and shut";
  EXPECT_GE(seen.gates[1], 5) << "gate 60 opened and shut";
  EXPECT_EQ(seen.gatesOpened[0], seen.gatesOpened[1]) << "one trigger starts both";
  EXPECT_EQ(seen.slab, 3) << "the slab swings";
  EXPECT_EQ(seen.light, 4) << "the light circles";
  EXPECT_EQ(seen.sarcophagi[0], 2);
  EXPECT_EQ(seen.sarcophagi[1], 2);
  // On at 60, off at 61, on by the finale's storm step, off at 204.
  EXPECT_EQ(seen.stormSwitches, 4u);
  EXPECT_GT(seen.stormFrames, 100u);
  EXPECT_GT(seen.finaleFrom, 0u);
  EXPECT_GT(seen.finaleStep, 115) << "past the last limb";
  EXPECT_GT(seen.beamFrames, 30u);
  EXPECT_GT(racer_Table[0].finishTime, 0.0f) << "the human reached the course's end";
  const boatsim::Checks& c = boatsim::GetChecks();
  EXPECT_EQ(c.capsizedFrames, 0u);
  EXPECT_EQ(c.noSectorFrames, 0u);
  // The same race again: the sarcophagi's shuffle and every trap the same.
  std::vector<uint32_t> again;
  const Seen second = race(&again);
  EXPECT_EQ(again, hashes);
  EXPECT_EQ(second.gatesOpened[0], seen.gatesOpened[0]);
  EXPECT_EQ(second.finaleFrom, seen.finaleFrom);
}
