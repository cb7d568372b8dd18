// racecam.h -- the RACECAM module: the truck and track camera tables (the built-in defaults
// until their objects are read), the working camera that follows or blends toward the selected
// one, and its motion (camspring.cpp): a lagging tether on the truck, an orbit around it, the
// push-out from the world and the eye's spring, and the look-at point's weighted mean. Each
// frame it makes its request the CAMERA module's current record. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "truck/engine/record.h"
#include "truck/sim/camera.h"

using console::ee::Ptr32;

struct PathSector;
struct RacerRecord;

struct RaceCamera
{
  char name[32];
  float tetherElasticity, tetherLength, rollDampening;
  float positionInterp, targetInterp, positionYInterp, targetYInterp;
  float angleInterp, rollInterp;
  float height, angle; // 16-bit angles held in floats
  float localTether[3];
  Ptr32<RacerRecord> racer;
  float localOffset[3];
  float localOffsetWeight, lookaheadPointWeight, lookaheadDist, lookaheadBaseDist;
  int32_t lookaheadFilter; // 0-3: a mean over 1, 2, 4 or 8 frames
  float velocityLookaheadDist, velocityLookaheadWeight;
  float workingLength, workingYaw, workingElevation;
};

struct CamSpringParams
{
  int32_t flags;
  float xzTension, xzDamper, xzTension2;
  float yTension, yDamper, yTension2;
  float yFallTension, yFallDamper, yFallTension2;
  float lookaheadFactor;
};
static_assert(sizeof(CamSpringParams) == 44);

// Loaded and kept per track; no motion reads it.
struct CamConfineParams
{
  int32_t flags;
  float yRestoration, yAdditional, maxY;
  float unnamed[2];
  float baseRadius, radiusSpeedScalar, radiusAngularScalar, pathLookaheadDelta, springiness;
};
static_assert(sizeof(CamConfineParams) == 44);

constexpr int RACECAM_CAMERA_BUFFER = 128;
constexpr int RACECAM_CAMERA_KEYS = 25, RACECAM_SPRING_KEYS = 11, RACECAM_CONFINE_KEYS = 9;

struct CamSpringState
{
  float position[3], velocity[3], force[3];
  int32_t started;
  int32_t fallCounter; // 0-30
};

// A sprite the camera's users queue for the frame (nothing draws the queue yet).
struct CamSprite
{
  float position[3];
  float size;
  uint32_t kind;
};
constexpr int RACECAM_SPRITES = 2047;

struct RacecamModule
{
  int mode; // 0 follow, 1 blend, 2 and 3 no update
  RacerRecord* target;
  uint32_t frameCounter;
  int driverView, snap;
  RaceCamera* trackTable;
  uint16_t trackCount;
  RaceCamera* truckTable;
  uint16_t truckCount;
  uint16_t truckView;
  RaceCamera working, selected;
  uint16_t framesLeft;
  float stepLength, stepHeight, stepAngle, stepOffset[3];
  CamSpringParams springs[4];
  CamConfineParams confines[4];
  float blendRate, offsetScale, rollBlend;
  float look[3], eye[3];
  CameraRecord request;
  // The motion's state.
  struct
  {
    uint16_t frames, mask;
    float inverse;
  } filters[4];
  float lookahead[8][3];
  float yawRing[16][3];
  uint16_t yawIndex;
  int collision, countdown;
  float pullIn, pull;
  int misses;
  uint32_t surfaceFilter[40];
  uint32_t surfaceFilterLength;
  float tether[3], tetherStep[3], lastEye[3];
  float swing, forwardPush, verticalOffset;
  PathSector* pathSector;
  CamSpringState spring;
  CamSprite sprites[RACECAM_SPRITES];
  int spriteCount, spritesEnabled;
};
extern RacecamModule racecam_State;
// The built-in tables racecam_MakeDefaults fills.
extern RaceCamera racecam_DefaultTrack[32];
extern RaceCamera racecam_DefaultTruck[4];

int racecam_ModuleInit();
void racecam_ModuleReset();
void racecam_MakeDefaults(int which);
void racecam_BuildSurfaceFilter();
// ---- racecamload.cpp: the definitions' objects ----
// Kind 1 the track's ("D_TRAKCAM_" with its letter, then "D<letter>_SPRINGC1" and
// "D<letter>_CONFINE1"), any other the player's truck's ("D_TRUKCAM_" with its letter): the
// table is the object's records but the last, or the built-in one without records. The
// records read.
int racecam_LoadDefinitions(int kind, char letter);
// Up to 128 cameras into a table from the level heap (more are cut with a message); 0 with
// none, or when the heap cannot hold them (never a count without a table).
int racecam_LoadCameras(const char* name, RaceCamera** tableOut);
// Up to four records replacing all four of the table when the read succeeds (more are cut with
// a message); the records read, 0 when the table kept its values.
int racecam_LoadSprings(const char* name);
int racecam_LoadConfine(const char* name);
void* racecam_NextCameraRecord(void* d);
void* racecam_NextSpringRecord(void* d);
void* racecam_NextConfineRecord(void* d);
const RecordField* racecam_CameraKeys();
const RecordField* racecam_SpringKeys();
const RecordField* racecam_ConfineKeys();

int racecam_SetMode(int mode);
RacerRecord* racecam_SetTarget(RacerRecord* racer);
// 0xFFFF angles, a null offset and the smallest normal float length take the truck camera's.
int racecam_Setup(int angle, int height, const float* offset, int frames, float length);
// The previous truck view, or -1 (nothing changes) for an index not below the truck count.
int racecam_SelectView(int index);
int racecam_FindByName(const char* name);
void racecam_SelectSlot(int slot);
void racecam_RequestSnap();
void racecam_SetShrink(float f);

void racecam_Update();
void racecam_UpdateFollow();
void racecam_UpdateBlend();
void racecam_BlendToSelected(float t);

void racecam_ComputeTarget(RaceCamera* camera, float* out);
void racecam_ComputeEye(RaceCamera* camera, float* eyeOut);
void racecam_CheckCollision(float* eye);
void racecam_AverageLookahead(const RaceCamera* camera, float* out);
void camspring_Step(CamSpringState* state, const float* target, float share);
void camspring_Integrate(CamSpringState* state, const float* d, float dt, float share);
void camspring_Force(CamSpringState* state, const float* d);

// The sprite queue: an entry while it has room (a full queue drops the rest); emptied once a
// frame by the flush and at the start of every blend update.
void racecam_QueueSprite(const float* position, uint32_t kind, float size);
void racecam_FlushSprites();
// The sound listener, when there is one, at the followed truck, facing along its forward axis.
void racecam_UpdateListener();

// The sound system's listener: a place and a facing in the ground plane; null when there is none.
struct SoundListener
{
  float position[3];
  float forward[2]; // x and z
};
SoundListener* sound_GetListener();

// The race's sound mix by view, in the game flow's sound banks (tests/support/truck stands in
// until they land).
void sound_LoadBanks(int mix, const char* name);
