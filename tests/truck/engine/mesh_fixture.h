// mesh_fixture.h -- a mesh of the truck layout placed in the level heap as the object system
// would leave it (its own pointers and named textures patched), then prepared.
#pragma once

#include <cstring>
#include <map>
#include <string>

#include "console/ee/memory.h"
#include "tools/mktruckdata/truck_mesh.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"

namespace truck_test
{
struct PlacedMesh
{
  Mesh* mesh = nullptr;
  uint8_t* data = nullptr;
  uint32_t bytes = 0;
};

// The layout at an address of its own; names resolve through `named` (textures, other
// meshes), unknown names to 0. Not prepared.
inline PlacedMesh PlaceMesh(const truckmesh::MeshSpec& spec,
                            const std::map<std::string, void*>& named = {})
{
  r2build::Bytes bytes;
  std::vector<r2build::Reference> refs;
  truckmesh::Layout(spec, 0, &bytes, &refs);
  PlacedMesh p;
  p.bytes = static_cast<uint32_t>(bytes.size());
  p.data = static_cast<uint8_t*>(level_Alloc(p.bytes));
  if (!p.data)
    return p;
  std::memcpy(p.data, bytes.data(), bytes.size());
  const uint32_t base = console::ee::AddrOf(p.data);
  for (const r2build::Reference& r : refs)
  {
    uint32_t word;
    std::memcpy(&word, p.data + r.place, 4);
    if (r.name.empty())
      word += base;
    else
    {
      auto at = named.find(r.name);
      word = at == named.end() ? 0 : console::ee::AddrOf(at->second);
    }
    std::memcpy(p.data + r.place, &word, 4);
  }
  p.mesh = reinterpret_cast<Mesh*>(p.data);
  return p;
}

inline PlacedMesh PrepareMesh(const truckmesh::MeshSpec& spec,
                              const std::map<std::string, void*>& named = {})
{
  PlacedMesh p = PlaceMesh(spec, named);
  if (p.mesh)
    mesh3d_PrepareMesh(p.mesh, p.data, p.bytes);
  return p;
}
} // namespace truck_test
