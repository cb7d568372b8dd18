// physboat.h -- the physics record of every simulated craft (PhysBoat, with its path tracker
// head and chase-camera state), the physics list they hang on, the module state the physics
// step shares, the set-up of a craft from its physics data and hull mesh, and the small
// operations that place, re-sector, mark or remove a craft.
#pragma once

#include <cstdint>

#include "boat/engine/list.h"
#include "console/ee/memory.h"

struct Mesh3dObject;
struct Orient;
struct PathSector;
struct PhysData;
struct RigidBody;
struct Sector;
struct ShadowSlot;
struct WorldOb;

// A craft's progress along the track path (kept by the path progress).
struct PathTracker
{
  console::ee::Ptr32<Sector> worldSector; // the world sector last found, the search hint
  uint32_t driveInfo;                     // a racer's controller kind byte (its address)
  console::ee::Ptr32<PathSector> sector;  // current path sector, 0 when none
  float fraction;                         // 0 at the entry edge, 1 at the exit edge
  float lateral;                          // across the open channel, 0..1
  float distanceToGo;                     // to the finish, every lap left included
  float prevDistanceToGo;
  float startDistanceToGo;
  float lapDistanceToGo;
  uint32_t recoverRequested;
  uint32_t justPlaced;
  float stuckTime;
  float checkPosition[3];
  int32_t lapsDone;
};
static_assert(sizeof(PathTracker) == 64);

// The chase camera's fields of a craft.
struct BoatCamState
{
  uint32_t flags; // bit 0 in a sway zone, bit 1 launched
  float forwardX, forwardZ;
  int32_t uprightCountdown;
  float launchBlend;
  int32_t swayStyle;
  float swayBlend;
  float lagFactor;
  float shakeX, shakeY;
  float shakeLeft;
  int32_t falling;
  float fallBlend;
  float lastHeight;
};
static_assert(sizeof(BoatCamState) == 56);

// The physics record of one craft; for a racer the last field of its RacerRecord.
struct PhysBoat
{
  PathTracker path;
  uint32_t reserved;
  float steer;
  float steerRaw;
  float throttle;
  int32_t boostRequest;
  float speedAdjust;
  uint32_t controlFlags;
  uint32_t visFlags;
  float noReverseDistance;
  float slowPaceFactor;
  int32_t yaw;
  int32_t roll;
  int32_t pitch;
  int32_t motionState; // 0 in the water, 1 airborne, 2 spinning
  float speedMph;
  float engineLoad;
  uint32_t status;
  uint32_t prevStatus;
  float forwardLevel;
  float laneBonus;
  int32_t useKind; // 0 human, 1 computer, 2 high-score scene, 3 front end, 4 physics craft
  ListLink link;
  console::ee::Ptr32<RigidBody> body;
  console::ee::Ptr32<Mesh3dObject> hullMesh;
  console::ee::Ptr32<PhysData> data;
  int32_t dataChangeCount;
  console::ee::Ptr32<float> hullPoints; // hullPointCount x 3 floats, body space
  uint32_t hullPointCount;
  float hullPointWeight;
  float hullRadius;
  int32_t planing;
  BoatCamState viewState;
  int32_t capsizeTimer;
  console::ee::Ptr32<ShadowSlot> shadow;
  console::ee::Ptr32<WorldOb> worldOb;
  int32_t boosterState;
  int32_t startThrottleClass;
  int32_t startCheckPending;
  float startDistance;
  float distanceSinceStart;
  float pitchStabilizerBlend;
  float rollStabilizerBlend;
  uint32_t boosterFrames;
  float gravityScale;
  float soundPoint[3];
  int32_t spinCause;
  uint32_t spinEndFrame;
  float motorVolume;
  float lastThrottle;
  int32_t idleDelay;
  int32_t hopState;
  uint32_t hopStamp;
  float hopForce;
  int32_t hopFrames;
  float collInertia[9];
  float collInvInertia[9];
  float collMass;
  float collInvMass;
  float spinDelta[9];
  float spinAxisA[4];
  float spinAxisB[4];
  float spinBase[4];
  float spinRateA;
  float spinRateB;
  int32_t recoverState; // 0 none, 1 turning, 2 settling
  float recoverFrames;
  float recoverRate;
  float recoverTime;
  float recoverSettle;
  float recoverStartRot[4];
  float recoverSpeed;
  float recoverVel[2];
  float forwardStuckTime;
  float reverseStuckTime;
  uint32_t collisionHistory;
  uint32_t collisionCount;
  float collisionRate;
};
static_assert(sizeof(PhysBoat) == 146 * 4);
static_assert(offsetof(PhysBoat, useKind) == 36 * 4);

// controlFlags
constexpr uint32_t PHYS_CTRL_NO_BOOST = 0x1;
constexpr uint32_t PHYS_CTRL_NO_HOP = 0x2;
constexpr uint32_t PHYS_CTRL_HELD = 0x10;
constexpr uint32_t PHYS_CTRL_OUT_OF_TIME = 0x80;
constexpr uint32_t PHYS_CTRL_SKIP = 0x100;
constexpr uint32_t PHYS_CTRL_SILENT = 0x200;
constexpr uint32_t PHYS_CTRL_COMPUTER = 0x400;
constexpr uint32_t PHYS_CTRL_HUMAN = 0x1000;
constexpr uint32_t PHYS_CTRL_GUIDE = 0x8000;
constexpr uint32_t PHYS_CTRL_RECOVER_FORWARD = 0x10000;
constexpr uint32_t PHYS_CTRL_RECOVER_REVERSE = 0x20000;
// status
constexpr uint32_t PHYS_STATUS_CAPSIZED = 0x20;
constexpr uint32_t PHYS_STATUS_COLLIDED_NOW = 0x80;
constexpr uint32_t PHYS_STATUS_COLLIDED = 0x100;
constexpr uint32_t PHYS_STATUS_FINISHED = 0x4000;

// A boat's water shadow as the physics set-up fills it. The slots are a small pool of the
// simulation's own; the water drawing reads them.
struct ShadowSlot
{
  uint32_t inUse;
  console::ee::Ptr32<void> texture;
  console::ee::Ptr32<float> center; // the WorldOb's world centre x, z
  float fade[2];
  float scaleX, scaleZ, offsetX, offsetZ, radiusScale;
  // What the physics step sets each frame: the hull's angles, how opaque the shadow is, and
  // whether it is drawn (never for a frozen or hidden WorldOb).
  int32_t yaw, pitch, roll;
  float opacity;
  uint32_t visible;
};
constexpr int PHYS_SHADOW_SLOTS = 24;
// A free slot, cleared and marked used, or null.
ShadowSlot* shadow_Alloc();
void shadow_Free(ShadowSlot* slot);
// The visible shadows of the physics list's boats on the water of the view being drawn (after
// the world, so that the hulls cover them); shadow_Drawn counts those drawn by the last call.
void shadow_DrawAll();
extern uint32_t shadow_Drawn;
// Where a shadow texture of width x height texels lies in the hull's frame (x across to the
// right, z forward, in feet): the slot's scales are texels per foot and its offsets the texel
// under the boat's centre, both in Glide's units (256 along the texture's longer side, u, v).
struct ShadowFootprint
{
  float x0, x1, z0, z1;
  float u, v;
};
// False for an empty texture or a scale that is not positive.
bool shadow_Footprint(const ShadowSlot& s, uint32_t width, uint32_t height, ShadowFootprint* out);

// Module state shared by the physics step.
struct PhysState
{
  List list; // the active PhysBoats, link at PhysBoat::link
  console::ee::Ptr32<PhysBoat> feedbackBoat;
  float feedbackValue, collisionJolt;
  float landingAmplitude, landingLevel;
  float collisionAmplitude, collisionLevel, collisionRate;
  console::ee::Ptr32<PhysBoat> soundBoats[2];
  int32_t boosterSoundState[2];
  int32_t boosterSoundHandle[2];
  console::ee::Ptr32<PhysBoat> nearestBoat;
  float nearestDistance2; // -1 when none
  int32_t capsizeDelay;   // frames
  float waterOffset;
  int32_t sectorReuse;
  int32_t reducedPoints;
  float recoverTarget[9];
};
extern PhysState phys_State;

// Start-up entry: empty list, no boats for sound or feedback, the settings on. Returns 1.
int phys_Startup();
// Sets a craft up by name and appends it to the physics list; 1 on success, 0 with a message
// (nothing of it kept) when the craft, its water-collision mesh, its points or the level heap
// for them are missing. The WorldOb must carry its rigid body, position, orientation and scale.
int phys_InitBoat(const char* name, PhysBoat* boat, Mesh3dObject* hullMesh, WorldOb* worldOb,
                  int wantShadow, int wantSpray, int useKind);
void phys_RemoveBoat(PhysBoat* boat);
void phys_RemoveAll();
void phys_MarkFinished(PhysBoat* boat);
void phys_CancelRecovery(PhysBoat* boat);
void phys_UpdateSector(PhysBoat* boat);
// After a data file changed the craft's record: mass, inertia, collision mass and the shadow's
// five values again (the body keeps its motion).
void phys_RefreshMass(PhysBoat* boat);
// Puts a boat at rest at a new place and orientation (12 floats).
void phys_PlaceBoat(PhysBoat* boat, const Orient* where);

// The vertex count of a mesh object (header word 2), bounded by the vertex records its data
// (dataSize bytes) holds after the vertex array's start.
uint32_t phys_MeshVertexCount(const Mesh3dObject* mesh, uint32_t dataSize);
