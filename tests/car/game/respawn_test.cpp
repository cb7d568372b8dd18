// respawn_test.cpp -- crashes and respawns on the generated road of track 0 with its route
// network, over the probe's stand-ins for the computer driver and the race timing: the field
// built and placed on the grid, the crash delays, falls one a frame after the start's grace, a
// creeping computer car, the respawn point advanced by the time lost (at most 146 ft/s, half the
// nodes left on the last lap) and its landing, the attitudes' conversions, and the attract
// demo's start nodes; and the race tracks' path sets as the demo and the computer drivers use
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/spots.h"
#include "car/core/track.h"
#include "car/sim/cardyn.h"
#include "car/sim/cartype.h"
#include "car/sim/colldata.h"
#include "car/sim/crash.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/respawn.h"
#include "car/sim/route.h"
#include "tools/mkcartrack/coll_builder.h"
#include "tools/mkcartrack/route_builder.h"

namespace
{
class Respawn : public testing::Test
{
protected:
  // One human and three computer cars of a race on track 0, built and placed as the race's
  // set-up does.
  void SetUp() override
  {
    m_road = cartrack::BuildRoad(0);
    g_collisionData = m_road.data();
    g_collisionBytes = static_cast<uint32_t>(m_road.size());
    coll_MapData();
    m_routes = cartrack::BuildRoutes(0, false);
    g_routeData = m_routes.data();
    route_NewBlock();
    route_Reset();
    route_Load();
    g_secondsPerTick = 1.0f / 60;
    g_gameMode = MODE_RACING;
    g_raceOver = 0;
    Build(0);
  }
  void TearDown() override
  {
    g_gameType = 0;
    g_gameMode = MODE_MAINMENU;
    g_routeData = nullptr;
    g_collisionData = nullptr;
  }
  static void Build(int gameType)
  {
    g_gameType = gameType;
    g_numPlayers = 1;
    g_raceOptions = {};
    g_raceOptions.drones = 3;
    g_raceOptions.laps = 3;
    game_InitRaceField();
    race_InitCars();
    race_BuildField();
    for (int s = 0; s < RACE_SLOTS; s++)
      if (g_raceSetup[s].kind == RACE_KIND_COMPUTER || g_raceSetup[s].kind == RACE_KIND_HUMAN)
        race_StartCar(0, s);
    race_SetTick(0);
  }
  // Car c's position in the start route's point's frame.
  static Vec3 FromStart(int c)
  {
    const RoutePoint& p = g_mainPoints[g_routes.routes[0].startNodes[ROUTE_NODE_MAIN]];
    const Vec3 d = {g_cars[c].position.x - p.x, g_cars[c].position.y - p.y,
                    g_cars[c].position.z - p.z};
    Vec3 local;
    math_MatMulVec(&d, &local, &g_cars[c].placementOrientation);
    return local;
  }
  // A computer car's respawn asked at car time `at` after a crash at `crash`, from line 0's node
  // `node`.
  static void RespawnFrom(CarState& car, int node, float crash, float at)
  {
    const LinePoint& p = g_routeLines[0].points[node];
    car.placementPosition = {float(p.x), float(p.y), float(p.z)};
    car.respawnStartTime = crash;
    car.carTime = at;
    car.landingSpeed = 0;
    g_carRacers[car.slot].solidEstablished = 1;
    g_carRacers[car.slot].drone.line = 0;
    car_ResetPhysics(&car);
  }
  static LinePoint& LinePt(int node)
  {
    return const_cast<LinePoint&>(g_routeLines[0].points[node]);
  }
  std::vector<uint8_t> m_road, m_routes;
};

// The set-up puts the drones on grid places 0-2 and the human on place 3, each at its place's
// offset in the start's axes, solid, with the route section 0 and its successor; in stunts every
// car stands at its gate with no offset.
TEST_F(Respawn, TheFieldStandsOnItsGridPlaces)
{
  struct Place
  {
    int slot;
    float x, z;
  };
  for (const Place& p :
       {Place{1, 0, 0}, Place{2, 17, 0}, Place{3, -8.5f, -20}, Place{0, 8.5f, -20}})
  {
    const Vec3 at = FromStart(p.slot);
    EXPECT_NEAR(at.x, p.x, 0.01f) << p.slot;
    EXPECT_NEAR(at.z, p.z, 0.01f) << p.slot;
    EXPECT_TRUE(g_cars[p.slot].simEnabled && g_cars[p.slot].solid) << p.slot;
    EXPECT_EQ(g_cars[p.slot].route, 0);
    EXPECT_EQ(g_cars[p.slot].nextRoute, 1);
  }
  EXPECT_EQ(g_carRacers[0].flow.driver, &g_playerControls[0]);
  EXPECT_EQ(g_droneOrderCount, 3);
  EXPECT_EQ(g_humanCarCount, 1);
  Build(4);
  const RouteRecord& gate = g_routes.routes[0];
  EXPECT_NEAR(g_cars[0].position.x, gate.gate[0], 0.01f);
  EXPECT_NEAR(g_cars[0].position.z, gate.gate[2], 0.01f);
  EXPECT_EQ(g_cars[0].gridOffset.x, 0.0f);
}

// A crash at 10.0 s is recorded at once and asks for the respawn after 3.5 s (2.25 s in battle).
TEST_F(Respawn, ACrashAsksForItsRespawnAfterItsDelay)
{
  for (const auto& [type, due] : {std::pair{0, 13.5f}, std::pair{6, 12.25f}})
  {
    g_gameType = type;
    CarState& car = g_cars[1];
    RacerFlow& f = g_carRacers[1].flow;
    f.respawnState = 0;
    car.crashed = 1;
    car.carTime = 10.0f;
    car.resetPending = 0;
    car_UpdateCrashState(1);
    EXPECT_EQ(f.respawnState, 1) << type;
    EXPECT_EQ(car.resetPending, 1) << "the car's reset is pending from the crash's request";
    EXPECT_EQ(f.crashEvent, -1);
    car.carTime = due;
    car_UpdateCrashState(1);
    EXPECT_EQ(f.respawnState, 1) << type << ": not before " << due;
    car.carTime = due + 0.01f;
    car_UpdateCrashState(1);
    EXPECT_EQ(f.respawnState, 2) << type;
  }
}

// Below -190 in the first 5 s nothing happens; after them the first car found falls back that
// frame and a second one waits for the next.
TEST_F(Respawn, FallsGoBackOneAFrameAfterTheGrace)
{
  g_numRacers = 4;
  for (int s : {1, 2})
    g_carRacers[s].position.y = -200;
  g_raceTime = 4.9f;
  car_CheckRespawns();
  EXPECT_EQ(g_carRacers[1].flow.respawnState, 0);
  g_raceTime = 5.1f;
  car_CheckRespawns();
  EXPECT_EQ(g_carRacers[1].flow.respawnState, 2);
  EXPECT_EQ(g_carRacers[1].flow.raceStatus, -1);
  EXPECT_EQ(g_carRacers[2].flow.respawnState, 0) << "one a frame";
  car_CheckRespawns();
  EXPECT_EQ(g_carRacers[2].flow.respawnState, 2);
}

// A fallen car's flight that has ended (-2) still runs until it lands, its racer still where it
// fell: it does not fall a second time, which would leave it out of the race.
TEST_F(Respawn, AFallenCarFallsOnceUntilItLands)
{
  g_numRacers = 4;
  g_raceTime = 10;
  g_carRacers[1].position.y = -200;
  for (int16_t sequence : {0, 3, -2})
  {
    g_cars[1].respawnSequence = sequence;
    car_CheckRespawns();
    EXPECT_EQ(g_carRacers[1].flow.respawnState, 0) << sequence;
    EXPECT_EQ(g_carRacers[1].flow.raceStatus, 0) << sequence;
  }
  g_cars[1].respawnSequence = -1;
  car_CheckRespawns();
  EXPECT_EQ(g_carRacers[1].flow.respawnState, 2);
}

// A computer car creeping under 25 ft/s is respawned once 6 s have passed; at speed it is not.
TEST_F(Respawn, ACreepingComputerCarIsRespawnedAfterSixSeconds)
{
  g_numRacers = 4;
  g_raceTime = 10;
  CarState& car = g_cars[2];
  car.speed = 20;
  for (float t : {10.0f, 12.0f, 16.0f})
  {
    car.carTime = t;
    car_CheckRespawns();
    EXPECT_EQ(g_carRacers[2].flow.respawnState, 0) << t;
  }
  car.carTime = 16.1f;
  car_CheckRespawns();
  EXPECT_EQ(g_carRacers[2].flow.respawnState, 2);
  EXPECT_EQ(g_cars[3].stuckSince, 0.0f) << "the others drive at speed";
}

// Crash at 20.0, respawn at 23.5: 3.51 s lost; a computer car on a 60 mph point (88 ft/s) with
// k = 1.1 advances 16 nodes and lands at 58 ft/s in gear 2; on a 120 mph point it goes at
// 146 ft/s (28 nodes); on the last lap 10 nodes before the start route it goes 5.
TEST_F(Respawn, TheRespawnPointIsPaidForByTheTimeLost)
{
  const int n = g_routeLines[0].count;
  struct Case
  {
    int node;
    uint8_t mph;
    int route, laps;
    int advance;
  };
  for (const Case& c : {Case{6, 60, 0, 0, 16}, Case{6, 120, 0, 0, 28}, Case{n - 10, 60, 3, 2, 5}})
  {
    CarState& car = g_cars[1];
    car.route = static_cast<int16_t>(c.route);
    car.nextRoute = route_NextRoute(car.route);
    car.lapsCompleted = static_cast<int8_t>(c.laps);
    const uint8_t kept = LinePt(c.node).speed;
    LinePt(c.node).speed = c.mph;
    RespawnFrom(car, c.node, 20.0f, 23.5f);
    LinePt(c.node).speed = kept;
    const LinePoint& to = g_routeLines[0].points[(c.node + c.advance) % n];
    EXPECT_FLOAT_EQ(car.respawnTarget.x, float(to.x)) << c.node << " " << int(c.mph);
    EXPECT_FLOAT_EQ(car.respawnTarget.y, float(to.y) + 3) << c.node;
    EXPECT_FLOAT_EQ(car.respawnTarget.z, float(to.z)) << c.node;
    EXPECT_EQ(car.landingSpeed, 58);
    EXPECT_EQ(car.respawnSequence, 0);
    EXPECT_EQ(car.solidEstablished, 0);
    EXPECT_EQ(g_carRacers[1].flow.crashEvent, 1) << "back in the race";
  }
  // The flight of 0.01 s, then the landing.
  CarState& car = g_cars[1];
  for (int k = 0; k < 3 && car.respawnSequence >= 0; k++)
  {
    car.carTime += 1.0f / 60;
    car_StepRespawn(&car);
  }
  EXPECT_EQ(car.respawnSequence, -2);
  car.resetPending = 1;
  car_FinishRespawn(&car);
  EXPECT_EQ(car.respawnSequence, -1);
  EXPECT_EQ(car.resetPending, 0) << "pending until the sequence ends";
  EXPECT_EQ(car.gear, 2);
  EXPECT_FLOAT_EQ(car.velocity.z, 58.0f);
  EXPECT_EQ(car.simEnabled, 1);
  EXPECT_NEAR(car.position.y, car.respawnTarget.y, 1.0f);
}

// The attitude of a matrix and back, in every branch of the conversion.
TEST_F(Respawn, AttitudesConvertBothWays)
{
  for (const Vec3 angles : {Vec3{0, 0, 0}, Vec3{0, 3.0f, 0}, Vec3{3.0f, 0.2f, 0},
                            Vec3{0.3f, 0, 2.9f}, Vec3{-1.2f, 2.0f, 0.7f}, Vec3{2.8f, -2.7f, 0.1f}})
  {
    Matrix33 m, back;
    math_EulerToMat(&m, &angles);
    float q[4];
    car_MatrixToQuat(&m, q);
    car_QuatToMatrix(q, &back);
    for (int i = 0; i < 9; i++)
      EXPECT_NEAR(back.m[i], m.m[i], 1e-5f) << angles.x << " " << angles.y << " " << angles.z;
  }
}

// Each track load starts the attract demo at the next node of the track's list: 242, 494, 0.
TEST_F(Respawn, TheAttractStartCyclesThroughItsNodes)
{
  g_trackIndex = 0;
  g_trackBackward = 0;
  g_startNodeCounter[0] = 0;
  std::vector<int> seen;
  for (int k = 0; k < 3; k++)
  {
    track_CycleVariant();
    seen.push_back(g_attractStartNode);
  }
  EXPECT_EQ(seen, (std::vector<int>{242, 494, 0}));
}

class RaceTracks : public testing::Test
{
protected:
  void SetUp() override { g_raceRestart = 0; }
  void Load(std::vector<uint8_t> block)
  {
    m_block = std::move(block);
    ASSERT_EQ(route_CheckData(m_block.data(), uint32_t(m_block.size())), nullptr);
    g_routeData = m_block.data();
    route_NewBlock();
    route_Reset();
    route_Load();
  }
  std::vector<uint8_t> m_block;
};

// The race tracks' path sets both ways: the main path runs past the attract demo's last start
// node; every trackside spot stands above a line point that the shot's 200-ft search finds;
// each line slows by 20 mph or more for its bends, never faster into one than braking at
// 12 ft/s/s allows; and the lines' mode bytes take every value 1-5.
TEST_F(RaceTracks, TheRaceTracksRunPastTheirSpotsAndBrakeForTheirBends)
{
  for (int set = 0; set < 12; set++)
  {
    const int track = set % 6;
    const bool backward = set >= 6;
    Load(cartrack::BuildRoutes(track, backward));
    int16_t last = 0;
    for (int i = 0; i < g_attractStartCounts[set]; i++)
      last = std::max(last, g_attractStartNodes[set][i]);
    EXPECT_GT(g_mainPointCount, last) << set;

    const TracksideSpotList& spots = g_tracksideSpots[track];
    for (int i = 0; i < spots.count && spots.spots[i].position.y != TRACKSIDE_SPOT_END; i++)
    {
      const Vec3& p = spots.spots[i].position;
      float nearest = 1e30f, below = 0;
      for (int n = 0; n < g_routeLines[0].count; n++)
      {
        const LinePoint& q = g_routeLines[0].points[n];
        const float d = std::hypot(float(q.x) - p.x, float(q.z) - p.z);
        if (d < nearest)
          nearest = d, below = p.y - float(q.y);
      }
      EXPECT_LT(nearest, 150.0f) << "track " << track << " spot " << i;
      EXPECT_GT(below, 10.0f) << "track " << track << " spot " << i;
    }

    int modes = 0;
    for (int l = 0; l < ROUTE_LINES; l++)
    {
      const RouteLine& line = g_routeLines[l];
      ASSERT_GT(line.count, 100) << set;
      int top = 0, low = 255;
      for (int n = 0; n < line.count; n++)
      {
        const LinePoint& a = line.points[n];
        const LinePoint& b = line.points[(n + 1) % line.count];
        modes |= 1 << a.mode;
        top = std::max(top, int(a.speed));
        low = std::min(low, int(a.speed));
        // A drop from here to the next point is one braking at 12 ft/s/s covers between them
        // (give or take the points' whole feet and the speeds' whole mph).
        const float v0 = 1.4666667f * a.speed, v1 = 1.4666667f * b.speed;
        const float gap = std::hypot(float(b.x - a.x), float(b.z - a.z));
        EXPECT_LE(v0 * v0 - v1 * v1, 2 * 12.0f * (gap + 1) + 1.4666667f * (v0 + v1))
            << set << " line " << l << " point " << n;
      }
      EXPECT_GE(top - low, 20) << set << " line " << l;
    }
    EXPECT_EQ(modes & 0x3E, 0x3E) << set;
  }
}
} // namespace
