// tyre_test.cpp -- the wheel model: axes and contact velocity, the suspension's load, the tyre's
// regimes (airborne, wheelspin, locking, grip with the friction circle, the lateral curve's
// sliding and adhesion), the rear wheels' scalings, and the cases that would divide by zero.
#include <gtest/gtest.h>

#include <cmath>

#include "car/sim/tyre.h"
#include "tests/car/sim/tyre_car.h"

namespace
{
using tyre_test::Car;

const Matrix33 UNIT = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

TEST(Tyre, WheelFrameSteersAndTakesThePointVelocity)
{
  const Vec3 velocity = {0, 0, 50}, spin = {0, 1, 0}, position = {3, 0, 4};
  Matrix33 frame;
  Vec3 v;
  car_WheelFrame(&velocity, &spin, &position, &UNIT, &UNIT, &frame, &v, 0.0f);
  // position x spin = (3, 0, 4) x (0, 1, 0) = (-4, 0, 3).
  EXPECT_FLOAT_EQ(v.x, -4);
  EXPECT_FLOAT_EQ(v.z, 53);
  car_WheelFrame(&velocity, &spin, &position, &UNIT, &UNIT, &frame, &v, 0.5f);
  EXPECT_NEAR(frame.m[0], std::cos(0.5f), 1e-6f);
  EXPECT_NEAR(frame.m[2], -std::sin(0.5f), 1e-6f);
  EXPECT_NEAR(frame.m[4], 1, 1e-6f) << "row 1 the ground normal";
  EXPECT_NEAR(v.z, -4 * std::sin(0.5f) + 53 * std::cos(0.5f), 1e-4f) << "the rolling component";
}

TEST(Tyre, ALoadOfZeroIsAirborne)
{
  struct Case
  {
    float compression, torque, brake, spin, spinAfter;
  };
  const Case cases[] = {
      {0, 30, 0, 10, 10 + 30.0f / 180},
      {-0.5f, 30, 0.5f, 10, 10 + 30.0f / 180 - 500.0f / 180},
      {0, 0, 0.5f, 1, 0}, // the brake stops it at 0
  };
  for (const Case& c : cases)
  {
    CarState car = Car();
    car.brakeInput = c.brake;
    CarWheel& w = car.wheels[0];
    w.spin = c.spin;
    const Vec3 v = {3, -2, 40};
    Vec3 force = {9, 9, 9};
    car_WheelForce(&car, &v, &UNIT, &w, &force, 0, c.torque, c.compression, 0.2f, -50000, -10000,
                   -2000, -3000);
    EXPECT_EQ(force.x, 0);
    EXPECT_EQ(force.y, 0);
    EXPECT_EQ(force.z, 0);
    EXPECT_EQ(w.regime, 3);
    EXPECT_NEAR(w.spin, c.spinAfter, 1e-4f) << c.compression << " " << c.brake;
  }
}

TEST(Tyre, SpringAntiRollDampingAndTheWeightCap)
{
  struct Case
  {
    float c, other, vNormal, spring;
  };
  // Rates -50000 spring, -10000 anti-roll, -2000 bump, -3000 rebound; x -0.88124 at 60 ticks.
  const float q = 60 * (0.000047744f * 60 - 0.017552f);
  const Case cases[] = {
      {0.1f, 0.05f, 0, (-10000 * 0.05f + 0.1f * -50000) * q},
      {0.1f, 0, 0, (0.1f * -50000) * q},              // no anti-roll with the other wheel up
      {0.1f, 0, -1, (0.1f * -50000 + 2000 * -1) * q}, // bump damping while compressing
      {0.1f, 0, 1, (0.1f * -50000 + 3000 * 1) * q},   // rebound while extending
      {0.1f, 0, 5, 0},                                // pulling: no negative load
      {1.0f, 0, 0, (1.0f * -50000) * q},              // past the weight: whole in the force
  };
  for (const Case& c : cases)
  {
    CarState car = Car();
    CarWheel& w = car.wheels[0];
    const float rolling = 40 / w.radius;
    w.spin = rolling;
    const Vec3 v = {0, c.vNormal, 40};
    Vec3 force;
    car_WheelForce(&car, &v, &UNIT, &w, &force, 0, 0, c.c, c.other, -50000, -10000, -2000, -3000);
    EXPECT_NEAR(force.y, c.spring, 1e-2f) << c.c << " " << c.other << " " << c.vNormal;
  }
  // The load is capped at the weight: a wheel spun up slides with mu x weight.
  CarState car = Car();
  CarWheel& w = car.wheels[0];
  w.spin = 100;
  const Vec3 v = {5, 0, 40};
  Vec3 force;
  car_WheelForce(&car, &v, &UNIT, &w, &force, 0, 5000, 1.0f, 0, -50000, -10000, -2000, -3000);
  EXPECT_EQ(w.regime, 20);
  EXPECT_GT(force.y, car.weight);
  EXPECT_NEAR(std::hypot(force.x, force.z), 1.2f * car.weight, 0.05f);
}

TEST(Tyre, WheelspinLockingAndBrakingStraight)
{
  struct Case
  {
    const char* what;
    float spin, torque, brake, steer;
    Vec3 v;
    int regime;
  };
  const Case cases[] = {
      {"driven past rolling", 100, 5000, 0, 0, {5, 0, 40}, 20},
      {"back from wheelspin", 36.5f, -10, 0, 0, {0, 0, 40}, 10 + 7 + 100},
      {"braking straight", 60, 0, 0.9f, 0, {0, 0, 80}, 30 + 7 + 200},
      {"braking steered", 60, 0, 0.9f, 0.3f, {1, 0, 80}, 40},
      {"locking slowly", 2, -3000, 0.9f, 0, {0, 0, 4}, 40},
  };
  for (const Case& c : cases)
  {
    CarState car = Car();
    car.brakeInput = c.brake;
    car.steerAngle = c.steer;
    car.speed = c.v.z;
    CarWheel& w = car.wheels[0];
    w.spin = c.spin;
    float fy, fx;
    const float load = 800;
    car_TyreForce(&car, &c.v, &w, &fy, &fx, load, c.torque);
    EXPECT_EQ(int(w.regime), c.regime) << c.what;
    if (c.regime == 20)
    {
      EXPECT_NEAR(std::hypot(fx, fy), 1.2f * load, 1e-2f) << "the whole grip along the slip";
    }
    if (c.regime > 100)
    {
      EXPECT_EQ(w.spin, c.v.z / w.radius) << c.what << ": kept at its rolling speed";
    }
    if (c.steer > 0)
    {
      const float rolling = c.v.z / w.radius;
      EXPECT_NEAR(w.spin, rolling - (rolling - c.spin) * c.steer, 1e-4f);
      EXPECT_NEAR(fy, -1.2f * load * c.v.x / (2 + std::hypot(c.v.x, c.v.z)), 1e-3f);
    }
  }
}

TEST(Tyre, GripSaturatedTorqueAndTheLateralCurve)
{
  struct Case
  {
    const char* what;
    Vec3 v;
    float torque;
    int regime;
  };
  // Rolling at its speed: drive or brake torque past the grip saturates; otherwise the
  // lateral curve by slip (limit 0.0966 at full grip; the divisor capped at 400).
  const Case cases[] = {
      {"drive past grip", {0, 0, 40}, 1e6f, 4},
      {"brake past grip", {0, 0, 40}, -1e6f, 5},
      {"slip 0.1 at 800 ft/s, divisor 400", {40, 0, 800}, 0, 6},
      {"slip -0.1 at 800 ft/s", {-40, 0, 800}, 0, 8},
      {"standstill: slip 0.05 is the lateral speed", {0.05f, 0, 0}, 0, 107},
      {"standstill: slip 0.2", {0.2f, 0, 0}, 0, 6},
      {"small slip, relaxation stable", {0.1f, 0, 40}, 0, 107},
      {"small slip, relaxation unstable", {0.5f, 0, 80}, 0, 207},
      {"small negative slip", {-0.5f, 0, 80}, 0, 209},
      {"small slip at low speed", {0.05f, 0, 2}, 0, 107},
      {"drive inside the circle", {0.5f, 0, 80}, 500, 207},
  };
  for (const Case& c : cases)
  {
    CarState car = Car();
    CarWheel& w = car.wheels[0];
    w.spin = c.v.z / w.radius;
    float fy = 0, fx = 0;
    car_TyreForce(&car, &c.v, &w, &fy, &fx, 800, c.torque);
    EXPECT_EQ(int(w.regime), c.regime) << c.what;
    EXPECT_TRUE(std::isfinite(fy) && std::isfinite(fx) && std::isfinite(w.spin)) << c.what;
    if (c.regime == 6 || c.regime == 8)
    {
      EXPECT_LE(std::fabs(fy), 1.2f * 800 + 1e-3f) << c.what;
    }
  }
}

TEST(Tyre, RearScalingsAndTheLooseSurface)
{
  struct Case
  {
    uint8_t handling;
    float tune;
    int loose;
    float factor;
  };
  const Case cases[] = {
      {0, 0, 0, 1.0f}, {0, 0, 1, 0.9f}, {0, 1, 1, 1.0f}, {2, 0, 1, 0.7f}, {2, 1, 1, 0.7f}};
  for (const Case& c : cases)
  {
    float fy[2];
    for (int pass = 0; pass < 2; pass++)
    {
      CarState car = Car();
      g_handlingOption = c.handling;
      car.rearLooseGripTune = c.tune;
      CarWheel& w = car.wheels[2];
      w.spin = 40 / w.radius;
      const Vec3 v = {0.5f, 0, 40};
      Vec3 force;
      car_WheelForce(&car, &v, &UNIT, &w, &force, pass ? c.loose : 0, 0, 0.1f, 0.1f, -50000, -10000,
                     -2000, -3000);
      fy[pass] = w.lateralForce;
      EXPECT_EQ(force.x, w.lateralForce);
    }
    EXPECT_NEAR(fy[1] / fy[0], c.factor, 1e-5f)
        << int(c.handling) << " " << c.tune << " " << c.loose;
  }
  g_handlingOption = 0;
  // Drive level 8 (1.2), gearbox 6 in first (1.5) half steered: 1 + 0.5 x 0.5; front untouched.
  CarState car = Car();
  car.driveLevel = 8;
  car.gearboxChoice = 6;
  car.steerInput = -0.5f;
  const Vec3 v = {0, 0, 40};
  float fx[2];
  for (int i : {1, 3})
  {
    CarWheel& w = car.wheels[i];
    w.spin = 40 / w.radius;
    Vec3 force;
    car_WheelForce(&car, &v, &UNIT, &w, &force, 0, 500, 0.1f, 0.1f, -50000, -10000, -2000, -3000);
    fx[i / 2] = w.longitudinalForce;
  }
  EXPECT_NEAR(fx[1] / fx[0], 1.2f * 1.25f, 1e-5f);
}

// What would divide by zero: the friction circle's edge, a secant stiffness of 0 (no cornering
// stiffness), a wheel without spin inertia, a carcass without stiffness at the sliding clamp.
TEST(Tyre, NoWheelReturnsNaN)
{
  struct Case
  {
    const char* what;
    float torqueShare, loadStiffness, invInertia, carcass;
    Vec3 v;
  };
  const Case cases[] = {
      {"drive at the circle's edge", 0.9999999f, 37.27f, 1.0f / 3, 20000, {0.5f, 0, 40}},
      {"no cornering stiffness", 0, 0, 1.0f / 3, 20000, {0.5f, 0, 40}},
      {"no cornering stiffness at a standstill", 0, 0, 1.0f / 3, 20000, {0.5f, 0, 0}},
      {"no spin inertia term", 0.5f, 37.27f, 0, 20000, {0.5f, 0, 40}},
      {"no carcass stiffness sliding out", 0, 37.27f, 1.0f / 3, 0, {30, 0, 20}},
      {"no carcass stiffness sliding in", 0, 37.27f, 1.0f / 3, 0, {-30, 0, 20}},
      {"no carcass stiffness in adhesion", 0, 37.27f, 1.0f / 3, 0, {0.5f, 0, 40}},
  };
  for (const Case& c : cases)
  {
    CarState car = Car();
    CarWheel& w = car.wheels[0];
    w.loadStiffness = c.loadStiffness;
    w.cubicA = w.cubicB = c.loadStiffness == 0 ? 0.0f : w.cubicA;
    w.slipLimit = c.loadStiffness == 0 ? INFINITY : w.slipLimit;
    w.invSpinInertia = c.invInertia;
    w.carcassStiffness = c.carcass;
    w.spin = c.v.z / w.radius;
    const float load = 800, tmax = w.friction * load * w.radius;
    // The torque that reaches the road is m r T / (m r + I): ask for that share of the limit.
    const float mr = car.mass * w.radius, inertia = c.invInertia ? 1 / c.invInertia : 0;
    const float torque = c.torqueShare * tmax * (mr + inertia) / mr;
    float fy, fx;
    for (int tick = 0; tick < 3; tick++)
    {
      car_TyreForce(&car, &c.v, &w, &fy, &fx, load, torque);
      EXPECT_TRUE(std::isfinite(fy) && std::isfinite(fx) && std::isfinite(w.spin) &&
                  std::isfinite(w.deflection))
          << c.what << " tick " << tick << ": " << fy << " " << fx << " " << w.deflection;
    }
  }
}
} // namespace
