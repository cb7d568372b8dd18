// r2.cpp -- the world data file's format: the packed index record, its unpacking, the
// directory entry's rules and the name codes.
#include "engine/r2.h"

namespace
{
uint32_t Bits(uint32_t v, int from, int count)
{
  return (v >> from) & ((1u << count) - 1);
}
} // namespace

uint32_t r2_HashNameCodes(const uint8_t* codes)
{
  uint32_t h = 2166136261u;
  for (int k = 0; k < R2_NAME_LENGTH; ++k)
    h = (h ^ (codes[k] & 63u)) * 16777619u;
  return h;
}

bool r2_SameNameCodes(const uint8_t* a, const uint8_t* b)
{
  for (int k = 0; k < R2_NAME_LENGTH; ++k)
    if ((a[k] & 63) != (b[k] & 63))
      return false;
  return true;
}

void r2_PackIndexEntry(R2IndexRecord* out, const char* name, uint32_t offset, uint32_t size,
                       uint32_t refCount)
{
  uint8_t* b = out->bytes;
  for (int k = 0; k < R2_NAME_LENGTH; ++k)
    b[k] = static_cast<uint8_t>(((static_cast<uint8_t>(name[k]) - 32) & 63) |
                                (Bits(offset, 27 - 2 * k, 2) << 6));
  b[11] = static_cast<uint8_t>((Bits(offset, 2, 5) << 3) | Bits(size, 20, 3));
  b[12] = static_cast<uint8_t>(Bits(size, 12, 8));
  b[13] = static_cast<uint8_t>(Bits(size, 4, 8));
  b[14] = static_cast<uint8_t>((Bits(size, 2, 2) << 6) | Bits(refCount, 8, 6));
  b[15] = static_cast<uint8_t>(Bits(refCount, 0, 8));
}

uint32_t r2_EntryOffset(const R2IndexRecord* record)
{
  const uint8_t* b = record->bytes;
  uint32_t offset = 0;
  for (int k = 0; k < R2_NAME_LENGTH; ++k)
    offset |= static_cast<uint32_t>(b[k] >> 6) << (27 - 2 * k);
  return offset | (static_cast<uint32_t>(b[11] >> 3) << 2);
}

uint32_t r2_EntryDataSize(const R2IndexRecord* record)
{
  const uint8_t* b = record->bytes;
  return (static_cast<uint32_t>(b[11] & 7) << 20) | (static_cast<uint32_t>(b[12]) << 12) |
         (static_cast<uint32_t>(b[13]) << 4) | (static_cast<uint32_t>(b[14] >> 6) << 2);
}

uint32_t r2_EntryRefCount(const R2IndexRecord* record)
{
  const uint8_t* b = record->bytes;
  return (static_cast<uint32_t>(b[14] & 63) << 8) | b[15];
}

char* r2_EntryName(char* out, const R2IndexRecord* record)
{
  for (int k = 0; k < R2_NAME_LENGTH; ++k)
    out[k] = static_cast<char>((record->bytes[k] & 63) + 32);
  out[R2_NAME_LENGTH] = 0;
  return out;
}

void r2_GetEntryInfo(const R2IndexRecord* record, R2EntryInfo* info)
{
  r2_EntryName(info->name, record);
  info->offset = r2_EntryOffset(record);
  info->size = r2_EntryDataSize(record);
  info->refCount = r2_EntryRefCount(record);
}

uint32_t r2_EntrySize(const R2EntryInfo* info)
{
  return info->size + 20 + 16 * info->refCount;
}

bool r2_IsTextureNameChar(char c)
{
  return c == 't' || c == 'T' || c == 'm' || c == 'M';
}

bool r2_IsTextureName(const char* name)
{
  return r2_IsTextureNameChar(name[0]);
}

bool r2_SameName(const R2IndexRecord* a, const R2IndexRecord* b)
{
  return r2_SameNameCodes(a->bytes, b->bytes);
}

bool r2_IsValidDirEntry(const R2DirEntry* e, uint32_t fileSize)
{
  if ((e->offset & 3) || e->offset >= (1u << 29))
    return false;
  if ((e->size & 3) || e->size >= (1u << 23) || e->size == 0)
    return false;
  if (e->refCount >= 16384)
    return false;
  for (int k = 0; k < R2_NAME_LENGTH; ++k)
    if (e->name[k] < 32 || e->name[k] > 95)
      return false;
  const uint64_t end = static_cast<uint64_t>(e->offset) + e->size + 20 + 16ull * e->refCount;
  return end <= fileSize;
}
