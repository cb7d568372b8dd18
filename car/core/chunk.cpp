// chunk.cpp -- binding, moving and searching a data block's chunk index.
#include "car/core/chunk.h"

#include <cstring>

using console::ee::AddrOf;
using console::ee::HostPtr;

namespace
{
// Checks a block's chunk index, turns its offsets into addresses in place, shifts them when the
// block moves and looks chunks up by identifier. Validation reads raw offsets, so it has to come
// before binding, while lookup and relocation need a bound block. The header word and the entries
// themselves are rewritten, so the block must stay writable.
uint32_t Word(const void* block, uint32_t at)
{
  uint32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(block) + at, 4);
  return v;
}
} // namespace

console::ee::Ptr32<void> chunk_OffsetToAddr(const void* block, uint32_t size, uint32_t offset)
{
  // An offset equal to size passes and gives the address just past the block.
  if (offset > size)
    return nullptr;
  return console::ee::Ptr32<void>(AddrOf(block) + offset);
}

bool chunk_Validate(const void* block, uint32_t size, uint32_t (*recordSize)(uint32_t id),
                    const char** why)
{
  if (size < 8)
  {
    *why = "the block is shorter than its index header";
    return false;
  }
  const uint32_t offset = Word(block, 0);
  // 64 bits keep count * 12 from wrapping: 0x15555556 entries would come out as 8 bytes in 32
  // bits.
  const uint64_t count = Word(block, 4);
  if (offset < 8 || offset % 4 || offset > size || count * 12 > size - offset)
  {
    *why = "the chunk index lies outside the block";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i)
  {
    const uint32_t at = offset + i * 12;
    const uint32_t id = Word(block, at);
    const uint32_t start = Word(block, at + 4);
    // An element size of 0 makes the chunk 0 bytes long, so only its start is checked.
    const uint64_t bytes = uint64_t(Word(block, at + 8)) * (recordSize ? recordSize(id) : 0);
    if (start > size || bytes > size - start)
    {
      *why = "a chunk lies outside the block";
      return false;
    }
  }
  return true;
}

void chunk_Attach(ChunkIndex* index, void* block)
{
  auto* b = static_cast<uint8_t*>(block);
  // The test covers this handle only; a block bound through one handle must not be attached
  // through another.
  if (index->block.get() == b)
    return; // bound already: a second pass would add the base twice
  const uint32_t base = AddrOf(b);
  uint32_t offset, count;
  std::memcpy(&offset, b, 4);
  std::memcpy(&count, b + 4, 4);
  const uint32_t at = base + offset; // checked by chunk_Validate before a set is bound
  std::memcpy(b, &at, 4);
  index->block = b;
  index->count = count;
  index->entries = HostPtr<ChunkEntry>(at);
  for (uint32_t i = 0; i < count; ++i)
    index->entries[i].offset += base;
}

void chunk_Relocate(ChunkIndex* index, void* oldBlock, int32_t displacement)
{
  // The block must already be at its new place, since its header is read there. A negative
  // displacement works by wrapping: 0x2000 plus 0xFFFFFF00 is 0x1F00.
  const uint32_t d = static_cast<uint32_t>(displacement);
  auto* b = HostPtr<uint8_t>(AddrOf(oldBlock) + d);
  uint32_t at, count;
  std::memcpy(&at, b, 4);
  std::memcpy(&count, b + 4, 4);
  at += d;
  std::memcpy(b, &at, 4);
  index->block = b;
  index->count = count;
  index->entries = HostPtr<ChunkEntry>(at);
  for (uint32_t i = 0; i < count; ++i)
    index->entries[i].offset += d;
}

void* chunk_FindEntry(const ChunkIndex* index, uint32_t id, uint32_t* count)
{
  if (count)
    *count = 0;
  if (!index || !index->block)
    return nullptr;
  for (uint32_t i = 0; i < index->count; ++i)
  {
    // With duplicate identifiers the first entry wins.
    if (index->entries[i].id == id)
    {
      if (count)
        *count = index->entries[i].count;
      return HostPtr<void>(index->entries[i].offset);
    }
  }
  return nullptr;
}
