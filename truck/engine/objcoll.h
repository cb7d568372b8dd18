// objcoll.h -- world objects colliding as sets of spheres: each colliding object's
// object-collision record on the active list (its collision-sphere record, syscoll.h, holds
// the mesh's descriptor and callbacks), and the once-a-frame pass that finds object pairs
// through the sectors they share and objects against the world's polygons and static spheres,
// handing every hit to the handlers the game installs (rigid-body contact impulses and pushing
// apart by default).
// Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "engine/list.h"
#include "truck/engine/worldcoll.h"

using console::ee::Ptr32;

struct WorldOb;
struct ObjColl;
struct SysColl;

// The collision descriptor a mesh's collision data supplies (20 bytes).
struct CollDescriptor
{
  uint16_t flags; // COLLDESC_*
  uint16_t id;    // shown in messages
  uint8_t pairClass;
  uint8_t unused5;
  uint8_t level;      // non-zero: collides with objects
  uint8_t collideArg; // passed to the collide callback
  float response;     // in object-object contacts
  float restitution;  // against the world
  float friction;     // against the world
};
static_assert(sizeof(CollDescriptor) == 20);

constexpr uint16_t COLLDESC_WORLD = 0x1;
constexpr uint16_t COLLDESC_FLAT = 0x10;
constexpr uint16_t COLLDESC_BIT5 = 0x20;
constexpr uint16_t COLLDESC_POOLED = 0x8000; // the collision-sphere record's pool bit
constexpr uint8_t COLLDESC_NO_COLLISION = 255;

// (own, other or null against the world, point, normal, push, descriptor byte 7 or surface):
// -1 stops the hit's handling.
using ObjCollCollide = int (*)(ObjColl* own, ObjColl* other, const float* point,
                               const float* normal, const float* push, uint32_t value);
// (own collision-sphere record, other's): non-zero accepts the pair.
using ObjCollFilter = int (*)(SysColl* own, SysColl* other);
// Makes the world spheres of an object from its local ones.
using ObjCollTransform = void (*)(WorldOb* ob, const CollSphereSet* local, CollSphere* world);
// The pass's handlers: pair filter, pair hit (result bit 1 removes B, bit 0 A) and world hit
// (bit 0 or 1 removes the object).
using ObjCollPairFilter = int (*)(ObjColl* a, ObjColl* b);
using ObjCollPairHit = int (*)(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                               const float* push);
using ObjCollWorldHit = int (*)(ObjColl* a, const CollHit* hit, const float* push,
                                const float* normal, uint32_t surface);
using ObjCollName = const char* (*)(uint32_t id);

// 36 bytes.
struct SysColl
{
  Ptr32<void> collide; // ObjCollCollide
  Ptr32<void> filter;  // ObjCollFilter, or 0
  CollDescriptor descriptor;
  Ptr32<ObjColl> record;
  uint32_t reserved;
};
static_assert(sizeof(SysColl) == 36);

constexpr uint32_t OBJCOLL_DISABLED = 0x1;
constexpr uint32_t OBJCOLL_WORLD = 0x2;
constexpr uint32_t OBJCOLL_OBJECTS = 0x4;
constexpr uint32_t OBJCOLL_FLAT = 0x8;
constexpr uint32_t OBJCOLL_BIT4 = 0x10;
constexpr uint32_t OBJCOLL_ACTIVE = 0x4000;
constexpr uint32_t OBJCOLL_POOLED = 0x8000;

constexpr uint32_t OBJCOLL_HIT_WORLD = 0x1;
constexpr uint32_t OBJCOLL_HIT_OBJECT = 0x2;

// 80 bytes.
struct ObjColl
{
  uint32_t flags;
  uint32_t hits;
  Ptr32<WorldOb> object;
  Ptr32<SysColl> sphereRecord;
  uint32_t excluded; // local spheres left out of world tests
  Ptr32<CollSphereSet> local;
  Ptr32<CollSphere> world; // this pass's copy, 0 when not made
  Ptr32<void> transform;   // ObjCollTransform
  uint32_t transformFrame;
  float velocity[3]; // per second over the last frame
  float previous[3];
  uint32_t previousValid;
  uint32_t firstFrame;
  uint32_t pairPass;
  ListLink activeLink;
};
static_assert(sizeof(ObjColl) == 80);

constexpr uint32_t OBJCOLL_POOL = 100;
constexpr uint32_t SYSCOLL_POOL = 100;

extern List objcoll_Active;

int objcoll_InitList();
ObjColl* objcoll_Alloc(int fromPool);
void objcoll_Free(ObjColl* rec);
void objcoll_Activate(ObjColl* rec);
void objcoll_Setup(ObjColl* rec, WorldOb* ob, CollSphereSet* spheres, ObjCollTransform transform,
                   uint32_t flags, SysColl* sphereRecord);
void objcoll_RemoveAll();
// The world object's release of its record: through syscoll_Free when it has a collision-
// sphere record, else objcoll_Free.
void objcoll_Release(void* record);
int objcoll_ModuleInit();
void objcoll_Update();

// The default sphere transform, handlers and the sphere-set test (hit: point, normal, push).
void objcoll_DefaultTransform(WorldOb* ob, const CollSphereSet* local, CollSphere* world);
int objcoll_DefaultPairFilter(ObjColl* a, ObjColl* b);
int objcoll_DefaultPairHit(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                           const float* push);
int objcoll_DefaultWorldHit(ObjColl* a, const CollHit* hit, const float* push, const float* normal,
                            uint32_t surface);
bool objcoll_TestSpheres(ObjColl* a, ObjColl* b, float* point, float* normal, float* push);
