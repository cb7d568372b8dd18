// eworld.h -- the worlds of "worlds.rom": a count, then entries of a 32-bit offset and a
// 16-byte name sorted by name, then each world's tree of 76-byte nodes (docs/cabinet-data.md).
// A node named after a registered type is made by that type's maker instead of by its model.
#pragma once

#include <cstdint>

namespace eng
{
constexpr uint32_t WORLD_ENTRY_BYTES = 20, WORLD_NODE_BYTES = 76;

// The world area: a loaded "worlds.rom". False (with a message) when its table does not
// fit the bytes.
bool world_attach(const uint8_t* base, uint32_t bytes);
// Reads "worlds.rom" from `dir` into the arena and attaches it.
bool world_load(const char* dir);
// The entry of `name` (binary search), or -1 with "FindWorld(\"%s\") Failed".
int world_find(const char* name);
// A typed node as its maker sees it: bytes 72-75 of the node hold its parameter and group.
struct WorldNode
{
  char name[17];
  float rot[3][3];
  float pos[3];
  uint32_t flags;
  int16_t param, group;
  int16_t index; // in its world
};
// Makes a typed node's scene object under `parent`: the object, or -1 to skip the node and
// its children.
using WorldMaker = int16_t (*)(const WorldNode& node, int16_t parent);
constexpr int WORLD_MAKERS = 32;
// Forgets every maker.
void world_makers_reset();
// Nodes named `type` (up to 16 characters) are made by `make` from now on; false when the
// table is full.
bool world_maker(const char* type, WorldMaker make);
// The objects the last build put directly under its parent (removing them removes it all);
// none once the object table was emptied since.
int world_roots(const int16_t** out);

// Builds world `entry` under `parent`: each node's model found by name (a missing one gives
// the null object, with a message), created with the node's flags and 0x8000; the first
// object, or -1 when the entry is none. A node index outside the world, or a node reached
// twice, ends that branch with a message.
int16_t world_build(int entry, int16_t parent);
} // namespace eng
