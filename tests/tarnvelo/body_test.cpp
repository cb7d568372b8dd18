// body_test.cpp -- the vehicle model's body sub-steps: drag and hold, the first step's zero
// forces, gravity and the force sums, the torque arms, the speed cap, the crash and event
// checks, the steering outputs and the collision impulse.
#include <gtest/gtest.h>

#include <cmath>

#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

namespace
{
class Body : public ::testing::Test
{
protected:
  void SetUp() override
  {
    g_simModel.s = SimDspModelState{};
    SimDspModelState& s = S();
    s.dt = 0.01f;
    s.time = 1.0f;
    s.mass = 100;
    s.weight = 3220;
    s.inertia[0] = s.inertia[1] = s.inertia[2] = 50;
    s.rolling = 75;
    s.aero = 0.01f;
    s.body = g_simDspIdentity;
    for (int i = 0; i < 4; i++)
    {
      s.contact[i] = g_simDspIdentity;
      s.wheel[i].radius = 1;
      s.wheel[i].spinFactor = 0.5f;
      s.wheel[i].cornering0 = s.wheel[i].cornering = 2000;
      s.wheel[i].friction0 = s.wheel[i].friction = 1;
      s.wheel[i].staticLoad = 800;
      s.wheel[i].latStiffness = 1000;
      SimDspTyreConstants(&s.wheel[i]);
      s.spring[i] = -1000;
      s.attach[i][0] = i < 2 ? 5.0f : -5.0f;
      s.attach[i][1] = i % 2 == 0 ? 2.0f : -2.0f;
    }
    s.overloadLimit = 100000;
  }
  static SimDspModelState& S() { return g_simModel.s; }
};
} // namespace

TEST_F(Body, DragAndHold)
{
  SimDspModelState& s = S();
  struct Case
  {
    float vx, vy;
    int rear1;
    bool hold;
    float x, y;
  } cases[] = {
      {0, 0, 0, false, 45, 0}, // standing: resistance - 30 pushes forward
      {10, 0, 0, false, -(75 + 30 + 0.01f * 100), 0},
      {-10, 0, 0, false, 75 - 30 + 0.01f * 100, 0},
      {10, 0, 1, false, -(75 + 30 + 0.01f * 100) - 100, 0}, // both rear wheels on code 1
      {30, 40, 0, true, -900, -1200},                       // hold: 1500 lb against the velocity
      {0.3f, 0.4f, 0, true, -(75 + 30 + 0.01f * 0.09f), 0}, // not below 1 ft/s
  };
  for (const Case& c : cases)
  {
    s.v[0] = c.vx;
    s.v[1] = c.vy;
    s.surface[2] = s.surface[3] = c.rear1;
    s.hold = c.hold;
    SimDspWheelForces();
    EXPECT_FLOAT_EQ(s.drag[0], c.x) << c.vx;
    EXPECT_FLOAT_EQ(s.drag[1], c.y) << c.vx;
  }
}

TEST_F(Body, FirstStepStartsFromZeroForces)
{
  SimDspModelState& s = S();
  for (int i = 0; i < 4; i++)
  {
    s.compression[i] = 0.5f;
    s.wheelForce[i][2] = -999;
  }
  s.time = 0.01f; // the first step: time <= dt
  SimDspWheelForces();
  for (int i = 0; i < 4; i++)
  {
    EXPECT_EQ(s.compression[i], 0) << i;
    EXPECT_EQ(s.wheelForce[i][2], 0) << i;
  }
  // Later steps keep the compressions the contacts found.
  s.time = 0.5f;
  s.compression[0] = 0.5f;
  SimDspWheelForces();
  EXPECT_FLOAT_EQ(s.compression[0], 0.5f);
  EXPECT_FLOAT_EQ(s.wheelForce[0][2], -500);
}

TEST_F(Body, SumsAndAccelerations)
{
  SimDspModelState& s = S();
  const float f[4][3] = {{10, 1, -800}, {20, 2, -800}, {30, 3, -800}, {50, 4, -800}};
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++)
      s.wheelForce[i][k] = f[i][k];
  s.drag[0] = -5;
  s.rearAverage = 1;
  SimDspSumForces();
  EXPECT_EQ(s.wheelForce[2][0], 40);
  EXPECT_EQ(s.wheelForce[3][0], 40);
  EXPECT_FLOAT_EQ(s.netForce[0], 10 + 20 + 40 + 40 - 5);
  EXPECT_FLOAT_EQ(s.netForce[1], 10);
  EXPECT_FLOAT_EQ(s.netForce[2], 3220 - 3200) << "gravity, truncated, in the body frame";
  // On its side (the body's y axis pointing down) gravity pulls along the body's y.
  const int16_t side[9] = {16384, 0, 0, 0, 0, -16384, 0, 16384, 0};
  for (int k = 0; k < 9; k++)
    s.body.w[k] = side[k];
  SimDspMatrixToFloat(&s.body);
  for (auto& w : s.wheelForce)
    w[0] = w[1] = w[2] = 0;
  s.drag[0] = 0;
  SimDspSumForces();
  EXPECT_FLOAT_EQ(s.netForce[1], 3220);
  EXPECT_FLOAT_EQ(s.netForce[2], 0);

  // Torque arms: the attachment with z reduced by the compression.
  for (auto& w : s.wheelForce)
    w[0] = w[1] = w[2] = 0;
  s.wheelForce[0][0] = 100;
  s.compression[0] = 0.5f;
  SimDspSumTorques();
  EXPECT_FLOAT_EQ(s.netTorque[1], -0.5f * 100); // arm (5, 2, -0.5) x (100, 0, 0)
  EXPECT_FLOAT_EQ(s.netTorque[2], -2 * 100);

  s.netForce[0] = 200;
  s.netForce[1] = s.netForce[2] = 0;
  s.v[0] = 10;
  s.omega[2] = 1;
  SimDspAccelerations();
  EXPECT_FLOAT_EQ(s.linAcc[0], 2);
  EXPECT_FLOAT_EQ(s.linAcc[1], -10) << "minus w x v";
  EXPECT_FLOAT_EQ(s.angAcc[2], -200.0f / 50);
  // Arms and forces past the float range: no infinite torque.
  s.compression[2] = s.compression[3] = 3e7f;
  s.wheelForce[2][0] = s.wheelForce[3][0] = 7e34f;
  SimDspSumTorques();
  EXPECT_TRUE(std::isfinite(s.netTorque[1])) << s.netTorque[1];
  s.mass = 0;
  s.inertia[2] = 0;
  SimDspAccelerations();
  EXPECT_TRUE(std::isfinite(s.linAcc[0]) && std::isfinite(s.angAcc[2]));
}

TEST_F(Body, SpeedCapAndUpdate)
{
  SimDspModelState& s = S();
  s.v[0] = 3000;
  s.v[1] = 4000;
  SimDspLinearUpdate();
  EXPECT_NEAR(SimDspLength(s.v), 1000, 1e-3);
  EXPECT_NEAR(s.v[0], 600, 1e-3);
  EXPECT_NEAR(s.v[1], 800, 1e-3);
  s.v[0] = 600;
  s.v[1] = 700;
  s.linAcc[0] = 10;
  s.angAcc[1] = 3;
  SimDspLinearUpdate();
  EXPECT_FLOAT_EQ(s.v[0], 600.1f);
  EXPECT_FLOAT_EQ(s.v[1], 700);
  EXPECT_FLOAT_EQ(s.omega[1], 0.03f);
}

TEST_F(Body, CrashAndEventChecks)
{
  SimDspModelState& s = S();
  s.v[0] = 400;
  SimDspCheckLimits();
  EXPECT_FALSE(s.crash) << "nothing before the car settles";
  struct Case
  {
    const char* what;
    float v, wz, upZ;
    int surface, surface1;
    bool crash;
  } cases[] = {
      {"calm", 100, 1, 1, 0, 0, false},
      {"too fast", 301, 1, 1, 0, 0, true},
      {"spinning", 0, -10.5f, 1, 0, 0, true},
      {"all wheels on code 7", 0, 0, 1, 7, 7, true},
      {"one wheel on code 7", 0, 0, 1, 0, 7, false},
      {"upside down", 0, 0, -1, 0, 0, true},
      {"upside down on code 6", 0, 0, -1, 0, 6, false},
  };
  for (const Case& c : cases)
  {
    SetUp();
    s.settled = true;
    s.v[0] = c.v;
    s.omega[2] = c.wz;
    s.body.f[8] = c.upZ;
    for (int i = 0; i < 4; i++)
      s.surface[i] = c.surface;
    s.surface[1] = c.surface1;
    SimDspCheckLimits();
    EXPECT_EQ(s.crash, c.crash) << c.what;
  }
  // The force measure: an overload crashes and clears it; a jump against the slow one is an event.
  SetUp();
  s.settled = true;
  s.overloadLimit = 10000;
  s.netForce[2] = 50000;
  SimDspCheckLimits();
  EXPECT_FLOAT_EQ(s.forceMeasure, 0);
  EXPECT_TRUE(s.crash);
  SetUp();
  s.settled = true;
  s.overloadLimit = 1000000;
  s.netForce[2] = 100000;
  s.dt = 0.02f; // k = 1 is held to 0.5
  SimDspCheckLimits();
  EXPECT_FLOAT_EQ(s.forceMeasure, 50000);
  EXPECT_TRUE(s.event);
  EXPECT_FALSE(s.crash);
  EXPECT_FLOAT_EQ(s.slowForceMeasure, 50000 * 0.125f);
}

TEST_F(Body, SteeringOutputs)
{
  SimDspModelState& s = S();
  const SimDspOutput& out = g_simModel.out;
  struct Case
  {
    const char* what;
    float time;
    bool crash;
    float fy, fx, angle, k;
    int16_t force;
  } cases[] = {
      {"20000 in the first half second", 0.2f, false, 10000, 0, 0, 1, 1228},
      {"and -20000", 0.2f, false, -10000, 0, 0, 1, -1228},
      {"1000 is only scaled", 0.2f, false, 500, 0, 0, 1, 300},
      {"settled half second: as computed", 0.6f, false, 10000, 0, 0, 1, 20000},
      {"crashed: limited again", 2.0f, true, 10000, 0, 0, 1, 1228},
      {"longitudinal share by the steering angle", 0.6f, false, 100, 500, 0.5f, 2, 400 - 1000},
  };
  for (const Case& c : cases)
  {
    SetUp();
    s.time = c.time;
    s.crash = c.crash;
    s.steerAngle = c.angle;
    s.steerForceScale = c.k;
    for (int i = 0; i < 2; i++)
    {
      s.wheelForce[i][0] = c.fx;
      s.wheelForce[i][1] = c.fy;
      s.wheelForce[i][2] = -800;
    }
    SimDspSteeringOutputs();
    EXPECT_EQ(out.steerForce, c.force) << c.what;
  }
  // Speed-scaled and blend words: |trunc(vx)| against 88, |trunc(2.5 (w0 + w1))| against 100.
  struct Words
  {
    float vx, spin;
    int16_t scaled, blend;
  } words[] = {{44.9f, 0, 88, 256},
               {-44.9f, 10, 88, 144},
               {88, -10, 176, 144},
               {300, 20, 176, 32},
               {0, 40, 0, 32}};
  for (const Words& w : words)
  {
    SetUp();
    s.speedConstant = 176;
    s.blendHigh = 256;
    s.blendLow = 32;
    s.v[0] = w.vx;
    s.wheel[0].spin = s.wheel[1].spin = w.spin;
    s.wheelForce[0][2] = -800;
    SimDspSteeringOutputs();
    EXPECT_EQ(out.speedScaled, w.scaled) << w.vx;
    EXPECT_EQ(out.blend, w.blend) << w.spin;
  }
  // Both front wheels unloaded: 0 and 32 whatever the speed and the rear wheels do.
  SetUp();
  s.speedConstant = 176;
  s.blendLow = 200;
  s.v[0] = 120;
  s.wheel[0].spin = 50;
  s.wheelForce[0][1] = 3000;
  s.wheelForce[2][2] = -900;
  SimDspSteeringOutputs();
  EXPECT_EQ(out.steerForce, 0);
  EXPECT_EQ(out.blend, 32);
  EXPECT_EQ(out.speedScaled, 0);
}

TEST_F(Body, ImpulseOfEqualMass)
{
  SimDspModelState& s = S();
  const float u[3] = {0, 0, 0};
  struct Case
  {
    float vx, vy, vz;
    float wantX;
  } cases[] = {
      {50, 3, -2, 0},   // r = -v: the car stops
      {10, 3, -2, -20}, // r.x = -10 is held to -30
      {-40, 0, 0, -70}, // moving back: r.x = 40 becomes -30
  };
  for (const Case& c : cases)
  {
    SetUp();
    s.v[0] = c.vx, s.v[1] = c.vy, s.v[2] = c.vz;
    const float want = std::sqrt(c.vx * c.vx + c.vy * c.vy + c.vz * c.vz);
    EXPECT_FLOAT_EQ(SimDspCollisionImpulse(u, s.mass), want)
        << "the closing speed before the limit";
    EXPECT_FLOAT_EQ(s.v[0], c.wantX) << c.vx;
    EXPECT_FLOAT_EQ(s.v[1], 0);
    EXPECT_FLOAT_EQ(s.v[2], 0);
  }
  // The other body's world velocity is taken into the car's frame (turned a quarter about z).
  SetUp();
  s.body.f[0] = 0, s.body.f[1] = -1, s.body.f[3] = 1, s.body.f[4] = 0;
  const float head_on[3] = {0, -60, 0}; // world -y = the car's -x
  SimDspCollisionImpulse(head_on, s.mass);
  EXPECT_FLOAT_EQ(s.v[0], -60);
  EXPECT_FLOAT_EQ(s.v[1], 0);
}
