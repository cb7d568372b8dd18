// cbstrip.h -- the callback strip draw: a mesh drawn triangle by triangle through the translucent
// clipper, its drawer choosing each group's material and each triangle's corner colours and
// texture coordinates (flames and other effects whose vertices change every frame).
#pragma once

#include <cstdint>

struct ClipVertex;
struct Material;
struct Mesh;

// Once a group, before its triangles: the group's material (its texture already the
// translucent context's).
using StripMaterialCallback = void (*)(const Material* material);
// Once a triangle: its corners in view space with the mesh's texture coordinates (texels) and
// white at the opacity, and their position indices into the mesh. The callback may change the
// colours, alphas and texture coordinates.
using StripVertexCallback = void (*)(ClipVertex* corners[3], const uint16_t positions[3]);

// The mesh the next draw takes, the clip planes it is tested against and the render state it
// is queued under (-1 the default).
void cbstrip_Select(Mesh* mesh, int mask, int16_t state);
// Draws the selected mesh under the current transform; the triangles handed to the clipper
// (0 with none selected, none prepared, or the packet-build pass on).
int cbstrip_Draw(StripMaterialCallback material, StripVertexCallback vertex, float opacity);
