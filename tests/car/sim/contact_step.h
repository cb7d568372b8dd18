// contact_step.h -- a car for the contact tests, and a small step that drives it in their place
// of the vehicle step: gravity, the wheels' springs through the wheel model, the body's contact
// impulses, plain integration of the velocity without turning the car.
#pragma once

#include "car/core/race.h"
#include "car/sim/carcontact.h"
#include "car/sim/cartype.h"
#include "car/sim/tyre.h"

namespace contact_step
{
// Heading along world +x (its side axis world -z) unless told.
inline const Matrix33 ALONG_X = {{0, 0, -1, 0, 1, 0, 1, 0, 0}};
inline const Matrix33 ALONG_Z = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

inline CarState Placed(Vec3 at, const Matrix33& heading = ALONG_X, int slot = 0)
{
  g_gravity = 32.2f;
  CarState car{};
  car.slot = static_cast<int16_t>(slot);
  car.driverKind = CAR_DRIVER_COMPUTER;
  car.weightChoice = 2;
  car.respawnSequence = -1;
  car.posePosition = at;
  car.poseOrientation = heading;
  car_SetupType(&car);
  car.tickLength = 1.0f / 60;
  car.tickRate = 60;
  return car;
}

inline Vec3 Plus(const Vec3& a, const Vec3& b)
{
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Moves the car by a world offset, its corners remembering where they were.
inline void Move(CarState* car, const Vec3& by)
{
  car->position = Plus(car->position, by);
  for (int i = 0; i < 4; i++)
  {
    Vec3 w;
    math_MatTMulVec(&car->bodyCorner[i], &w, &car->orientation);
    car->cornerPoint[i] = Plus(w, car->position);
    math_MatTMulVec(&car->typeParams->wheelPosition[i], &w, &car->orientation);
    car->wheelPoint[i] = Plus(w, car->position);
  }
}

// The contacts of the car's step: body, then each wheel's ground; a wheel touches when its point
// lies less than its radius over the ground.
inline void Contacts(CarState* car)
{
  for (Vec3& f : car->cornerForce)
    f = {};
  coll_CarBodyContact(car);
  car->surfaceRecord = nullptr;
  for (int i = 0; i < 4; i++)
  {
    Vec3 local;
    coll_WheelGroundContact(car, &car->wheelPoint[i], &local, &car->wheelContact[i],
                            &car->groundFrame[i], i);
    car->wheelHeight[i] = local.y;
    car->compression[i] = car->wheels[i].radius - local.y;
  }
}

// Each wheel's frame and force in the car's axes.
inline void WheelForces(CarState* car)
{
  const CarTypeParams& tp = *car->typeParams;
  for (int i = 0; i < 4; i++)
    car_WheelFrame(&car->velocity, &car->angularVelocity, &tp.wheelPosition[i], &car->orientation,
                   &car->groundFrame[i], &car->wheelFrame[i], &car->wheelVelocity[i],
                   i < 2 ? car->steerAngle : 0.0f);
  for (int i = 0; i < 4; i++)
    car_WheelForce(car, &car->wheelVelocity[i], &car->wheelFrame[i], &car->wheels[i],
                   &car->wheelForce[i], 0, 0, car->compression[i], car->compression[i ^ 1],
                   tp.springRate[i], tp.antiRollRate, tp.bumpDamping[i], tp.reboundDamping[i]);
}

inline void Tick(CarState* car)
{
  Contacts(car);
  WheelForces(car);
  Vec3 force;
  math_MatMulVec(&car->gravityForce, &force, &car->orientation);
  for (int i = 0; i < 4; i++)
    force = Plus(Plus(force, car->wheelForce[i]), car->cornerForce[i]);
  const float dt = car->tickLength, inv = dt / car->mass;
  car->velocity = Plus(car->velocity, {force.x * inv, force.y * inv, force.z * inv});
  Vec3 world;
  math_MatTMulVec(&car->velocity, &world, &car->orientation);
  car->speed = math_VecLength(&car->velocity);
  Move(car, {world.x * dt, world.y * dt, world.z * dt});
}
} // namespace contact_step
