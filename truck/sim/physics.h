// physics.h -- the PHYSICS module's records: one PhysTruck per truck with its rigid body and
// four PhysWheels, and the module's services. Lengths in feet, speeds in ft/s, steps of 1/30 s,
// integer angles in 65536 units a turn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/ee/memory.h"
#include "truck/engine/rbody.h"

using console::ee::Ptr32;

struct RacerRecord;
struct PathSector;
struct Sector;
struct SurfaceType;
struct TruckPhysData;
struct WorldOb;

struct PhysControls
{
  float steering; // -1..1
  float throttle; // 0..1
  float brake;    // 0..1
  uint32_t buttons, events;
  int16_t gear; // 0 neutral
  int16_t previousGear;
};
static_assert(offsetof(PhysControls, gear) == 20);

// 20 bytes.
struct PhysSphere
{
  uint16_t reserved;
  uint16_t wheel;
  float radius;
  float centre[3];
};
struct PhysSphereList
{
  uint32_t count;
  Ptr32<PhysSphere> spheres;
};

struct PhysWheel
{
  uint32_t flags; // WHEEL_*
  int32_t index;
  float attach[3]; // body space; y = rest height - drop / spring scale
  float worldAttach[3], prevWorldAttach[3];
  float radius, width, tyreMass, invTyreMass;
  Ptr32<float> steerRotation; // the truck's 3x3 (front wheels), else 0
  float spin, invSpinInertia;
  float penetration, secondaryDepth;
  float contactPoint[3], contactNormal[3];
  int32_t surfaceNumber;
  Ptr32<SurfaceType> surface;
  float longSlip, latSlip, slipTarget, slipMemory;
  float slipReturn, slipDecay;
  float grip, surfaceDrag, bank;
  float restHeight, travelMin, travelMax, bumpStopDrop, fullDrop;
  float springScale, invSpringScale, preload, springK, tyreDamper, bodyDnDamper, bodyUpDamper,
      grndDamper, slamDamper, maxTravelRate, secondaryOffset;
  float drop, dropChange, dropRate, compressionRate;
  uint16_t airTicks, splashTicks;
  float contactFrame[9]; // rows: side, normal, forward
  float contactMotion[3], trailDirContact[3];
  float shareTotal, shareAxle;
  // The racer's display of the wheel: its turn (65536 units a turn) and suspension (-1..1).
  uint32_t displaySpin;
  float displaySuspension;
  float driveTorque;
  int32_t one;
  float landingStrength;
  int32_t soundSurface; // the surface whose tyre sounds the wheel last made, -1 none
  float spare0[2];
  float contactSpeed;
  float trailDirWorld[3];
  float skidWidth;
  Ptr32<void> trailEmitter;
  uint32_t trailCounter;
  uint16_t mudCounts[2];                      // wheel mud, landing mud
  float wheelMud[3], landingMud[2], mudSpare; // amount, spread and speed sums; amount, strength

  float mudVectors[2][3];
  Ptr32<void> puddle;
};
static_assert(sizeof(PhysWheel) == 416);

constexpr uint32_t WHEEL_SPINNING = 0x1;
constexpr uint32_t WHEEL_SKIDDING = 0x2;
constexpr uint32_t WHEEL_SLIDE_SIDE = 0x4;
constexpr uint32_t WHEEL_SLIDE_ALONG = 0x8;
constexpr uint32_t WHEEL_BUMP_STOP = 0x10;
constexpr uint32_t WHEEL_BRAKING = 0x20;
constexpr uint32_t WHEEL_NOT_SPINNING = 0x40;
constexpr uint32_t WHEEL_LOCKED = 0x80;
constexpr uint32_t WHEEL_REAR = 0x100;
constexpr uint32_t WHEEL_FRONT = 0x200;
constexpr uint32_t WHEEL_MINUS_X = 0x400;
constexpr uint32_t WHEEL_PLUS_X = 0x800;
constexpr uint32_t WHEEL_BOOST = 0x8000000;
constexpr uint32_t WHEEL_LANDED = 0x10000000;
constexpr uint32_t WHEEL_SECONDARY = 0x20000000;
constexpr uint32_t WHEEL_WAS_CONTACT = 0x40000000;
constexpr uint32_t WHEEL_CONTACT = 0x80000000;

struct PhysTruck
{
  uint32_t flags; // PT_*
  uint16_t truckType;
  uint8_t typeByte, cleared0;
  uint16_t cleared1, pad0;
  Ptr32<WorldOb> truckOb;
  Ptr32<TruckPhysData> data;
  Ptr32<Sector> sector;
  Ptr32<PathSector> pathSector;
  float along, across;
  Ptr32<PathSector> prevPathSector, nextPathSector;
  Ptr32<PhysControls> controls;
  RigidBody body;
  Ptr32<void> gameColl;
  float yawFriction, cleared2, cleared3[3];
  float wheelbase, frontTrack, rearTrack;
  float groundPlan[8]; // x, z of the four attach points
  float frontAxleX, frontAxleZ, rearAxleX, rearAxleZ;
  uint16_t racer0, racer1;
  float longAccel;
  float weightDist; // rear share, 0.5 even
  float groundForce[3];
  float netThrottle;
  float engineRpm, rpmClamped, rpmDrive, racerValue, frontSteerLoad, driveBalance, invDriveScale;
  float sectorDir[2], nextSectorDir[2], prevSectorDir[2], pathDir[2], heading[2], velocityDir[2];
  float cleared4[3];
  float topSpeed, invTopSpeed, gearTopSpeed, forwardSpeed, absForwardSpeed, horizontalSpeed,
      speedFraction, latSlipFraction, slipRecovery;
  int16_t airTicks;
  uint16_t splashTicks;
  uint8_t groundMask, prevGroundMask, secondaryMask, pad1;
  float frontGripRamp, steerAngle;
  float steerRotation[9];
  float groundFrame[9]; // rows: side, ground normal, forward along the ground
  float staticLoads[4], workingLoads[4];
  float frontAxleCentre[3], rearAxleCentre[3];
  PhysWheel wheels[4]; // 0 front -x, 1 front +x, 2 rear +x, 3 rear -x
  PhysSphere wheelSpheres[4];
  PhysSphereList wheelSphereList;
  float placedCentres[4][3];
  PhysSphere secondarySpheres[4];
  PhysSphereList secondarySphereList;
  float groundNormal[3], lastAirUp[3];
  float surfaceDrag, gravityScale, gravityReturn;
  uint32_t gravityTouched, boostKind;
  float boostPush, boostSpeed, heldBoost, appliedBoost;
  uint32_t cleared5[2];
  uint32_t engineBrakeCopy;
  float rearShare, shareTotal[4], shareAxle[4];
  float stabiliser[3];
  float pathTurnAhead, pathSteerFactor, slideBlend, pathSideFactor, enginePitch, engineVolume;
  uint32_t nitroActive;
  uint16_t nitroWindow, pad2;
  float catchUp, catchUpRatio, centredness;
  uint16_t sbTicks, sbAfterglow;
  uint32_t kickMode;
  float kickTimer;
  // Owned by the wall response.
  uint32_t scraping;
  uint16_t wallTimer, wallContacts;
  float wallPoint[3], wallNormal[3];
  Ptr32<SurfaceType> wallSurface;
  Ptr32<void> scrapeSound;
  float recoverySpin, spinStep, downPush, recoveryRamp;
  float pickupTarget[3]; // the racer's pickup: where the truck is lifted to
  float launchDir[3];
  float launchQuats[2][4];
  float launchRates[2];
  float startQuat[4];
  // The step's working values.
  float frontFrame[9]; // body orientation turned by the steering
  float curvature, corneringDemand, tractionScale, tractionLoad, gravity, weight, slideDecay,
      frontWeight, pathSideOpen;
  float launchSpare[4];
  float rollProgress;
  uint16_t rolloverTicks;
  uint8_t rollActive, rollsLeft;
  float rollRate, rollSpeed;
  int16_t stuntCountdown;
  uint16_t pad3;
  uint32_t wallWords[4];
  // Owned by the truck and object responses: the frame and class type (-1 none) of the last
  // object hit, the frame and racer number of the last truck hit, the last launch's horizontal
  // speed, and the racer that last knocked this truck over.
  uint32_t lastObjectFrame;
  int32_t lastObjectClass;
  uint32_t lastTruckFrame;
  int32_t lastTruckRacer;
  float lastLaunchSpeed;
  Ptr32<RacerRecord> knockedBy;
  uint8_t reserve[8];
};
static_assert(sizeof(PhysTruck) == 3088);

constexpr uint32_t PT_PATH_CHANGED = 0x1;
constexpr uint32_t PT_PAST_MIDDLE = 0x2;
constexpr uint32_t PT_BOOST_TOP = 0x4;
constexpr uint32_t PT_HIGH_LAUNCH = 0x8;
constexpr uint32_t PT_ENGINE_BRAKE = 0x10;
constexpr uint32_t PT_REV = 0x20;
constexpr uint32_t PT_MANUAL = 0x40;
constexpr uint32_t PT_NITRO_WINDOW_OVER = 0x80;
constexpr uint32_t PT_FOUND_GROUND = 0x100;
constexpr uint32_t PT_UPSIDE_DOWN = 0x200;
constexpr uint32_t PT_SPLASH = 0x800;
constexpr uint32_t PT_LAUNCH = 0x2000;
constexpr uint32_t PT_STUNTS = 0x7400;
constexpr uint32_t PT_RAW_STEER = 0x10000;
// The wheels' pass: surface effects and mud (and flames), trails. Set for every racer.
constexpr uint32_t PT_EFFECTS = 0x1000000;
constexpr uint32_t PT_TRAILS = 0x2000000;
constexpr uint32_t PT_GAME_OVER = 0x20000;
constexpr uint32_t PT_KICK = 0x80000;
constexpr uint32_t PT_NO_AIDS = 0x10007400;
constexpr uint32_t PT_RELEASED = 0x20000000;
constexpr uint32_t PT_HUMAN = 0x80000000;

// ---- physengine.cpp: the engine, gears and engine sound values ----
constexpr int PHYS_GEARS = 5; // 0 neutral, 1-4
// The drive's mode bits.
constexpr uint32_t DRIVE_BOOST_IN_AIR = 0x1;
constexpr uint32_t DRIVE_FORWARD_SPEED = 0x2;
constexpr uint32_t DRIVE_CLEAR_ENGINE_BRAKE = 0x4;

float physics_GetTopSpeedMph(PhysTruck* truck, int withCatchUp);
float physics_GetBaseTopSpeedMph(const PhysTruck* truck);
// The gear's fraction of the top speed (gear 0: the reverse ratio times first's).
float physics_GearFraction(const TruckPhysData* data, int gear);
// Drive force per unit mass less engine braking into out; the rpm fraction.
float physics_GetDriveForce(PhysTruck* truck, int gear, float* out, uint32_t mode, float t);
float physics_GetEngineBraking(const PhysTruck* truck, float t, float rpm);
float physics_GetGearRpm(int gear, const TruckPhysData* data, float speed, float top);
// The end of a sub-step: engine rpm toward its target, the engine sound's pitch and volume.
void physics_UpdateEngine(PhysTruck* truck, float t);
float physics_EngineNoise();
float physics_IdleShake();
float physics_EngineShake(int gear, int free, float rpm, float flutter);

// ---- physics.cpp: the record's set-up and the module's small services ----
// The wheel layout of a truck's model: the four attach points (x, y, z), radius front and rear,
// width front and rear, travel minimum front and rear, travel maximum front and rear.
constexpr int WHEEL_LAYOUT_FLOATS = 20;
constexpr float PHYS_MIN_RADIUS = 31.77778f;

void physics_InitTruck(PhysTruck* truck, WorldOb* ob, float* layout);
void physics_InitWheel(PhysWheel* w, const float* attach, float tyreMass, float radius, float width,
                       float travelMin, float travelMax, float springScale, float springK,
                       float bodyDn, float bodyUp, float tyreDamper, float grndDamper,
                       float slamDamper, float maxTravelRate, float secondaryOffset, float preload,
                       float inertiaScale, float slipReturn, float slipDecay, float skidWidth);
float physics_WheelInvInertia(float mass, float radius, float scale);
void physics_SymmetrizeWheels(float* layout);
void physics_ComputeAxleCentres(PhysTruck* truck);
float physics_FitBoundingRadius(PhysTruck* truck);
float physics_GetDriveScale(const PhysTruck* truck);
int physics_ModuleInit();
void physics_ModuleReset();
void physics_LoadSurfaceFlags();
// The wheels' per-polygon-class enable table (40 classes).
extern uint8_t physics_SurfaceFilter[40];
void physics_SetPathSector(PhysTruck* truck, PathSector* sector);
void physics_SetCatchUpScale(PhysTruck* truck, float scale);
float physics_SetSlideBlend(PhysTruck* truck, float v);
float physics_SteerForRadius(const PhysTruck* truck, float curvature);
void physics_MarkHuman(PhysTruck* truck);
void physics_EndKick(PhysTruck* truck);
void physics_CountNitroHit(PhysTruck* truck);
float physics_GetZero();

// ---- physwheel.cpp: wheel spheres and contacts, suspension and loads ----
void physics_BuildWheelSpheres(PhysTruck* truck);
// The contact-placed centres the wheel query measures each sphere's move from: refreshed once a
// frame after the step (the race update's wheel effects) and by the placement, never inside the
// step, so a fast wheel's sweep spans the frame and meets a face it would pass through.
void physics_UpdateWheelSpheres(PhysTruck* truck);
void physics_BuildSecondarySpheres(PhysTruck* truck, int skipInContact);
// A wheel's attach point in world space.
float* physics_WorldAttach(float* out, const PhysTruck* truck, const PhysWheel* w);
void physics_QueryWheelSpheres(PhysTruck* truck);
// Non-zero when the body was moved out of the ground.
int physics_FindWheelContacts(PhysTruck* truck);
void physics_FindSecondaryContacts(PhysTruck* truck);
void physics_ComputeGroundNormal(PhysTruck* truck);
void physics_FindGround(PhysTruck* truck);
// Pushes in body space; plan: the wheels' x, z. Non-zero when something was pushed.
int physics_ResolvePenetration(RigidBody* rb, const float* plan, float push[4][3]);
// The number of wheels touching after placing.
int physics_PlaceOnGround(PhysTruck* truck);
void physics_ResetWheelHistory(PhysTruck* truck);
float physics_ClampSuspension(PhysWheel* w, int mark);
float physics_ClampSuspensionRate(const PhysWheel* w, float rate, float limit);
// The step's load, damper and suspension passes; m the ground-or-secondary mask.
void physics_SpreadWheelLoads(PhysTruck* truck, uint32_t m);
void physics_ApplyWheelDampers(PhysTruck* truck);
void physics_ApplyBodyDamper(PhysTruck* truck, int touching);
void physics_UpdateSuspension(PhysTruck* truck, float g, float driveBalance);

// ---- phystyre.cpp: tyre forces and wheel spin ----
// What the step hands the tyre model (forces are times the total mass).
struct PhysStepTerms
{
  float drive, brake, plainDrive; // D (rev-limited), B, P
  float drive2, brake2;           // the rear and front wheels' drive terms E and R
  float velocity[3];              // the position change of the last step, per second
  float groundVelocity[3];
  float gravityFactor, netThrottle, steering;
  float overFront, overRear; // axle overloads, the wheels' slip targets
  uint32_t mask;             // ground or secondary
  int count;
};
// Rows: side, normal, forward along the ground.
void physics_BuildContactFrame(float* out, const float* frame, const float* normal);
void physics_UpdateWheelSpin(PhysWheel* w, PhysTruck* truck, float target, float friction);
void physics_ApplyTyreForces(PhysTruck* truck, PhysStepTerms& k);
void physics_AirbornePass(PhysTruck* truck, PhysStepTerms& k);
void physics_SlideRedirect(PhysTruck* truck);

// ---- phystrail.cpp: trails, mud and surface effects, once a frame after the step ----
struct SkidPoint;
struct SkidStyle;
// The race update's wheel pass: the placed centres, the speed-bonus ticks, each wheel's trail,
// particles and mud, the wall contact's upkeep.
void physics_UpdateWheelEffects(PhysTruck* truck);
void physics_UpdateFlameTrail(int wheel, PhysTruck* truck);
void physics_WheelSurfaceEffects(PhysTruck* truck, int wheel);
void physics_AddWheelMud(PhysTruck* truck, int wheel);
void physics_FlushWheelMud(PhysTruck* truck, int wheel);
// Started by the step when a wheel lands after 6 or more air ticks.
void physics_AddLandingMud(PhysTruck* truck, int wheel);
void physics_FlushLandingMud(PhysTruck* truck, int wheel);
// A trail point laid on a puddle rides its surface.
void physics_PuddleParticleFollow(SkidPoint* point);
// At race launch: the flame trail's frames ("TGFTRFLFX20" on); once a frame, the current one.
void physics_LoadFlameTextures();
void physics_AnimateFlameTexture();
void physics_ForgetFlameTextures();
SkidStyle* physics_FlameTrail();
int physics_FlameFrames();
// The surface effects' switch (on at start).
void physics_SetSurfaceEffects(int on);

// ---- physstep.cpp: the dynamics step ----
// One frame of the truck; its caller refreshes the placed centres after it
// (physics_UpdateWheelSpheres).
void physics_Step(PhysTruck* truck);
void physics_TrackPath(PhysTruck* truck);
float physics_PathSteerFactor(PhysTruck* truck, float steer);
// The turn of the path 500 ft ahead from the truck, -1 to 1 (0 without a path sector).
float physics_PathTurn(PhysTruck* truck);
void physics_UpdateWheelMeshHeights(PhysTruck* truck);
// After 16 steps in the air: a landing near the airborne up vector keeps speed, a nose-in loses it.
void physics_SmoothLanding(PhysTruck* truck);
// Three or four wheels down, or a diagonal pair (0 and 2, 1 and 3).
int physics_BodyDamperOn(uint32_t groundMask);
// Turns the truck's up toward the ground normal (in the air toward a pitch the throttle sets)
// and damps its roll and pitch; flags it upside down. A step item, not during launches.
void physics_Stabilize(PhysTruck* truck);

// ---- physstunt.cpp: launches, rolls and recovery ----
// The time to fall from start to end height leaving at vertical speed v, under 1.4 times the
// truck's gravity; 0 (refused with a message) when that gravity is not above 0.
float physics_FlightTime(PhysTruck* truck, float v, float start, float end);
// Launches onto the path ahead; none while a stunt flag (PT_NO_AIDS) is set.
void physics_LaunchToPath(PhysTruck* truck, float flips, float rolls);
void physics_LaunchToPathSpin(PhysTruck* truck, float flipsPerSecond, float rollsPerSecond);
void physics_LaunchToPathTwist(PhysTruck* truck, float flipsPerSecond, float rollRate);
// 1 when it launched.
int physics_LaunchToPathHigh(PhysTruck* truck, float rollsPerSecond, float launchSpeed);
// A step item while PT_LAUNCH: the flip and roll of the launch onto the orientation.
void physics_UpdateLaunch(PhysTruck* truck);
void physics_StartRoll(PhysTruck* truck, float turns, float seconds);
void physics_AimAlongPath(PhysTruck* truck, float blend);
// 1 without a path sector, 0 when the velocity heads off a closed side of the path.
float physics_PathSideOpen(PhysTruck* truck);
// Once a frame: 1 while the truck drives along the path (or is in a stunt), 0 facing backwards;
// six frames backwards start the spin-around.
int physics_UpdateStunt(PhysTruck* truck);
void physics_UpdateSpinRecovery(PhysTruck* truck);
// The boost surfaces' push, never past the gear's top speed plus the surface's bonus.
void physics_ApplySurfaceBoost(PhysTruck* truck);
