// eworld.h -- the worlds of "worlds.rom": a count, then entries of a 32-bit offset and a
// 16-byte name sorted by name, then each world's tree of 76-byte nodes (docs/cabinet-data.md).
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
// Builds world `entry` under `parent`: each node's model found by name (a missing one gives
// the null object, with a message), created with the node's flags and 0x8000; the first
// object, or -1 when the entry is none. A node index outside the world, or a node reached
// twice, ends that branch with a message.
int16_t world_build(int entry, int16_t parent);
} // namespace eng
