// truck_mesh.h -- meshes in the truck racer's mesh layout (truck/engine/mesh3d.h): the header,
// parts of groups, triangles, materials, position and vertex records, coordinates and normals,
// laid out at an offset inside an object, with the references the object system patches (the
// object's own pointers and the textures and next level named).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkr2/r2_builder.h"
#include "tools/mktrucktrack/track_builder.h"

namespace truckmesh
{
struct MaterialSpec
{
  uint16_t mode = 0x0001;
  std::string texture;           // empty: none
  float color[4] = {1, 1, 1, 1}; // blue, green, red, alpha
  float gloss = 0, specular = 0;
  uint32_t firstCoord = 0, coordCount = 0; // 0 count: all the mesh's coordinates
};

// Three corners of {position, vertex record, coordinate}.
using Triangle = std::array<std::array<uint16_t, 3>, 3>;

struct GroupSpec
{
  uint32_t material = 0;
  std::vector<Triangle> triangles;
};

struct PartSpec
{
  uint16_t id = 0;
  std::vector<GroupSpec> groups;
  float centre[3] = {0, 0, 0};
  float radius = 0; // 0: the sphere round the part's positions
  uint32_t bakedType[4] = {0, 0, 0, 0};
  float bakedColor[4][3] = {};
};

struct Position
{
  float x, y, z;
  uint32_t colorWord = 0x3F800000; // 1.0
};

struct VertexSpec
{
  uint16_t normal = 0;
  float weight[4] = {0, 0, 0, 0};
};

struct MeshSpec
{
  uint32_t flags = 0;
  std::vector<PartSpec> parts;
  std::vector<MaterialSpec> materials;
  std::vector<Position> positions;
  std::vector<std::array<float, 2>> coords;
  std::vector<VertexSpec> vertices;
  std::vector<std::array<float, 3>> normals;
  std::vector<mktrucktrack::Light> lights; // a world object's, placed by its position
  float lodDistance2 = 0;
  std::string nextLevel; // the next level's object, empty for none
  // Every triangle of the parts also a collision polygon of this class (the mesh's collision
  // data, in its space); -1 for none.
  int collisionClass = -1;
  // The extra-data list (a count, then blocks of u16 id, u16 size in words, data), as words;
  // empty for none.
  std::vector<uint32_t> extraData;
  // Collision spheres by id, in the mesh's space (the objects' spheres, the parts' of a
  // destructible); empty for none.
  struct Sphere
  {
    uint16_t id;
    float radius;
    float centre[3];
  };
  std::vector<Sphere> spheres;
};

// The mesh laid out from byte `at` of an object (bytes before it left as they are), its
// pointers as references: the object's own words (offsets from the object's start) and the
// named textures and next level.
void Layout(const MeshSpec& spec, uint32_t at, r2build::Bytes* bytes,
            std::vector<r2build::Reference>* refs);
// A mesh object of its own.
r2build::Entry MeshEntry(const std::string& name, const MeshSpec& spec);
// A box of half sizes (hx, hy, hz) about (cx, cy, cz) with per-face normals, texture
// coordinates repeating `repeat` times, one material; in one part.
MeshSpec Box(float cx, float cy, float cz, float hx, float hy, float hz, float repeat,
             const MaterialSpec& material);
// A flat surface facing up (a puddle, a pond): half sizes (hx, hz) about the origin at y 0,
// cells x cells squares, a coordinate for each position repeating `repeat` times across.
MeshSpec Surface(float hx, float hz, int cells, float repeat, const MaterialSpec& material);
// One mesh of the pieces' parts in order, the part of piece k taking ids[k]; their materials,
// positions, records, coordinates and normals appended and the corners re-indexed.
MeshSpec Join(const std::vector<MeshSpec>& pieces, const std::vector<uint16_t>& ids);
} // namespace truckmesh
