// carstate.h -- the car record: six of them, one per car slot, holding a car's configuration,
// what its type's tables give it at set-up, its rigid-body, wheel and drivetrain state, its
// contact with the track and the copies kept for the displays. The wheel model's names are
// those of its fields; the rest follow the record's order.
#pragma once

#include <cstdint>

#include "car/core/math.h"

struct CollNode;
struct CollPolygon;

// A wheel's six type numbers, copied into the first words of its CarWheel.
struct CarWheelParams
{
  float radius;
  float carcassStiffness;
  float carcassDamping;
  float corneringStiffness;
  float friction;
  float invSpinInertia;
};

// 23 words: the wheel's type numbers, the load-normalised coefficients of the cubic tyre law,
// and the tyre's state.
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
  float cubicA2;            // 2 cubicA
  float cubicB3;            // 3 cubicB
  float frictionScale;      // 4.16 / mu
  float frictionScale2;     // 0.29411766 frictionScale^2
  float frictionScale3;     // 0.021598272 frictionScale^3
  float relaxConstant;      // 18181.818
  float deflection;         // state
  float spin;               // state, rad/s
  float roadTorque;         // state
  float lateralForce;       // last tick
  float longitudinalForce;  // last tick
  uint8_t regime;           // last tick's regime code
};
static_assert(sizeof(CarWheel) == 23 * 4);

// One car type's record (several types share one); the rates are negative.
struct CarTypeParams
{
  float inertia[3];
  float invInertia[3];
  float springRate[4];
  float antiRollRate;
  float antiRollRateRear; // not read
  float bumpDamping[4];
  float reboundDamping[4];
  float steeringRatio;
  float word21; // not read
  float dragCoefficient;
  float rollingResistance;
  const CarWheelParams* wheelParams[4];
  Vec3 wheelPosition[4]; // from the centre of mass: front +x, front -x, rear +x, rear -x
  float invEngineInertia;
  float finalDrive;
  float clutchCapacity;
  float shiftUpSpeed;
  float shiftDownSpeed;
};

// A handling choice's multipliers; the wheel model reads driveFactor and lateralGripLoss.
struct CarHandlingRow
{
  float rearShareBlend;
  float massScale;
  float torqueScale;
  float gearRatioScale;
  float clutchScale;
  float shiftSpeedScale;
  float driveFactor;
  float lateralGripLoss;
  float wheelEffectScale;
  float slipYawDamping;
  float unused;
};

constexpr int CAR_SLOTS = 6;
constexpr int CAR_TYPES = 13;
constexpr uint8_t CAR_DRIVER_NONE = 0;
constexpr uint8_t CAR_DRIVER_COMPUTER = 1;
constexpr uint8_t CAR_DRIVER_HUMAN = 2;
// The wheel contact state and type of a wheel off the ground.
constexpr int CAR_OFF_GROUND = 8;
// Effect flag: the body touched a wall this step.
constexpr uint32_t CAR_FX_WALL = 0x100000;

struct CarState
{
  const CarTypeParams* typeParams;
  const CarHandlingRow* tuneParams;
  uint8_t carType;       // 0-12
  uint8_t gearboxChoice; // 0-7, low bit 1 manual
  uint8_t automatic;
  uint8_t tuneChoice;   // handling 0-2
  uint8_t driveLevel;   // engine 0-8
  uint8_t gripChoice;   // 0-4
  uint8_t weightChoice; // 0-5
  uint8_t fifthChoice;
  Vec3 forceSum, torqueSum; // car axes
  Vec3 acceleration, angularAcceleration;
  Vec3 velocity, angularVelocity; // car axes
  Vec3 resistanceForce;
  Vec3 wheelForce[4];
  Vec3 wheelVelocity[4];
  Vec3 cornerForce[4]; // the body contact's impulses, car axes
  Vec3 bodyCorner[4];  // car axes
  Vec3 externalForce, lastExternalForce, externalTorque;
  Vec3 cornerForceMax, cornerForceMin, externalForceMax, externalForceMin;
  Matrix33 wheelFrame[4];
  Vec3 gravityBody;
  Vec3 worldAcceleration, worldVelocity;
  Vec3 position, previousPosition;
  Vec3 wheelPoint[4], cornerPoint[4], previousCornerPoint[4]; // world
  Vec3 gravityForce;
  Vec3 rotationSum;
  Matrix33 orientation; // rows: side, up, forward in world axes
  Matrix33 groundFrame[4];
  CollNode* cellCache[4];
  float steerAngle;
  float wheelBrakeTorque[4];
  float maxSteerAngle;
  float clutch, throttle, brake;
  float brakeCapacity[4];
  float speed;
  int16_t gear; // -1 reverse, 0 neutral, 1-4
  int16_t requestedGear;
  int16_t airControl;
  int16_t contactCountdown;
  int32_t effectsWord;
  float paceFactor;
  float engineTorque, engineSpeed;
  const int16_t (*torqueCurve)[12];
  float driveTorque;
  float rearAxleInvInertia, drivelineInvInertia;
  float rearWheelSpeed, clutchTorque, wheelEngineSpeed;
  float gearRatio, totalRatio;
  CarWheel wheels[4];
  uint16_t groundPolygon[4];
  uint8_t loadSplitDrive;
  uint8_t rearDriveSharing; // 0 or 2
  float steerAssist;
  float rearGrip;
  float rearLooseGripTune; // the tuning offset
  float airControlGain;
  float weight, mass;
  float yawInertia;
  float wheelbase;
  float travel[4];
  float compression[4];
  float wheelHeight[4], wheelHeightRate[4];
  int32_t wheelContact[4]; // the ground polygon's class; 8 off the ground
  uint16_t wheelContactType[4];
  int16_t surfaceTerm[4];
  uint16_t surfaceMaterial[4];
  float tickLength, tickRate; // the step and its inverse
  float crashForce;
  uint8_t crashed, rolledOver, bumpLevel, bumpLevelHeard;
  uint16_t bumpWheels;
  const CollPolygon* surfaceRecord;
  float contactForce;
  float boundingRadius;
  float nextShiftTime;
  uint16_t launchState;
  Vec3 respawnTarget;
  Vec3 placementPosition;
  Matrix33 placementOrientation;
  float startAttitude[4], targetAttitude[4];
  int32_t landingSpeed;
  float respawnStartTime;
  int16_t respawnSequence; // -1 none
  float flightStartTime;
  uint8_t resetGranted;
  uint8_t surfaceResetBlock;
  int16_t gridSlot;
  Vec3 posePosition;
  Matrix33 poseOrientation;
  Vec3 gridOffset; // in the pose's axes
  int32_t tick;
  float carTime;
  float stepLength;
  int16_t simEnabled;
  float steerInput, clutchInput, brakeInput, throttleInput;
  int8_t gearInput;
  uint8_t airControlButton, resetRequest;
  Vec3 tickSnapshot[3]; // world acceleration, world velocity, position
  int16_t speedometer;
  float displayTravel[4], displayHeight[4];
  Vec3 displaySnapshot[3];
  Matrix33 displayOrientation;
  int16_t firstCarNode;
  int16_t slot;
  int16_t inUse;
  int16_t computerDriven;
  uint8_t driverKind; // CAR_DRIVER_*
  uint8_t paint;
  int16_t displayRpm;
  uint32_t effectFlags;
  float stuckSince;
  uint8_t respawning;
  int16_t offLine;
  int16_t route, nextRoute;
  int16_t pairedCar;         // the human car a computer car is paced with; itself when unpaired
  int8_t gateSide;           // of the next gate's plane, -1 or 1
  uint8_t secondRoutePassed; // a lap counts only once the second marked route was entered
  int8_t lapsCompleted;
  uint8_t solid, solidEstablished;
  float speedFactor, timeScaleFactor, stepTimeScale;
  float wheelEffectLevel[4];
  uint8_t displayFlag;  // the car's effects and model are refreshed while it is set
  float lightDistance;  // ft from the nearest lit area; its light fades from 20 on
  uint8_t resetPending; // 1 from a reset (a respawn asked for) until its sequence ends
};

// Rows of driveLevel by tuneChoice, and of gearboxChoice by gear + 1.
extern const float g_driveForceScale[9][3];
extern const float g_gearTractionScale[8][6];
// 2: the alternative handling of the button-sequence screen.
extern uint8_t g_handlingOption;
