// truck_body.h -- the trucks' bodies: meshes of animated parts (four wheels with a suspension arm
// each, two axles, the body that carries mud) in levels of detail, the animation data objects
// that key them, the mud coordinates in the body's extra data, the wrecks, and the tyre, mud and
// shadow textures the roster names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkgdf/gdf_builder.h"
#include "tools/mkr2/r2_builder.h"
#include "tools/mktruckdata/truck_mesh.h"

namespace truckbody
{
// Wheels 0 front -x, 1 front +x, 2 rear +x, 3 rear -x: their centres at rest (y 0), radius and
// half width. A wheel rises COMPRESS ft at full compression and drops EXTEND at full extension.
struct Wheel
{
  float x, z, radius, halfWidth;
};
constexpr Wheel WHEELS[4] = {
    {-4, 7, 2.0f, 0.75f}, {4, 7, 2.0f, 0.75f}, {4, -6, 2.2f, 0.9f}, {-4, -6, 2.2f, 0.9f}};
constexpr float COMPRESS = 0.5f, EXTEND = 2.0f;

// An animation data object's parts and tracks, as the reader takes them.
struct Part
{
  int16_t id;
  float pivot[3];
  float radius, lateral;
  int32_t pieces;
};
struct Key
{
  int16_t first, end;
  std::array<float, 3> base, rate;
};
struct Track
{
  uint32_t part;
  std::vector<Key> moves, turns;
};
r2build::Bytes AnimData(const std::vector<Part>& parts, const std::vector<Track>& tracks);

// A truck's level (0 to 4, "PHMLX") in a paint scheme: its mesh (mud coordinates in its extra data,
// every triangle facing down marked without mud) and its animation data.
truckmesh::MeshSpec Level(int truck, int level, const std::string& nextLevel, int scheme = 0);
// Truck t's wreck in paint scheme s: the body's name with 'D' and the scheme's digit at
// characters 10 and 11.
truckmesh::MeshSpec Wreck(int truck, int scheme);
// How many paint schemes truck t has (as the roster counts them).
int Schemes(int truck);
// Where truck t's body collision comes from: 0 none, 1 its collision source object, 2 itself.
int CollisionOf(int truck);
r2build::Bytes LevelAnimData(int level);
// The extra-data words of a mud block for the part's triangles of the mesh.
std::vector<uint32_t> MudBlock(const truckmesh::MeshSpec& m, size_t part);
// How many levels truck t has: five for truck 0, two for the others.
int Levels(int truck);
// The entries of every truck: bodies and their levels, animation data, textures.
void Add(std::vector<r2build::Entry>* world, std::vector<mkgdf::Input>* pictures);
} // namespace truckbody
