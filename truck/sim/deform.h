// deform.h -- body deformation: trucks dent where they hit. Each mesh part of a truck's body has
// a record with the truck's own copy of the part's vertices; a hard impact pushes the copy in
// near the impact point, and the truck's draw swaps the copy (with its normals, bounds and
// packets) into the shared mesh for its own parts and back out afterwards, so the other trucks
// of the same kind never see the dents. Everything comes from the low end of the level heap.
// Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "truck/engine/mesh3d.h"

using console::ee::Ptr32;

// The furthest a vertex ever moves from its shape at set-up, on each axis (ft).
constexpr float DEFORM_LIMIT = 5.0f;
// No twin: the vertex is the first at its position.
constexpr uint16_t DEFORM_NO_TWIN = 0xffff;

struct DeformRecord
{
  Ptr32<Mesh> mesh;
  uint16_t part;
  uint16_t count;         // distinct mesh positions the part's triangles use
  uint16_t normalCount;   // distinct mesh normals the part's vertex records use
  uint16_t triangleCount; // the part's triangles, group by group
  uint16_t groupCount;
  uint8_t dented;            // some vertex has moved: the swap exchanges the part
  uint8_t rebuild;           // moved since the part's own packets were last built
  Ptr32<uint16_t> positions; // mesh position index of each vertex
  Ptr32<uint16_t> twins;     // each vertex's first twin (an earlier vertex at its spot)
  Ptr32<float> start;        // the vertices at set-up (x, y, z)
  Ptr32<float> copy;         // the dented vertices, or the mesh's while swapped in
  Ptr32<uint16_t> normalIndex;
  Ptr32<float> normals;    // the recomputed normals, or the mesh's while swapped in
  Ptr32<uint16_t> corners; // per triangle corner: its vertex, then its normal (local indices)
  Ptr32<float> triangleNormals;
  Ptr32<uint16_t> packetRefs; // the part's own packets, one a group (0 not built)
  MeshBounds bounds;
  Ptr32<DeformRecord> next;
};

// Builds the records of every part of the mesh and, down to `depth` levels, of its following
// levels of detail, appended to the list at *head. A part whose vertices or normals another
// part already holds leaves those to it. Nothing is built for a record the heap cannot hold.
void deform_InitTruck(Mesh* mesh, Ptr32<void>* head, int depth);
// One impact on the mesh's parts (body coordinates). The impact reaches half the part's radius;
// the vertices within that reach, on the far side of the impact plane, are pushed along the
// direction by up to a quarter of the strength (itself at most half the part's radius), less
// with the distance; their twins alike, each axis within DEFORM_LIMIT of the start.
void deform_Apply(Mesh* mesh, void* list, const float* point, const float* direction,
                  float strength);
// Exchanges the dented parts of the mesh with their records (twice restores the mesh). Swap-in
// returns the parts (bit per part index below 32) whose own packets were built before their
// latest dent and must be rebuilt from the swapped-in vertices; deform_Rebuilt says it is done.
uint32_t deform_SwapIn(Mesh* mesh, void* list);
void deform_SwapOut(Mesh* mesh, void* list);
void deform_Rebuilt(void* list, const Mesh* mesh, uint32_t part);
// The record of the mesh's part, or null.
DeformRecord* deform_Find(void* list, const Mesh* mesh, uint32_t part);
