// worldcoll.h -- the world collision pass: one record per colliding object on an active list,
// the pairs of objects whose spheres touch (handed to the game's object response), then every
// moving object against the track's polygons (its deepest contact handed to the world
// response).
#pragma once

#include <cstdint>

#include "boat/engine/coll.h"
#include "boat/engine/list.h"

struct WorldOb;
struct GameColl;

enum : uint32_t
{
  WORLDCOLL_OFF = 0x1,
  WORLDCOLL_WORLD = 0x2,
  WORLDCOLL_OBJECTS = 0x4,
  WORLDCOLL_FLAT = 0x8,
};

struct WorldColl
{
  uint32_t flags;
  uint32_t frameState; // 1: touched the track in this frame's world pass
  console::ee::Ptr32<WorldOb> owner;
  console::ee::Ptr32<GameColl> game;
  console::ee::Ptr32<CollSphereList> localSpheres;
  console::ee::Ptr32<CollSphereList> worldSpheres;
  uint32_t spheresFrame;
  float frameMove[3];
  uint32_t pairFrame;
  uint32_t pairStamp;
  uint32_t hasPrev;
  float prevPos[3];
  float velocity[3];
  ListLink link;
};
static_assert(sizeof(WorldColl) == 84);

struct WorldCollPair
{
  console::ee::Ptr32<WorldOb> a, b;
  float point[3];
  float normal[3]; // from B towards A
  float halfPush[3];
};
static_assert(sizeof(WorldCollPair) == 44);

constexpr uint32_t WORLDCOLL_PAIRS_MAX = 100;

using WorldCollFilter = int (*)(WorldColl* a, WorldColl* b);
using WorldCollObjectResponse = int (*)(WorldColl* a, WorldColl* b, const float* point,
                                        const float* normal, const float* halfPush);
using WorldCollWorldResponse = int (*)(WorldColl* rec, const CollHit* hit, const float* push,
                                       int surface);

extern List worldcoll_Active;
extern uint32_t worldcoll_PairStamp;

int worldcoll_InitList();
void worldcoll_Reset();
void worldcoll_Init(WorldCollFilter filter, WorldCollObjectResponse objects,
                    WorldCollWorldResponse world, const uint8_t* surfaces, uint32_t size);
WorldColl* worldcoll_Alloc();
// The world spheres are taken from the level heap only when it holds them; otherwise the
// record stays off (with a message).
void worldcoll_Setup(WorldColl* rec, WorldOb* owner, CollSphereList* spheres, uint32_t flags,
                     GameColl* game);
void worldcoll_Activate(WorldColl* rec);
void worldcoll_Free(WorldColl* rec);
void worldcoll_SetModes(WorldColl* rec, int world, int objects);
void worldcoll_ClearModes(WorldColl* rec, int world, int objects);
void worldcoll_UpdateSpheres(WorldColl* rec);
int worldcoll_SpheresOverlap(WorldColl* a, WorldColl* b, float* point, float* normal,
                             float* halfPush);
void worldcoll_PointMotion(float* out, const float* p);
void worldcoll_Update();
// The pair table of the last pass.
const WorldCollPair* worldcoll_Pairs(uint32_t* count);
