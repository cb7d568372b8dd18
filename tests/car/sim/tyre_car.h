// tyre_car.h -- the wheel model tests' car: 100 slugs at 60 ticks a second, each wheel
// carrying a quarter of its weight.
#pragma once

#include "car/sim/tyre.h"

namespace tyre_test
{
inline const CarHandlingRow TUNE = {0, 1, 1, 1, 1, 1, 1.0f, 0.0f, 1.8f, 1, 1};

inline CarState Car()
{
  CarState car{};
  car.tuneParams = &TUNE;
  car.mass = 100;
  car.weight = 3220;
  car.tickLength = 1.0f / 60.0f;
  car.tickRate = 60;
  car.gear = 1;
  car.rearGrip = 1;
  car.orientation = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  for (CarWheel& w : car.wheels)
  {
    w.radius = 1.1f;
    w.carcassStiffness = 20000;
    w.carcassDamping = 200;
    w.corneringStiffness = 30000;
    w.friction = 1.2f;
    w.invSpinInertia = 1.0f / 3.0f;
    w.staticLoad = 805;
    w.loadStiffness = w.corneringStiffness / w.staticLoad;
    w.slipLimit = 3 * w.friction / w.loadStiffness;
    w.cubicA = w.loadStiffness * w.loadStiffness / (3 * w.friction);
    w.cubicB = w.loadStiffness * w.loadStiffness * w.loadStiffness / (27 * w.friction * w.friction);
  }
  for (Matrix33& g : car.groundFrame)
    g = car.orientation;
  return car;
}
} // namespace tyre_test
