// carstate.h -- the car record as far as the wheel model reads and writes it: four wheel
// records with their tyre state, the per-wheel frames, velocities and forces, and the car
// type's and tuning's suspension and grip numbers.
#pragma once

#include <cstdint>

#include "car/core/math.h"

struct CarWheel
{
  float radius;
  float carcassStiffness;   // K: lateral force per foot of deflection
  float carcassDamping;     // D: lateral force per ft/s of deflection rate
  float corneringStiffness; // C
  float friction;           // mu
  float invSpinInertia;     // 1 / I about the axle
  float staticLoad;         // W, the wheel's share of the weight at rest
  float slipLimit;          // 3 mu / k
  float loadStiffness;      // k = C / W
  float cubicA;             // k^2 / (3 mu)
  float cubicB;             // k^3 / (27 mu^2)
  float deflection;         // state
  float spin;               // state, rad/s
  float roadTorque;         // state
  float lateralForce;       // last tick
  float longitudinalForce;  // last tick
  uint8_t regime;           // last tick's regime code
};

struct CarTypeParams
{
  float springRate[4];
  float antiRollRate;
  float bumpDamping[4];
  float reboundDamping[4];
  Vec3 wheelPosition[4];
};

struct CarTuneParams
{
  float driveFactor;
  float lateralGripLoss;
};

struct CarState
{
  const CarTypeParams* typeParams;
  const CarTuneParams* tuneParams;
  uint8_t gearboxChoice, tuneChoice, driveLevel;
  Vec3 velocity, angularVelocity; // car axes
  Matrix33 orientation;
  Matrix33 groundFrame[4];
  Matrix33 wheelFrame[4];
  Vec3 wheelVelocity[4];
  Vec3 wheelForce[4];
  float steerAngle, steerInput;
  float wheelBrakeTorque[4];
  float brakeInput;
  float speed;
  int16_t gear; // -1 reverse, 0 neutral, 1-4
  float rearGrip, rearLooseGripTune;
  float weight, mass;
  float compression[4];
  uint8_t surfaceKind[4];
  float tickLength, tickRate;
  CarWheel wheels[4];
};

// Rows of driveLevel by tuneChoice, and of gearboxChoice by gear + 1.
extern const float g_driveForceScale[9][3];
extern const float g_gearTractionScale[8][6];
// 2: the alternative handling of the button-sequence screen.
extern uint8_t g_handlingOption;
