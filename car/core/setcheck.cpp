// setcheck.cpp -- the checks a data set passes before it is linked in place, apart from the
// slots so that the set tools refuse what the game refuses.
#include <cstring>
#include <initializer_list>

#include "car/core/res.h"

namespace
{
uint32_t ReadWord(const uint8_t* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The chunk of a raw (unbound) buffer: its offset and count, or false when absent.
bool RawChunk(const uint8_t* buffer, uint32_t id, uint32_t* offset, uint32_t* count)
{
  const uint32_t index = ReadWord(buffer);
  const uint32_t entries = ReadWord(buffer + 4);
  for (uint32_t i = 0; i < entries; ++i)
  {
    const uint8_t* e = buffer + index + 12 * i;
    if (ReadWord(e) == id)
    {
      *offset = ReadWord(e + 4);
      *count = ReadWord(e + 8);
      return true;
    }
  }
  return false;
}

} // namespace

uint32_t res_ChunkRecordSize(uint32_t id)
{
  switch (id)
  {
  case CHUNK_OBHD:
    return sizeof(ModelRecord);
  case CHUNK_TXHD:
    return sizeof(PictureRecord);
  case CHUNK_PLHD:
    return PLHD_RECORD_SIZE;
  case CHUNK_PTHD:
    return PTHD_RECORD_SIZE;
  default:
    return 0;
  }
}

const char* res_CheckSet(const uint8_t* buffer, uint32_t bytes, bool track)
{
  const char* why = nullptr;
  if (!chunk_Validate(buffer, bytes, res_ChunkRecordSize, &why))
    return why;
  uint32_t offset = 0, count = 0;
  // Models and pictures are read in place as records of words.
  for (const uint32_t id : {CHUNK_OBHD, CHUNK_TXHD})
    if (RawChunk(buffer, id, &offset, &count) && count != 0 && offset % 4 != 0)
      return "a chunk of records starts off a word boundary";
  if (RawChunk(buffer, CHUNK_OBHD, &offset, &count))
  {
    for (uint32_t i = 0; i < count; ++i)
    {
      ModelRecord m;
      std::memcpy(&m, buffer + offset + i * sizeof m, sizeof m);
      if (m.lodCount < 0 || m.lodCount > 4)
        return "a model's level count is outside 0-4";
      for (int k = 0; k < m.lodCount; ++k)
        if (m.lods[k].object.addr() >= bytes)
          return "a model level's object lies outside the set";
    }
  }
  if (track && RawChunk(buffer, CHUNK_PTHD, &offset, &count))
  {
    for (uint32_t i = 0; i < count; ++i)
    {
      const uint8_t* rec = buffer + offset + i * PTHD_RECORD_SIZE;
      if (ReadWord(rec + 24) > bytes || ReadWord(rec + 28) > bytes)
        return "a placement's offsets lie outside the set";
    }
  }
  return nullptr;
}
