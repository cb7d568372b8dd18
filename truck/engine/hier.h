// hier.h -- the destructible objects' preparation: one part of a mesh copied into a standalone
// one-part mesh of its own (re-indexed, re-centred, with its levels of detail), the principal
// outward face directions of a mesh, and the hierarchy nodes that link the pieces into a
// parent-children tree. Everything is taken from the level heap, its free space checked first.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "engine/list.h"

using console::ee::Ptr32;

struct Mesh;
struct MeshTriangle;

constexpr uint16_t HIER_MARKER = 18507;

struct HierNode
{
  Ptr32<HierNode> parent;
  uint16_t childCount;
  uint16_t marker;
  ListLink link; // in the parent's child list
  List children;
};
static_assert(sizeof(HierNode) == 32);

HierNode* hier_InitNode(HierNode* node);
HierNode* hier_AddChild(HierNode* parent, HierNode* child);
void hier_Detach(HierNode* child);
uint16_t hier_GetChildCount(HierNode* node);
int32_t util_ReadWord(const void* p);

// The usage tables' and the direction table's sizes: larger meshes are refused.
constexpr uint32_t MESH3D_EXTRACT_ENTRIES = 2048;
constexpr uint32_t MESH3D_HULL_GROUPS = 1024;

// A face none of the mesh's other positions lies in front of, facing away from the origin.
int mesh3d_IsHullFace(const Mesh* m, const MeshTriangle* t);
float mesh3d_FaceArea(const Mesh* m, const MeshTriangle* t);
// The hull directions holding at least minShare of the hull's area, from the level heap;
// 0 (and *count 0) when the heap has too little room or the mesh is past the table.
float (*mesh3d_FindHullNormals(Mesh* m, uint16_t* count, float tolerance, float minShare))[3];
// The part of that id as a mesh of its own centred on its bounds' centre (given back in
// centre when asked), its lower levels too when asked, and an attachment table of the ids
// listed (a count, then the ids); 0 when there is no such part, the heap has too little room or
// the mesh is past the tables.
Mesh* mesh3d_ExtractPart(Mesh* m, uint16_t partId, int withLODs, float centre[3],
                         const uint16_t* attachIds);
