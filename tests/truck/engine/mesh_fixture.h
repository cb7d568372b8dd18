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

// A fuzz input's mesh object as the object system's own references: the layout's pointer
// words hold offsets into the object. Only aligned words that lie inside it are turned, so the
// harness reads nothing outside; an offset left as it came names no place of the object and is
// refused.
inline void RelocateFuzzMesh(uint8_t* data, uint32_t size)
{
  const uint32_t base = console::ee::AddrOf(data);
  auto word = [&](uint32_t at) -> uint32_t*
  { return (at & 3) == 0 && at + 4 <= size ? reinterpret_cast<uint32_t*>(data + at) : nullptr; };
  auto turn = [&](uint32_t at) -> uint32_t
  {
    uint32_t* w = word(at);
    if (!w || *w == 0 || *w >= size || (*w & 3) != 0)
      return 0;
    const uint32_t offset = *w;
    *w += base;
    return offset;
  };
  if (size < 0xdc)
    return;
  const uint32_t parts = turn(0x28);
  turn(0x2c);
  turn(0x30);
  const uint32_t materials = turn(0x34);
  for (uint32_t at : {0x38u, 0x3cu, 0x40u, 0x44u, 0x48u})
    turn(at);
  const uint32_t partCount = *word(4), materialCount = *word(16);
  for (uint32_t p = 0; parts && p < partCount && p < 64; ++p)
  {
    const uint32_t pa = parts + 196 * p;
    const uint32_t groups = turn(pa + 8);
    const uint32_t* count = word(pa + 4);
    for (uint32_t g = 0; groups && count && g < *count && g < 64; ++g)
    {
      turn(groups + 12 * g + 4);
      turn(groups + 12 * g + 8);
    }
  }
  // Textures are entries of the texture manager, never the object's bytes: none here.
  for (uint32_t m = 0; materials && m < materialCount && m < 64; ++m)
    if (uint32_t* t = word(materials + 44 * m + 0x14))
      *t = 0;
  if (uint32_t* next = word(0xd8))
    *next = 0;
}

} // namespace truck_test
