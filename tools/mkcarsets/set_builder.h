// set_builder.h -- builds the car racer's data sets: a chunk container (8-byte header, chunks,
// then an index of 12-byte entries, identifiers first character in the high byte) with models
// (OBHD), pictures (TXHD), 2D lists (PLHD), track placements (PTHD) and a world header (WHDR).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace carset
{
using Bytes = std::vector<uint8_t>;

struct Model
{
  std::string name; // up to 16 characters; 16 leave no NUL
  float radius = 1.0f;
  int lodCount = 1; // each level gets an object stub in the set
  // Every level's flags: 0x1 an instance's picture replaces the level's textures, 0x10 the
  // level draws through the view-dependent texture path.
  uint16_t lodFlags = 0;
  // The last level's distance when not 0; otherwise level k ends at 100 x (k + 1).
  float farDistance = 0.0f;
};

struct Picture
{
  std::string name;
  uint16_t width = 16, height = 16;
  uint32_t flags = 0; // bit 0 translucent
};

struct Placement
{
  std::string name; // 16 bytes at the record's start
  float x = 0, y = 0, z = 0;
};

struct Set
{
  std::vector<Model> models; // written sorted by name
  std::vector<Picture> pictures;
  uint32_t plhdRecords = 0;          // 24-byte records
  std::vector<Placement> placements; // 36-byte records, words 7-8 offsets to their name copies
  bool worldHeader = false;          // a WHDR chunk
  uint32_t padding = 0;              // bytes of filler at the end (large sets)
};

// A texture of a set's ".tdd"/".tdi" pair or a ".tps" picture: its pixels are a pattern of the
// name, so every texture looks its own, unless it brings its own (the fonts' pages).
struct Texture
{
  std::string name;    // up to 15 characters
  uint32_t width = 16; // as drawn; powers of two from 8 to 1024
  uint32_t height = 16;
  uint16_t format = 0;  // 0 32-bit colour, 27 8-bit indices in the high byte with a palette
  bool swapped = false; // stored transposed (width and height exchanged in the file)
  bool translucent = false;
  uint32_t colour = 0; // 0xAABBGGRR of the pattern's first colour; 0 takes one from the name
  // The pixels as drawn (width x height, 0xAABBGGRR) in place of the pattern, when given.
  std::vector<uint32_t> pixels;
};

struct TexturePair
{
  Bytes tdd, tdi;
};

// A set's texture pair: ".tdi" a count and 56-byte records, ".tdd" the count and each record's
// palette and image upload blocks. Empty bytes when a texture cannot be written (its size).
TexturePair BuildTextures(const std::vector<Texture>& textures);
// A ".tps" picture; empty when it cannot be written.
Bytes BuildPicture(const Texture& texture);
// The pixels of a texture as drawn (width x height, 0xAABBGGRR).
std::vector<uint32_t> TexturePixels(const Texture& texture);

// The file bytes of a set.
Bytes Build(const Set& set);

// The smallest valid set: a header and an empty index.
Bytes Empty();

// What the linker sees in a set the game's check accepted (res_CheckSet): its chunks, models,
// pictures and placements, one line each.
std::string Describe(const Bytes& bytes);
} // namespace carset
