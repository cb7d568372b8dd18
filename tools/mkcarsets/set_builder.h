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
};

struct Picture
{
  std::string name;
  uint16_t width = 16, height = 16;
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

// The file bytes of a set.
Bytes Build(const Set& set);

// The smallest valid set: a header and an empty index.
Bytes Empty();

// What the linker sees in a set the game's check accepted (res_CheckSet): its chunks, models,
// pictures and placements, one line each.
std::string Describe(const Bytes& bytes);
} // namespace carset
