// destruct.h -- destructible track objects (fences, stacks): a mesh cut into parts by part id,
// the parts in a hierarchy with a mass, a break threshold, particles and collision spheres of
// their own. A hit breaks off every part whose threshold it reaches (that part and all under it
// fly on as a new object), spreads its shock through the hierarchy and counts toward the
// object's removal; gravity acts through the remaining parts' spheres, so a half-broken object
// tips over. The parts come from a descriptor object the track's table names. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "truck/engine/actsys.h"
#include "truck/engine/hier.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/syscoll.h"

using console::ee::Ptr32;

struct Mesh;
struct ParticleType;
struct R2Instance;
struct RecordField;
struct WorldOb;

constexpr int DESTRUCT_NAMES = 512;
constexpr int DESTRUCT_PARTS = 128;
constexpr int DESTRUCT_DESCRIPTORS = 16;
constexpr int DESTRUCT_CHILDREN = 31;
constexpr int DESTRUCT_POOL = 128;
// Part indices an object's masks can hold.
constexpr int DESTRUCT_MASK_PARTS = 32;
constexpr int DESTRUCT_SPHERE_TEXT = 130;
constexpr float DESTRUCT_GRAVITY = -120.0f;
// Closing speed of strength 1 (120 mph).
constexpr float DESTRUCT_UNIT_SPEED = 176.0f;
// The part ids a descriptor's mesh groups are found under.
constexpr uint16_t DESTRUCT_GROUP_BASE = 4096;
constexpr uint32_t DESTRUCT_ASLEEP = WOB_SKIP_UPDATE;
constexpr uint32_t DESTRUCT_DEAD = 0x1;

// A descriptor object's record, one a part (the defaults filled in before reading).
struct DestructPartRecord
{
  int16_t parent;
  uint16_t numParts;
  uint16_t groupA, groupB;
  float shockTransmission, threshold, mass;
  int16_t particle;
  uint8_t spawnCondition, particleCount;
  float particleAlpha, particleSizeDelta;
  float killStrength;
  int16_t collisionsUntilDie;
  uint16_t pad;
  char sphereList[DESTRUCT_SPHERE_TEXT + 2];
};

struct DestructPart
{
  HierNode node; // first: a node is its part
  uint16_t index;
  uint16_t pad;
  float mass, threshold, killStrength;
  int16_t particleId;
  uint8_t spawnCondition, particleCount;
  float particleAlpha, particleSizeDelta;
  int16_t collisionsUntilDie;
  uint16_t pad2;
  float offset[3];      // from the parent's pivot (a top part: its pivot)
  float pivot[3];       // in the source mesh
  uint32_t subtreeMask; // 0 until first needed
  Ptr32<ParticleType> particleType;
  Ptr32<Mesh> intact, broken;
};

struct DestructDescriptor
{
  Ptr32<Mesh> source; // the key, 0 for a free slot
  Ptr32<DestructPart> top;
  Ptr32<DestructPart> parts;
  uint16_t partCount;
  uint16_t spare;
  uint32_t mapCount;
  Ptr32<uint32_t> sphereMap; // by sphere id: the owning part's index + 1, 0 for none
};

struct DestructInstanceData
{
  uint32_t flags; // DESTRUCT_DEAD
  Ptr32<ActsysObject> dwob;
  Ptr32<DestructDescriptor> descriptor;
  Ptr32<DestructPart> top;
  uint32_t visible, broken; // bit = part index modulo 32
  float massScale;
  float invSphereWeight;
  uint32_t killHits;
  SysColl sphereRecord;
  Ptr32<ObjColl> collision;
  uint32_t sphereCount;
  CollSphereSet local;    // count = sphereCount; the hit marks land in `spheres`
  CollSphere spheres[64]; // the visible parts' spheres, in the filler's order
};

// Module table entry "DESTRUCT": the reciprocal table and the ready flag; 1.
int destruct_ModuleInit();
// The three pools emptied, the 16 descriptor slots freed and the table's count 0.
void destruct_ModuleReset();
int destruct_IsReady();
// The table "D_XDESC_AX0" with the track's character second; 1, or 0 when it cannot be read.
int destruct_LoadDescriptorTable(char track);
int destruct_DescriptorCount();
// The descriptor object's keys.
const RecordField* destruct_PartFieldTable();
const char* destruct_DescriptorName(int index);
// The descriptor of this mesh (built once, then shared), or 0 with its message.
DestructDescriptor* destruct_LoadDescriptor(Mesh* source, const char* name);
// The class callbacks of class 7.
ActsysObject* destruct_InstToImmd(R2Instance* instance);
ActsysObject* destruct_ImmdToDwob(ActsysObject* dwob);
ActsysObject* destruct_DwobToImmd(ActsysObject* dwob);
void destruct_Work(WorldOb* ob);
void destruct_Draw(WorldOb* ob);
int destruct_Collide(ObjColl* own, ObjColl* other, const float* point, const float* normal,
                     const float* push, uint32_t surface);
ActsysObject* destruct_CreateDwob(DestructDescriptor* d, DestructPart* top, const Orient* orient,
                                  uint32_t visible, uint32_t broken, float massScale);
void destruct_BreakPart(WorldOb* ob, DestructPart* part);
void destruct_Shock(WorldOb* ob, DestructPart* part, int mode, float strength);
// The particles a part of that spawn condition throws at strength s.
int destruct_ParticleCount(const DestructPart* part, float s);
// Decimal ids: every other character ends a number; up to `capacity` ids; the count.
int destruct_ParseIdList(const char* text, uint16_t* ids, int capacity);
DestructInstanceData* destruct_DataOf(WorldOb* ob);
// Every object out of the world and its collision, the pools emptied; the descriptors stay (a
// race set up again on the same track).
void destruct_RemoveAll();
// The live objects of the pool, for logs and tests (in pool order).
int destruct_LiveCount();
WorldOb* destruct_Live(int index);
