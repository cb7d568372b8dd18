// SimDspModelCar.cpp -- the five built-in car records, the car reset and what it derives from a
// record: working constants, the steering constants and the per-wheel tyre records.
#include <cmath>
#include <cstring>

#include "voruzid/Tarnvelo_Unit/include/SimDspModel.h"

namespace
{
// Rows are filled by position, so the order of the members here must match the order of the values
// in VARIANTS. A member inserted in the middle shifts the values after it into the wrong fields,
// often without a compile error because so many are plain floats.
struct Variant
{
  const char* name;
  float mass, inertia[3], spring[4], antiRoll, bump[4], rebound[4], lock, factor;
  int16_t speed, blendLow, blendHigh;
  float aero, rolling, frictionFront, frictionRear, rearCornering;
  float xFront, xRear, zFront, zRear, brakeShare, engineInertia, finalDrive, clutch, height;
  uint8_t rearAverage, loadSplit;
  float torque[4], ratio[4];
  int map, mapSurface1;
};

constexpr Variant VARIANTS[SIM_CAR_RECORDS] = {
    {"car 0",
     109.472f,
     {1000, 2000, 2000},
     {-1500, -1500, -1750, -1750},
     -1500,
     {-400, -400, -500, -500},
     {-200, -200, -250, -250},
     16,
     4,
     16,
     32,
     256,
     0.0087f,
     75,
     1.25f,
     1.3f,
     32000,
     5,
     -5,
     2.167f,
     2.067f,
     1.0f,
     0.4f,
     3.5f,
     600,
     -1.95f,
     1,
     1,
     {1.2f, 1.25f, 1.3f, 1.1f},
     {2.4f, 1.7f, 1.25f, 0.95f},
     0,
     1},
    {"car 1",
     77.6398f,
     {700, 1500, 1500},
     {-1500, -1500, -1750, -1750},
     -1500,
     {-400, -400, -500, -500},
     {-200, -200, -250, -250},
     16,
     4,
     16,
     32,
     256,
     0.0087f,
     75,
     1.15f,
     1.3f,
     32000,
     3.75f,
     -3.75f,
     1.6f,
     1.5f,
     1.0f,
     0.4f,
     3.5f,
     600,
     -2.0f,
     0,
     0,
     {0.9f, 0.95f, 0.95f, 0.8f},
     {2.4f, 1.7f, 1.25f, 0.95f},
     0,
     1},
    {"car 2",
     109.472f,
     {1000, 2000, 2000},
     {-1500, -1500, -1750, -1750},
     -1500,
     {-400, -400, -500, -500},
     {-200, -200, -250, -250},
     16,
     4,
     16,
     32,
     256,
     0.0067f,
     75,
     1.2f,
     1.3f,
     32000,
     4.033f,
     -3.967f,
     1.6f,
     1.5f,
     1.0f,
     0.4f,
     3.5f,
     600,
     -2.0f,
     0,
     0,
     {1.1f, 1.1f, 1.2f, 1.0f},
     {2.4f, 1.7f, 1.25f, 0.95f},
     0,
     1},
    {"car 3",
     130.4348f,
     {1500, 2500, 2500},
     {-1900, -1900, -1900, -1900},
     -1000,
     {-250, -250, -200, -200},
     {-325, -325, -300, -300},
     18,
     2,
     4,
     16,
     128,
     0.0095f,
     42,
     1.0f,
     1.1f,
     32000,
     4.5f,
     -5.5f,
     2.49f,
     2.36f,
     0.65f,
     0.4f,
     3.0f,
     600,
     -2.5f,
     0,
     0,
     {1.58f, 1.58f, 1.58f, 1.58f},
     {3.0f, 2.0f, 1.4f, 0.95f},
     2,
     2},
    {"car 4",
     111.8012f,
     {1500, 2500, 2500},
     {-4000, -4000, -2500, -2500},
     -1000,
     {-500, -500, -300, -300},
     {-500, -500, -300, -300},
     14,
     4,
     4,
     16,
     256,
     0.0087f,
     36,
     1.15f,
     1.3f,
     50000,
     4.5f,
     -5.5f,
     1.7f,
     1.8f,
     0.65f,
     0.3f,
     3.3f,
     800,
     -2.0f,
     0,
     0,
     {1.0f, 1.0f, 1.0f, 1.0f},
     {1.8f, 1.45f, 1.2f, 1.0f},
     3,
     3},
};

// Expands a compact row into the full record. Wheels 0 and 1 are the front pair and share one set
// of front values, 2 and 3 the rear pair. The record is value-initialised first, so tyre entries
// not assigned below are not left indeterminate.
constexpr SimDspCarParams Make(const Variant& v)
{
  SimDspCarParams c{};
  c.name = v.name;
  c.mass = v.mass;
  for (int i = 0; i < 3; i++)
    c.inertia[i] = v.inertia[i];
  for (int i = 0; i < 4; i++)
  {
    c.spring[i] = v.spring[i];
    c.bump[i] = v.bump[i];
    c.rebound[i] = v.rebound[i];
    const bool front = i < 2;
    float* t = c.tyre[i];
    t[0] = 1;
    t[1] = 4080;
    t[2] = 200;
    t[3] = front ? 16000 : v.rearCornering;
    t[4] = front ? v.frictionFront : v.frictionRear;
    t[7] = 0.1f;
    c.attach[i][0] = front ? v.xFront : v.xRear;
    // Even wheels sit on the positive side and odd ones on the negative, so wheels 0 and 2 share a
    // side of the car.
    c.attach[i][1] = (i % 2 == 0) ? 2.75f : -2.75f;
    c.attach[i][2] = front ? v.zFront : v.zRear;
  }
  c.antiRoll = v.antiRoll;
  c.steerLock = v.lock;
  c.steerForceFactor = v.factor;
  c.speedConstant = v.speed;
  c.blendLow = v.blendLow;
  c.blendHigh = v.blendHigh;
  c.aero = v.aero;
  c.rolling = v.rolling;
  c.frontBrakeShare = v.brakeShare;
  c.engineInertia = v.engineInertia;
  c.finalDrive = v.finalDrive;
  c.clutchCapacity = v.clutch;
  c.referenceHeight = v.height;
  c.rearAverage = v.rearAverage;
  c.loadSplit = v.loadSplit;
  for (int i = 0; i < 4; i++)
    c.torqueFactor[i] = v.torque[i];
  // A slot is the gear number plus one: slot 0 is gear -1 with its negative ratio, slot 1 is
  // neutral, and slots 2 to 5 are gears 1 to 4. GearRatio in the drivetrain relies on this offset.
  c.gearRatio[0] = -2.4f;
  c.gearRatio[1] = 0;
  for (int i = 0; i < 4; i++)
    c.gearRatio[2 + i] = v.ratio[i];
  c.torqueMap = v.map;
  c.torqueMapSurface1 = v.mapSurface1;
  c.mapRpmStep = 1000;
  c.gearCount = 4;
  // Compared with the engine speed in radians per second: 602.138 is about 5750 rpm and 366.519
  // about 3500 rpm.
  c.upShift = 602.138f;
  c.downShift = 366.519f;
  return c;
}
} // namespace

const SimDspCarParams g_simDspCars[SIM_CAR_RECORDS] = {
    Make(VARIANTS[0]), Make(VARIANTS[1]), Make(VARIANTS[2]), Make(VARIANTS[3]), Make(VARIANTS[4])};

// Reads the weight from the shared state, so that must be set first, and wheelbase must not be
// zero. The static load is a lever balance about the centre of mass: at weight 4200, with axles
// 4.5 ahead and 5.5 behind, a front wheel gets 4200 * 5.5 / 10 / 2 = 1155 and a rear one 945, and
// the four add up to the weight.
void SimDspInitWheel(const float src[24], SimDspWheel* dst, float otherAxleDistance,
                     float wheelbase)
{
  dst->radius = src[0];
  dst->latStiffness = src[1];
  dst->latDamping = src[2];
  dst->cornering0 = dst->cornering = src[3];
  dst->friction0 = dst->friction = src[4];
  dst->spinFactor = src[7];
  dst->staticLoad = (g_simModel.s.weight * otherAxleDistance / wheelbase) * 0.5f;
}

// Needs the lock, force factor, weight, wheelbase, attachment points and steerForceConstant
// already in the state, so it has to run after they are loaded.
void SimDspSteeringSetup()
{
  SimDspModelState& s = g_simModel.s;
  // Turns a ratio in degrees into radians: a lock of 16 gives 540 / 16 = 33.75 degrees, about
  // 0.589.
  s.steerGain = static_cast<float>((540.0 / s.steerLock) * 0.017453292522222223);
  // attach[2][0] is the rear axle's x, negative in the built-in records, so the force scale comes
  // out negative as well. The lock multiplied in here is divided out again on the next line.
  const float f = (s.steerForceFactor * s.steerLock) / (s.weight * (s.attach[2][0] / s.wheelbase));
  s.steerForceScale = (f * s.steerForceConstant) / s.steerLock;
}

// Fills the working state from one record. The order matters: weight and wheelbase feed the static
// loads, the wheel records feed the brake limits and drive inertia, and the steering setup needs
// nearly all of it. steerForceConstant is not set here; SimDspResetCar stores it before calling.
void SimDspLoadCarParams(const SimDspCarParams* car)
{
  SimDspModelState& s = g_simModel.s;
  s.mass = car->mass;
  s.weight = car->mass * 32.2f;
  s.invMass = 1.0f / car->mass;
  for (int i = 0; i < 3; i++)
  {
    s.inertia[i] = car->inertia[i];
    s.invInertia[i] = 1.0f / car->inertia[i];
  }
  s.aero = car->aero;
  s.rolling = car->rolling;
  // Front x minus rear x, so it is positive when the front axle lies ahead. It must be known
  // before the loop, where the static loads divide by it.
  s.wheelbase = car->attach[0][0] - car->attach[2][0];
  for (int i = 0; i < 4; i++)
  {
    std::memcpy(s.attach[i], car->attach[i], sizeof s.attach[i]);
    // Both front wheels use the tyre record of wheel 0, so a change to tyre[1] alone has no
    // effect; the rear wheels read their own.
    const float* tyre = car->tyre[i < 2 ? 0 : i];
    // Distance from the centre of mass to the opposite axle. The rear x is negative, hence the
    // sign change that makes the distance positive for front wheels too.
    const float other = i < 2 ? -car->attach[i + 2][0] : car->attach[i - 2][0];
    s.wheel[i] = SimDspWheel{};
    SimDspInitWheel(tyre, &s.wheel[i], other, s.wheelbase);
    SimDspTyreConstants(&s.wheel[i]);
    // Gives the wheel the spin that matches the present forward speed, so it starts without slip.
    s.wheel[i].spin = s.v[0] / s.wheel[i].radius;
    s.spring[i] = car->spring[i];
    s.bump[i] = car->bump[i];
    s.rebound[i] = car->rebound[i];
    s.compression[i] = 0;
  }
  for (int i = 0; i < 4; i++)
  {
    // A second loop, since it reads the friction stored in the wheel records by the first. The
    // rear limit is scaled by (1 - b) / b: a front share of 1.0 leaves no rear braking, 0.65 gives
    // a factor of about 0.538. A share of zero would divide by zero.
    const float front = s.weight * s.wheel[i].friction * 1.1f * 0.5f;
    const float b = car->frontBrakeShare;
    s.brakeMax[i] = i < 2 ? front : front * (1.0f - b) / b;
  }
  // Half the rear wheel's spin factor, kept as the uncoupled value. SimDspDrivetrain writes twice
  // driveSpin back to the wheels, so with the clutch out of play the wheel gets its own factor
  // again.
  s.driveInertia = s.wheel[2].spinFactor * 0.5f;
  s.finalDrive = car->finalDrive;
  s.invEngineInertia = 1.0f / car->engineInertia;
  s.rearAverage = car->rearAverage;
  s.loadSplit = car->loadSplit;
  std::memcpy(s.torqueFactor, car->torqueFactor, sizeof s.torqueFactor);
  std::memcpy(s.gearRatio, car->gearRatio, sizeof s.gearRatio);
  s.torqueMap = car->torqueMap;
  s.torqueMapSurface1 = car->torqueMapSurface1;
  s.mapRpmStep = car->mapRpmStep;
  s.gearCount = car->gearCount;
  s.upShift = car->upShift;
  s.downShift = car->downShift;
  s.antiRoll = car->antiRoll;
  s.steerLock = car->steerLock;
  s.steerForceFactor = car->steerForceFactor;
  s.speedConstant = car->speedConstant;
  s.blendLow = car->blendLow;
  s.blendHigh = car->blendHigh;
  s.clutchCapacity = car->clutchCapacity;
  s.referenceHeight = car->referenceHeight;
  SimDspSteeringSetup();
  s.gravityVector[0] = s.gravityVector[1] = 0;
  s.gravityVector[2] = SimDspTrunc32(s.weight);
  s.automatic = true;
  s.gear = 0;
  s.requestedGear = 0;
}

// Clears the model state and rebuilds it from a car record and a start position. The start polygon
// is both input and output: on return it holds the record actually used.
void SimDspResetCar(int16_t* startPolygon, const int32_t startOffset[3], int carIndex)
{
  SimDspModelState& s = g_simModel.s;
  int16_t start = *startPolygon; // may point into the state cleared below
  int32_t offset[3];
  std::memcpy(offset, startOffset, sizeof offset);
  // These two values are saved because the assignment below wipes the whole state. The carIndex
  // argument selects the record to load and is not written to s.carIndex.
  const float slowForce = s.slowForceMeasure;
  const int carIndexKept = s.carIndex;
  s = SimDspModelState{};
  s.slowForceMeasure = slowForce; // never reset
  s.carIndex = carIndexKept;
  s.gravity = 32.2f;
  // A step of 0.0025 s is 400 steps per simulated second.
  s.dt = 0.0025f;
  s.torque[2] = s.torque[3] = 50.0f;
  s.impulseCrash = 50.0f;
  s.eventThreshold = 20000.0f;
  // Must be in place before SimDspLoadCarParams, whose steering setup multiplies by it.
  s.steerForceConstant = 614.4f;
  s.sound[1] = 70.0f;
  s.sound4Base = 8.0f;
  SimDspInitOrientation(0, 0, 0, &s.body);
  // An index outside the table falls back to record 0.
  if (carIndex < 0 || carIndex >= SIM_CAR_RECORDS)
    carIndex = 0;
  SimDspLoadCarParams(&g_simDspCars[carIndex]);
  SimDspResetInputs();
  // Comes after the load because placing the wheels needs the attachment points. It also replaces
  // the identity orientation set above with that of the start record.
  SimDspPlaceCar(&start, offset);
  *startPolygon = start;
  s.crash = false;
  s.forceMeasure = 0;
}
