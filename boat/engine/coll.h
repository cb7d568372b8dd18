// coll.h -- collision primitives: a moving object's spheres against the track's collision
// polygons (point in triangle, edges near a sphere, face and edge contacts), the gathering of
// candidate polygons from the sectors it touches and the deepest contact of a test.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

struct WorldOb;
struct CollPoly;
struct TrackRecord;

// {count, spheres of four floats {radius, x, y, z}}.
struct CollSphereList
{
  uint32_t count;
  console::ee::Ptr32<float> spheres;
};
static_assert(sizeof(CollSphereList) == 8);

struct CollHit
{
  float point[3];
  float depth;
  console::ee::Ptr32<CollPoly> poly; // null for an edge or corner contact
  int8_t sphere;
  uint8_t pad[3];
  float push[3]; // edge contacts
  uint8_t surface;
  uint8_t pad2[3];
};
static_assert(sizeof(CollHit) == 40);

using CollMotionCallback = void (*)(float* out, const float* point);

constexpr uint32_t COLL_HIT_LIST_MAX = 100;

extern uint32_t coll_PassStamp;
extern CollHit coll_BestHit;
extern float coll_BestDepth;

int coll_Init();
// Surfaces at or past size read as 0.
void coll_SetSurfaceTable(const uint8_t* table, uint32_t size);
// The current track's polygons (null: no collision with the track); its set-up checked them.
void coll_SetTrack(const TrackRecord* track);
int coll_ObjectVsWorld(WorldOb* ob, const float* dir, const CollSphereList* spheres, int worldSpace,
                       CollMotionCallback motion);
int coll_GatherPolys(const float* dir, const float* centre, uint32_t count, const uint16_t* list,
                     float radius);
int coll_SphereVsPoly(int sphere, const float* centre, const CollPoly* poly, float radius);
int coll_SpheresVsPoly(WorldOb* ob, const CollSphereList* spheres, int worldSpace, CollPoly* poly);
void coll_SphereVsEdge(int sphere, const float* centre, const float* a, const float* b,
                       const CollPoly* poly, float radius);
int coll_PointInTriXY(const float* p, const CollPoly* poly);
int coll_PointInTriXZ(const float* p, const CollPoly* poly);
int coll_PointInTriYZ(const float* p, const CollPoly* poly);
int coll_EdgeTouchesSphere(const float* centre, const float* a, const float* b, float r2);
int coll_EdgeTouchesSphereB(const float* centre, const float* a, const float* b, float r2);
int coll_EdgeTouchesSphereAB(const float* centre, const float* a, const float* b, float r2);
// Polygons gathered by the last test (the tests read them).
uint32_t coll_HitCount();
// coll_ObjectVsWorld calls so far.
uint64_t coll_Queries();
