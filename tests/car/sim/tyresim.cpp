// tyresim.cpp -- a rear wheel under scripted inputs, tick by tick, through the wheel frame and
// the wheel force, printed per tick ("tyresim: NAME tick N regime R spin S fx FX fy FY"). The
// car holds its speed (no vehicle step): each script line is one run of a few ticks, and names
// the regime its wheel must settle in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "car/sim/tyre.h"
#include "tests/car/sim/tyre_car.h"

namespace
{
using tyre_test::Car;
// name, drive or brake torque, brake input, steer angle, compression, forward and lateral
// speed (ft/s), ticks, the regime (tens and units of the code) from the second tick on.
const char* const SCRIPT = R"(
wheelspin         3000   0    0    0.05  30   0   8  20
braking-straight -4000   0.9  0    0.05  80   0   8  35
steered-locked   -4000   0.9  0.3  0.05  80   1   8  40
airborne          500    0    0   -0.1   60   0   4  3
rolling           0      0    0    0.05  60   0.3 4  7
)";

TEST(TyreSim, ScriptedWheelInputsTickByTick)
{
  std::istringstream script(SCRIPT);
  std::string name;
  float torque, brake, steer, compression, forward, lateral;
  int ticks, regime;
  int lines = 0;
  while (script >> name >> torque >> brake >> steer >> compression >> forward >> lateral >> ticks >>
         regime)
  {
    lines++;
    CarState car = Car();
    car.brakeInput = brake;
    car.steerAngle = steer;
    car.speed = forward;
    car.velocity = {lateral, 0, forward};
    CarWheel& w = car.wheels[2];
    w.spin = forward / w.radius;
    const Vec3 position = {0.8f, 0, -1.4f};
    for (int tick = 1; tick <= ticks; tick++)
    {
      Matrix33 frame;
      Vec3 v, force;
      car_WheelFrame(&car.velocity, &car.angularVelocity, &position, &car.orientation,
                     &car.groundFrame[2], &frame, &v, 0.0f); // rear wheels do not steer
      car_WheelForce(&car, &v, &frame, &w, &force, 0, torque, compression, compression, -50000,
                     -10000, -2000, -3000);
      std::printf("tyresim: %s tick %d regime %d spin %.3f fx %.1f fy %.1f\n", name.c_str(), tick,
                  w.regime, double(w.spin), double(w.longitudinalForce), double(w.lateralForce));
      if (tick >= 2)
      {
        EXPECT_EQ(w.regime % 100, regime) << name << " tick " << tick;
      }
    }
  }
  EXPECT_GT(lines, 0) << "the script was read";
}
} // namespace
