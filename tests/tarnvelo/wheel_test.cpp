// wheel_test.cpp -- the vehicle model's wheels: the slip, the wheel frame with its Q14 steering
// rotation and road slope, the tyre forces (sliding, spinning, rolling, the lateral curve, its
// saturation and the deflection state) and the suspension (half-step prediction, doubling above
// 1.5 ft, anti-roll, load limits, the lateral limit, grip use), and that zero parameters never
// give a value that is not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

namespace
{
class Wheel : public ::testing::Test
{
protected:
  SimDspWheel w{};
  void SetUp() override
  {
    g_simModel.s = SimDspModelState{};
    g_simModel.s.dt = 0.01f;
    g_simModel.s.mass = 100.0f;
    g_simModel.s.weight = 3200.0f;
    w.radius = 1.0f;
    w.latStiffness = 1000.0f;
    w.latDamping = 10.0f;
    w.cornering0 = w.cornering = 2000.0f;
    w.friction0 = w.friction = 1.0f;
    w.spinFactor = 0.5f;
    w.staticLoad = 800.0f;
    SimDspTyreConstants(&w);
  }
  float Fx = 0, Fy = 0;
  void Tyre(float N, float T, float ux, float uy)
  {
    const float u[3] = {ux, uy, 0};
    SimDspTyreForce(N, T, u, &w, &Fy, &Fx);
  }
};

void Matrix(SimDspMatrix* m, const int16_t w[9])
{
  std::memcpy(m->w, w, sizeof m->w);
  SimDspMatrixToFloat(m);
}
} // namespace

TEST(WheelSlip, Table)
{
  struct Case
  {
    float ux, uy, slip;
  } cases[] = {
      {0, 3, 3}, // standing: the lateral speed itself, not infinite
      {200, 8, 0.04f},  {399, 8, 8.0f / 399}, {400, 8, 0.02f},    {500, 8, 0.02f},
      {-200, 8, 0.04f}, {-400, 8, 0.02f},     {-500, -8, -0.02f},
  };
  for (const Case& c : cases)
  {
    const float u[3] = {c.ux, c.uy, 0};
    EXPECT_FLOAT_EQ(SimDspSlip(u), c.slip) << c.ux << ", " << c.uy;
  }
}

TEST(WheelFrame, SteeringAndSlope)
{
  const float v[3] = {10, 0, 0}, omega[3] = {0, 0, 1}, attach[3] = {5, 2, 0};
  SimDspMatrix body = g_simDspIdentity, flat = g_simDspIdentity, frame{};
  float pv[3];
  // Straight: u = w x attach + v = (-2, 5, 0) + (10, 0, 0).
  SimDspWheelFrame(0, v, omega, attach, &body, &flat, &frame, pv);
  EXPECT_EQ(0, std::memcmp(frame.w, g_simDspIdentity.w, sizeof frame.w));
  EXPECT_FLOAT_EQ(pv[0], 8);
  EXPECT_FLOAT_EQ(pv[1], 5);

  // Steered by 0.5 rad: the angle in 65536 units a turn, truncated, through the Q14 sine table.
  SimDspWheelFrame(0.5f, v, omega, attach, &body, &flat, &frame, pv);
  const int32_t A = static_cast<int32_t>(0.5 * 10430.378349108529);
  ASSERT_EQ(A, 5215);
  const int16_t s = static_cast<int16_t>(SimDspSin16(A)), c = static_cast<int16_t>(SimDspCos16(A));
  const int16_t steered[9] = {c, static_cast<int16_t>(-s), 0, s, c, 0, 0, 0, 16384};
  EXPECT_EQ(0, std::memcmp(frame.w, steered, sizeof steered));
  const float cf = static_cast<float>(c / 16384.0), sf = static_cast<float>(s / 16384.0);
  EXPECT_FLOAT_EQ(pv[0], 8 * cf + 5 * sf);
  EXPECT_FLOAT_EQ(pv[1], 8 * -sf + 5 * cf);

  // A road sloped in x-z turns the frame's z axis onto its normal; road roll does not.
  const int16_t n = 2828, nz = 16138; // about 10 degrees
  SimDspMatrix slope{}, roll{};
  const int16_t ws[9] = {16384, 0, n, 0, 16384, 0, 0, 0, nz};
  const int16_t wr[9] = {16384, 0, 0, 0, 16384, n, 0, 0, nz};
  Matrix(&slope, ws);
  Matrix(&roll, wr);
  SimDspWheelFrame(0, v, omega, attach, &body, &slope, &frame, pv);
  int16_t x = n, z = nz;
  SimDspNormalise2D16(&x, &z);
  EXPECT_NEAR(frame.w[2], x, 1);
  EXPECT_NEAR(frame.w[8], z, 1);
  EXPECT_NEAR(frame.w[6], -x, 1);
  EXPECT_EQ(frame.w[4], 16384);
  EXPECT_NEAR(pv[0], 8 * z / 16384.0f, 1e-3f);
  SimDspWheelFrame(0, v, omega, attach, &body, &roll, &frame, pv);
  EXPECT_EQ(frame.w[2], 0);
  EXPECT_EQ(frame.w[6], 0);
  EXPECT_NEAR(frame.w[0], 16384, 1);
  EXPECT_EQ(frame.w[4], 16384);

  // A contact frame with no normal keeps the steering frame instead of losing its x and z axes.
  SimDspMatrix none{};
  SimDspWheelFrame(0.5f, v, omega, attach, &body, &none, &frame, pv);
  EXPECT_EQ(0, std::memcmp(frame.w, steered, sizeof steered));
}

TEST_F(Wheel, TyreConstantsAndTheirGuards)
{
  w.deflection = 3;
  SimDspTyreConstants(&w);
  EXPECT_FLOAT_EQ(w.stiffnessA, 2.5f);
  EXPECT_FLOAT_EQ(w.saturation, 1.2f);
  EXPECT_FLOAT_EQ(w.b, 2.5f * 2.5f / 3);
  EXPECT_FLOAT_EQ(w.e, 2.5f * 2.5f * 2.5f / 27);
  EXPECT_EQ(w.deflection, 0);
  for (float* f : {&w.cornering, &w.friction, &w.staticLoad})
  {
    SetUp();
    *f = 0;
    SimDspTyreConstants(&w);
    EXPECT_EQ(w.saturation, 0);
    EXPECT_EQ(w.stiffnessA, 0);
    EXPECT_EQ(w.b, 0);
    EXPECT_EQ(w.e, 0);
  }
}

TEST_F(Wheel, InTheAirOnlyTheTorqueTurnsIt)
{
  for (float spin : {10.0f, 0.0f, -10.0f}) // spinning, rolling with the road, braked
  {
    w.spin = spin;
    Tyre(0, 40, 0, 0);
    EXPECT_EQ(Fx, 0);
    EXPECT_EQ(Fy, 0);
    EXPECT_FLOAT_EQ(w.spin, spin + 40 * 0.5f * 0.01f) << spin;
  }
}

TEST_F(Wheel, LockedWheelSlidesAlongTheSlip)
{
  // The brake holds the wheel: it stays locked and the force is mu N against the slip direction.
  w.spin = 0;
  Tyre(1000, -1000, 30, 40);
  EXPECT_EQ(w.spin, 0);
  EXPECT_FLOAT_EQ(Fx, -1000 * 30.0f / 50);
  EXPECT_FLOAT_EQ(Fy, -1000 * 40.0f / 50);
  EXPECT_FLOAT_EQ(w.frictionTorque, -1000);
  // Released, the road's friction spins it up; still below the road speed it slides on.
  Tyre(1000, 0, 30, 0);
  EXPECT_FLOAT_EQ(w.spin, 5);
  EXPECT_FLOAT_EQ(Fx, -1000);
  // Reaching the road speed it rolls: no longitudinal force, spin = road speed / radius.
  w.spin = 28;
  Tyre(1000, 0, 30, 0);
  EXPECT_FLOAT_EQ(w.spin, 30);
  EXPECT_EQ(Fx, 0);
  EXPECT_EQ(w.frictionTorque, 0);
  // A spinning wheel on a standing car pushes with mu N.
  w.spin = 100;
  Tyre(1000, 2000, 0, 0);
  EXPECT_FLOAT_EQ(Fx, 1000);
  EXPECT_EQ(Fy, 0);
  EXPECT_FLOAT_EQ(w.spin, 100 + (2000 - 1000) * 0.5f * 0.01f);
}

TEST_F(Wheel, RollingDriveForceAndTheLateralCurve)
{
  const float a = w.stiffnessA, b = w.b, e = w.e;
  // Fast: the curve itself, the deflection following it.
  w.spin = 400;
  Tyre(1000, 0, 400, 20);
  float s = 0.05f;
  EXPECT_FLOAT_EQ(Fy, -(a * s - b * s * s + e * s * s * s) * 1000);
  EXPECT_FLOAT_EQ(w.deflection, Fy / 1000);
  EXPECT_EQ(Fx, 0);
  w.spin = 400;
  Tyre(1000, 0, 400, -20);
  s = -0.05f;
  EXPECT_FLOAT_EQ(Fy, -(a * s + b * s * s + e * s * s * s) * 1000);

  // Slow: K dt below 0.5 relaxes the deflection.
  w.spin = 1;
  w.deflection = 0.2f;
  Tyre(1000, 0, 1, 0.1f);
  s = 0.1f;
  const float D = a - b * s + e * s * s;
  const float K = std::fabs(1 * 1000.0f / (1000 * D));
  ASSERT_LT(K * 0.01f, 0.5f);
  const float g = -K * 0.2f - 0.1f;
  EXPECT_FLOAT_EQ(w.deflection, 0.2f + g * 0.01f);
  EXPECT_FLOAT_EQ(Fy, 1000 * w.deflection + 10 * g);
  EXPECT_FLOAT_EQ(w.spin, 1) << "the curve leaves the spin alone";

  // Saturated (slip past S = 1.2): the deflection force, held at -mu N.
  w.spin = 10;
  w.deflection = 0;
  Tyre(1000, 0, 10, 100);
  EXPECT_FLOAT_EQ(Fy, -1000);
  EXPECT_FLOAT_EQ(w.deflection, -1);
  w.spin = 10;
  w.deflection = 0;
  Tyre(1000, 0, 10, -100);
  EXPECT_FLOAT_EQ(Fy, 1000);
  EXPECT_FLOAT_EQ(w.deflection, 1);

  // Drive torque within grip: Fx = Fd / r and a smaller friction left for the curve.
  w.spin = 400;
  w.deflection = 0;
  const float T = 300;
  const float Fd = (100 * 1.0f * T) / (100 * 1.0f + 1 / 0.5f);
  Tyre(1000, T, 400, 20);
  EXPECT_FLOAT_EQ(Fx, Fd);
  const float q = Fd / 1000, mu = std::sqrt(1 - q * q);
  s = 0.05f;
  const float b2 = a * a / (3 * mu), e2 = a * a * a / (27 * mu * mu);
  EXPECT_FLOAT_EQ(Fy, -(a * s - b2 * s * s + e2 * s * s * s) * 1000);
  // Beyond grip: mu N, no lateral force, the rest of the torque spins the wheel up.
  w.spin = 100;
  Tyre(1000, 5000, 100, 5);
  EXPECT_FLOAT_EQ(Fx, 1000);
  EXPECT_EQ(Fy, 0);
  EXPECT_FLOAT_EQ(w.spin, 100 + (5000 - 1000) * 0.5f * 0.01f);
  w.spin = 100;
  Tyre(1000, -5000, 100, 5);
  EXPECT_FLOAT_EQ(Fx, -1000);
  EXPECT_FLOAT_EQ(w.spin, 100 + (-5000 + 1000) * 0.5f * 0.01f);
}

TEST_F(Wheel, ZeroParametersGiveNoNaN)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case
  {
    const char* what;
    float SimDspWheel::*field;
    float value;
    float N, T, ux, uy;
  } cases[] = {
      {"radius 0", &SimDspWheel::radius, 0, 1000, 300, 50, 5},
      {"inertia factor 0", &SimDspWheel::spinFactor, 0, 1000, 300, 50, 5},
      {"lateral stiffness 0", &SimDspWheel::latStiffness, 0, 1000, 0, 10, 20},
      {"lateral stiffness 0, curve", &SimDspWheel::latStiffness, 0, 1000, 0, 100, 5},
      {"cornering 0", &SimDspWheel::cornering, 0, 1000, 0, 0, 0},
      {"cornering 0, moving", &SimDspWheel::cornering, 0, 1000, 300, 50, 5},
      {"friction 0", &SimDspWheel::friction, 0, 1000, 300, 50, 5},
      {"static load 0", &SimDspWheel::staticLoad, 0, 1000, 300, 0, 3},
      {"no speed, no torque", &SimDspWheel::latDamping, 10, 1000, 0, 0, 0},
      {"NaN speed", &SimDspWheel::latDamping, 10, 1000, 0, nan, nan},
      {"NaN torque", &SimDspWheel::latDamping, 10, 1000, nan, 10, 1},
  };
  for (const Case& c : cases)
  {
    SetUp();
    w.*c.field = c.value;
    SimDspTyreConstants(&w);
    w.spin = c.ux == c.ux ? c.ux : 0;
    for (int step = 0; step < 3; step++)
    {
      Tyre(c.N, c.T, c.ux, c.uy);
      EXPECT_TRUE(std::isfinite(Fx) && std::isfinite(Fy)) << c.what;
      EXPECT_TRUE(std::isfinite(w.spin) && std::isfinite(w.deflection) &&
                  std::isfinite(w.frictionTorque))
          << c.what;
    }
  }
  // The car's mass 0 leaves no drive force split, not a division by zero.
  SetUp();
  g_simModel.s.mass = 0;
  w.spin = 50;
  Tyre(1000, 300, 50, 0);
  EXPECT_TRUE(std::isfinite(Fx));
}

namespace
{
struct Suspended : Wheel
{
  SimDspMatrix frame = g_simDspIdentity;
  float force[3]{};
  void Run(float x, float vz, float xPartner, float vzPartner, float k = -1000, float T = 0,
           int flag = 0, float kRoll = -200)
  {
    const float pv[3] = {0, 0, vz}, partner[3] = {0, 0, vzPartner};
    SimDspSuspension(T, x, xPartner, k, kRoll, -50, -30, pv, partner, &frame, &w, force, flag);
  }
};
} // namespace

TEST_F(Suspended, SpringDamperAntiRollAndLimits)
{
  const float dt = 0.01f;
  struct Case
  {
    const char* what;
    float x, vz, xp, vzp, Fz;
  } cases[] = {
      {"in the air", -0.2f, 0, 0.5f, 0, 0},
      {"spring", 1.4f, 0, 0, 0, 1.4f * -1000},
      {"above 1.5 doubled", 1.6f, 0, 0, 0, 2 * (1.6f * -1000)},
      {"predicted past 1.5, bump", 1.5f, 20, 0, 0,
       2 * ((1.5f + 20 * dt * 0.5f + 20 * dt * 0.5f) * -1000 + -50 * 20)},
      {"rebound", 1.0f, -10, 0, 0, (1.0f + -10 * dt * 0.5f) * -1000 + -30 * -10},
      {"anti-roll", 1.0f, 0, 0.5f, 0, (1.0f - 0.5f) * -200 + 1.0f * -1000},
      {"partner predicted off the road", 1.0f, 0, 0.02f, -10, 1.0f * -1000},
      {"pulled up: no load", 0.1f, -30, 0, 0, 0},
  };
  for (const Case& c : cases)
  {
    SetUp();
    frame = g_simDspIdentity;
    Run(c.x, c.vz, c.xp, c.vzp);
    EXPECT_FLOAT_EQ(force[2], c.Fz) << c.what;
    EXPECT_EQ(force[0], 0) << c.what;
  }
  // A load over the car's weight: the tyre sees the weight, the spring force stays.
  SetUp();
  w.spin = 10; // spinning on a standing car: Fx = mu N
  Run(5, 0, 0, 0, -1000, 10000);
  EXPECT_FLOAT_EQ(force[2], 2 * (5 * -1000.0f));
  EXPECT_FLOAT_EQ(force[0], 3200);
}

TEST_F(Suspended, LateralLimitGripUseAndRoadFlag)
{
  // A deflection left from earlier gives a lateral force over four times the load: dropped.
  w.deflection = 50;
  w.spin = 0;
  const float pv[3] = {0, 0.5f, 0}, none[3] = {0, 0, 0};
  SimDspSuspension(0, 0.2f, 0, -1000, 0, -50, -30, pv, none, &frame, &w, force, 0);
  EXPECT_EQ(force[1], 0);
  EXPECT_FLOAT_EQ(force[2], -200);
  // Under it the force is kept and the grip use is |F| / (load mu).
  SetUp();
  w.deflection = 0.05f;
  SimDspSuspension(0, 0.2f, 0, -1000, 0, -50, -30, pv, none, &frame, &w, force, 0);
  const float fy = 1000 * (0.05f - 0.5f * 0.01f) - 10 * 0.5f;
  EXPECT_FLOAT_EQ(force[1], fy);
  EXPECT_FLOAT_EQ(w.grip, std::fabs(fy) / 200);
  // Grip use only above 100 lb.
  Run(0.09f, 0, 0, 0);
  EXPECT_EQ(w.grip, 0);

  // The road flag lowers stiffness and friction to 0.8 and renews the curve once.
  SetUp();
  w.deflection = 0.3f;
  Run(0.5f, 0, 0, 0, -1000, 0, 1);
  EXPECT_FLOAT_EQ(w.cornering, 1600);
  EXPECT_FLOAT_EQ(w.friction, 0.8f);
  EXPECT_FLOAT_EQ(w.stiffnessA, 2);
  w.deflection = 0.3f;
  Run(0.5f, 0, 0, 0, -1000, 0, 1);
  EXPECT_FLOAT_EQ(w.deflection, 0.3f) << "unchanged stiffness keeps the deflection";
  Run(0.5f, 0, 0, 0, -1000, 0, 0);
  EXPECT_FLOAT_EQ(w.cornering, 2000);
  EXPECT_FLOAT_EQ(w.friction, 1);

  // The force turns with the wheel frame into the body.
  SetUp();
  const int16_t quarter[9] = {0, -16384, 0, 16384, 0, 0, 0, 0, 16384};
  Matrix(&frame, quarter);
  w.spin = 10;
  Run(1, 0, 0, 0);
  EXPECT_FLOAT_EQ(force[1], 1000);
  EXPECT_EQ(force[0], 0);
}
