// worldcoll.h -- collision queries against the track's polygons (found through a uniform x-z
// grid) and against a mesh's own collision polygons: sphere sweeps, ground heights, and the
// sphere sets of world objects. Every query appends to one hit list the caller reads and
// clears. Main thread only; queries do not nest.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

struct WorldOb;

// 80 bytes, in the track data and in mesh collision data.
struct CollPolygon
{
  uint32_t stamp; // the last query that tested it
  float n[3];     // unit normal; n.p + d is the signed distance of p
  float d;
  float invArea; // 1 / (twice the signed area in the projection plane)
  uint8_t plane; // dropped axis: 0 x, 1 y, 2 z
  uint8_t cls;
  uint16_t v[3]; // A, B, C
  float ba[3], bc[3], ac[3];
  float len2[3]; // of ba, bc, ac
};
static_assert(sizeof(CollPolygon) == 80);

struct CollCell
{
  uint32_t count;
  Ptr32<uint16_t> polygons;
};
static_assert(sizeof(CollCell) == 8);

// 36 bytes.
struct CollHit
{
  float point[3];
  float penetration;
  Ptr32<CollPolygon> polygon; // 0 for hits brought back from an object's space
  uint8_t tag;                // sphere index, 0xFF for plain sweeps
  uint8_t cls;
  uint8_t crossing;
  uint8_t pad;
  float push[3]; // crossing hits and hits against an object
};
static_assert(sizeof(CollHit) == 36);

constexpr uint16_t COLL_SPHERE_HIT = 0x1;
constexpr uint16_t COLL_SPHERE_NO_WORLD = 0x2;

struct CollSphere
{
  uint16_t flags;
  uint16_t index;
  float radius;
  float centre[3];
};
static_assert(sizeof(CollSphere) == 20);

struct CollSphereSet
{
  uint32_t count;
  Ptr32<CollSphere> spheres;
};

// A mesh's collision polygons in its own space; the mesh's word MESH_COLLISION points here.
struct MeshCollision
{
  uint32_t vertexCount; // ours: the set-up checks the polygons' indices against it
  uint32_t polygonCount;
  Ptr32<float> vertices; // x, y, z
  Ptr32<CollPolygon> polygons;
};
constexpr uint32_t MESH_COLLISION = 0xc8; // ours

// Our words of the track object: the collision grid.
constexpr uint32_t TRACK_COLL_VERTEX_COUNT = 0x110;
constexpr uint32_t TRACK_COLL_VERTICES = 0x114;
constexpr uint32_t TRACK_COLL_POLYGON_COUNT = 0x118;
constexpr uint32_t TRACK_COLL_POLYGONS = 0x11c;
constexpr uint32_t TRACK_COLL_CELLS_X = 0x120;
constexpr uint32_t TRACK_COLL_CELLS_Z = 0x124;
constexpr uint32_t TRACK_COLL_INV_X = 0x128;
constexpr uint32_t TRACK_COLL_INV_Z = 0x12c;
constexpr uint32_t TRACK_COLL_ORIGIN_X = 0x130;
constexpr uint32_t TRACK_COLL_ORIGIN_Z = 0x134;
constexpr uint32_t TRACK_COLL_CELLS = 0x138;

constexpr int WORLDCOLL_HITS = 64;
constexpr int WORLDCOLL_CANDIDATES = 110;
constexpr int WORLDCOLL_CELLS = 40;

// (destination, sphere centre, tag): the displacement of the step.
using WorldCollDisplacement = void (*)(float* out, const float* centre, uint32_t tag);

struct WorldCollMover
{
  float position[3];
  float previous[3];
};

extern CollHit worldcoll_Hits[WORLDCOLL_HITS];
extern int worldcoll_HitCount;
extern CollHit* worldcoll_Nearest;
extern float worldcoll_NearestPenetration;

void worldcoll_ClearHits();
void worldcoll_SetClassFilter(const uint32_t* table, uint32_t length);
uint8_t worldcoll_SetMaxClass(uint8_t cls);
void worldcoll_SetCrossingContacts(int on);
void worldcoll_SetOneHitPerPolygon(int on);

bool worldcoll_SweepSphere(const float* position, const float* displacement,
                           WorldCollDisplacement callback, float radius);
bool worldcoll_SweepMover(const WorldCollMover* mover, const float* position,
                          const float* displacement, WorldCollDisplacement callback, float radius);
bool worldcoll_FindGroundHeight(float* position, float radius);
bool worldcoll_LiftSphere(float* position, float radius);
bool worldcoll_CollideObject(WorldOb* ob, const float* motion, CollSphereSet* spheres,
                             int spheresInWorld, WorldCollDisplacement callback);
bool worldcoll_CollideSpheres(WorldOb* ob, CollSphereSet* spheres, int spheresInWorld,
                              WorldCollDisplacement callback);
bool worldcoll_CollideWithObject(WorldOb* a, const float* motion, CollSphereSet* spheres,
                                 int spheresInWorld, WorldCollDisplacement callback, WorldOb* b);

int worldcoll_ModuleReset();
int worldcoll_StartUp();

// The grid cells of the query from a to b widened by r, as the queries gather them (at most
// WORLDCOLL_CELLS); answers the count.
int worldcoll_CellRange(const float* a, const float* b, float r, uint32_t* cells);

// Before collision polygons are trusted: every vertex index below the vertex count. Null when
// they hold, else what is wrong.
const char* worldcoll_CheckPolygons(const CollPolygon* polygons, uint32_t count,
                                    uint32_t vertexCount);
