// SimDspModel.h -- the vehicle model behind the simulation DSP: orientation records and their
// helpers, the native input and output blocks, the car records and the car reset, the road graph
// with the wheel contacts and the wall bounce, and the model's initialisation and step.
//
// Rounding is behaviour here: floats stay floats, the computations marked "in double" widen,
// compute and round once, and every float-to-integer conversion truncates toward zero. The
// model's sources build without FP contraction. Truncations saturate (NaN gives 0), so no value
// read from DSP RAM can make a conversion undefined.
//
// Model axes: x forward, z down (gravity is +z), lengths in feet; DSP-side positions are integers
// in 1/40 foot, and the DSP-side axis order is (y, -z, x).
#pragma once

#include <cstddef>
#include <cstdint>

// ---- orientation records and helpers ----------------------------------------------------------

// Body (or road) to world, row-major: element (r, c) is word/float 3r + c.
struct SimDspMatrix
{
  int16_t w[9]; // Q14, 16384 = 1.0
  float f[9];
  int16_t countdown; // calls of SimDspRotateBody left before the next re-orthonormalisation
};
extern const SimDspMatrix g_simDspIdentity;

// Saturating truncation toward zero (NaN gives 0).
int32_t SimDspTrunc32(double x);
int64_t SimDspTrunc64(double x);

void SimDspScale(float s, const float a[3], float out[3]);
void SimDspAdd(const float a[3], const float b[3], float out[3]);
void SimDspSub(const float a[3], const float b[3], float out[3]);
void SimDspSub32(const int32_t a[3], const int32_t b[3], int32_t out[3]); // wraps
void SimDspCross(const float a[3], const float b[3], float out[3]);       // out may be a or b
void SimDspCopy(const float a[3], float out[3]);
float SimDspLength(const float a[3]);
float SimDspInvLength(const float a[3]);
void SimDspNormalise(const float a[3], float out[3]);

void SimDspMulMat(const float a[3], float out[3], const float m[9]);  // a . row i
void SimDspMulMatT(const float a[3], float out[3], const float m[9]); // a . column i
void SimDspMulMat16(const int32_t a[3], int32_t out[3], const int16_t m[9]);
void SimDspMulMat16T(const int32_t a[3], int32_t out[3], const int16_t m[9]);
void SimDspMulMat16x16T(const int16_t a[3], int16_t out[3], const int16_t m[9]);

void SimDspMatrixToFloat(SimDspMatrix* m);
void SimDspMatrixToFixed(SimDspMatrix* m);
void SimDspCopyMatrix16(const int16_t src[9], int16_t dst[9]);
void SimDspCross16(const int16_t a[3], const int16_t b[3], int16_t out[3]);
float SimDspInvLength16(const int16_t a[3]);
void SimDspNormalise16(const int16_t a[3], int16_t out[3]);
void SimDspNormalise2D16(int16_t* x, int16_t* y);
void SimDspLerpMatrix16(const int16_t a[9], float w1, float w2, const int16_t b[9], int16_t out[9]);
void SimDspLerpVec32(const int32_t a[3], float w1, float w2, const int32_t b[3], int32_t out[3]);
void SimDspEdgeWeights(int32_t a, int32_t b, float* w1, float* w2);
// Columns A and B of a Q14 matrix (each three words at a stride of three).
void SimDspRotatePair16(float s, float c, int16_t* a, int16_t* b);
void SimDspRotateColumns16(int32_t sw, int32_t cw, int16_t m[9]); // sine negated, columns 0, 2

float SimDspSqrt(float x);
float SimDspInvSqrt(float x); // 0 for 0
float SimDspAtan2(float y, float x);
float SimDspCos(float x);
float SimDspSin(float x);
void SimDspSinCosOfAtan2(float y, float x, float* s, float* c);
int32_t SimDspSin16(int32_t a); // 65536 units a turn, Q14 result
int32_t SimDspCos16(int32_t a);

void SimDspRotatePair(float s, float c, float* a, float* b);
void SimDspRotateX(float s, float c, SimDspMatrix* m);
void SimDspRotateY(float s, float c, SimDspMatrix* m);
void SimDspRotateZ(float s, float c, SimDspMatrix* m);
// Rotates by small angles (x, y, z) and re-orthonormalises the Q14 rows on every 251st call.
void SimDspRotateBody(const float angles[3], SimDspMatrix* m);
void SimDspOrthonormalise(SimDspMatrix* m);
void SimDspInitOrientation(int32_t a, int32_t b, int32_t c, SimDspMatrix* m);

// ---- the shared RAM blocks -------------------------------------------------------------------

struct SimDspInput // 76 bytes at DSP RAM 0x13E00, host-order words
{
  int16_t stepWord;                // +0
  int16_t steerPosition;           // +2
  int16_t steerRate;               // +4
  int16_t acknowledge;             // +6
  int16_t newInput;                // +8
  int16_t resetRequest;            // +10
  int16_t relinkRequest;           // +12
  int16_t startPolygon;            // +14
  int32_t startOffset[3];          // +16, low word first in DSP RAM
  int16_t clutch, brake, throttle; // +28, +30, +32 (4096 = 1.0)
  int16_t gear;                    // +34
  int16_t automatic;               // +36
  int16_t engineMode;              // +38
  int16_t starter;                 // +40
  int16_t overload;                // +42
  int16_t impulse[3];              // +44 y, +46 -z, +48 x
  int16_t impulseMass;             // +50
  int16_t unused52[10];            // +52..+71
  int16_t carIndex;                // +72
  int16_t unused74;
};
static_assert(sizeof(SimDspInput) == 76);

struct SimDspOutput // 108 bytes at DSP RAM 0x13C00
{
  int16_t steerForce, speedScaled, blend; // +0, +2, +4
  int16_t unused6, unused8;
  int16_t zero10, zero12;
  int16_t orientation[9];     // +14
  int32_t position[3];        // +32 A, +36 B, +40 C (halves exchanged before the copy back)
  int16_t clutchTorque;       // +44
  int16_t velocity[3];        // +46
  int16_t angularVelocity[3]; // +52
  int16_t speedometer;        // +58
  int16_t rpm;                // +60
  int16_t gearRpm[6];         // +62 (written by the drivetrain; +64 never)
  int16_t netForce[3];        // +74
  int16_t unused80;
  int16_t gripFront, gripRear; // +82, +84
  int16_t crash;               // +86
  int16_t road0;               // +88
  int16_t surface0, surface2;  // +90, +92
  int16_t settled;             // +94
  int16_t event;               // +96
  int16_t sound[3];            // +98
  int16_t sound4;              // +104
  int16_t unused106;
};
static_assert(sizeof(SimDspOutput) == 108);

uint32_t SimDspSwapHalves(uint32_t v);
void SimDspExportMatrix(const int16_t m[9], int16_t out[9]);
// The reported positions' range rules (axes A, B and C).
int32_t SimDspRangeAB(int64_t v);
int32_t SimDspRangeC(int64_t v);

// ---- road graph
// ----------------------------------------------------------------------------------

struct SimDspRoadRecord // 64 bytes; record 0 is the header
{
  int32_t origin[3]; // world, 1/40 foot (header: +0 count n, +8 default start)
  int16_t m[9];      // Q14, local to world by rows (header: +12 link marker)
  int16_t unused1E;
  uint32_t flags;  // bits 8-10 outside code, 11-13 inside code, 14 blend link 1, 15 link 0
  int32_t link[4]; // beyond x > x_max, x < x_min, y > y_max, y < y_min; -1 none
  int16_t xMax, twist, xMin, unused3A, yMax, yMin;
};
static_assert(sizeof(SimDspRoadRecord) == 64);

constexpr int SIM_ROAD_RECORDS = 740; // the native table, header included
constexpr int16_t SIM_ROAD_LINKED = static_cast<int16_t>(0x8765);
constexpr int SIM_NO_RECORD = -1;

inline int SimDspInsideCode(const SimDspRoadRecord& r)
{
  return (r.flags >> 11) & 7;
}
inline int SimDspOutsideCode(const SimDspRoadRecord& r)
{
  return (r.flags >> 8) & 7;
}

// ---- car records -------------------------------------------------------------------------------

struct SimDspCarParams
{
  const char* name;
  float mass;
  float inertia[3];
  float spring[4];
  float antiRoll;
  float unused0;
  float bump[4];
  float rebound[4];
  float steerLock;
  float steerForceFactor;
  int16_t speedConstant, blendLow, blendHigh;
  float aero, rolling;
  float tyre[4][24];
  float attach[4][3];
  float frontBrakeShare;
  float engineInertia;
  float finalDrive;
  float clutchCapacity;
  float referenceHeight;
  float unused1[3];
  uint8_t rearAverage, loadSplit;
  float torqueFactor[4];
  float gearRatio[6];               // gears -1..4
  int torqueMap, torqueMapSurface1; // 0..3: maps A..D of the drivetrain
  int16_t mapRpmStep, gearCount;
  float upShift, downShift;
  float unused2;
};
constexpr int SIM_CAR_RECORDS = 5;
extern const SimDspCarParams g_simDspCars[SIM_CAR_RECORDS];

struct SimDspWheel // 24 floats
{
  float radius, latStiffness, latDamping, cornering0, friction0, cornering, friction, spinFactor;
  float staticLoad, saturation, stiffnessA, b, e;
  float unused13[6];
  float deflection, spin, frictionTorque, grip, unused23;
};
static_assert(sizeof(SimDspWheel) == 24 * sizeof(float));

// ---- model state -------------------------------------------------------------------------------

struct SimDspModelState
{
  float gravity;
  float time, dt, steerAngle;
  bool settled, crash, event;
  float v[3], omega[3], worldVelocity[3];
  SimDspMatrix body;
  float coarse[3], fine[3]; // position accumulator; p = coarse + fine
  float attach[4][3], wheelWorld[4][3];
  float wheelForce[4][3], compression[4], torque[4], brakeMax[4];
  float spring[4], bump[4], rebound[4];
  SimDspWheel wheel[4];
  int road[4]; // each wheel's record
  int surface[4];
  SimDspMatrix contact[4];
  float drag[3], netForce[3], netTorque[3], linAcc[3], angAcc[3];
  float forceMeasure, slowForceMeasure, lastImpulse;
  float impulseCrash, eventThreshold, steerForceConstant;
  float sound[3], sound4Base;
  float engineSpeed, nextShift, clutchTorque;
  // the drivetrain: engine torque, rear axle and driveline speeds, gear x final drive, the rear
  // wheels' drive spin factor and the drive torque
  float engineTorque, axleSpeed, drivelineSpeed, totalRatio, driveSpin, driveTorque;
  // from the car record
  float mass, weight, invMass, inertia[3], invInertia[3], aero, rolling, wheelbase;
  float antiRoll, steerLock, steerForceFactor, steerGain, steerForceScale;
  int16_t speedConstant, blendLow, blendHigh;
  float driveInertia, finalDrive, invEngineInertia, clutchCapacity, referenceHeight;
  uint8_t rearAverage, loadSplit;
  float torqueFactor[4], gearRatio[6];
  int torqueMap, torqueMapSurface1;
  int16_t mapRpmStep, gearCount;
  float upShift, downShift;
  int32_t gravityVector[3];
  bool automatic, hold, engineRunning, starter;
  float clutch, brake, throttle;
  int gear, requestedGear;
  int32_t overloadLimit;
  int resetRequest, relinkRequest;
  int16_t startPolygon;
  int carIndex;
};

struct SimDspModel
{
  SimDspInput in;
  SimDspOutput out;
  SimDspRoadRecord road[SIM_ROAD_RECORDS];
  int roadCount; // records 1..roadCount are road polygons
  SimDspModelState s;
};
extern SimDspModel g_simModel;

// The road table as copied in (the header's count held to the records the copy holds).
void SimDspLoadRoadTable(const uint8_t* nativeCopy, size_t bytes);
void SimDspLinkRoadTable();
// Local coordinates of P in record r (1/40 foot; the twist raises l.z).
void SimDspLocal(const SimDspRoadRecord& r, const int32_t p[3], int32_t l[3]);
int SimDspRoadWalk(const int32_t p[3], int32_t l[3], int start, int previous, int maxMoves,
                   int16_t* inside);
void SimDspSurfaceQuery(const int32_t p[3], int32_t l[3], int* current, int* surface,
                        SimDspMatrix* contactFrame);
void SimDspWheelContacts();
void SimDspPlaceCar(int16_t* startPolygon, const int32_t offset[3]);
void SimDspSetWheelPolygons(int index);
void SimDspWallCollision(int wall);

void SimDspResetCar(int16_t* startPolygon, const int32_t startOffset[3], int carIndex);
void SimDspLoadCarParams(const SimDspCarParams* car);
void SimDspSteeringSetup();
void SimDspInitWheel(const float src[24], SimDspWheel* dst, float otherAxleDistance,
                     float wheelbase);
// ---- wheels ------------------------------------------------------------------------------------
// S, a, b and e from the current stiffness, friction and static load; the deflection to 0. A
// zero or negative stiffness, friction or load gives a curve that is all saturation (all 0).
void SimDspTyreConstants(SimDspWheel* w);
// The wheel frame (steering about z, the road's slope in the body's x-z plane) and the velocity
// of the attachment point in it.
void SimDspWheelFrame(float steer, const float v[3], const float omega[3], const float attach[3],
                      const SimDspMatrix* body, const SimDspMatrix* contact,
                      SimDspMatrix* wheelFrame, float pointVelocity[3]);
// Lateral slip of a point velocity (x along the wheel, y across it).
float SimDspSlip(const float u[3]);
// Lateral and longitudinal tyre force under load N and wheel torque T; integrates the spin over
// the model's step.
void SimDspTyreForce(float N, float T, const float u[3], SimDspWheel* w, float* Fy, float* Fx);
// The wheel's force in the body frame from its compression and that of its axle partner.
void SimDspSuspension(float torque, float x, float xPartner, float k, float kRoll, float cBump,
                      float cRebound, const float pointVelocity[3], const float partnerVelocity[3],
                      const SimDspMatrix* wheelFrame, SimDspWheel* w, float forceOut[3],
                      int roadFlag);

// ---- drivetrain --------------------------------------------------------------------------------
// Torque maps A..D: rows by throttle (14/128 apart), columns by rpm in the car's rpm step.
constexpr int SIM_MAP_ROWS = 10, SIM_MAP_COLUMNS = 12,
              SIM_MAP_WORDS = SIM_MAP_ROWS * SIM_MAP_COLUMNS;
extern const int16_t g_simDspTorqueMaps[4][SIM_MAP_WORDS];
int32_t SimDspLerp(int32_t a, int32_t b, int32_t t, int32_t n); // a + (b - a) t / n toward zero
// The engine's torque at rpm and throttle (0..128), also setting the engine sound values.
int16_t SimDspTorqueMap(int16_t rpm, int16_t throttle128, int16_t running, int16_t starter,
                        const int16_t* map);
void SimDspEngineTorque();
void SimDspPickGear(float upSpeed);
void SimDspShiftUp(); // both at most once a second
void SimDspShiftDown();
void SimDspAutoShift();
void SimDspGearRatio();
// The clutch between the engine and the rear axle: capacity, slip or lock-up, engine speed.
void SimDspEngineClutch();
// The clutch torque word and the rpm words of gears -1 and 1..4 (+62, +66..+72).
void SimDspDrivetrainOutputs();
// The drive torque onto the rear wheels: halves, or by their loads when the car splits by load.
void SimDspDriveSplit();
// Once a step before the body step: gearbox, engine torque, clutch, outputs, split, the rear
// wheels' spin factors.
void SimDspDrivetrain();
// ---- body sub-steps ----------------------------------------------------------------------------
// Contacts, forces, torques, accelerations, pose and velocity: the step's body, in that order.
void SimDspBodyStep();
void SimDspComputeForces(); // the wheels' forces, then their sum
void SimDspWheelForces();   // wheel frames and suspensions, drag (hold: 1500 lb against v)
void SimDspSumForces();     // wheels, gravity in the body frame, drag
void SimDspSumTorques();
void SimDspAccelerations();
void SimDspLinearUpdate(); // speed held to 1000 ft/s along its direction
void SimDspCheckLimits();  // crash and event checks once settled; then the wall of the first wheel
                           // on one
void SimDspSplitInit3(const float p[3]);
void SimDspSplitAdd3(const float d[3]);
void SimDspPosition(float p[3]);
void SimDspIntegratePose();
float SimDspCollisionImpulse(const float u[3], float massOther);
// The steering force, speed-scaled and blend words from the front wheels' forces (limited to
// 0.3 x 4096 while crashed or in the first half second).
void SimDspSteeringOutputs();

void SimDspEarlyExchange();
void SimDspReadInputs();
void SimDspWriteOutputs();
void SimDspResetInputs();
// Entries: the blocks are taken from and put back into the simulation DSP's native copies.
void SimDspInitModel();
void SimDspStepModel();
