// drone_test.cpp -- the computer drivers on track 0's generated route network: the lines given
// at field build and the rotation into the next race, a drone at a node and one behind it, the
// steering for a target ahead, beside and behind, the line's speed by the lateral offset, a car
// ahead slowing and sidestepping the drone, and a drone without a line holding its brake.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/track.h"
#include "car/sim/cartype.h"
#include "car/sim/drone.h"
#include "car/sim/racer.h"
#include "car/sim/route.h"
#include "tools/mkcartrack/route_builder.h"

namespace
{
class Drone : public testing::Test
{
protected:
  void SetUp() override
  {
    m_routes = cartrack::BuildRoutes(0, false);
    g_routeData = m_routes.data();
    route_NewBlock();
    route_Reset();
    ai_ResetForTrack();
    g_gameMode = MODE_RACING;
    g_gameType = 0;
    g_raceOptions = {};
    g_secondsPerTick = 1.0f / 60;
    for (int s = 0; s < CAR_SLOTS; s++)
    {
      g_cars[s] = {};
      g_carRacers[s] = {};
      g_cars[s].slot = static_cast<int16_t>(s);
      g_cars[s].orientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    }
  }
  void TearDown() override
  {
    g_gameMode = MODE_MAINMENU;
    g_routeData = nullptr;
  }
  static LinePoint& Pt(int line, int node)
  {
    return const_cast<LinePoint&>(g_routeLines[line].points[node]);
  }
  std::vector<uint8_t> m_routes;
};

TEST_F(Drone, LinesGoRoundTheDronesAndOnIntoTheNextRace)
{
  g_nextDroneLine = 0;
  std::vector<int> lines;
  for (int race = 0; race < 2; race++)
    for (int s = 1; s <= 3; s++)
    {
      g_cars[s].driverKind = CAR_DRIVER_COMPUTER;
      ai_ResetCar(&g_cars[s], &g_carRacers[s]);
      lines.push_back(g_carRacers[s].drone.line);
    }
  g_cars[0].driverKind = CAR_DRIVER_HUMAN;
  ai_ResetCar(&g_cars[0], &g_carRacers[0]);
  EXPECT_EQ(lines, (std::vector<int>{0, 1, 2, 3, 0, 1}));
  EXPECT_EQ(g_carRacers[0].drone.line, 0) << "a human's line";
}

// At a node (along 0) the drone stays on it; a little behind it, it steps back one node.
TEST_F(Drone, AtANodeItStaysBehindItStepsBack)
{
  CarState& car = g_cars[1];
  DroneState& d = g_carRacers[1].drone;
  d.line = 0;
  const LinePoint& p = g_routeLines[0].points[5];
  for (const auto& [back, node] : {std::pair{0.0f, 5}, std::pair{2.0f, 4}})
  {
    d.node = 5;
    const LinePoint& q = g_routeLines[0].points[6];
    float ux = float(q.x - p.x), uz = float(q.z - p.z);
    const float len = std::sqrt(ux * ux + uz * uz);
    ux /= len, uz /= len;
    car.position = {float(p.x) - back * ux, float(p.y), float(p.z) - back * uz};
    ai_TrackLine(&car, &d, 0);
    if (d.along < 0)
    {
      d.node = route_PrevNode(d.node, d.line);
      ai_TrackLine(&car, &d, 0);
    }
    EXPECT_EQ(d.node, node) << back;
    EXPECT_NEAR(d.lateral, 0.0f, 0.5f) << "the road bends a little";
  }
}

TEST_F(Drone, SteeringForATargetAheadBesideAndBehind)
{
  struct Case
  {
    Vec3 v;
    float steer;
  };
  for (const Case& c : {Case{{0, 0, 10}, 0}, Case{{10, 0, 0}, 1}, Case{{-10, 0, 0}, -1},
                        Case{{0, 0, -10}, 1}, Case{{3, 0, -10}, 1}})
    EXPECT_NEAR(ai_SteeringFrom(&c.v, 1.0f / 60), c.steer, 1e-5f) << c.v.x << " " << c.v.z;
}

// Every point at 60 mph: 88 ft/s on the segment's line, 70.4 at 80 to the side, 17.6 beyond
// raised to 28.
TEST_F(Drone, TheLinesSpeedByTheOffset)
{
  DroneState d{};
  d.line = 0;
  d.node = 3;
  d.segmentLength = 30;
  d.along = 10;
  const uint8_t kept[2] = {Pt(0, 3).speed, Pt(0, 4).speed};
  Pt(0, 3).speed = Pt(0, 4).speed = 60;
  for (const auto& [lateral, speed] :
       {std::pair{0.0f, 88.0f}, std::pair{80.0f, 70.4f}, std::pair{-81.0f, 28.0f}})
  {
    d.lateral = lateral;
    ai_LineSpeed(&d);
    EXPECT_NEAR(d.targetSpeed, speed, 1e-3f) << lateral;
  }
  Pt(0, 3).speed = kept[0];
  Pt(0, 4).speed = kept[1];
}

// A car 15 ahead: f = 0.9, and the aim moves 0.8 aside before the mode rules (the ordinary one
// halves it with the last aim).
TEST_F(Drone, ACarAheadSlowsAndSidestepsTheDrone)
{
  CarState& car = g_cars[1];
  DroneState& d = g_carRacers[1].drone;
  d.line = 0;
  d.node = 0; // mode byte 0
  ASSERT_EQ(g_routeLines[0].points[0].mode, 0);
  car.inUse = g_cars[2].inUse = 1;
  car.position = {0, 0, 0};
  car.speed = 100;
  car.stepLength = 0.05f;
  car.tickRate = 400;
  car.respawnSequence = -1;
  Pt(0, 0).speed = 60;
  d.steerTarget = {0, 0, 50};
  g_droneSteerState[1] = {0, 0, 1};
  g_droneSteerPrev[1] = {0, 0, 1};
  g_cars[2].position = {0, 0, 15};
  ai_Steer(1);
  EXPECT_NEAR(d.steerTarget.x, -0.4f, 1e-5f);
  EXPECT_NEAR(d.steerTarget.z, 5.0f, 1e-5f);
  g_cars[2].position = {0, 0, 150}; // out of the way: no shift
  g_droneSteerState[1] = {0, 0, 1};
  d.steerTarget = {0, 0, 50};
  ai_Steer(1);
  EXPECT_NEAR(d.steerTarget.x, 0.0f, 1e-5f);
}

TEST_F(Drone, WithoutALineTheBrakeIsHeld)
{
  g_routeLines[2].count = 0;
  CarState& car = g_cars[1];
  g_carRacers[1].drone.line = 2;
  car.throttleInput = 1;
  ai_StepDrone(1);
  EXPECT_EQ(car.throttleInput, 0.0f);
  EXPECT_EQ(car.brakeInput, 1.0f);
}
} // namespace
