// record.cpp -- record streams.
#include "truck/engine/record.h"

#include <algorithm>
#include <cstring>

#include "truck/engine/obsys.h"
#include "truck/engine/r2.h"
#include "truck/engine/ps2mesh.h"

namespace
{
// Values per kind, each 4 bytes in the stream. A string has 0 here because its length comes from
// its terminator, and an index needs kind checked to be at most 6.
constexpr int VALUE_COUNT[7] = {0, 1, 1, 2, 3, 9, 16};

// Reads forward through [at, end). A failed read leaves at where it was, and at never passes end.
struct Cursor
{
  const uint8_t* at;
  const uint8_t* end;

  // A zero-terminated string inside the stream, or null.
  const char* String()
  {
    if (at >= end)
      return nullptr;
    // The search stops at end, so an unterminated string gives null. The result points into the
    // stream and lives only as long as its bytes.
    const void* nul = std::memchr(at, 0, static_cast<size_t>(end - at));
    if (!nul)
      return nullptr;
    const char* s = reinterpret_cast<const char*>(at);
    at = static_cast<const uint8_t*>(nul) + 1;
    return s;
  }
  bool Byte(uint8_t* out)
  {
    if (at >= end)
      return false;
    *out = *at++;
    return true;
  }
  bool Skip(size_t n)
  {
    // Compares sizes before moving, so no pointer beyond end is ever formed.
    if (static_cast<size_t>(end - at) < n)
      return false;
    at += n;
    return true;
  }
};

const RecordField* FindField(const RecordField* table, const char* name)
{
  // The comparison is limited to 52 characters, so a table name may fill its array without a
  // terminator. The first match wins.
  for (const RecordField* f = table; f->name[0]; ++f)
    if (std::strncmp(f->name, name, sizeof(f->name)) == 0)
      return f;
  return nullptr;
}

const RecordField* KeyField(const RecordField* table)
{
  for (const RecordField* f = table; f->name[0]; ++f)
    if (f->kind == 0 && (f->type & RECORD_KEY_FLAG))
      return f;
  return nullptr;
}

void Store(uint8_t* dst, uint8_t type, uint32_t v)
{
  // Narrow types keep the low bits: 0x12345678 as type 2 stores 0x5678. Floats pass through
  // default bit for bit, and memcpy puts no alignment demand on dst.
  switch (type)
  {
  case 2:
  case 5:
  {
    const auto h = static_cast<uint16_t>(v);
    std::memcpy(dst, &h, 2);
    break;
  }
  case 3:
  case 6:
    *dst = static_cast<uint8_t>(v);
    break;
  default:
    std::memcpy(dst, &v, 4);
  }
}

int Width(uint8_t type)
{
  // Has to agree with the sizes Store writes, or the elements of an array field would overlap or
  // leave gaps.
  return (type == 2 || type == 5) ? 2 : (type == 3 || type == 6) ? 1 : 4;
}

// The destination whose key field holds key, walking from first through next.
void* Keyed(const RecordField* table, void* first, RecordNextFn next, const char* key)
{
  const RecordField* field = KeyField(table);
  if (!field)
    return nullptr;
  // The key strings must already be in the destinations, terminated. Without next only first is
  // tried.
  for (void* d = first; d; d = next ? next(d) : nullptr)
    if (std::strcmp(static_cast<const char*>(d) + field->offset, key) == 0)
      return d;
  return nullptr;
}
} // namespace

int record_Parse(const uint8_t* stream, const uint8_t* end, int32_t count, const RecordField* table,
                 void* first, RecordNextFn next)
{
  void* current = first;
  // Fields that come before any BEGIN_RECORD go to first.
  uint8_t* record = static_cast<uint8_t*>(first);
  if (count <= 0)
    return 0;
  Cursor c{stream, end};
  int stored = 0;
  for (int32_t item = 0; item < count; ++item)
  {
    const char* token = c.String();
    if (!token)
      return RECORD_TRUNCATED;
    uint8_t kind;
    if (!c.Byte(&kind))
      return RECORD_TRUNCATED;
    if (std::strcmp(token, "BEGIN_RECORD") == 0)
    {
      if (kind != 0)
        return RECORD_BAD_START;
      const char* key = c.String();
      if (!key)
        return RECORD_TRUNCATED;
      if (table)
      {
        if (std::strcmp(key, "NO_KEY") == 0)
        {
          if (!current)
            return RECORD_NO_DESTINATION;
          // Each NO_KEY record takes the next destination in turn. Keyed records search from first
          // and leave current alone, so they use up no turn.
          record = static_cast<uint8_t*>(current);
          current = next ? next(current) : nullptr;
        }
        else
        {
          record = static_cast<uint8_t*>(Keyed(table, first, next, key));
          if (!record)
            return RECORD_NO_DESTINATION;
        }
      }
      ++stored;
      continue;
    }
    if (kind > 6)
      return RECORD_BAD_KIND;
    const RecordField* field = table ? FindField(table, token) : nullptr;
    if (!field)
    {
      // An unknown field is stepped over by its own kind, such as 12 bytes for kind 4, so that the
      // next token is found.
      const bool whole = kind == 0 ? c.String() != nullptr : c.Skip(4u * VALUE_COUNT[kind]);
      if (!whole)
        return RECORD_TRUNCATED;
      if (!table)
        ++stored;
      continue;
    }
    if (kind != field->kind)
      return RECORD_KIND_MISMATCH;
    if (!record)
      return RECORD_NO_DESTINATION;
    uint8_t* dst = record + field->offset;
    if (kind == 0)
    {
      const char* s = c.String();
      if (!s)
        return RECORD_TRUNCATED;
      // Zero has to be refused before the subtraction below, which would wrap to a huge size.
      if (field->width == 0)
        return RECORD_BAD_TYPE;
      // Width 8 and a ten-character string store seven characters and the terminator.
      const size_t n = std::min(std::strlen(s), static_cast<size_t>(field->width) - 1);
      std::memcpy(dst, s, n);
      dst[n] = 0;
    }
    else
    {
      // The whole byte is tested, so a value field carrying the key flag is refused too.
      if (field->type >= 7)
        return RECORD_BAD_TYPE;
      for (int i = 0; i < VALUE_COUNT[kind]; ++i)
      {
        uint32_t v;
        // Checked per value, so an item cut off midway has already stored its earlier values;
        // nothing is rolled back on an error.
        if (static_cast<size_t>(c.end - c.at) < 4)
          return RECORD_TRUNCATED;
        std::memcpy(&v, c.at, 4);
        c.at += 4;
        Store(dst, field->type, v);
        // The stream moves 4 bytes per value but the destination only the field's width: three
        // 16-bit values read 12 bytes and write 6.
        dst += Width(field->type);
      }
    }
    ++stored;
  }
  return stored;
}

int record_Load(const char* name, const RecordField* table, void* first, RecordNextFn next)
{
  if (std::strlen(name) != R2_NAME_LENGTH)
    return RECORD_BAD_NAME;
  if (!obsys_Exists(name))
    return RECORD_NO_OBJECT;
  // The marks are taken before the load, so that the releases below give back what it took. Parsed
  // strings are copied out, so none point into released memory.
  const ObjectMark low = obsys_GetMark(), mesh = obsys_GetMeshMark();
  const uint32_t packets = pktref_Count();
  auto* data = static_cast<const uint8_t*>(obsys_Load(name));
  const uint32_t size = data ? obsys_GetDataSize(name) : 0;
  int result = RECORD_NO_DATA;
  // The count lies at offset 4 and the items start at 8, so a shorter object gives RECORD_NO_DATA.
  if (data && size >= 8)
  {
    int32_t count;
    std::memcpy(&count, data + 4, 4);
    const int parsed = record_Parse(data + 8, data + size, count, table, first, next);
    // The item count is folded to 1, so an object with no items also succeeds.
    result = parsed >= 0 ? 1 : parsed;
  }
  obsys_Release(low);
  obsys_ReleaseMeshMem(mesh);
  pktref_ReleaseTo(packets);
  return result;
}
