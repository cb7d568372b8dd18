// actsys.h -- the activity system: a track's dynamic objects live as compact intermediate
// records in their sectors' lists while no camera or racer is near, and as full world objects
// while their sector is active. Each frame the activated sectors' intermediate objects become
// world objects through their class's callbacks, and world objects whose sector has gone
// inactive go back, after their delay. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/ee/memory.h"
#include "engine/list.h"
#include "truck/engine/worldob.h"

using console::ee::Ptr32;

struct Sector;

// A placed object of the track (52 bytes, our layout of the words the engine reads).
struct R2Instance
{
  float pos[3];
  int16_t angles[3];
  uint16_t flags;     // 0x400: dynamic
  uint16_t activity;  // bits 13-15: the activity kinds 1, 2 and 4 that keep it live
  uint16_t gameColl;  // the game-collision type it names (flag 0x4), plus 1; 0 none
  uint16_t classType; // +0x18
  uint16_t argument;
  float scale;
  float mass;
  Ptr32<void> mesh;
  Ptr32<struct InstanceEmitters> emitters; // its positional sound emitters, 0 for none
  Ptr32<void> wave;
  uint32_t value; // the word behind the class fields, the class's own
};
static_assert(sizeof(R2Instance) == 52 && offsetof(R2Instance, classType) == 0x18);

constexpr uint16_t R2_DYNAMIC = 0x400;
constexpr uint16_t R2_GAME_COLLISION = 0x4;

// A positional sound emitter an instance carries (212 bytes, as a sector's): the sound engine's
// own fields, the part of the object's mesh it sits on, its place in the object's space (which a
// generic animation moves with the part) and in the world, and the sound engine's flags.
struct InstanceEmitter
{
  uint8_t sound[0x98];
  uint32_t partId;
  float local[3];
  float world[3];
  uint32_t flags;
  uint8_t rest[212 - 0xb8];
};
static_assert(sizeof(InstanceEmitter) == 212 && offsetof(InstanceEmitter, flags) == 0xb4);

struct InstanceEmitters
{
  uint16_t count;
  uint16_t pad;
  InstanceEmitter records[1]; // count of them
};
static_assert(offsetof(InstanceEmitters, records) == 4);

constexpr uint16_t ACTSYS_DYNAMIC = 1;
constexpr uint16_t ACTSYS_IMMD = 2;
constexpr uint16_t ACTSYS_PENDING = 0x8000;
constexpr int16_t ACTSYS_NO_DELAY = 12345;
constexpr uint32_t ACTSYS_RECORD_BYTES = 304;
constexpr uint32_t ACTSYS_POOL = 100;

// One record of the activity pool or of the world-object pool: the header, then the rotation
// (an intermediate object) or the WorldOb (a dynamic one), then the delay and the pending link.
struct ActsysObject
{
  ListLink sectorLink;
  Ptr32<R2Instance> instance;
  uint16_t kind; // bits 0-14 the kind, bit 15 on the pending list
  int16_t sector;
  uint16_t activity;
  int16_t classType;
  uint32_t classWord;
  uint8_t body[sizeof(WorldOb)]; // rotation (9 floats) then class data, or the WorldOb
  int16_t delay;
  uint16_t unused;
  ListLink pendingLink;

  float* Rotation() { return reinterpret_cast<float*>(body); }
  WorldOb* Ob() { return reinterpret_cast<WorldOb*>(body); }
};
static_assert(sizeof(ActsysObject) == ACTSYS_RECORD_BYTES);
static_assert(offsetof(ActsysObject, body) == WORLDOB_HEADER_BYTES);
static_assert(offsetof(ActsysObject, pendingLink) == 296);

inline ActsysObject* actsys_RecordOf(WorldOb* ob)
{
  return reinterpret_cast<ActsysObject*>(reinterpret_cast<uint8_t*>(ob) - WORLDOB_HEADER_BYTES);
}

// The world-object classes, as the game flow fills them; a class type past the table has none.
constexpr int32_t OBJECT_CLASS_COUNT = 10;
struct ObjectClass
{
  uint32_t flag;
  WorldObUpdate work;
  WorldObDraw draw;
  void (*init)(WorldOb* ob, R2Instance* instance);
  ActsysObject* (*instToImmd)(R2Instance* instance);
  ActsysObject* (*immdToDwob)(ActsysObject* immd);
  ActsysObject* (*dwobToImmd)(ActsysObject* dwob);
  // Takes a pending object instead of dwobToImmd for activity bit 10; 0 refuses.
  int (*deactivate)(ActsysObject* dwob, int argument);
};

struct SectorActivity
{
  ListLink frameLink;
  uint16_t previousMask;
  uint16_t currentMask;
  uint16_t ownMask;
  uint16_t unused;
  int32_t stamp;
  List dynamics;
  List immds;
};
static_assert(sizeof(SectorActivity) == 52);

extern SectorActivity* actsys_Sectors;
extern int32_t actsys_Frame;
extern List actsys_CurrentFrame, actsys_PreviousFrame, actsys_Pending;

// Per track, after its sectors: 1, or 0 when the level heap cannot hold the array and pool.
int actsys_Init(uint32_t sectorCount, ObjectClass* classes);
void actsys_NextFrame();
void actsys_ActivateSector(Sector* sector, uint16_t mask);
void actsys_Work();
void actsys_SetObjectSector(ActsysObject* record, int32_t sector);
int actsys_AddImmdToSector(ActsysObject* immd, int32_t sector);
int actsys_RemoveFromSector(ActsysObject* record);
ActsysObject* actsys_AllocImmd();
void actsys_FreeImmd(ActsysObject* immd);
ActsysObject* actsys_InstToImmd(R2Instance* instance);
ActsysObject* actsys_ImmdToDwob(ActsysObject* immd);
ActsysObject* actsys_DwobToImmd(ActsysObject* dwob);
uint32_t actsys_InitWorldObject(WorldOb* ob, R2Instance* instance, int setOrientation);
// The sector-membership update's notification for a world object with flag 0x400.
void actsys_SectorChanged(void* record, int32_t sectorIndex);
