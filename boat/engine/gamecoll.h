// gamecoll.h -- game-object collision: the collision properties of every object kind that
// collides (identifiers), the game record on top of an object's world collision record, and
// the pair filter and the object and world responses the world collision pass calls.
#pragma once

#include <cstdint>

#include "boat/engine/coll.h"

struct WorldOb;
struct WorldColl;
struct RacerRecord;

enum : uint32_t
{
  COLL_STATIC = 0,
  COLL_BUOY = 1,
  COLL_FLOATING = 2,
  COLL_PICKUP = 3,
  COLL_BREAKAWAY = 4,
  COLL_RACER = 5,
  COLL_SENSOR = 6,
};

struct CollIdentifier
{
  uint32_t id;
  uint32_t type;
  uint32_t param2;
  uint32_t racerKind;
  uint32_t weight;
  uint32_t instanceBits;
  uint32_t surface;
  uint32_t param7;
  int32_t param8;
  uint32_t hitsWorld;
};
static_assert(sizeof(CollIdentifier) == 40);

struct GameColl
{
  console::ee::Ptr32<WorldColl> world;
  CollIdentifier ident;
  console::ee::Ptr32<void> racerSub;
  console::ee::Ptr32<RacerRecord> racerRec;
  uint32_t rest[11];
};
static_assert(sizeof(GameColl) == 96);

constexpr int COLL_IDENTIFIERS = 70;
extern const CollIdentifier gamecoll_Identifiers[COLL_IDENTIFIERS + 1];
// The 127 identifier names, indexed by id (8 characters).
extern const char* const coll_IdentifierNames[127];

// The track object record words the creation reads: 10 instance flags, 11 hits-world, 12 weight.
const CollIdentifier* gamecoll_GetIdentifier(uint32_t id);
int gamecoll_Alloc(const CollIdentifier* ident, WorldOb* ob, void* racerSub, RacerRecord* racerRec,
                   CollSphereList* spheres);
int gamecoll_AddForId(uint32_t id, WorldOb* ob, void* racerSub, RacerRecord* racerRec,
                      CollSphereList* spheres);
int gamecoll_AddBoat(RacerRecord* racer, CollSphereList* spheres);
int gamecoll_AddTrackObject(const void* inst, uint32_t id, WorldOb* ob, CollSphereList* spheres);
void gamecoll_SetModes(GameColl* gc, int world, int objects);
void gamecoll_ClearModes(GameColl* gc, int world, int objects);
int gamecoll_PairFilter(WorldColl* a, WorldColl* b);
int gamecoll_CollideObjects(WorldColl* a, WorldColl* b, const float* point, const float* normal,
                            const float* halfPush);
int gamecoll_CollideWorld(WorldColl* rec, const CollHit* hit, const float* push, int surface);
