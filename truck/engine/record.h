// record.h -- record streams: the "D" data objects of the world file, parsed into the caller's
// structures through a field table. The parse never reads past the object's data: an item cut
// off by its end gives RECORD_TRUNCATED.
#pragma once

#include <cstdint>

constexpr int RECORD_BAD_NAME = -1;
constexpr int RECORD_NO_OBJECT = -2;
constexpr int RECORD_NO_DATA = -3;
constexpr int RECORD_BAD_KIND = -11;
constexpr int RECORD_KIND_MISMATCH = -12;
constexpr int RECORD_BAD_TYPE = -13;
constexpr int RECORD_BAD_START = -14;
constexpr int RECORD_NO_DESTINATION = -15;
constexpr int RECORD_TRUNCATED = -16;
constexpr uint8_t RECORD_KEY_FLAG = 0x80;

// A field of the caller's structure; a table ends with an entry whose name is empty.
struct RecordField
{
  char name[52];
  uint8_t kind; // 0 string, 1 and 2 one value, 3 two, 4 three, 5 nine, 6 sixteen
  uint8_t type; // bits 0-6: 0 f32, 1 and 4 32-bit, 2 and 5 16-bit, 3 and 6 8-bit; bit 7 key
  // Ours, in the spare half-word: a string field's destination bytes. A longer string is cut to
  // fit with its terminator; a string field without a width is refused (RECORD_BAD_TYPE).
  uint16_t width;
  uint32_t offset;
};
static_assert(sizeof(RecordField) == 60);

// The destination after this one, or null when there is none.
using RecordNextFn = void* (*)(void* destination);

// 1 when the object's records were read, else a negative code (the parse's own included).
int record_Load(const char* name, const RecordField* table, void* first, RecordNextFn next);
// Items stored (or counted without a table), or a negative code. The stream's items lie in
// [stream, end).
int record_Parse(const uint8_t* stream, const uint8_t* end, int32_t count, const RecordField* table,
                 void* first, RecordNextFn next);
