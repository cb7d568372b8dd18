// racectl_test.cpp -- race control: rosters, styles and grid places, the boat rows, the pacing
// ramps, catch-up, shadows, schedules, far flags, the detail limit, the difficulty set-up, the
// win histories kept in the operator data, finished drones, and on the generated loop course
// the driver, the looped far gap and the slow-pace factor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboattrack/boattrack_builder.h"

namespace
{
// Start-up and a race start without a track: boats at the stand-in's grid places.
void Start(const std::vector<int>& humans = {2}, uint32_t options = 0, int track = 0)
{
  boat_fakes::Init(4u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  race_State.track = track;
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  boat_game::SetupGame(humans, options);
  boat_game::StartRace();
  testing::internal::GetCapturedStdout();
}

std::vector<RacerRecord*> Drones()
{
  std::vector<RacerRecord*> d;
  for (uint32_t i = 0; i < racerCount; ++i)
    if (!(racerList[i]->flags & RACER_FLAG_HUMAN))
      d.push_back(racerList[i]);
  return d;
}

void PlaceAt(RacerRecord* r, float x, float z)
{
  r->worldOb->orient.pos[0] = x;
  r->worldOb->orient.pos[2] = z;
}

std::string FlagsOf(const std::vector<RacerRecord*>& drones, uint32_t bits)
{
  std::string s;
  for (const RacerRecord* d : drones)
    s += (d->physBoat.controlFlags & bits) ? 'R' : '.';
  return s;
}
} // namespace

TEST(BoatRaceControl, RosterStylesGridAndBoatRows)
{
  Start({2});
  const std::vector<RacerRecord*> drones = Drones();
  ASSERT_EQ(drones.size(), 15u);
  EXPECT_EQ(racectl_State.raceControlOn, 1);
  const int roster[15] = {0, 4, 6, 3, 8, 5, 7, 1, 0, 4, 6, 3, 8, 5, 7};
  const uint32_t nextStyle[5] = {0, 2, 4, 0, 1}; // 1 -> 2 -> 4 -> 1
  for (size_t k = 0; k < drones.size(); ++k)
  {
    const RacerRecord* d = drones[k];
    SCOPED_TRACE(k);
    EXPECT_EQ(d->boat, roster[k]);
    EXPECT_EQ(d->droneOrder, k);
    EXPECT_EQ(d->gridPosition, k + 1); // after the shift: the human starts behind them
    EXPECT_EQ(d->controllerKind, RACECTL_FOLLOW_PATH);
    EXPECT_EQ(d->paceMode, RACECTL_PACE_SCHEDULE);
    EXPECT_TRUE(d->physBoat.controlFlags & PHYS_CTRL_COMPUTER);
    EXPECT_EQ(d->physBoat.path.driveInfo, console::ee::AddrOf(&d->controllerKind));
    EXPECT_GE(d->droneControl.preferredLane, 0.0f); // a synchronised lane with a human
    EXPECT_LT(d->droneControl.preferredLane, 1.0f);
    EXPECT_EQ(d->droneControl.lookAhead, 200.0f);
    EXPECT_EQ(d->droneControl.lane, 0.5f);
    if (k > 0)
    {
      EXPECT_EQ(d->droneControl.routeStyle, nextStyle[drones[k - 1]->droneControl.routeStyle]);
    }
  }
  const RacerRecord& human = racer_Table[0];
  EXPECT_EQ(human.gridPosition, 16u);
  EXPECT_FALSE(human.physBoat.controlFlags & PHYS_CTRL_COMPUTER);
  EXPECT_EQ(human.controllerKind, RACECTL_FOLLOW_PATH);

  // The boat rows: every row alike but for the steering gain and two spare values.
  struct Row
  {
    int boat;
    float steerGain, spare4, spare5;
  } rows[] = {{0, 2.0f, 0.5f, 1.0f}, {1, 1.8f, 1.0f, 1.0f}, {3, 2.0f, 1.0f, 0.6f},
              {5, 2.5f, 1.0f, 1.0f}, {6, 2.0f, 1.0f, 0.5f}, {8, 2.0f, 1.0f, 1.0f},
              {12, 2.0f, 0.5f, 1.0f}}; // boats past 8 take row 0
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.boat);
    DroneControl dc{};
    racectl_LoadBoatParams(row.boat, &dc);
    EXPECT_EQ(dc.cruiseSpeed, 400.0f);
    EXPECT_EQ(dc.throttleRate, 0.1f);
    EXPECT_EQ(dc.lookAheadMax, 400.0f);
    EXPECT_EQ(dc.sharpTurn, 10000.0f);
    EXPECT_EQ(dc.sharpTurnSpeed, 0.4f);
    EXPECT_EQ(dc.steerRate, 0.3f);
    EXPECT_EQ(dc.steerGain, row.steerGain);
    EXPECT_EQ(dc.spare2[0], 0.4f);
    EXPECT_EQ(dc.spare2[3], row.spare4);
    EXPECT_EQ(dc.spare2[4], row.spare5);
    EXPECT_EQ(dc.lookAhead, 0.0f); // outputs untouched
  }

  // The attract demo: no humans, the attract roster from the script's index, every lane 0.5.
  boat_game::SetupGame({2});
  for (uint32_t i = 0; i < racerCount; ++i)
    racerList[i]->flags = 0;
  humanCount = 0;
  racectl_AssignBoats(0, 6);
  racectl_StartRace();
  const int attract[6] = {3, 4, 6, 5, 1, 0};
  const uint32_t styles[3] = {1, 2, 4};
  for (int k = 0; k < 6; ++k)
  {
    EXPECT_EQ(racerList[k]->boat, attract[k]) << k;
    EXPECT_EQ(racerList[k]->gridPosition, static_cast<uint32_t>(k + 1)) << k;
    EXPECT_EQ(racerList[k]->droneControl.preferredLane, 0.5f) << k;
    EXPECT_EQ(racerList[k]->droneControl.routeStyle, styles[k % 3]) << k;
  }

  // Without computer racers race control stays off and leaves the records alone.
  Start({2, 3}, 1);
  EXPECT_EQ(racectl_State.raceControlOn, 0);
  EXPECT_EQ(racer_Table[0].controllerKind, 0);
  EXPECT_EQ(racer_Table[0].physBoat.path.driveInfo, 0u);
}

TEST(BoatRaceControl, AdjustmentRamps)
{
  Start();
  RacerRecord* d = Drones()[2];
  d->physBoat.path.distanceToGo = 10000.0f;
  struct Case
  {
    const char* what;
    float diff; // target - distance to go
    const RaceAdjustRamp* ramp;
    float start;
    std::vector<std::pair<int, float>> after; // frames, adjustment
  } cases[] = {
      // 300 ahead of the schedule: towards -1 by 0.02 a frame.
      {"300 ahead",
       300.0f,
       &racectl_ScheduleRamp,
       0.0f,
       {{1, -0.02f}, {25, -0.5f}, {50, -1.0f}, {80, -1.0f}}},
      {"600 ahead", 600.0f, &racectl_ScheduleRamp, 0.0f, {{50, -1.0f}}},
      {"150 ahead", 150.0f, &racectl_ScheduleRamp, 0.0f, {{25, -0.5f}, {40, -0.5f}}},
      {"300 behind", -300.0f, &racectl_ScheduleRamp, 0.0f, {{10, 0.2f}, {20, 0.4f}, {30, 0.4f}}},
      {"150 behind", -150.0f, &racectl_ScheduleRamp, 0.0f, {{20, 0.2f}}},
      {"on target", 0.0f, &racectl_ScheduleRamp, -0.5f, {{10, -0.3f}, {25, 0.0f}}},
      {"shadow 100 behind", -100.0f, &racectl_ShadowRamp, 0.0f, {{4, 0.2f}, {8, 0.4f}}},
      {"shadow 150 ahead", 150.0f, &racectl_ShadowRamp, 0.0f, {{10, -0.5f}}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    d->physBoat.speedAdjust = c.start;
    int frames = 0;
    for (const auto& [until, value] : c.after)
    {
      for (; frames < until; ++frames)
        racectl_AdjustToTarget(10000.0f + c.diff, d, c.ramp);
      EXPECT_NEAR(d->physBoat.speedAdjust, value, 1e-5f) << frames;
    }
  }
  // The ambient adjustment is set at once: 0.4 at 100 behind its target, -1 at 100 ahead.
  const float ambient[][2] = {{-100, 0.4f}, {-50, 0.2f},  {-500, 0.4f}, {0, 0.0f},
                              {50, -0.5f},  {100, -1.0f}, {300, -1.0f}};
  for (const auto& a : ambient)
  {
    racectl_SpeedToward(&d->physBoat.path, 10000.0f + a[0], 0.4f);
    EXPECT_FLOAT_EQ(d->physBoat.speedAdjust, a[1]) << a[0];
  }
  const PathTracker ref = []
  {
    PathTracker t{};
    t.distanceToGo = 10000.0f;
    return t;
  }();
  // Ambient leads keep 100 ahead of the reference boat (400 on track 4).
  float steer = 0, throttle = 0;
  d->physBoat.path.distanceToGo = 10000.0f; // level: 100 short of its place
  racectl_AmbientLead1(&ref, &d->physBoat.path, &d->droneControl, &steer, &throttle);
  EXPECT_FLOAT_EQ(d->physBoat.speedAdjust, 0.4f);
  d->physBoat.path.distanceToGo = 9700.0f; // 300 ahead
  racectl_AmbientLeadTrack4(&ref, &d->physBoat.path, &d->droneControl, &steer, &throttle);
  EXPECT_FLOAT_EQ(d->physBoat.speedAdjust, -1.0f);
  race_State.track = 4;
  racectl_AmbientLeadTrack4(&ref, &d->physBoat.path, &d->droneControl, &steer, &throttle);
  EXPECT_FLOAT_EQ(d->physBoat.speedAdjust, 0.4f);
  racectl_AmbientFollow(&ref, &d->physBoat.path, &d->droneControl, &steer, &throttle);
  EXPECT_EQ(d->physBoat.speedAdjust, 0.0f);
}

TEST(BoatRaceControl, CatchUpForTrailingHumans)
{
  struct Case
  {
    const char* what;
    float gap;        // the second human's distance to go past the leader's
    float leaderToGo; // the near-end distance is 4500 on track 0 (no path: no finish offset)
    int catchUp;
    float leader, other;
  } cases[] = {
      {"level", 0.0f, 20000.0f, 1, 0.0f, 0.0f},
      {"100 behind", 100.0f, 20000.0f, 1, 0.0f, 0.0f},
      {"just past 100", 100.5f, 20000.0f, 1, 0.0f, 0.1f},
      {"1550 behind", 1550.0f, 20000.0f, 1, 0.0f, 0.25f},
      {"3000 behind", 3000.0f, 20000.0f, 1, 0.0f, 0.4f},
      {"6000 behind", 6000.0f, 20000.0f, 1, 0.0f, 0.4f},
      {"3000 behind near the end", 3000.0f, 4499.0f, 1, 0.0f, 0.2f},
      {"3000 behind at the near-end distance", 3000.0f, 4500.0f, 1, 0.0f, 0.4f},
      {"catch-up off", 3000.0f, 20000.0f, 0, 0.0f, 0.0f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Start({2, 3}, c.catchUp ? 0 : 2);
    leadingHumanSlot = 0;
    racer_Table[0].physBoat.path.distanceToGo = c.leaderToGo;
    racer_Table[1].physBoat.path.distanceToGo = c.leaderToGo + c.gap;
    racer_Table[0].physBoat.speedAdjust = racer_Table[1].physBoat.speedAdjust = 9.0f;
    racectl_UpdatePacing();
    EXPECT_FLOAT_EQ(racer_Table[0].physBoat.speedAdjust, c.leader);
    EXPECT_NEAR(racer_Table[1].physBoat.speedAdjust, c.other, 1e-4f);
  }
}

TEST(BoatRaceControl, ShadowsTakeTheNearestDroneButNeverOrdersZeroAndOne)
{
  Start({2});
  const std::vector<RacerRecord*> d = Drones();
  RacerRecord& h = racer_Table[0];
  h.physBoat.path.distanceToGo = 5000.0f;
  placeCount = 16;
  placeOrder[0] = 0; // the human leads
  for (int i = 1; i < 16; ++i)
    placeOrder[i] = static_cast<uint8_t>(i);
  auto pace = [](int order, float at) { racectl_State.pace[order].paceDistance = at; };
  for (int o = 0; o < 15; ++o)
    pace(o, 20000.0f); // far from the human
  pace(0, 5000.0f);
  pace(1, 5000.0f);
  pace(2, 5120.0f); // gap -120
  pace(3, 4950.0f); // gap 50
  pace(4, 4500.0f); // gap 500: outside the window
  EXPECT_EQ(racectl_FindShadow(&h), d[3]);
  racectl_AssignShadows();
  EXPECT_EQ(d[3]->paceMode, RACECTL_PACE_SHADOW);
  EXPECT_EQ(d[3]->shadowedSlot, 0);
  EXPECT_EQ(d[0]->paceMode, RACECTL_PACE_SCHEDULE);
  EXPECT_EQ(d[1]->paceMode, RACECTL_PACE_SCHEDULE);
  // A nearer candidate takes over; then none is near and the shadow is given up.
  pace(2, 5010.0f);
  racectl_AssignShadows();
  EXPECT_EQ(d[2]->paceMode, RACECTL_PACE_SHADOW);
  EXPECT_EQ(d[3]->paceMode, RACECTL_PACE_SCHEDULE);
  pace(2, 20000.0f);
  pace(3, 20000.0f);
  EXPECT_EQ(racectl_FindShadow(&h), nullptr);
  racectl_AssignShadows();
  for (const RacerRecord* r : d)
    EXPECT_EQ(r->paceMode, RACECTL_PACE_SCHEDULE) << r->slot;
  // Ties go to the earliest; a shadowing drone chases 50 ahead of the human on its own ramp.
  pace(5, 5030.0f);
  pace(6, 4970.0f);
  racectl_AssignShadows();
  EXPECT_EQ(d[5]->paceMode, RACECTL_PACE_SHADOW);
  EXPECT_EQ(d[6]->paceMode, RACECTL_PACE_SCHEDULE);
  d[5]->physBoat.path.distanceToGo = 5050.0f; // 100 behind its target
  d[5]->physBoat.speedAdjust = 0.0f;
  racectl_State.paceStarted = 1;
  racectl_UpdatePacing();
  EXPECT_EQ(d[5]->paceMode, RACECTL_PACE_SHADOW);
  EXPECT_FLOAT_EQ(d[5]->physBoat.speedAdjust, 0.05f);
}

TEST(BoatRaceControl, SchedulesFromBaseTimesAndTheLeadersPace)
{
  // Track 0 (base 98, slow 178), the human in boat 2 (no handicap), 50 %: offset 10.
  Start({2});
  const std::vector<RacerRecord*> d = Drones();
  EXPECT_EQ(racectl_State.bestHandicap, 0.0f);
  EXPECT_EQ(racectl_State.difficultyOffset, 10.0f);
  for (RacerRecord* r : d)
    r->physBoat.path.distanceToGo = 10000.0f;
  RacerRecord& h = racer_Table[0];
  h.physBoat.path.startDistanceToGo = 10000.0f;
  h.physBoat.path.distanceToGo = 10000.0f;
  leadingHumanSlot = 0;
  race_State.clock = 0.0f;
  racectl_UpdatePacing();
  EXPECT_EQ(racectl_State.paceStarted, 1);
  for (int k = 0; k < 15; ++k)
  {
    const PaceSlot& p = racectl_State.pace[k];
    EXPECT_EQ(p.slotOffset, 3.0f * k) << k;
    EXPECT_EQ(p.targetTime, 108.0f + 3.0f * k) << k;
    EXPECT_EQ(p.startDistance, 10000.0f) << k;
    EXPECT_EQ(p.finishDistance, 0.0f) << k;
  }
  // Half-way through the schedule time, slot 0 should be half-way down the course.
  race_State.clock = 0.5f;
  racectl_State.nextPaceUpdate = 1.0f;
  racectl_UpdatePacing();
  EXPECT_FLOAT_EQ(racectl_State.pace[0].paceDistance, 10000.0f - 10000.0f * 0.5f / 108.0f);

  // The leader half-way (w = 0.5) after t seconds: projected race time 2t.
  struct Case
  {
    float t;
    float target0, target5; // slots 0 and 5 after one update (at most 5 s a step)
  } cases[] = {
      {50.0f, 103.0f, 118.0f},  // projected 100 <= fast 108: pace 100
      {54.0f, 108.0f, 123.0f},  // projected 108 = fast: pace 108
      {60.0f, 103.0f, 118.0f},  // projected 120: r = 0.15, m = 11.25, pace 99.375
      {150.0f, 113.0f, 128.0f}, // projected 300 >= slow 188: pace 188
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.t);
    for (int k = 0; k < 15; ++k)
      racectl_State.pace[k].targetTime = 108.0f + 3.0f * k;
    h.physBoat.path.distanceToGo = 5000.0f;
    race_State.clock = c.t;
    racectl_UpdateSchedules();
    EXPECT_NEAR(racectl_State.pace[0].targetTime, c.target0, 1e-3f);
    EXPECT_NEAR(racectl_State.pace[5].targetTime, c.target5, 1e-3f);
  }
  // Between the two: a projection of 120 with the leader a quarter of the way (w = 0.25).
  for (int k = 0; k < 15; ++k)
    racectl_State.pace[k].targetTime = 100.0f;
  h.physBoat.path.distanceToGo = 7500.0f;
  race_State.clock = 30.0f; // (10000 / (2500 / 30)) = 120
  racectl_UpdateSchedules();
  // pace = 0.75 (120 - 30) + 0.25 (120 - 11.25) = 67.5 + 27.1875 = 94.6875
  EXPECT_NEAR(racectl_State.pace[0].targetTime, 95.0f, 1e-3f);
  EXPECT_NEAR(racectl_State.pace[1].targetTime, 97.6875f, 1e-3f);
  // A leader who has not moved from the start changes nothing.
  h.physBoat.path.distanceToGo = 10000.0f;
  racectl_UpdateSchedules();
  EXPECT_NEAR(racectl_State.pace[1].targetTime, 97.6875f, 1e-3f);
}

TEST(BoatRaceControl, FarFlagsByGapWithHysteresis)
{
  Start({2});
  RacerRecord* d = Drones()[0];
  racer_Table[0].physBoat.path.distanceToGo = 50000.0f;
  struct Case
  {
    float gap; // drone's distance to go minus the player's: positive behind
    uint32_t before, after;
  } cases[] = {
      {12001, 0, 1}, {12000, 0, 0}, {11000, 1, 1}, {11000, 0, 0}, {9999, 1, 0}, {10000, 1, 1},
      {-2001, 0, 1}, {-2000, 0, 0}, {-1700, 1, 1}, {-1599, 1, 0}, {0, 1, 0},
  };
  for (const Case& c : cases)
  {
    d->physBoat.visFlags = c.before | 0x2; // bit 1 is not race control's
    d->physBoat.path.distanceToGo = 50000.0f + c.gap;
    racectl_UpdateFarFlags();
    EXPECT_EQ(d->physBoat.visFlags, c.after | 0x2) << c.gap << " from " << c.before;
  }
}

TEST(BoatRaceControl, DetailLimitRunsAtMostThreeDronesPerHumanInFull)
{
  Start({2});
  const std::vector<RacerRecord*> d = Drones();
  PlaceAt(&racer_Table[0], 0.0f, 0.0f);
  for (size_t i = 0; i < d.size(); ++i)
    PlaceAt(d[i], 0.0f, 5000.0f); // far
  auto clearNew = [&]
  {
    for (RacerRecord* r : d)
      r->physBoat.controlFlags &= ~RACECTL_CTRL_REDUCED_NEW;
  };
  // Five drones near: the three nearest stay in full; of two alike the earlier is dropped.
  PlaceAt(d[0], 0.0f, 300.0f);
  PlaceAt(d[1], 0.0f, 100.0f);
  PlaceAt(d[2], 300.0f, 0.0f); // as near as d[0]
  PlaceAt(d[3], 0.0f, 600.0f);
  PlaceAt(d[4], 0.0f, -200.0f);
  racectl_LimitDroneDetail();
  EXPECT_EQ(FlagsOf(d, RACECTL_CTRL_REDUCED), "R..R." + std::string(10, 'R'));
  EXPECT_EQ(FlagsOf(d, RACECTL_CTRL_REDUCED_NEW), "R..R." + std::string(10, 'R'));
  clearNew();
  // Nothing changed: no change bits.
  racectl_LimitDroneDetail();
  EXPECT_EQ(FlagsOf(d, RACECTL_CTRL_REDUCED_NEW), std::string(15, '.'));
  // A reduced drone comes back inside 500 (d[0] at 300), not at 550 (d[3]).
  PlaceAt(d[3], 0.0f, 550.0f);
  PlaceAt(d[4], 0.0f, 5000.0f);
  racectl_LimitDroneDetail();
  EXPECT_EQ(FlagsOf(d, RACECTL_CTRL_REDUCED), "...RR" + std::string(10, 'R'));
  EXPECT_EQ(FlagsOf(d, RACECTL_CTRL_REDUCED_NEW), "R...R" + std::string(10, '.'));
  clearNew();
  // A full drone stays full at 700; a reduced one at 499 takes the place d[1] leaves.
  PlaceAt(d[0], 0.0f, 700.0f);
  PlaceAt(d[3], 0.0f, 499.0f);
  PlaceAt(d[1], 0.0f, 5000.0f);
  racectl_LimitDroneDetail();
  EXPECT_EQ(FlagsOf(d, RACECTL_CTRL_REDUCED), ".R..R" + std::string(10, 'R'));
  EXPECT_EQ(FlagsOf(d, RACECTL_CTRL_REDUCED_NEW), ".R.R." + std::string(10, '.'));
  PlaceAt(d[0], 0.0f, 701.0f);
  racectl_LimitDroneDetail();
  EXPECT_TRUE(d[0]->physBoat.controlFlags & RACECTL_CTRL_REDUCED);
  // Two humans allow six.
  Start({2, 3});
  const std::vector<RacerRecord*> d2 = Drones();
  ASSERT_EQ(d2.size(), 14u);
  PlaceAt(&racer_Table[0], 0.0f, 0.0f);
  PlaceAt(&racer_Table[1], 10000.0f, 0.0f);
  for (size_t i = 0; i < d2.size(); ++i)
    PlaceAt(d2[i], (i % 2) ? 10000.0f : 0.0f, 10.0f * static_cast<float>(i + 1));
  racectl_LimitDroneDetail();
  EXPECT_EQ(FlagsOf(d2, RACECTL_CTRL_REDUCED), "......" + std::string(8, 'R'));
}

TEST(BoatRaceControl, DifficultySetUp)
{
  struct Case
  {
    const char* what;
    int track, boat, percent, extra, autoDifficulty, targetPercent;
    float trackRate, overallRate;
    float handicap, offset, trackCloseness, overallCloseness;
  } cases[] = {
      {"50 %, boat 2", 0, 2, 50, 0, 0, 20, 0, 0, 0, 10, 0, 0},
      {"100 %, boat 4", 0, 4, 100, 0, 0, 20, 0, 0, 8, 0, 0, 0},
      {"0 %, boat 4", 0, 4, 0, 0, 0, 20, 0, 0, 8, 25, 0, 0},
      {"25 %", 0, 4, 25, 0, 0, 20, 0, 0, 8, 17.5f, 0, 0},
      {"one extra challenge", 0, 4, 50, 1, 0, 20, 0, 0, 8, 1, 0, 0},
      {"never faster than the handicap", 0, 4, 50, 4, 0, 20, 0, 0, 8, -8, 0, 0},
      {"track 5, boat 4", 5, 4, 50, 0, 0, 20, 0, 0, 13, 10, 0, 0},
      {"track 7, boat 3", 7, 3, 50, 0, 0, 20, 0, 0, 10, 10, 0, 0},
      // Without auto difficulty the target rate is 1: only a perfect record is close.
      {"no auto, rate 0.99", 0, 4, 50, 0, 0, 20, 0.99f, 0.9f, 8, 10, 0.333333f, 0.0f},
      {"no auto, perfect", 0, 4, 50, 0, 0, 20, 1.0f, 0.0f, 8, 10, 1.0f, 0.0f},
      // Auto difficulty at the target win rate: 0.9 of the range taken off.
      {"auto at the target", 0, 4, 50, 0, 1, 20, 0.2f, 0.0f, 8, 10 - 0.9f * 18, 1.0f, 0.0f},
      // Kept as the pacing has it: just below the target the closeness starts from about 0
      // and climbs back to 1 at 0.03 below; further below it is 0.
      {"auto just below", 0, 4, 50, 0, 1, 20, 0.199f, 0.1f, 8, 10 - 0.9f * 18 * 0.0333333f,
       0.0333333f, 0.0f},
      {"auto 0.029 below", 0, 4, 50, 0, 1, 20, 0.171f, 0.0f, 8, 10 - 0.9f * 18 * 0.966667f,
       0.966667f, 0.0f},
      {"auto far below", 0, 4, 50, 0, 1, 20, 0.1f, 0.15f, 8, 10, 0.0f, 0.0f},
      {"auto, overall closer", 0, 4, 50, 0, 1, 20, 0.1f, 0.5f, 8, 10 - 0.9f * 18, 0.0f, 1.0f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Start({c.boat}, 0, c.track);
    racectl_SetupDifficulty(c.percent, c.extra, c.autoDifficulty, c.targetPercent, c.trackRate,
                            c.overallRate);
    EXPECT_EQ(racectl_State.bestHandicap, c.handicap);
    EXPECT_NEAR(racectl_State.difficultyOffset, c.offset, 1e-4f);
    EXPECT_NEAR(racectl_State.trackWinCloseness, c.trackCloseness, 1e-4f);
    EXPECT_NEAR(racectl_State.overallWinCloseness, c.overallCloseness, 1e-4f);
    EXPECT_FLOAT_EQ(racectl_State.targetWinRate,
                    c.autoDifficulty ? c.targetPercent / 100.0f : 1.0f);
    EXPECT_EQ(racectl_State.paceStarted, 0);
    EXPECT_EQ(racectl_State.nextPaceUpdate, 1.0f);
  }
  // The best of several humans' handicaps; the looped tracks' times follow the lap count.
  Start({4, 1, 3}, 0, 11);
  race_State.laps = 4;
  racectl_SetupDifficulty(50, 0, 0, 20, 0, 0);
  EXPECT_EQ(racectl_State.bestHandicap, 3.0f);
  EXPECT_EQ(racectl_State.tracks[10].baseTime, 132.0f);
  EXPECT_EQ(racectl_State.tracks[11].baseTime, 140.0f);
  EXPECT_EQ(racectl_State.tracks[11].slowTime, 220.0f);
  EXPECT_EQ(racectl_State.tracks[11].nearEnd, 1000.0f);
  racectl_StartupPacing();
  EXPECT_EQ(racectl_State.tracks[11].baseTime, 35.0f);
  EXPECT_EQ(racectl_State.tracks[12].slowTime, 113.0f);
  EXPECT_EQ(racectl_State.targetWinRate, 0.2f);
  EXPECT_EQ(racectl_GetHandicap(2, 3), 7.0f);
  EXPECT_EQ(racectl_GetHandicap(8, 8), 8.0f);
  EXPECT_EQ(racectl_GetHandicap(13, 0), 0.0f);
}

TEST(BoatRaceControl, WinHistoriesRoundTripThroughTheOperatorBlock)
{
  Start({2}, 0, 3);
  uint8_t* block = opdata_WinHistoryBlock();
  std::memset(block, 0, RACECTL_WIN_BLOCK_BYTES);
  racectl_StartupPacing();
  float trackRate = -1, overall = -1, o3 = -1, o4 = -1;
  // 20 races (every third won) are too few for a rate; the 21st makes one.
  for (int race = 0; race < 20; ++race)
    racectl_RecordResult(1, race % 3 == 0 ? 1 : 2);
  racectl_GetWinRates(3, &trackRate, &overall, &o3, &o4);
  EXPECT_EQ(trackRate, 0.0f);
  EXPECT_EQ(overall, 0.0f);
  EXPECT_EQ(o3, 0.0f);
  EXPECT_EQ(o4, 0.0f);
  racectl_RecordResult(0, 1); // not finished: no win, whatever the place
  racectl_GetWinRates(3, &trackRate, &overall, nullptr, nullptr);
  EXPECT_FLOAT_EQ(trackRate, 7.0f / 21.0f);
  EXPECT_FLOAT_EQ(overall, 7.0f / 21.0f);
  // One race on another track: only the overall history sees it.
  race_State.track = 4;
  racectl_RecordResult(1, 1);
  racectl_GetWinRates(3, &trackRate, &overall, nullptr, nullptr);
  EXPECT_FLOAT_EQ(trackRate, 7.0f / 21.0f);
  EXPECT_FLOAT_EQ(overall, 8.0f / 22.0f);
  racectl_GetWinRates(4, &trackRate, nullptr, nullptr, nullptr);
  EXPECT_EQ(trackRate, 0.0f);

  // The operator block holds the saved states: the overall one has the latest race's bit.
  int32_t state[3];
  float sums[2];
  std::memcpy(state, block, 12);
  std::memcpy(sums, block + 12, 8);
  EXPECT_EQ(state[0], RACECTL_WIN_CAPACITY);
  EXPECT_EQ(state[1], 22);
  EXPECT_EQ(state[2], 22);
  EXPECT_EQ(sums[0], 8.0f);
  EXPECT_FLOAT_EQ(sums[1], 8.0f / 22.0f);
  const uint8_t* bits = block + RACECTL_WIN_STATE_BYTES;
  EXPECT_TRUE(bits[21 >> 3] & (1u << (21 & 7)));  // race 22: won
  EXPECT_FALSE(bits[20 >> 3] & (1u << (20 & 7))); // race 21: not finished
  const uint8_t* track3 = block + 4 * RACECTL_WIN_HISTORY_BYTES;
  std::memcpy(state, track3, 12);
  EXPECT_EQ(state[1], 21);

  // Power off and on: the histories come back from the operator data.
  std::vector<uint8_t> saved(block, block + RACECTL_WIN_BLOCK_BYTES);
  racectl_State = RaceControlState{};
  racectl_StartupPacing();
  racectl_GetWinRates(3, &trackRate, &overall, nullptr, nullptr);
  EXPECT_FLOAT_EQ(trackRate, 7.0f / 21.0f);
  EXPECT_FLOAT_EQ(overall, 8.0f / 22.0f);
  racectl_RecordResult(1, 1);
  racectl_GetWinRates(4, nullptr, &overall, nullptr, nullptr);
  EXPECT_FLOAT_EQ(overall, 9.0f / 23.0f);

  // A full history forgets its oldest race: a stored history of capacity 4, all won.
  std::memset(block, 0, RACECTL_WIN_BLOCK_BYTES);
  const int32_t four[3] = {4, 4, 0};
  const float allWon[2] = {4.0f, 1.0f};
  std::memcpy(block, four, 12);
  std::memcpy(block + 12, allWon, 8);
  block[RACECTL_WIN_STATE_BYTES] = 0x0F;
  racectl_StartupPacing();
  for (int race = 0; race < 3; ++race)
    racectl_RecordResult(1, 2);
  EXPECT_FLOAT_EQ(racectl_State.overallWins.average, 0.25f);
  EXPECT_EQ(racectl_State.overallWins.count, 4);

  // Operator data that would index past the bit buffer start a fresh history instead.
  struct Bad
  {
    int32_t capacity, count, next;
    float sum;
  } bad[] = {{1000, 0, 0, 0}, {8, 9, 0, 0}, {8, 4, 8, 2}, {8, 4, -1, 2},
             {8, 4, 1, NAN},  {8, 2, 1, 3}, {0, 0, 0, 0}};
  for (const Bad& b : bad)
  {
    SCOPED_TRACE(b.capacity);
    std::memset(block, 0xA5, RACECTL_WIN_BLOCK_BYTES);
    std::memcpy(block, &b, sizeof(b));
    racectl_StartupPacing();
    EXPECT_EQ(racectl_State.overallWins.capacity, RACECTL_WIN_CAPACITY);
    EXPECT_EQ(racectl_State.overallWins.count, 0);
    racectl_RecordResult(1, 1);
    EXPECT_EQ(racectl_State.overallWins.average, 1.0f);
  }
  std::memset(block, 0, RACECTL_WIN_BLOCK_BYTES);
}

TEST(BoatRaceControl, FinishedDronesPeelOffAndStop)
{
  Start({2});
  RacerRecord* d = Drones()[0];
  struct Case
  {
    int order;
    float sinceFinish;
    float steer, throttle;
  } cases[] = {
      {0, -1.0f, 0.1f, 0.5f},     {0, 0.0f, 0.1f, 0.5f},
      {0, 3.5f, 0.05f, 0.25f},    {0, 7.0f, 0.0f, 0.0f},
      {0, 7.5f, 0.0f, 0.0f},      {1, 0.0f, -0.115625f, 0.5f},
      {14, 0.0f, 0.31875f, 0.5f}, {14, 1.75f, 0.0f, 0.0f},
      {14, 1.8f, 0.0f, 0.0f},     {2, 6.25f / 2, 0.065625f, 0.25f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.order << " at " << c.sinceFinish);
    d->droneOrder = static_cast<uint8_t>(c.order);
    d->finishTime = 100.0f;
    race_State.clock = 100.0f + c.sinceFinish;
    racectl_SetFinished(&d->controllerKind);
    EXPECT_EQ(d->controllerKind, RACECTL_FINISHED);
    racectl_UpdateAll();
    EXPECT_NEAR(d->controls.steerRaw, c.steer, 1e-6f);
    EXPECT_NEAR(d->controls.throttleRaw, c.throttle, 1e-6f);
  }
  // Idle and no-controller kinds give no new controls; a driving drone without a path sector
  // neither.
  for (uint8_t kind : {RACECTL_IDLE, RACECTL_NONE, RACECTL_FOLLOW_PATH})
  {
    controls_SetSteerThrottle(&d->controls, 0.25f, 0.75f);
    d->controllerKind = kind;
    racectl_UpdateAll();
    EXPECT_EQ(d->controls.steerRaw, 0.25f) << int(kind);
    EXPECT_EQ(d->controls.throttleRaw, 0.75f) << int(kind);
  }
}

namespace
{
boattrack::Course s_course;

// The loop course placed and its path set up, one human and 15 drones started on it.
void StartOnLoop()
{
  boat_fakes::Init(8u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  testing::internal::CaptureStdout();
  boat_game::RunStartup();
  water_Init();
  path_Startup();
  s_course = boattrack::LoopCourse();
  race_State.looped = 1;
  race_State.laps = 3;
  race_State.phase = 4;
  ASSERT_EQ(sector_LoadCache(boat_fakes::PlaceTrack(boattrack::TrackEntry(s_course)), 0), 1);
  ASSERT_EQ(path_SetUpTrack(), 1);
  boat_game::SetupGame({2});
  boat_game::StartRace();
  testing::internal::GetCapturedStdout();
}

// Puts a racer on line i's band centre facing line i + 1, moving along at speed (per second),
// its tracker in the path sector there; false when no path sector holds that point (the fork
// round the island).
bool TryPutOnLine(RacerRecord* r, int line, float speed)
{
  float x0, z0, x1, z1;
  boattrack::BandCentre(s_course, line, &x0, &z0);
  boattrack::BandCentre(s_course, line + 1, &x1, &z1);
  float f[2] = {x1 - x0, z1 - z0};
  racectl_Normalize2D(f);
  WorldOb* ob = r->worldOb.get();
  std::memset(ob->orient.rot, 0, sizeof(ob->orient.rot));
  ob->orient.rot[0] = f[1];
  ob->orient.rot[2] = -f[0];
  ob->orient.rot[4] = 1.0f;
  ob->orient.rot[6] = f[0];
  ob->orient.rot[8] = f[1];
  const float p[3] = {x0 + 0.25f * (x1 - x0), 0.0f, z0 + 0.25f * (z1 - z0)};
  ob->orient.pos[0] = p[0];
  ob->orient.pos[1] = 0.0f;
  ob->orient.pos[2] = p[2];
  PathSector* s = nullptr;
  if (!path_FindSector(&s, p[0], p[2], nullptr) || !s)
    return false;
  path_InitTracker(s, p, &r->physBoat.path);
  float dir[2];
  path_GetDirectionAt(s, r->physBoat.path.fraction, dir);
  RigidBody* body = r->worldOb->body.get();
  r->physBoat.body = body;
  body->LinearVelocity_WS[0] = speed * dir[0];
  body->LinearVelocity_WS[2] = speed * dir[1];
  return true;
}

void PutOnLine(RacerRecord* r, int line, float speed)
{
  ASSERT_TRUE(TryPutOnLine(r, line, speed)) << line;
}
} // namespace

TEST(BoatRaceControl, DriverOnTheLoop)
{
  StartOnLoop();
  RacerRecord* d = Drones()[0];
  // On the first straight: full throttle below the cruise speed, and with the pacing's full
  // slow-down (-1) a target speed of 0.2 of it: 80 at 100 ft/s gives 1 - 2 x 20 / 100.
  struct Case
  {
    const char* what;
    float speed;
    float adjust;
    uint32_t flags;
    float throttle; // after 12 frames
  } cases[] = {
      {"100 ft/s", 100.0f, 0.0f, 0, 1.0f},
      {"100 ft/s, boosted", 100.0f, 0.4f, 0, 1.0f},
      {"100 ft/s, slowed fully", 100.0f, -1.0f, 0, 0.6f},
      {"100 ft/s, slowed half", 100.0f, -0.5f, 0, 1.0f}, // 0.5 x 400 = 200 > 100
      {"500 ft/s", 500.0f, 0.0f, 0, 0.6f},               // 1 - 2 x 100 / 500
      {"reversing", -50.0f, 0.0f, 0, 0.4f},
      {"reduced, per frame", 500.0f / 30.0f, 0.0f, RACECTL_CTRL_REDUCED, 0.6f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    racectl_InitDroneControl(&d->droneControl);
    d->droneControl.narrowChannel = 0.0f; // no slowing for turns here
    d->controllerKind = RACECTL_FOLLOW_PATH;
    d->physBoat.speedAdjust = c.adjust;
    d->physBoat.controlFlags = PHYS_CTRL_COMPUTER | c.flags;
    PutOnLine(d, 2, c.speed);
    for (int frame = 0; frame < 12; ++frame)
      racectl_UpdateAll();
    EXPECT_NEAR(d->droneControl.throttle, c.throttle, 1e-5f);
    EXPECT_NEAR(d->controls.throttleRaw, c.throttle, 1e-5f);
    // The throttle moves by at most 0.1 a frame.
    racectl_InitDroneControl(&d->droneControl);
    racectl_UpdateAll();
    EXPECT_NEAR(d->controls.throttleRaw, std::fmin(0.1f, c.throttle), 1e-6f);
  }
  // Steering: the lane across the band changes it; a boat turned a quarter off the course to
  // either side steers back by the most a frame allows (0.3), the look-ahead moving 10 a frame
  // towards its speed's distance (300 at 100 ft/s).
  float steerFor[2];
  for (int side = 0; side < 2; ++side)
  {
    racectl_InitDroneControl(&d->droneControl);
    PutOnLine(d, 2, 100.0f);
    racectl_SetPreferredLane(&d->droneControl, side ? 1.0f : 0.0f);
    d->droneControl.lane = side ? 1.0f : 0.0f;
    d->droneControl.steerRate = 2.0f; // the aim itself, not its first step
    d->droneControl.steerGain = 1.0f;
    racectl_UpdateAll();
    steerFor[side] = d->controls.steerRaw;
    EXPECT_FLOAT_EQ(d->droneControl.lookAhead, 210.0f);
  }
  // 160 apart across the band seen from 210 back.
  EXPECT_GT(std::fabs(steerFor[0] - steerFor[1]), 0.3f) << steerFor[0] << " " << steerFor[1];
  racectl_LoadBoatParams(d->boat, &d->droneControl);
  for (float turned : {1.0f, -1.0f})
  {
    racectl_InitDroneControl(&d->droneControl);
    PutOnLine(d, 2, 100.0f);
    float* rot = d->worldOb->orient.rot;
    const float fx = rot[6], fz = rot[8];
    rot[6] = turned * fz;
    rot[8] = -turned * fx;
    racectl_UpdateAll();
    EXPECT_FLOAT_EQ(d->controls.steerRaw, -0.3f * turned) << turned;
  }
  // Without a path sector the drone keeps its controls.
  controls_SetSteerThrottle(&d->controls, 0.5f, 0.5f);
  d->physBoat.path.sector = nullptr;
  racectl_UpdateAll();
  EXPECT_EQ(d->controls.steerRaw, 0.5f);
}

TEST(BoatRaceControl, DriverSlowsForSharpTurnsInNarrowWater)
{
  StartOnLoop();
  RacerRecord* d = Drones()[0];
  // Every line's turn ahead as the driver measures it; the course has gentle and sharp ones.
  int tested = 0;
  for (int line = 0; line + 1 < static_cast<int>(s_course.lines.size()); ++line)
  {
    SCOPED_TRACE(line);
    racectl_InitDroneControl(&d->droneControl);
    d->controllerKind = RACECTL_FOLLOW_PATH;
    d->physBoat.speedAdjust = 0.0f;
    d->physBoat.controlFlags = PHYS_CTRL_COMPUTER;
    if (!TryPutOnLine(d, line, 0.0f))
      continue;
    const PathTracker& t = d->physBoat.path;
    float narrowest = 0.0f;
    const DroneControl& dc = d->droneControl;
    const float turn =
        std::fabs(path_GetTurnAhead(&narrowest, t.sector.get(), t.fraction, dc.routeStyle,
                                    dc.turnCheckAhead, dc.turnCheckSpan));
    float factor = 1.0f;
    if (narrowest < dc.narrowChannel && turn > dc.gentleTurn)
      factor = turn >= dc.sharpTurn ? dc.sharpTurnSpeed
                                    : 1.0f - (1.0f - dc.sharpTurnSpeed) * (turn - dc.gentleTurn) /
                                                 (dc.sharpTurn - dc.gentleTurn);
    tested += factor < 1.0f ? 1 : 0;
    // 100 ft/s over the slowed target speed: throttle 1 - 2 x 100 / forward.
    const float forward = 400.0f * factor + 100.0f;
    PutOnLine(d, line, forward);
    for (int frame = 0; frame < 12; ++frame)
      racectl_UpdateAll();
    EXPECT_NEAR(d->droneControl.throttle, 1.0f - 200.0f / forward, 2e-3f)
        << "turn " << turn << " narrowest " << narrowest;
  }
  EXPECT_GT(tested, 0);
}

TEST(BoatRaceControl, FinishedOnALoopedTrackDrivesOnAtHalfThrottle)
{
  StartOnLoop();
  race_State.track = 10;
  RacerRecord* d = Drones()[0];
  PutOnLine(d, 2, 100.0f);
  d->physBoat.speedAdjust = -1.0f;
  d->finishTime = 1.0f;
  race_State.clock = 100.0f; // long past any fade
  racectl_SetFinished(&d->controllerKind);
  for (int frame = 0; frame < 3; ++frame)
    racectl_UpdateAll();
  EXPECT_EQ(d->controls.throttleRaw, 0.5f);
  EXPECT_EQ(d->physBoat.speedAdjust, 0.0f);
  EXPECT_NE(d->controls.steerRaw, 0.0f);
  EXPECT_EQ(d->controls.steerRaw, d->droneControl.steer);
  // Without a sector it gets nothing new.
  controls_SetSteerThrottle(&d->controls, 0.25f, 0.75f);
  d->physBoat.path.sector = nullptr;
  racectl_UpdateAll();
  EXPECT_EQ(d->controls.throttleRaw, 0.75f);
}

TEST(BoatRaceControl, LoopedFarGapTakesTheShorterWayRound)
{
  StartOnLoop();
  const float lap = path_GetEndDistance();
  ASSERT_GT(lap, 4000.0f);
  RacerRecord* d = Drones()[0];
  PhysBoat& local = racer_Table[0].physBoat;
  local.path.lapDistanceToGo = 500.0f;
  struct Case
  {
    float droneLapToGo;
    uint32_t before, after;
  } cases[] = {
      {500.0f + lap - 2500.0f, 0, 1}, // behind by lap - 2500, the shorter way 2500 ahead
      {500.0f + lap - 1000.0f, 1, 0}, // 1000 ahead the shorter way
      {500.0f + lap / 2.0f - 1.0f, 1, lap / 2.0f - 1.0f < 10000.0f ? 0u : 1u},
      {500.0f - 300.0f, 1, 0},
  };
  for (const Case& c : cases)
  {
    d->physBoat.visFlags = c.before;
    d->physBoat.path.lapDistanceToGo = c.droneLapToGo;
    racectl_UpdateFarFlags();
    EXPECT_EQ(d->physBoat.visFlags, c.after) << c.droneLapToGo << " of " << lap;
  }
}

TEST(BoatRaceControl, SlowPaceFactorFromTheSpeedHistory)
{
  StartOnLoop();
  RacerRecord* h = &racer_Table[0];
  PutOnLine(h, 2, 150.0f);
  // Before the start the history fills with 350: no slowing.
  race_State.phase = 2;
  EXPECT_EQ(racectl_GetSlowPaceFactor(h), 0.0f);
  for (int i = 0; i < 200; ++i)
    racectl_GetSlowPaceFactor(h);
  EXPECT_EQ(racectl_State.speedHistory[0].average, 350.0f);
  // Racing at 150 along the course: a sample every fourth frame.
  race_State.phase = 4;
  gameloop_FrameCounter = 1000;
  float factor = 0.0f;
  for (int frame = 0; frame < 300; ++frame, ++gameloop_FrameCounter)
    factor = racectl_GetSlowPaceFactor(h);
  EXPECT_EQ(racectl_State.speedHistory[0].count, 150);
  EXPECT_NEAR(racectl_State.speedHistory[0].average, 250.0f, 1e-3f); // 75 of 150 replaced
  EXPECT_NEAR(factor, (330.0f - 250.0f) / 130.0f, 1e-5f);
  for (int frame = 0; frame < 300; ++frame, ++gameloop_FrameCounter)
    factor = racectl_GetSlowPaceFactor(h);
  EXPECT_NEAR(factor, 1.0f, 1e-5f);
  // The progress stores it for humans; without a sector it is 0.
  h->physBoat.slowPaceFactor = -1.0f;
  path_UpdateRacer(h);
  EXPECT_GE(h->physBoat.slowPaceFactor, 0.0f);
  h->physBoat.path.sector = nullptr;
  EXPECT_EQ(racectl_GetSlowPaceFactor(h), 0.0f);
}

TEST(BoatRaceControl, FormationAroundThePlayer)
{
  StartOnLoop();
  RacerRecord* h = &racer_Table[0];
  PutOnLine(h, 2, 0.0f);
  const float* p = h->worldOb->orient.pos;
  const float fx = h->worldOb->orient.rot[6], fz = h->worldOb->orient.rot[8];
  for (int slot = 1; slot < 4; ++slot)
  {
    RacerRecord* d = &racer_Table[slot];
    d->controllerKind = RACECTL_FORMATION;
    racectl_UpdateAll();
    const float across = -70.0f + 45.0f * static_cast<float>(slot);
    EXPECT_NEAR(d->worldOb->orient.pos[0], p[0] + 80.0f * fx - across * fz, 1e-3f) << slot;
    EXPECT_NEAR(d->worldOb->orient.pos[2], p[2] + 80.0f * fz + across * fx, 1e-3f) << slot;
    EXPECT_TRUE(d->physBoat.path.sector) << slot;
  }
  // From slot 4 on: the track's start records.
  RacerRecord* d = &racer_Table[5];
  d->controllerKind = RACECTL_FORMATION;
  racectl_UpdateAll();
  ASSERT_GT(sector_Track->startCount, 1u);
  EXPECT_EQ(d->worldOb->orient.pos[0], sector_Track->starts[1].position[0]);
  EXPECT_EQ(d->worldOb->orient.pos[2], sector_Track->starts[1].position[2]);
  // A point outside the path leaves the drone where it is.
  h->worldOb->orient.pos[0] += 5000.0f;
  RacerRecord* e = &racer_Table[2];
  const float before[2] = {e->worldOb->orient.pos[0], e->worldOb->orient.pos[2]};
  racectl_UpdateAll();
  EXPECT_EQ(e->worldOb->orient.pos[0], before[0]);
  EXPECT_EQ(e->worldOb->orient.pos[2], before[1]);
}

TEST(BoatRaceControl, PlaceUpdateRunsTheDetailLimitAndPacingWithHumans)
{
  // The race start's first place update already limits the detail: at most 3 drones next to
  // the one human run the full step.
  StartOnLoop();
  const std::vector<RacerRecord*> d = Drones();
  auto full = [&]
  {
    int n = 0;
    for (const RacerRecord* r : d)
      n += (r->physBoat.controlFlags & RACECTL_CTRL_REDUCED) ? 0 : 1;
    return n;
  };
  EXPECT_LE(full(), 3);
  EXPECT_EQ(racectl_State.paceStarted, 1);
  // Ten seconds on with nobody moved: every drone is behind its schedule and is pushed on; the
  // human leads the humans and gets no catch-up.
  leadingHumanSlot = 0;
  race_State.clock = 10.0f;
  for (int frame = 0; frame < 30; ++frame)
    path_UpdateRacers();
  for (const RacerRecord* r : d)
    EXPECT_GT(r->physBoat.speedAdjust, 0.0f) << r->slot;
  EXPECT_EQ(racer_Table[0].physBoat.speedAdjust, 0.0f);
  EXPECT_LE(full(), 3);
  // The attract demo has no humans: none of the passes runs.
  StartOnLoop();
  for (RacerRecord* r : Drones())
    r->physBoat.controlFlags &= ~(RACECTL_CTRL_REDUCED | RACECTL_CTRL_REDUCED_NEW);
  humanCount = 0;
  racectl_State.paceStarted = 0;
  path_UpdateRacers();
  EXPECT_EQ(full(), 15);
  EXPECT_EQ(racectl_State.paceStarted, 0);
}
