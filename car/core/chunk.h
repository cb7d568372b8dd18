// chunk.h -- the chunk index every data block carries: four-character identifiers with offsets
// and counts, bound once after loading so that offsets become addresses.
//
// Block layout: +0 the index's offset (its address once bound), +4 the entry count, then at the
// index 12-byte entries {identifier (first character in the high byte), offset, count}.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

struct ChunkEntry
{
  uint32_t id;
  uint32_t offset; // from the block's start; an address once bound
  uint32_t count;
};
static_assert(sizeof(ChunkEntry) == 12);

struct ChunkIndex
{
  console::ee::Ptr32<uint8_t> block;
  uint32_t count;
  console::ee::Ptr32<ChunkEntry> entries;
};
static_assert(sizeof(ChunkIndex) == 12);

constexpr uint32_t ChunkId(const char (&s)[5])
{
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// The address of a file offset inside a block of `size` bytes; null when the offset lies past
// the block. Every offset a set holds becomes an address through this.
console::ee::Ptr32<void> chunk_OffsetToAddr(const void* block, uint32_t size, uint32_t offset);

// Checks a block of `size` bytes before it is bound: the index and every chunk of `recordSize`
// bytes per element (per identifier, 0 for unknown ones) lie inside it. False, with the reason
// in *why, when the block is cut or hostile.
bool chunk_Validate(const void* block, uint32_t size, uint32_t (*recordSize)(uint32_t id),
                    const char** why);
// Binds the block once; attaching the block a handle already holds does nothing.
void chunk_Attach(ChunkIndex* index, void* block);
void chunk_Relocate(ChunkIndex* index, void* oldBlock, int32_t displacement);
// The chunk's address, 0 when absent (and *count 0); count may be null.
void* chunk_FindEntry(const ChunkIndex* index, uint32_t id, uint32_t* count);
