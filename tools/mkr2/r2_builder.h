// r2_builder.h -- builds world data files (".r2") for tests, the fuzz target, the benchmark
// and mkr2: header, the directory at 2 MB (the gap written sparsely), entry records in the main
// or the scene layout, references by name and place, check words, and beside each texture
// entry the ".tps" picture of its name.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace r2build
{
using Bytes = std::vector<uint8_t>;

struct Reference
{
  std::string name; // empty: a pointer into the entry's own data
  uint32_t place;   // byte offset of the word in the data
};

struct Entry
{
  std::string name; // 11 characters, the kind letter first
  Bytes data;       // for a texture: TextureData(...)
  std::vector<Reference> refs;
  bool hasCheck = false;
  uint32_t check = 0;  // default: a hash of name and data
  bool unused = false; // written as an unused directory entry (size 0)
};

struct Texture
{
  uint32_t bytesPerPixel = 4;
  uint32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> palette; // p words
  Bytes pixels;                  // bytesPerPixel x width x height
};

struct Options
{
  bool scene = false;      // references before the kind/size word and the data
  uint32_t headerWord = 0; // the header word at 32
  // `out` holds the bytes of an earlier Build: its header is cleared and the zeros of the gap
  // before the directory are left as they are (2 MB a build, for callers that build often).
  bool reuseGap = false;
};

// The data of a texture entry: the 40-byte texture header minus its first word (the record's
// kind/size word), the palette and the pixels.
Bytes TextureData(const Texture& texture);
// A texture whose pixels follow a repeatable pattern.
Texture PatternTexture(uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                       uint32_t paletteWords, uint32_t seed);
// The default check word of an entry.
uint32_t CheckWord(const Entry& entry);
// The check value a reader computes for these entries.
uint32_t CheckValue(const std::vector<Entry>& entries);

// One entry's record as the file holds it at its offset.
Bytes EntryRecord(const Entry& entry, const Options& options = {});
// The whole file as bytes (the 2 MB gap as zeros).
bool Build(const std::vector<Entry>& entries, const Options& options, Bytes* out,
           std::string* error);
// Writes the file sparsely; also each texture's "<name>.tps" into tpsFolder when it is set
// (then every texture must have a picture).
bool Write(const std::string& path, const std::vector<Entry>& entries, const Options& options,
           std::string* error, const std::string& tpsFolder = "");
// The ".tps" pictures of the texture entries, by file name; a texture that has none (sides
// not powers of two from 8 to 1024, a header that does not match its data) is named in error.
std::map<std::string, Bytes> TpsFiles(const std::vector<Entry>& entries, std::string* error);
// The file offset of each entry's record in a built file (unused entries: 0).
std::vector<uint32_t> RecordOffsets(const std::vector<Entry>& entries, const Options& options);

// A mesh object of the world layout ('G'): its vertex arrays, meshes of material groups and
// the next level of detail. Pointers are internal references; a group's texture and the next
// level are references by name.
struct MeshGroup
{
  std::string texture;                            // empty: untextured
  float color[4] = {0, 1, 1, 1};                  // blue, green, red, alpha of an untextured group
  std::vector<std::array<uint16_t, 9>> triangles; // three {vertex, colour record, pair} corners
  float scroll[2] = {0, 0};
  uint16_t flags = 0;     // material flags beside "textured" (two-sided 0x2, full bright 0x8 ...)
  int32_t firstPair = 0;  // the material's texture coordinate pairs
  int32_t pairCount = -1; // -1: every pair of the mesh from firstPair
  uint32_t id = 0;
  float shininess = 0, specular = 0;
  uint32_t colorSlot = 0;
};
struct MeshPart
{
  std::vector<MeshGroup> groups;
  float sphere[4] = {0, 0, 0, 1};
  std::vector<std::array<float, 3>> corners; // at most 8
  uint32_t sources[4] = {0, 0, 0, 0};        // 0 none, 1 own colour, n >= 2 animated slot n
  float ownColors[4][3] = {};                // blue, green, red
  float weights[4] = {0, 0, 0, 0};
};
// A light template as a mesh object stores it (64 bytes).
struct MeshLight
{
  float position[3] = {0, 0, 0};
  float direction[3] = {1, 0, 0};
  float range = 1, falloff = 1;
  float color[3] = {1, 1, 1}; // blue, green, red
  float intensity = 1;
  uint32_t word = 0;
  uint8_t flags = 0, type = 0, colorMode = 1, spotCode = 0;
};
struct Mesh
{
  uint32_t flags = 0;
  std::vector<std::array<float, 3>> positions;
  std::vector<float> brightness; // per vertex, 1.0 when empty
  std::vector<std::array<float, 2>> pairs;
  std::vector<uint16_t> colorNormals;             // per colour record: its normal index
  std::vector<std::array<float, 4>> colorWeights; // per colour record
  std::vector<std::array<float, 3>> normals;
  std::vector<MeshPart> parts;
  float sphere[4] = {0, 0, 0, 1};
  std::vector<std::array<float, 3>> corners; // the object's box corners, at most 8
  float lodDistance2 = 0;
  std::string next; // the coarser level's entry name, or empty
  std::vector<MeshLight> lights;
  std::vector<std::array<float, 4>> points; // the point table's 16-byte records; none when empty
};
// The entry (data and references) of a mesh object.
Entry MeshEntry(const std::string& name, const Mesh& mesh);
// A flat sprite over [x0, x1] x [y0, y1] at z 0 facing +z, showing the texture's window
// u0..u1 x v0..v1 with its first row at the top: two triangles in one group, lit white, its box
// and a bounding radius of 1.4143 times its farthest coordinate.
Mesh FlatQuad(const std::string& texture, float x0, float x1, float y0, float y1, float u0 = 0.0f,
              float u1 = 1.0f, float v0 = 0.0f, float v1 = 1.0f);
// Byte offsets inside MeshEntry's data: header 204, then meshes (224 each), material entries
// (16), triangles (64), materials (64), vertices (32), pairs (8), colour records (32), normals
// (16), light templates (64), the point table (8, then 16 per record).
constexpr uint32_t MESH_HEADER_BYTES = 208;
// The same mesh in the scene layout of the menu scene files: meshes of 196 bytes, material
// entries of 12, triangles of 48 (corners at 28), vertices of 16; pairs and materials as above.
Entry SceneMeshEntry(const std::string& name, const Mesh& mesh);

// Reads a manifest: one entry per line "NAME KIND DATA [REF@PLACE | @PLACE] ...", '#' starts a
// comment, a line "scene" selects the scene layout. KIND: data (DATA is hex:..., zero:N,
// words:a,b,... or file:PATH), texture (DATA is WxHxBPP[:pPALETTE][:fFORMAT]) or unused.
bool ParseManifest(const std::string& text, const std::string& baseFolder,
                   std::vector<Entry>* entries, Options* options, std::string* error);
} // namespace r2build
