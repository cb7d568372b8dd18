// physstep_test.cpp -- the dynamics step on a small ground: a flat pad of tarmac, a 20-degree
// slope of tarmac and one of ice. A dropped truck settles, a parked one holds or slides as its
// grip says, a held one keeps its place before the release; and the step's own cases: frames
// without ticks, long frames, dead steering, the penetration push, wheel locking, the friction
// circle's blend and the slide redirect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/path.h"
#include "truck/engine/quat.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/physics.h"
#include "truck/sim/physmath.h"
#include "truck/sim/surface.h"

namespace
{
uint8_t s_heap[1 << 21];
// In the static image: the records hold 32-bit addresses.
WorldOb s_ob;
PhysTruck s_truck;
PhysControls s_controls;

constexpr uint8_t TARMAC = 0, ICE = 3;
constexpr float SLOPE = 0.36397023f; // tan 20 degrees
// Clear of the loop fixture's ring (radius 100-120), about x = OX: the flat pad over z -400 to
// -10; the slopes rise along +x from OX - 40 to OX + 40, tarmac over z 10-50, ice over z 55-95.
constexpr float OX = 300.0f;
constexpr float FLAT_Z = -50.0f, TARMAC_Z = 30.0f, ICE_Z = 75.0f, RUNWAY_Z = -380.0f;

const float LAYOUT[WHEEL_LAYOUT_FLOATS] = {-4, 0,  7,    4,    0,    7,    4,    0,    -6, -4,
                                           0,  -6, 2.0f, 2.2f, 1.5f, 1.8f, 0.5f, 0.5f, 2,  2};

mktrucktrack::Slab Quad(float x0, float x1, float z0, float z1, float y0, float y1, uint8_t cls)
{
  // Height y0 at x0 rising to y1 at x1; counter-clockwise from above.
  return {{{{x0, y0, z0}, {x0, y0, z1}, {x1, y1, z1}, {x1, y1, z0}}}, 0, cls};
}

mktrucktrack::Track Ground()
{
  mktrucktrack::Track t = mktrucktrack::LoopFixture();
  const float top = 80.0f * SLOPE;
  t.slabs = {Quad(OX - 40, OX + 40, -400, -10, 0, 0, TARMAC),
             Quad(OX - 40, OX + 40, TARMAC_Z - 20, TARMAC_Z + 20, 0, top, TARMAC),
             Quad(OX - 40, OX + 40, ICE_Z - 20, ICE_Z + 20, 0, top, ICE)};
  t.collisionCell = 10.0f;
  // A straight path along the pad toward +z, a sector every 40 ft; sector 6 turns no truck around.
  t.pathPoints.clear(), t.pathSectors.clear(), t.pathLists.clear();
  for (int k = 0; k <= 9; ++k)
    t.pathPoints.push_back(
        {OX - 40, 0, -400.0f + 40.0f * static_cast<float>(k), 1, 0, 80, 0, 80, 4, 76, 0x80});
  for (int i = 0; i < 9; ++i)
    t.pathSectors.push_back({i == 6 ? 0x80000u : 0u, i + 1, i, i - 1, i + 1 < 9 ? i + 1 : -1});
  return t;
}

void Grip(uint8_t n, float peak, float slip)
{
  SurfaceType* s = surface_GetType(n);
  s->peakFriction = peak, s->slipFriction = slip;
  s->resistance = 0.0f, s->slideDrag = 0.0f;
}

class TruckStep : public ::testing::Test
{
protected:
  void SetUp() override
  {
    sector_UnloadCache();
    levelheap_Init(s_heap, sizeof(s_heap), 0);
    worldcoll_ModuleReset();
    ASSERT_NE(truck_support::LoadTrack(mktrucktrack::Build(Ground())), nullptr)
        << truck_support::TakeDebugLog();
    rbody_InitPool();
    surface_ModuleInit();
    physdata_ModuleInit();
    Grip(TARMAC, 1.0f, 0.8f);
    Grip(ICE, 0.1f, 0.08f);
    physics_LoadSurfaceFlags();
    gameloop_SetTickRate(2); // 30 ticks a second
    gameloop_ResetFrameTiming();
    s_controls = PhysControls{};
  }
  void TearDown() override
  {
    tws_Clear(&s_ob.membership);
    worldcoll_ModuleReset();
    sector_UnloadCache();
  }

  // A truck of type 3 over (x, z), `above` feet over the ground there, facing +z or, with
  // `uphill`, +x (up the slopes).
  static PhysTruck& Place(float x, float z, float above, bool release, bool uphill = false)
  {
    // Out of the sectors' lists before its record is made anew.
    tws_Clear(&s_ob.membership);
    worldob_Init(&s_ob);
    std::memset(s_ob.orient.rot, 0, sizeof(s_ob.orient.rot));
    s_ob.instanceWord = 3;
    s_ob.orient.rot[4] = 1.0f;
    if (uphill)
      s_ob.orient.rot[2] = -1.0f, s_ob.orient.rot[6] = 1.0f;
    else
      s_ob.orient.rot[0] = s_ob.orient.rot[8] = 1.0f;
    s_ob.localSphere[3] = 10.0f;
    s_ob.orient.pos[0] = OX + x, s_ob.orient.pos[2] = z;
    s_ob.orient.pos[1] = Height(OX + x, z) + 6.0f;
    float layout[WHEEL_LAYOUT_FLOATS];
    std::memcpy(layout, LAYOUT, sizeof(layout));
    physics_InitTruck(&s_truck, &s_ob, layout);
    s_truck.controls = &s_controls;
    physics_PlaceOnGround(&s_truck);
    s_ob.orient.pos[1] += above;
    physics_ResetWheelHistory(&s_truck);
    physics_FindGround(&s_truck);
    if (release)
      Release(s_truck);
    return s_truck;
  }
  static void Release(PhysTruck& t)
  {
    t.flags |= PT_RELEASED;
    t.body.Flags &= ~(RB_FREEZE_X | RB_FREEZE_Z);
  }
  static float Height(float x, float z)
  {
    if (z > TARMAC_Z - 20 && z < ICE_Z + 20)
      return (x - OX + 40.0f) * SLOPE;
    return 0.0f;
  }
  static void Run(PhysTruck& t, int frames, uint32_t ticks = 1)
  {
    for (int i = 0; i < frames; ++i)
    {
      gameloop_AdvanceFrame(ticks, 0);
      physics_Step(&t);
      physics_UpdateWheelSpheres(&t);
    }
  }
  static float Speed(const PhysTruck& t)
  {
    const float* v = t.body.LinearVelocity_WS;
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
};

TEST_F(TruckStep, ADroppedTruckSettlesOnFourWheels)
{
  PhysTruck& t = Place(0, FLAT_Z, 3.0f, true);
  Run(t, 90);
  EXPECT_EQ(t.groundMask, 15);
  const float y = s_ob.orient.pos[1];
  Run(t, 30);
  EXPECT_NEAR(s_ob.orient.pos[1], y, 0.05f) << "at rest, not bouncing";
  EXPECT_LT(Speed(t), 0.5f);
  EXPECT_GT(s_ob.orient.rot[4], 0.999f) << "level";
  EXPECT_NEAR(s_ob.orient.pos[0], OX, 0.05f) << "no creep";
  EXPECT_NEAR(s_ob.orient.pos[2], FLAT_Z, 0.05f);
}

// Dropped, the in-air pitch of the throttle (down off it, up on it) brings the truck down nose or
// tail first; the slams at the bump stops must not throw it onto the other axle, harder each
// time, until it goes over.
TEST_F(TruckStep, ATruckThatLandsNoseOrTailFirstSettlesOnFourWheels)
{
  const struct
  {
    float above, throttle, sense;
  } cases[] = {{3.0f, 0.0f, -1.0f}, {8.0f, 0.0f, -1.0f}, {8.0f, 1.0f, 1.0f}};
  for (const auto& c : cases)
  {
    PhysTruck& t = Place(0, FLAT_Z, c.above, false);
    s_controls.throttle = c.throttle;
    float landing = 0.0f;
    for (int f = 0; f < 30 && t.groundMask == 0; ++f)
    {
      Run(t, 1);
      landing = s_ob.orient.rot[7];
    }
    EXPECT_GT(c.sense * landing, 0.01f) << "pitched as it lands, " << c.above << " " << c.throttle;
    // The axle that meets the ground first starts its landing's mud, after its time in the air;
    // the other one, tipped away from the ground, none.
    for (const PhysWheel& w : t.wheels)
    {
      const bool leads = ((w.flags & WHEEL_FRONT) != 0) == (c.sense < 0.0f);
      EXPECT_EQ(w.mudCounts[1], leads && c.above > 5.0f ? 1 : 0)
          << "wheel " << w.index << ", " << c.above << " " << c.throttle;
    }
    s_controls.throttle = 0.0f;
    Run(t, 60);
    EXPECT_EQ(t.groundMask, 15) << c.above << " " << c.throttle;
    EXPECT_GT(s_ob.orient.rot[4], 0.999f) << "level, " << c.above << " " << c.throttle;
    EXPECT_LT(Speed(t), 0.5f) << c.above << " " << c.throttle;
  }
}

TEST_F(TruckStep, BeforeTheReleaseATruckOnASlopeKeepsItsPlace)
{
  PhysTruck& t = Place(0, TARMAC_Z, 1.0f, false);
  Run(t, 60);
  EXPECT_EQ(s_ob.orient.pos[0], OX);
  EXPECT_EQ(s_ob.orient.pos[2], TARMAC_Z);
  EXPECT_EQ(t.groundMask, 15) << "settled on its wheels meanwhile";
}

TEST_F(TruckStep, AParkedTruckOnASlopeHoldsOrSlidesAsItsGripSays)
{
  // Pull down a 20-degree slope: sin 20 = 0.34 of the weight.
  const struct
  {
    const char* what;
    float z, brake;
    bool holds;
  } cases[] = {{"braked on tarmac", TARMAC_Z, 1.0f, true},
               {"braked on ice", ICE_Z, 1.0f, false},
               {"free on tarmac", TARMAC_Z, 0.0f, false}};
  for (const auto& c : cases)
  {
    PhysTruck& t = Place(0, c.z, 0.0f, false, true);
    s_controls.brake = c.brake;
    Run(t, 45); // settled while held
    Release(t);
    const float x0 = s_ob.orient.pos[0], z0 = s_ob.orient.pos[2];
    Run(t, 20); // a slide stays on the slope meanwhile
    const float dx = s_ob.orient.pos[0] - x0, dz = s_ob.orient.pos[2] - z0;
    EXPECT_NEAR(dz, 0.0f, 0.1f) << c.what << ": never sideways";
    if (c.holds)
      EXPECT_NEAR(dx, 0.0f, 0.1f) << c.what;
    else
      EXPECT_LT(dx, -1.0f) << c.what << ": down the slope";
    EXPECT_TRUE(std::isfinite(Speed(t))) << c.what;
    EXPECT_LT(Speed(t), 200.0f) << c.what << ": no blow-up";
  }
}

TEST_F(TruckStep, FramesRunWholeSubStepsUpToFour)
{
  PhysTruck& t = Place(0, FLAT_Z, 1.0f, true);
  s_controls.throttle = 1.0f, s_controls.gear = 1, s_controls.steering = 0.3f;
  Run(t, 10);
  static PhysTruck before, after;
  static WorldOb obBefore, obAfter;
  before = t, obBefore = s_ob;
  Run(t, 1, 0);
  EXPECT_EQ(std::memcmp(&before, &t, sizeof(t)), 0) << "no ticks, no change";
  const FrameClock clock = gameloop_Clock;
  Run(t, 1, 6);
  after = t, obAfter = s_ob;
  // Four single ticks from the same clock (the engine's note reads the frame counter).
  t = before, s_ob = obBefore, gameloop_Clock = clock;
  Run(t, 4, 1);
  EXPECT_EQ(std::memcmp(&obAfter.orient, &s_ob.orient, sizeof(Orient)), 0)
      << "six ticks run four sub-steps";
  EXPECT_EQ(std::memcmp(&after.body, &t.body, sizeof(RigidBody)), 0);
}

TEST_F(TruckStep, SteeringBelowTheDeadZoneDoesNotTurn)
{
  PhysTruck& t = Place(0, RUNWAY_Z, 0.0f, true);
  s_controls.throttle = 1.0f, s_controls.gear = 1, s_controls.steering = 0.0005f;
  Run(t, 45);
  EXPECT_GT(t.forwardSpeed, 10.0f) << "it drives";
  EXPECT_EQ(t.steerAngle, 0.0f);
  EXPECT_NEAR(s_ob.orient.rot[6], 0.0f, 1e-3f) << "still facing +z";
}

TEST_F(TruckStep, FullThrottleOnTheFlatGainsSpeedUnderTheTopSpeed)
{
  PhysTruck& t = Place(0, RUNWAY_Z, 0.0f, true);
  s_controls.throttle = 1.0f, s_controls.gear = 1;
  Run(t, 30);
  const float v1 = t.forwardSpeed;
  Run(t, 15);
  // Pulled away within a second, its rear wheels spinning ahead of the road or not.
  EXPECT_GT(v1, 0.5f * t.gearTopSpeed);
  EXPECT_GT(t.forwardSpeed, v1);
  EXPECT_LE(t.forwardSpeed, t.gearTopSpeed * 1.05f);
  EXPECT_GT(t.engineRpm, 0.1f);
  EXPECT_EQ(t.groundMask, 15);
}

TEST_F(TruckStep, PenetrationLiftsTheBodyByItsShare)
{
  // Plan of the layout: x +-4, front z 7, rear z -6.
  const float plan[8] = {-4, 7, 4, 7, 4, -6, -4, -6};
  const struct
  {
    float y[4];
    float lift;
    bool tilts;
  } cases[] = {
      {{4, 0, 0, 0}, 1.0f, true}, {{1, 1, 1, 1}, 1.0f, false}, {{0, 0, 0, 0}, 0.0f, false}};
  static Orient o;
  static RigidBody rb;
  for (const auto& c : cases)
  {
    o = Orient{};
    o.rot[0] = o.rot[4] = o.rot[8] = 1.0f;
    rb = RigidBody{};
    const float inv[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rbody_Init(&rb, &o, inv, 0, 1.0f, 0.0f);
    float push[4][3] = {};
    for (int i = 0; i < 4; ++i)
      push[i][1] = c.y[i];
    EXPECT_EQ(physics_ResolvePenetration(&rb, plan, push), c.lift != 0.0f) << c.lift;
    EXPECT_FLOAT_EQ(o.pos[1], c.lift);
    EXPECT_EQ(o.rot[4] < 0.99999f, c.tilts) << c.y[0];
  }
}

TEST_F(TruckStep, ABrakedWheelStopsExactlyAndLocks)
{
  PhysWheel w{};
  w.radius = 2.0f, w.tyreMass = 500.0f;
  const struct
  {
    float spin, torque;
    uint32_t flags;
    float after;
    uint32_t set;
  } cases[] = {{5.0f, -1e9f, WHEEL_BRAKING, 0.0f, WHEEL_NOT_SPINNING | WHEEL_LOCKED},
               {-5.0f, -1e9f, WHEEL_BRAKING, 0.0f, WHEEL_NOT_SPINNING | WHEEL_LOCKED},
               {0.0005f, -1.0f, WHEEL_BRAKING, 0.0f, WHEEL_NOT_SPINNING | WHEEL_LOCKED},
               {0.0f, 0.0f, 0, 0.0f, WHEEL_NOT_SPINNING}};
  for (const auto& c : cases)
  {
    w.spin = c.spin, w.driveTorque = c.torque, w.flags = c.flags;
    physics_UpdateWheelSpin(&w, &s_truck, 0.0f, 0.0f);
    EXPECT_EQ(w.spin, c.after) << c.spin;
    EXPECT_EQ(w.flags & (WHEEL_NOT_SPINNING | WHEEL_LOCKED), c.set) << c.spin;
  }
}

TEST_F(TruckStep, TheSlideRedirectNeverAddsSpeed)
{
  PhysTruck& t = Place(0, FLAT_Z, 0.0f, true);
  Run(t, 20);
  const float cases[][3] = {{30, 0, 5}, {-30, 0, 5}, {60, 0, -40}, {5, 0, 80}, {-80, 0, 1}};
  for (const auto& v : cases)
  {
    std::memcpy(t.body.LinearVelocity_WS, v, 12);
    t.netThrottle = 1.0f;
    t.recoveryRamp = 1.0f;
    const float before = Speed(t);
    physics_SlideRedirect(&t);
    EXPECT_LE(Speed(t), before * 1.000001f) << v[0] << " " << v[2];
  }
}

TEST_F(TruckStep, WheelsPassThroughWallsAndIgnoredSurfaces)
{
  SurfaceType* s = surface_GetType(TARMAC);
  for (uint32_t bits : {SURF_WALL, SURF_WALL_SILENT, SURF_SPEED_HAZARD, SURF_FLIP_HAZARD})
  {
    s->flags = bits;
    physics_LoadSurfaceFlags();
    PhysTruck& t = Place(0, FLAT_Z, 0.0f, true);
    Run(t, 1);
    EXPECT_EQ(t.groundMask, 0) << bits;
  }
  s->flags = 0;
  physics_LoadSurfaceFlags();
  PhysTruck& t = Place(0, FLAT_Z, 0.0f, true);
  Run(t, 1);
  EXPECT_EQ(t.groundMask, 15);
}

constexpr uint32_t DRIVE_HASH = 0xb066f897u;

TEST_F(TruckStep, TheSameDriveStepsAlikeTwice)
{
  uint32_t hashes[2] = {};
  for (uint32_t& h : hashes)
  {
    PhysTruck& t = Place(0, RUNWAY_Z, 0.0f, true);
    h = 2166136261u;
    for (int f = 0; f < 120; ++f)
    {
      s_controls.throttle = f < 80 ? 1.0f : 0.0f;
      s_controls.brake = f < 80 ? 0.0f : 1.0f;
      s_controls.steering = f > 30 && f < 60 ? 0.5f : 0.0f;
      s_controls.gear = 1;
      Run(t, 1);
      const auto* b = reinterpret_cast<const uint8_t*>(&s_ob.orient);
      for (size_t i = 0; i < sizeof(Orient); ++i)
        h = (h ^ b[i]) * 16777619u;
    }
  }
  EXPECT_EQ(hashes[0], hashes[1]);
  // Every preset (debug with sanitizers, optimised) steps the same floats the same way.
  EXPECT_EQ(hashes[0], DRIVE_HASH) << std::hex << hashes[0];
}
TEST_F(TruckStep, AirDragRampsUpAndOff)
{
  // AIR_DRAG_RAMP_ON 10 and _OFF 20 ticks: squared ramps up to full at 10, half-way down at 20.
  const struct
  {
    int16_t ticks;
    float ramp;
  } cases[] = {{5, 0.25f}, {10, 1.0f}, {20, 0.25f}, {29, 0.0025f}, {30, 0.0f}};
  PhysTruck& t = Place(0, FLAT_Z, 0.0f, true);
  TruckPhysData& d = *t.data.get();
  d.AIR_DRAG_RAMP_ON[0] = 10.0f, d.AIR_DRAG_RAMP_OFF[0] = 20.0f;
  for (const auto& c : cases)
  {
    PhysStepTerms k{};
    k.velocity[0] = 60.0f, k.velocity[2] = 80.0f;
    t.horizontalSpeed = 100.0f;
    t.airTicks = c.ticks;
    std::memset(t.body.ForceSum_WS, 0, 12);
    physics_AirbornePass(&t, k);
    const float full = -d.AIR_DRAG[0] * 0.0001f * t.body.Mass * 100.0f;
    EXPECT_NEAR(t.body.ForceSum_WS[0], c.ramp * full * 60.0f, std::fabs(full) * 1e-3f) << c.ticks;
    EXPECT_NEAR(t.body.ForceSum_WS[2], c.ramp * full * 80.0f, std::fabs(full) * 1e-3f) << c.ticks;
  }
}

// In the air the engine spins the rear wheels up to its limiter and no further: its torque on
// them comes from their own spin, not from the truck's speed.
TEST_F(TruckStep, InTheAirFullThrottleSpinsTheRearWheelsUpToTheLimiter)
{
  PhysTruck& t = Place(0, FLAT_Z, 400.0f, true);
  s_controls.throttle = 1.0f, s_controls.gear = 1;
  Run(t, 20);
  ASSERT_EQ(t.groundMask, 0) << "still in the air";
  const float top = physics_GearFraction(t.data.get(), 1) * t.topSpeed;
  for (int i : {2, 3})
  {
    EXPECT_GT(t.wheels[i].spin * t.wheels[i].radius, 0.5f * top) << i;
    EXPECT_LT(t.wheels[i].spin * t.wheels[i].radius, top) << i;
  }
}

TEST_F(TruckStep, LandingsKeepOrLoseSpeedByTheirAngle)
{
  // SMOOTH_LANDING_COS 0.9659 (15 degrees): the ground normal is up, the airborne up tilted.
  const struct
  {
    float tilt; // sine of the airborne up's tilt along z
    bool gains;
  } cases[] = {{0.0f, true}, {0.2f, true}, {0.5f, false}, {0.9f, false}};
  PhysTruck& t = Place(0, FLAT_Z, 0.0f, true);
  for (const auto& c : cases)
  {
    t.lastAirUp[0] = 0.0f, t.lastAirUp[1] = std::sqrt(1.0f - c.tilt * c.tilt);
    t.lastAirUp[2] = c.tilt;
    const float v[3] = {0.0f, -30.0f, 100.0f};
    std::memcpy(t.body.LinearVelocity_WS, v, 12);
    physics_SmoothLanding(&t);
    const float* after = t.body.LinearVelocity_WS;
    if (c.gains)
    {
      EXPECT_GE(after[2], 100.0f) << c.tilt;
      EXPECT_GT(after[1], -30.0f) << c.tilt << ": less vertical speed";
      EXPECT_LE(after[1], 0.0f) << c.tilt << ": not past 0";
    }
    else
      EXPECT_LT(after[2], 100.0f) << c.tilt;
  }
}

TEST_F(TruckStep, TheBodyDamperNeedsThreeWheelsOrADiagonal)
{
  const struct
  {
    uint32_t mask;
    int on;
  } cases[] = {{0, 0}, {1, 0},  {3, 0}, {12, 0}, {6, 0}, {9, 0},
               {5, 1}, {10, 1}, {7, 1}, {14, 1}, {15, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(physics_BodyDamperOn(c.mask), c.on) << c.mask;
}

TEST_F(TruckStep, TheSuspensionTakesAPushBeforeTheBodyMoves)
{
  // Wheels at full drop (2 ft of travel, spring scale 3), bump stop at 0.5 ft.
  const struct
  {
    float sink; // how far the truck is put into the ground
    float lift; // the body's rise out of it
  } cases[] = {{0.3f, 0.0f}, {1.0f, 0.0f}, {2.0f, 0.5f}};
  for (const auto& c : cases)
  {
    PhysTruck& t = Place(0, FLAT_Z, 0.0f, true);
    // Level, with the same wheels all round, at full drop.
    std::memset(s_ob.orient.rot, 0, sizeof(s_ob.orient.rot));
    s_ob.orient.rot[0] = s_ob.orient.rot[4] = s_ob.orient.rot[8] = 1.0f;
    quat_FromMtx3(t.body.Quat_WS, s_ob.orient.rot);
    for (PhysWheel& w : t.wheels)
    {
      w.radius = 2.0f, w.width = 1.5f;
      w.drop = w.fullDrop, w.attach[1] = w.restHeight - w.drop * w.invSpringScale;
    }
    // Resting on the pad with the wheel spheres just touching, then sunk.
    const float sphere = t.wheels[0].attach[1] - (0.95f * 2.0f - 0.55f * 1.5f);
    const float rest = 0.55f * 1.5f - sphere;
    s_ob.orient.pos[1] = rest - c.sink;
    physics_ResetWheelHistory(&t);
    const float y = s_ob.orient.pos[1];
    physics_FindWheelContacts(&t);
    EXPECT_EQ(t.groundMask, 15) << c.sink;
    EXPECT_NEAR(s_ob.orient.pos[1] - y, c.lift, 0.02f) << c.sink;
    EXPECT_GT(s_ob.orient.rot[4], 0.99999f) << c.sink << ": no tilt";
    const float up = t.wheels[0].restHeight - t.wheels[0].travelMax;
    EXPECT_NEAR(t.wheels[0].attach[1] - up, std::min(c.sink, 1.5f), 0.02f) << c.sink;
  }
}

TEST_F(TruckStep, WallsHaveNoVoteInTheGroundNormal)
{
  PhysTruck& t = Place(0, FLAT_Z, 0.0f, true);
  SurfaceType* wall = surface_GetType(5);
  wall->flags = SURF_WALL;
  SurfaceType* silent = surface_GetType(6);
  silent->flags = SURF_WALL_SILENT;
  SurfaceType* road = surface_GetType(TARMAC);
  const float tilted[3] = {0.6f, 0.8f, 0.0f};
  const struct
  {
    SurfaceType* surface;
    float normalX;
  } cases[] = {{road, 0.15f}, {wall, 0.0f}, {silent, 0.0f}};
  for (const auto& c : cases)
  {
    for (PhysWheel& w : t.wheels)
    {
      w.flags |= WHEEL_CONTACT;
      w.surface = road;
      w.contactNormal[0] = 0.0f, w.contactNormal[1] = 1.0f, w.contactNormal[2] = 0.0f;
    }
    t.groundMask = 15;
    std::memcpy(t.wheels[1].contactNormal, tilted, 12);
    t.wheels[1].surface = c.surface;
    physics_ComputeGroundNormal(&t);
    EXPECT_NEAR(t.groundNormal[0], c.normalX, 0.01f);
  }
}

TEST_F(TruckStep, TheSlideBlendOpensTheFrictionCircle)
{
  // Braking hard at speed on a slippery pad: with blend 0 the circle limits the brake and the
  // wheels are flagged sliding; with blend 1 it never limits.
  Grip(TARMAC, 0.2f, 0.15f);
  const struct
  {
    float blend;
    bool limited;
  } cases[] = {{0.0f, true}, {1.0f, false}};
  float slowed[2];
  for (int i = 0; i < 2; ++i)
  {
    const auto& c = cases[i];
    PhysTruck& t = Place(0, RUNWAY_Z, 0.0f, true);
    Run(t, 20);
    physics_SetSlideBlend(&t, std::sqrt(c.blend));
    const float v[3] = {0.0f, 0.0f, 80.0f};
    std::memcpy(t.body.LinearVelocity_WS, v, 12);
    s_controls.brake = 1.0f;
    bool flagged = false;
    for (int f = 0; f < 3; ++f)
    {
      Run(t, 1);
      flagged |= (t.wheels[0].flags & WHEEL_SLIDE_ALONG) != 0;
    }
    EXPECT_EQ(flagged, c.limited) << c.blend;
    slowed[i] = 80.0f - t.body.LinearVelocity_WS[2];
  }
  EXPECT_GT(slowed[1], slowed[0]) << "the open circle brakes harder";
}
} // namespace

// The stabiliser on the flat pad: the truck rolled by `roll` degrees about its forward axis, or
// level; the torque it adds and the flags and damping it leaves.
class TruckStabiliser : public TruckStep
{
protected:
  static PhysTruck& Rolled(float roll)
  {
    PhysTruck& t = Place(0, FLAT_Z, 0.0f, true);
    const float a = roll * 3.14159265f / 180.0f;
    const float rot[9] = {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1};
    std::memcpy(s_ob.orient.rot, rot, sizeof(rot));
    const float up[3] = {0.0f, 1.0f, 0.0f};
    std::memcpy(t.groundNormal, up, sizeof(up));
    std::memset(t.body.TorqueSum_WS, 0, 12);
    std::memset(t.body.AngularVelocity_WS, 0, 12);
    return t;
  }
  static float Along(const PhysTruck& t, int row)
  {
    return physmath::Dot(t.body.TorqueSum_WS, s_ob.orient.rot + 3 * row);
  }
  static float Size(const float* v) { return std::sqrt(physmath::Dot(v, v)); }
};

TEST_F(TruckStabiliser, TurnsTheTruckBackUpAndFlagsItUpsideDown)
{
  const struct
  {
    float roll;
    bool upsideDown;
  } cases[] = {{30.0f, false}, {-30.0f, false}, {86.0f, false}, {88.0f, true},
               {120.0f, true}, {170.0f, true},  {179.0f, true}};
  float turnOver = 0.0f;
  for (const auto& c : cases)
  {
    PhysTruck& t = Rolled(c.roll);
    physics_Stabilize(&t);
    EXPECT_EQ((t.flags & PT_UPSIDE_DOWN) != 0, c.upsideDown) << c.roll;
    // Back up is a roll about the forward axis against the tilt; nothing about the others.
    const float sense = c.roll > 0.0f ? -1.0f : 1.0f;
    EXPECT_GT(sense * Along(t, 2), 0.0f) << c.roll;
    EXPECT_NEAR(Along(t, 0), 0.0f, 1e-3f * Size(t.body.TorqueSum_WS)) << c.roll;
    // Past 90 degrees the push is the full turn-over push, however far over.
    if (c.roll > 90.0f)
    {
      if (turnOver == 0.0f)
        turnOver = Size(t.body.TorqueSum_WS);
      EXPECT_NEAR(Size(t.body.TorqueSum_WS), turnOver, 1e-3f * turnOver) << c.roll;
    }
  }
  PhysTruck& mild = Rolled(30.0f);
  physics_Stabilize(&mild);
  EXPECT_LT(Size(mild.body.TorqueSum_WS), turnOver) << "under 90 degrees the push follows sine";
  PhysTruck& level = Rolled(0.0f);
  physics_Stabilize(&level);
  EXPECT_EQ(Size(level.body.TorqueSum_WS), 0.0f);
  EXPECT_EQ(level.flags & PT_UPSIDE_DOWN, 0u);
}

// In the air the throttle sets the pitch it turns to: off it the nose drops, on it the nose lifts;
// a game-collision hold keeps the plain ground normal.
TEST_F(TruckStabiliser, InTheAirTheThrottleSetsThePitch)
{
  static uint32_t words[6] = {}; // in the static image, as records are
  const struct
  {
    float throttle;
    bool nitro, held;
    float sense; // of the torque about the side axis: + drops the nose
  } cases[] = {{0.0f, false, false, 1.0f}, {1.0f, false, false, -1.0f}, {0.3f, true, false, -1.0f},
               {0.3f, false, false, 1.0f}, {0.0f, false, true, 0.0f},   {0.5f, false, false, 0.0f}};
  for (const auto& c : cases)
  {
    PhysTruck& t = Rolled(0.0f);
    t.groundMask = t.secondaryMask = 0;
    t.netThrottle = c.throttle, t.nitroActive = c.nitro;
    words[1] = c.held ? 1 : 0;
    t.gameColl = words;
    physics_Stabilize(&t);
    const float pitch = Along(t, 0);
    if (c.sense == 0.0f)
      EXPECT_EQ(pitch, 0.0f) << c.throttle << " held " << c.held;
    else
      EXPECT_GT(c.sense * pitch, 0.0f) << c.throttle << " nitro " << c.nitro;
    t.gameColl = nullptr;
  }
}

TEST_F(TruckStabiliser, DampsRollAndPitchByWheelsDownAndFadesBetweenSteps)
{
  PhysTruck& t = Rolled(30.0f);
  const TruckPhysData& d = *t.data.get();
  const float c = std::cos(30.0f * 3.14159265f / 180.0f);
  const float fade = 1.0f - c * c * c * c;
  // All four wheels down: the minimum damping, scaled by how far off the ground normal it is.
  physics_Stabilize(&t);
  EXPECT_NEAR(t.body.AngularDamping_BS[2], d.STABALIZER_ROLL_MIN[0] * fade, 1e-5f);
  EXPECT_NEAR(t.body.AngularDamping_BS[0], d.STABALIZER_PITCH_MIN[0] * fade, 1e-5f);
  // None down: the maximum (held, so the air's pitch does not move the target).
  static uint32_t words[6] = {0, 1};
  t.gameColl = words;
  t.groundMask = 0;
  physics_Stabilize(&t);
  EXPECT_NEAR(t.body.AngularDamping_BS[2], d.STABALIZER_ROLL_MAX[0] * fade, 1e-5f);
  // During a launch no torque and no new damping: what was set fades by a quarter a step and
  // goes at 0.001.
  t.flags |= PT_LAUNCH;
  t.body.AngularDamping_BS[0] = 0.8f, t.body.AngularDamping_BS[2] = 0.0039f;
  std::memset(t.body.TorqueSum_WS, 0, 12);
  physics_Stabilize(&t);
  EXPECT_FLOAT_EQ(t.body.AngularDamping_BS[0], 0.2f);
  EXPECT_EQ(t.body.AngularDamping_BS[2], 0.0f);
  EXPECT_EQ(Size(t.body.TorqueSum_WS), 0.0f);
  t.gameColl = nullptr;
}

// The stunts: launches onto the path ahead, the spin-around of a truck facing back, the boost
// surfaces' limit.
class TruckStunt : public TruckStep
{
protected:
  static PhysTruck& OnPath(float z, float speed)
  {
    PhysTruck& t = Place(0, z, 0.0f, true);
    PathSector* s = nullptr;
    const float p[2] = {s_ob.orient.pos[0], s_ob.orient.pos[2]};
    EXPECT_EQ(path_FindSector(&s, p, nullptr, 0), 1);
    physics_SetPathSector(&t, s);
    t.along = pathsector_GetFraction(s, p[0], p[1]);
    t.across = 0.5f;
    physics_TrackPath(&t);
    t.body.LinearVelocity_WS[2] = speed;
    return t;
  }
};

TEST_F(TruckStunt, LaunchesClimbAtTheirClampedSpeedAndFlyAtLeastTheirTime)
{
  const struct
  {
    float speed, up;
    int least; // steps of flight
  } cases[] = {{300.0f, 220.0f, 15}, {100.0f, 117.33334f, 15}, {200.0f, 150.0f, 15}};
  for (const auto& c : cases)
  {
    PhysTruck& t = OnPath(-380.0f, c.speed);
    physics_LaunchToPath(&t, 1.0f, 0.0f);
    EXPECT_TRUE(t.flags & PT_LAUNCH) << c.speed;
    EXPECT_TRUE(t.body.Flags & RB_NO_ROTATION) << c.speed;
    EXPECT_FLOAT_EQ(t.body.LinearVelocity_WS[1], c.up) << c.speed;
    EXPECT_GE(t.stuntCountdown, c.least) << c.speed;
    const float t0 = physics_FlightTime(&t, c.up, 0.0f, 0.0f);
    EXPECT_NEAR(t0, 2.0f * c.up / (1.4f * 340.0f), 1e-4f);
    // The countdown is the flight's whole steps: within a step of one turn.
    EXPECT_NEAR(t.launchRates[0] * static_cast<float>(t.stuntCountdown), 2.0f * 3.14159265f,
                t.launchRates[0])
        << "one flip over the flight, " << c.speed;
  }
  // A second launch in flight, or one under another stunt, changes nothing.
  PhysTruck& t = OnPath(-380.0f, 300.0f);
  t.flags |= 0x1000;
  physics_LaunchToPath(&t, 1.0f, 0.0f);
  EXPECT_FALSE(t.flags & PT_LAUNCH);
  EXPECT_EQ(t.body.LinearVelocity_WS[1], 0.0f);
}

// Launched at 300 ft/s the truck flips once and comes down on its wheels on the path ahead;
// then the launch ends.
TEST_F(TruckStunt, ALaunchFlipsTheTruckOnceOntoThePathAhead)
{
  PhysTruck& t = OnPath(-380.0f, 300.0f);
  physics_LaunchToPath(&t, 1.0f, 0.0f);
  const int steps = t.stuntCountdown;
  float lowestUp = 1.0f;
  int frames = 0;
  for (; frames < 90 && ((t.flags & PT_LAUNCH) || frames < steps); ++frames)
  {
    Run(t, 1);
    lowestUp = std::min(lowestUp, s_ob.orient.rot[4]);
  }
  EXPECT_FALSE(t.flags & PT_LAUNCH) << "still in flight after " << frames;
  EXPECT_FALSE(t.body.Flags & RB_NO_ROTATION);
  EXPECT_LT(lowestUp, -0.9f) << "upside down half-way";
  EXPECT_GT(s_ob.orient.rot[4], 0.9f) << "back on its wheels";
  EXPECT_GT(s_ob.orient.pos[2], -380.0f + 150.0f);
  EXPECT_NEAR(s_ob.orient.pos[0], OX, 10.0f) << "along the path";
}

TEST_F(TruckStunt, ALaunchUnderNoGravityIsRefused)
{
  PhysTruck& t = OnPath(-380.0f, 300.0f);
  TruckPhysData* d = const_cast<TruckPhysData*>(t.data.get());
  const float g = d->GRAVITY_FPS[0];
  for (float bad : {0.0f, -340.0f})
  {
    d->GRAVITY_FPS[0] = bad;
    truck_support::TakeDebugLog();
    EXPECT_EQ(physics_FlightTime(&t, 220.0f, 0.0f, 0.0f), 0.0f);
    physics_LaunchToPath(&t, 1.0f, 0.0f);
    physics_LaunchToPathSpin(&t, 1.0f, 0.0f);
    EXPECT_EQ(physics_LaunchToPathHigh(&t, 1.0f, 300.0f), 0);
    EXPECT_FALSE(t.flags & PT_LAUNCH) << bad;
    EXPECT_EQ(t.body.LinearVelocity_WS[1], 0.0f) << bad;
    EXPECT_NE(truck_support::TakeDebugLog().find("launch refused, GRAVITY_FPS"), std::string::npos);
  }
  d->GRAVITY_FPS[0] = g;
}

// Facing back along the path for six frames starts the spin-around at 6 rad/s; it ends once the
// truck faces within 30 degrees of the path. Sideways, or in a sector that allows no
// spin-around, nothing starts.
TEST_F(TruckStunt, ATruckFacingBackSpinsAroundAtSixRadiansASecond)
{
  PhysTruck& t = OnPath(-300.0f, 0.0f);
  ASSERT_GT(t.pathDir[1], 0.99f);
  t.heading[0] = 0.0f, t.heading[1] = -1.0f;
  t.body.AngularVelocity_WS[1] = -0.5f;
  for (int f = 1; f <= 6; ++f)
  {
    EXPECT_EQ(physics_UpdateStunt(&t), 0) << f;
    EXPECT_EQ((t.flags & 0x4000) != 0, f == 6) << f;
  }
  EXPECT_EQ(t.rollRate, -6.0f) << "turning the way it already yaws";
  EXPECT_GT(t.rollProgress, 0.0f);
  // The yaw follows the rate by a quarter of it at most each frame.
  t.body.AngularVelocity_WS[1] = 0.0f;
  EXPECT_EQ(physics_UpdateStunt(&t), 1);
  EXPECT_NEAR(t.body.AngularVelocity_WS[1], -1.5f, 0.05f);
  // Past 150 degrees, then within 30: the spin is over.
  const float a = 0.5f; // radians off the path
  t.heading[0] = std::sin(a), t.heading[1] = std::cos(a);
  EXPECT_EQ(physics_UpdateStunt(&t), 1);
  EXPECT_EQ(t.flags & 0x4000, 0u);
  EXPECT_EQ(t.rollProgress, 0.0f);
  // Sideways, back again without the six frames, and a sector that allows none.
  const struct
  {
    float z, hx, hz;
    bool starts;
  } cases[] = {
      {-300.0f, 1.0f, -0.3f, false}, {-300.0f, 0.0f, -1.0f, true}, {-130.0f, 0.0f, -1.0f, false}};
  for (const auto& c : cases)
  {
    PhysTruck& u = OnPath(c.z, 0.0f);
    const float l = std::sqrt(c.hx * c.hx + c.hz * c.hz);
    u.heading[0] = c.hx / l, u.heading[1] = c.hz / l;
    for (int f = 0; f < 6; ++f)
      physics_UpdateStunt(&u);
    EXPECT_EQ((u.flags & 0x4000) != 0, c.starts) << c.z << " " << c.hx;
  }
}

// A boost surface multiplies the ground speed by 1 + k p a step, never past the gear's top
// speed plus k times the surface's bonus, and never slows a truck already past it.
TEST_F(TruckStunt, ABoostSurfaceNeverPassesTheGearsTopSpeedPlusItsBonus)
{
  PhysTruck& t = OnPath(-300.0f, 0.0f);
  const TruckPhysData* d = t.data.get();
  s_controls.gear = 2;
  const float cap0 = 1.4666667f * physics_GetBaseTopSpeedMph(&t) * physics_GearFraction(d, 2);
  const struct
  {
    float speed, push, bonus, throttle;
    bool top;
    float expected; // 0: the cap
  } cases[] = {
      {100.0f, 0.1f, 0.0f, 1.0f, false, 110.0f},
      {100.0f, 0.1f, 0.0f, 0.0f, false, 102.0f}, // k is at least 0.2
      {100.0f, 0.1f, 0.0f, 0.0f, true, 110.0f},  // the top-speed flag gives the full push
      {0.98f * cap0, 0.1f, 0.0f, 1.0f, false, 0.0f},
      {0.98f * cap0, 0.1f, 30.0f, 0.5f, false, 0.98f * cap0 * 1.05f},
      {1.2f * cap0, 0.1f, 0.0f, 1.0f, false, 1.2f * cap0},
  };
  for (const auto& c : cases)
  {
    t.body.LinearVelocity_WS[0] = 0.6f * c.speed, t.body.LinearVelocity_WS[2] = 0.8f * c.speed;
    t.boostPush = c.push, t.boostSpeed = c.bonus, t.netThrottle = c.throttle;
    t.flags = c.top ? (t.flags | PT_BOOST_TOP) : (t.flags & ~PT_BOOST_TOP);
    physics_ApplySurfaceBoost(&t);
    const float* v = t.body.LinearVelocity_WS;
    const float after = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    EXPECT_NEAR(after, c.expected == 0.0f ? cap0 : c.expected, 1e-3f * after) << c.speed;
    EXPECT_NEAR(v[0] / after, 0.6f, 1e-4f) << "the direction stays";
  }
  // A truck held on the patch at full throttle stops at the cap.
  t.body.LinearVelocity_WS[0] = 0.0f, t.body.LinearVelocity_WS[2] = 50.0f;
  t.boostPush = 0.1f, t.boostSpeed = 20.0f, t.netThrottle = 1.0f;
  for (int i = 0; i < 100; ++i)
    physics_ApplySurfaceBoost(&t);
  EXPECT_NEAR(t.body.LinearVelocity_WS[2], cap0 + 20.0f, 1e-3f * cap0);
}
