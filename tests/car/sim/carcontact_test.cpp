// carcontact_test.cpp -- a car's body box and wheels against small worlds and the generated
// contact course: push-out only for corners moving in, two walls at once, the wheels' ground
// (sunk in, too far under, no polygons), the surface events and what holds them back; a car
// dropped, and one driven into a wall, under the test step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "car/sim/carcontact.h"
#include "car/sim/collquery.h"
#include "tests/car/sim/coll_fixture.h"
#include "tests/car/sim/contact_step.h"
#include "tests/support/car/sim_fakes.h"
#include "tools/mkcartrack/coll_builder.h"

namespace
{
using cartrack::CollPoly;
using collfix::Floor;
using collfix::Of;
using collfix::World;
using contact_step::ALONG_X;
using contact_step::Move;
using contact_step::Placed;
using contact_step::Tick;

// A wall across x = x facing -x, over z0..z1 and y -4..6.
CollPoly WallX(float x, float z0, float z1)
{
  CollPoly p;
  p.points = {{x, -4, z0}, {x, -4, z1}, {x, 6, z1}, {x, 6, z0}};
  p.normal = {-1, 0, 0};
  return p;
}

// A wall across z = z facing -z, over x0..x1.
CollPoly WallZ(float z, float x0, float x1)
{
  CollPoly p;
  p.points = {{x0, -4, z}, {x1, -4, z}, {x1, 6, z}, {x0, 6, z}};
  p.normal = {0, 0, -1};
  return p;
}

// Car type 0 heading +x: its front (6.75 ahead) at x, its +z flank (3 to the side) at z.
CarState FrontAt(float x, float z = 0)
{
  return Placed({x - 6.75f, 0, z - 3.0f});
}

class Contact : public testing::Test
{
protected:
  void SetUp() override { sim_fakes::Reset(); }
};

// However deep the edge reaches, a corner that has not moved into the wall since the last test
// gives no contact; one that has is pushed out by the depth along the normal.
TEST_F(Contact, PushOutOnlyForACornerMovingIn)
{
  const World w(Of({WallX(40, -20, 20)}));
  struct Case
  {
    float depth, motion; // the front's depth past the wall; its last move along +x
    bool contact;
  };
  for (const Case& c : {Case{1.0f, 0, false}, Case{1.0f, -0.5f, false}, Case{1.0f, 0.5f, true},
                        Case{2.5f, 0.01f, true}})
  {
    CarState car = FrontAt(40 + c.depth);
    for (int i = 0; i < 4; i++)
      car.previousCornerPoint[i].x -= c.motion;
    const Vec3 before = car.position;
    coll_CarBodyContact(&car);
    const float pushed = before.x - car.position.x;
    EXPECT_EQ(car.contactCountdown, c.contact ? 50 : 0) << c.depth << " " << c.motion;
    EXPECT_EQ((car.effectFlags & CAR_FX_WALL) != 0, c.contact);
    EXPECT_NEAR(pushed, c.contact ? c.depth : 0.0f, 2e-3f) << c.depth << " " << c.motion;
    EXPECT_NEAR(car.cornerPoint[0].x, car.position.x + 6.75f, 1e-4f);
    EXPECT_NEAR(car.wheelPoint[0].x, car.position.x + 3.925f, 1e-4f);
    EXPECT_EQ(car.previousCornerPoint[2].x, car.cornerPoint[2].x);
    if (c.contact)
    {
      // The impulse at the front corner stops the car's way into the wall.
      EXPECT_EQ(car.cornerForce[1].x, 0);
      EXPECT_EQ(car.cornerForce[0].z, 0);
    }
  }
}

// Walls in a corner: the shallower contact is resolved, then the deeper polygon tested again from
// the moved car; both pushes land in one body test.
TEST_F(Contact, TwoWallsAtOnce)
{
  const World w(Of({WallX(40, -20, 60), WallZ(40, 0, 60)}));
  struct Case
  {
    float intoX, intoZ;
  };
  for (const Case& c : {Case{1.0f, 0.5f}, Case{0.5f, 1.0f}})
  {
    CarState car = FrontAt(40 + c.intoX, 40 + c.intoZ);
    car.velocity = {0, 0, 10};
    for (int i = 0; i < 4; i++)
    {
      car.previousCornerPoint[i].x -= 0.75f * c.intoX;
      car.previousCornerPoint[i].z -= 0.75f * c.intoZ;
    }
    const Vec3 before = car.position;
    coll_CarBodyContact(&car);
    EXPECT_NEAR(before.x - car.position.x, c.intoX, 2e-3f) << c.intoX << " " << c.intoZ;
    EXPECT_NEAR(before.z - car.position.z, c.intoZ, 2e-3f) << c.intoX << " " << c.intoZ;
    EXPECT_EQ(car.contactCountdown, 50);
  }

  // Two walls 0.25 apart, the front 1 past the first: the shallower (0.75) goes first, and the
  // deeper counts again only if the front still moves into it once pushed back.
  const World parallel(Of({WallX(40, -20, 20), WallX(40.25f, -20, 20)}));
  struct Motion
  {
    float moved, pushed;
  };
  for (const Motion& m : {Motion{0.8f, 1.0f}, Motion{0.5f, 0.75f}})
  {
    CarState car = FrontAt(41);
    for (Vec3& p : car.previousCornerPoint)
      p.x -= m.moved;
    const float x = car.position.x;
    coll_CarBodyContact(&car);
    EXPECT_NEAR(x - car.position.x, m.pushed, 2e-3f) << m.moved;
  }
}

// The smallest height wins down to 250 below and up to 5 above (a wheel sunk into the road);
// no polygons under the wheel: class 0, the point 200 up, the identity frame.
TEST_F(Contact, WheelGround)
{
  CollPoly high = Floor(-10, -10, 10, 10, 0, 0x0931 | 0x8000);
  high.surface = 0x0020;
  const World w(Of({high, Floor(-10, -10, 10, 10, -30, 0x0022), Floor(40, 40, 60, 60, 0, 0x0001)}));
  struct Case
  {
    Vec3 p;
    int cls;
    float height;
    int type, term, material;
  };
  const Case cases[] = {
      {{0, 2, 0}, 1, 2, 3, -9, 0x0024}, {{0, -4, 0}, 1, -4, 3, -9, 0x0024},
      {{0, -6, 0}, 2, 24, 2, 0, 4},     {{50, 0.5f, 50}, 1, 0.5f, 0, 0, 4},
      {{-50, 3, -50}, 0, 203, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    CarState car = Placed({0, 0, 0});
    car.surfaceRecord = nullptr;
    Vec3 local;
    int32_t cls = -1;
    Matrix33 frame;
    coll_WheelGroundContact(&car, &c.p, &local, &cls, &frame, 2);
    EXPECT_EQ(cls, c.cls) << c.p.x << " " << c.p.y;
    EXPECT_NEAR(local.y, c.height, 1e-3f) << c.p.x << " " << c.p.y;
    EXPECT_EQ(car.wheelContactType[2], c.type) << c.p.y;
    EXPECT_EQ(car.surfaceTerm[2], c.term) << c.p.y;
    EXPECT_EQ(car.surfaceMaterial[2], c.material) << c.p.y;
    EXPECT_EQ(frame.m[4], 1.0f);
    EXPECT_EQ(car.surfaceRecord != nullptr, (c.material & 0x30) && c.height < 1) << c.p.y;
  }
  // The cell found is kept for the wheel, and its last polygon is tried first.
  CarState car = Placed({0, 0, 0});
  const Vec3 p = {50, 1, 50};
  Vec3 local;
  int32_t cls;
  Matrix33 frame;
  coll_WheelGroundContact(&car, &p, &local, &cls, &frame, 1);
  int q;
  EXPECT_EQ(car.cellCache[1], coll_FindCell(nullptr, 50, 50, &q));
  EXPECT_EQ(car.groundPolygon[1], 2);
}

// Classes 3, 4 and 7 under a wheel below 0.25 and under the body box; held back while the racer
// respawns or is out of the race and while a flight runs. Class 3 gives the body no contact.
TEST_F(Contact, SurfaceEvents)
{
  struct Case
  {
    int cls;
    float height;
    int respawnState, raceStatus, sequence;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {4, 0.2f, 0, 0, -1, {"coin 2 2 -1"}},
      {4, 0.3f, 0, 0, -1, {}},
      {7, 0.2f, 0, 0, -1, {"respawn 2 1"}},
      {3, 0.1f, 0, 0, -1, {"respawn 2 1", "sound 86"}},
      {4, 0.2f, 1, 0, -1, {}},
      {7, 0.2f, 0, 1, -1, {}},
      {3, 0.2f, 0, 0, 0, {}},
  };
  for (const Case& c : cases)
  {
    const World w(Of({Floor(-20, -20, 20, 20, 0, static_cast<uint16_t>(c.cls))}));
    sim_fakes::Reset();
    CarState car = Placed({0, 0, 0}, ALONG_X, 2);
    sim_fakes::Racer(2).respawnState = static_cast<int8_t>(c.respawnState);
    sim_fakes::Racer(2).raceStatus = static_cast<int8_t>(c.raceStatus);
    car.respawnSequence = static_cast<int16_t>(c.sequence);
    const Vec3 p = {1, c.height, 1};
    Vec3 local;
    int32_t cls;
    Matrix33 frame;
    coll_WheelGroundContact(&car, &p, &local, &cls, &frame, 0);
    EXPECT_EQ(sim_fakes::Calls(), c.calls) << c.cls << " " << c.height;
    EXPECT_EQ(car.crashed, c.cls == 4 && !c.calls.empty());
    EXPECT_EQ(car.surfaceResetBlock, c.cls != 4 && !c.calls.empty());
  }

  // The body's slab (3 to 3.5 over the centre) sinks a quarter into a floor of each class,
  // moving down.
  for (int cls : {0, 3, 4, 7})
  {
    const World w(Of({Floor(-20, -20, 20, 20, 0, static_cast<uint16_t>(cls))}));
    sim_fakes::Reset();
    g_raceSetup[0].kind = RACE_KIND_HUMAN;
    CarState car = Placed({0, -3.25f, 0});
    for (Vec3& p : car.previousCornerPoint)
      p.y += 0.5f;
    const float y = car.position.y;
    coll_CarBodyContact(&car);
    EXPECT_EQ(car.contactCountdown, cls == 3 ? 0 : 50) << cls;
    EXPECT_NEAR(car.position.y - y, cls == 3 ? 0.0f : 0.25f, 2e-3f) << cls;
    const bool heard = std::find(sim_fakes::Calls().begin(), sim_fakes::Calls().end(),
                                 "sound 86") != sim_fakes::Calls().end();
    EXPECT_EQ(heard, cls == 3) << cls;
    EXPECT_EQ(car.crashed, cls == 4);
    g_raceSetup[0].kind = RACE_KIND_COMPUTER;
  }
}

// The impulse of a contact lands at the corner, but a ledge (class 5) under a corner whose wheel
// is off the ground pushes through the external force instead, without the restitution; a car
// on its roof reaches 4.5 up from its top corners, so a floor it sinks into still holds it.
TEST_F(Contact, LedgesAndACarOnItsRoof)
{
  struct Case
  {
    uint16_t cls;
    bool wheelDown;
    bool throughExternal;
  };
  for (const Case& c : {Case{0, false, false}, Case{5, false, true}, Case{5, true, false}})
  {
    const World w(Of({Floor(-20, -20, 20, 20, 0, c.cls)}));
    // Class 5 reaches 3 down from the top corners, the others 0.5: sink the box 1 and 0.2.
    CarState car = Placed({0, c.cls == 5 ? -1.5f : -3.2f, 0}, contact_step::ALONG_Z);
    car.velocity = {0, -2, 10};
    for (int i = 0; i < 4; i++)
    {
      car.previousCornerPoint[i].y += 0.5f;
      car.wheelContact[i] = c.wheelDown ? 0 : CAR_OFF_GROUND;
    }
    const float y = car.position.y;
    coll_CarBodyContact(&car);
    Vec3 sum = {};
    for (const Vec3& f : car.cornerForce)
      sum = contact_step::Plus(sum, f);
    EXPECT_NEAR(car.position.y - y, c.cls == 5 ? 1.0f : 0.2f, 2e-3f) << c.cls;
    EXPECT_EQ(sum.y > 0, !c.throughExternal) << c.cls << " " << c.wheelDown;
    EXPECT_EQ(car.externalForce.z < 0, c.throughExternal) << c.cls << " " << c.wheelDown;
  }

  struct Roof
  {
    float above; // the centre's height over the floor, the car upside down
    float pushed;
  };
  for (const Roof& r : {Roof{3.0f, 0.5f}, Roof{3.6f, 0}})
  {
    const World w(Of({Floor(-20, -20, 20, 20, 0)}));
    CarState car = Placed({0, r.above, 0}, Matrix33{{-1, 0, 0, 0, -1, 0, 0, 0, 1}});
    for (Vec3& p : car.previousCornerPoint)
      p.y += 0.5f;
    const float y = car.position.y;
    coll_CarBodyContact(&car);
    EXPECT_NEAR(car.position.y - y, r.pushed, 2e-3f) << r.above;
  }
}

// Track 0's tube: a car rising into its roof is pushed down by the corners' depth on the tube's
// own frame; its wheels on the floor find the tube's surface.
TEST_F(Contact, TheTubeHoldsTheCarInside)
{
  collfix::Bytes file = cartrack::BuildRoad(0);
  ASSERT_TRUE(collfix::Map(file));
  // On the level start straight, at the road's height.
  const float f = 31.5f / float(cartrack::TrackCourse(0).size());
  const cartrack::P3 c = cartrack::CourseAt(0, f, 0), l = cartrack::CourseAt(0, f, 1);
  const Vec3 out = {l[0] - c[0], 0, l[2] - c[2]};
  const Matrix33 along = {{out.x, 0, out.z, 0, 1, 0, -out.z, 0, out.x}};
  CarState car = Placed({c[0], c[1] + 12.9f, c[2]}, along);
  for (Vec3& p : car.previousCornerPoint)
    p.y -= 0.3f;
  const float y = car.position.y;
  coll_CarBodyContact(&car);
  EXPECT_NEAR(y - car.position.y, 0.4f, 0.01f);
  EXPECT_EQ(car.contactCountdown, 50);

  CarState low = Placed({c[0], c[1] + 1.6f, c[2]}, along);
  for (int i = 0; i < 4; i++)
  {
    Vec3 local;
    Matrix33 frame;
    coll_WheelGroundContact(&low, &low.wheelPoint[i], &local, &low.wheelContact[i], &frame, i);
    EXPECT_NEAR(local.y, i < 2 ? 0.8f : 0.85f, 0.01f) << i;
    EXPECT_NEAR(frame.m[4], 1, 1e-4f) << i;
    EXPECT_TRUE(g_collPolygons[low.groundPolygon[i]].flags & COLL_TUBE) << i;
  }
}

// The generated course under the test step: a car dropped from 3 up settles on its four wheels;
// one driven into the wall is held out of it; a wheel 0.2 over the crash tile crashes the car
// and 0.3 over does not; a wheel past the course's floor over a cell without polygons has no
// ground.
TEST_F(Contact, OnTheContactCourse)
{
  collfix::Bytes file = cartrack::BuildRoad(0);
  ASSERT_TRUE(collfix::Map(file));

  CarState dropped = Placed({-24, 4.6f, 24});
  for (int tick = 0; tick < 360; tick++)
    Tick(&dropped);
  for (int i = 0; i < 4; i++)
  {
    EXPECT_GT(dropped.compression[i], 0.1f) << i;
    EXPECT_LT(dropped.compression[i], 0.5f) << i;
    EXPECT_EQ(dropped.wheelContact[i], 0) << i;
    EXPECT_EQ(dropped.wheelContactType[i], 1) << i;
  }
  EXPECT_LT(std::fabs(dropped.velocity.y), 0.05f);
  EXPECT_EQ(dropped.contactCountdown, 0);

  CarState driven = Placed({20, 1.6f, 0});
  driven.velocity = {0, 0, 30};
  for (CarWheel& w : driven.wheels)
    w.spin = 30 / w.radius;
  int first = -1;
  float furthest = 0;
  for (int tick = 0; tick < 120; tick++)
  {
    Tick(&driven);
    if (first < 0 && driven.contactCountdown == 50)
    {
      first = tick;
      EXPECT_TRUE(driven.effectFlags & CAR_FX_WALL);
    }
    furthest = std::fmax(furthest, driven.cornerPoint[0].x);
  }
  EXPECT_GE(first, 0);
  EXPECT_LT(furthest, cartrack::COURSE_WALL_X + 0.6f);
  EXPECT_LT(driven.velocity.z, 30);

  struct Case
  {
    float height;
    bool crash;
  };
  for (const Case& c : {Case{0.2f, true}, Case{0.3f, false}})
  {
    sim_fakes::Reset();
    CarState car = Placed({8, 2, 24});
    const Vec3 p = {8, c.height, 24};
    Vec3 local;
    int32_t cls;
    Matrix33 frame;
    coll_WheelGroundContact(&car, &p, &local, &cls, &frame, 0);
    EXPECT_EQ(cls, 4);
    EXPECT_EQ(car.crashed, c.crash) << c.height;
    EXPECT_EQ(sim_fakes::Calls().size(), c.crash ? 1u : 0u) << c.height;
  }

  const Vec3 beyond = {0, 1, 100};
  int q = 0;
  CollNode* cell = coll_FindCell(nullptr, coll_CellCoord(beyond.x), coll_CellCoord(beyond.z), &q);
  ASSERT_NE(cell, nullptr);
  uint16_t listed[COLL_CELL_MAX];
  ASSERT_EQ(coll_CellCandidates(cell, q, COLL_NO_PREFERRED, listed), 0);
  CarState car = Placed({0, 2, 100});
  Vec3 local;
  int32_t cls = -1;
  Matrix33 frame;
  coll_WheelGroundContact(&car, &beyond, &local, &cls, &frame, 3);
  EXPECT_EQ(cls, 0);
  EXPECT_EQ(local.y, 201);
  EXPECT_EQ(local.x, 0);
}
} // namespace
