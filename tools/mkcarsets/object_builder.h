// object_builder.h -- builds the object pair of a car racer data set: ".odd", the meshes as
// prebuilt vector-unit packets (a 48-byte header, then batches of at most 51 vertices, each in a
// chunk of 828 words but the last), and ".odi", the objects, their meshes' sizes and the names of
// the textures the meshes use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace carset
{
using Bytes = std::vector<uint8_t>;

struct MeshVertex
{
  float pos[3] = {};
  float normal[3] = {0, 1, 0};
  float uv[2] = {};
  uint8_t colour[4] = {128, 128, 128, 128};
};

struct Mesh
{
  // A triangle strip, or a list of whole triangles.
  std::vector<MeshVertex> vertices;
  bool strip = false;
  std::string texture; // empty: untextured
  bool empty = false;  // a mesh of size 0 (no block in ".odd")
};

struct Object
{
  std::string name; // up to 16 characters
  std::vector<Mesh> meshes;
};

struct ObjectSet
{
  std::vector<Object> objects;
  // Three-quadword vertices (no normals): the track, arena, stunt and obstacle sets.
  bool shortForm = false;
};

struct ObjectPair
{
  Bytes odd, odi;
};

// One mesh's block: the strip restarted in every batch of 51 (each batch repeats the last two
// vertices of the one before), a list cut at whole triangles.
Bytes BuildMeshBlock(const Mesh& mesh, bool shortForm);
ObjectPair BuildObjects(const ObjectSet& set);

// Shapes for the generated sets.
// A box of half sizes (x, y, z) around the origin as a lit triangle list, u and v across each
// face.
Mesh BoxMesh(float x, float y, float z, const uint8_t colour[4], const std::string& texture);
// A ring of `segments` quads around the y axis (radius r, height h) as one strip.
Mesh RingMesh(float r, float h, int segments, const uint8_t colour[4], const std::string& texture);
// A flat square of half size s on the ground (y = 0), facing up, as a strip of two triangles.
Mesh GroundMesh(float s, const uint8_t colour[4], const std::string& texture);
} // namespace carset
