// spray_builder.h -- spray meshes and the spray texture: a spray mesh holds, per material (0 the
// hull's bow and side spray, 1 the stern's wake), fans of triangles whose first corner is the
// origin and whose other two corners run along an outline round it (the vertex count in header
// word 2). Every craft's mesh follows its hull's length and beam.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/mkboatassets/boatassets_builder.h"
#include "tools/mkr2/r2_builder.h"

namespace boatassets
{
struct SprayOutline
{
  int material = 0;
  std::vector<std::array<float, 3>> points;
};

// The mesh of the outlines: vertex 0 the origin, then each outline's points; one triangle
// (origin, point i, point i + 1) per segment, one triangle list per material.
r2build::Mesh SprayMesh(const std::vector<SprayOutline>& outlines);
// The entry of a spray mesh (the vertex count in header word 2).
r2build::Entry SprayEntry(const std::string& name, const r2build::Mesh& mesh);
// A craft's outlines: round the bow and down both sides at the keel in material 0, across the
// stern below it in material 1.
std::vector<SprayOutline> CraftSpray(const HullShape& shape);
// "T_FSPLA_A20": a soft white streak, twice as tall as wide.
r2build::Entry SprayTextureEntry();
// Every craft's spray mesh by the physics table's names, then the spray texture.
std::vector<r2build::Entry> SprayEntries();
} // namespace boatassets
