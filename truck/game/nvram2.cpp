// nvram2.cpp -- typed record files: the type database, the CRC-32 and the file reader/writer.
#include "truck/game/nvram2.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "console/ee/heap.h"
#include "port/ps2memcard.h"
#include "truck/game/saveimage.h"

namespace ee = console::ee;

namespace
{
// Saves and loads structures as tagged, versioned records, driven by a database of types built at
// run time. A caller registers a type with the address of an example structure and then its
// fields, which attach to the type added last, so that order matters. Writing gathers arrays in a
// memory buffer and puts header, checksum and data into the file at close. Reading loads and
// checks the whole file first, then takes values from the buffer in sequence. File handle, buffer
// and mode are shared, so one file is open at a time.
constexpr int TYPE_STEP = 10;
constexpr int FIELD_STEP = 10;
constexpr int BUFFER_STEP = 512;
// The 4-byte magic and three 4-byte words: data size, CRC and file version.
constexpr int HEADER_BYTES = 16;
constexpr int ARRAY_HEADER_BYTES = 16;
// The version of the file layout, which must match exactly on loading. Each type has a version of
// its own in its array header.
constexpr uint32_t FILE_VERSION = 2;
// Nested types are the game's own and never recursive; a bound keeps a mistake from running
// away.
constexpr int MAX_DEPTH = 16;

enum Mode
{
  MODE_NONE = 0,
  MODE_WRITING = 1,
  MODE_READING = 2,
};

bool s_initialised = false;
bool s_messages = false;
uint32_t s_crcTable[256];
NvramList s_types{TYPE_STEP, sizeof(NvramType), 0, nullptr};
// Points into s_types.data, which moves when the list grows, so nvram2_AddType sets it afresh
// after adding a type.
NvramType* s_current = nullptr;

int s_file = -1;
int s_mode = MODE_NONE;
uint8_t* s_buffer = nullptr;
uint32_t s_size = 0;     // bytes written, or bytes loaded
uint32_t s_position = 0; // read position
// Used while writing; loading a file leaves it at 0.
uint32_t s_capacity = 0;

void Message(const char* format, ...)
{
  if (!s_messages)
    return;
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

NvramType* Types()
{
  return static_cast<NvramType*>(s_types.data);
}

void FullName(char* out, size_t size, const char* name)
{
  std::snprintf(out, size, "/%s/%s", mcGetTitle(), name);
}

void FreeBuffer()
{
  ee::HeapFree(s_buffer);
  s_buffer = nullptr;
  s_size = s_position = s_capacity = 0;
}

bool Append(const void* bytes, uint32_t n)
{
  // Grows to the next multiple of 512 that holds the new bytes: 510 held and 4 more give 1024. If
  // the allocation fails, the old buffer and its size are unchanged.
  if (s_size + n > s_capacity)
  {
    const uint32_t capacity = (s_size + n + BUFFER_STEP - 1) / BUFFER_STEP * BUFFER_STEP;
    auto* grown = static_cast<uint8_t*>(ee::HeapAlloc(capacity));
    if (grown == nullptr)
      return false;
    if (s_size > 0)
      std::memcpy(grown, s_buffer, s_size);
    ee::HeapFree(s_buffer);
    s_buffer = grown;
    s_capacity = capacity;
  }
  std::memcpy(s_buffer + s_size, bytes, n);
  s_size += n;
  return true;
}

bool AppendWord(uint32_t v)
{
  return Append(&v, 4);
}

// Takes n bytes from the loaded data into dest (null: skips them). Past the end: nothing.
bool Take(void* dest, uint32_t n)
{
  // s_position never passes s_size, so the subtraction cannot wrap, whereas s_position + n could
  // for a large n.
  if (n > s_size - s_position)
    return false;
  if (dest != nullptr)
    std::memcpy(dest, s_buffer + s_position, n);
  s_position += n;
  return true;
}

bool TakeWord(uint32_t* v)
{
  return Take(v, 4);
}

bool Holds(const NvramField& field, int version)
{
  return version >= field.firstVersion && version <= field.lastVersion;
}

// Arrays and records call each other: an array handles its records one by one, and a record with a
// nested type calls back for that array.
int ReadArray(uint32_t tag, void* structures, int count, int depth);
int WriteArray(const NvramType* type, const uint8_t* structures, int count, int depth);

// Fields are taken in the order they were registered, so that order is the file layout and must
// stay the same for old files to load. A failure part way leaves the fields already read in the
// structure.
int ReadRecord(const NvramType* type, int fileVersion, uint8_t* structure, int depth)
{
  if (type->fields.count == 0 || type->fields.data == nullptr)
  {
    Message("nvram2_ReadType: Type has no field list!\n");
    return 0;
  }
  const auto* fields = static_cast<const NvramField*>(type->fields.data);
  for (int i = 0; i < type->fields.count; ++i)
  {
    const NvramField& field = fields[i];
    // A field outside the file's version has no bytes there, and the structure keeps what the
    // caller put in it. With firstVersion 3, a version 2 file skips the field.
    if (!Holds(field, fileVersion))
      continue;
    // Null for a surplus record or a field registered without an address. Its bytes are still
    // consumed, so the fields after it are read from the right place.
    uint8_t* dest = structure != nullptr && field.offset >= 0 ? structure + field.offset : nullptr;
    switch (field.kind)
    {
    case NVRAM2_INT:
    case NVRAM2_FLOAT:
      if (!Take(dest, 4))
        return 0;
      break;
    case NVRAM2_CHAR:
    case NVRAM2_BYTE:
      if (!Take(dest, 1))
        return 0;
      break;
    case NVRAM2_TYPE_ARRAY:
      if (!ReadArray(nvram2_TagFromName(field.elementTag), dest, static_cast<int>(field.count),
                     depth + 1))
        return 0;
      break;
    default:
      Message("nvram2_ReadTypeElement: Unknown Field Type %ld!\n", static_cast<long>(field.kind));
      break;
    }
  }
  return 1;
}

void TagText(uint32_t tag, char out[5])
{
  // Gives the name back on a little-endian machine, because nvram2_TagFromName puts the first
  // character in the lowest byte.
  std::memcpy(out, &tag, 4);
  out[4] = 0;
}

int ReadArray(uint32_t tag, void* structures, int count, int depth)
{
  if (s_mode != MODE_READING)
  {
    Message("nvram2_ReadTypeArray: File not open for reading!\n");
    return 0;
  }
  // The outermost array has depth 0, so 17 levels pass and the next is refused.
  if (depth > MAX_DEPTH)
    return 0;
  // The four header words in file order. recordSize is read only to step over it: records are
  // decoded field by field, and their spacing in memory comes from the registered type.
  uint32_t fileTag = 0, version = 0, stored = 0, recordSize = 0;
  if (!TakeWord(&fileTag) || !TakeWord(&version) || !TakeWord(&stored) || !TakeWord(&recordSize))
    return 0;
  char expected[5], found[5];
  TagText(tag, expected);
  TagText(fileTag, found);
  // The header has been consumed by now and the position is not moved back. The structures are
  // untouched, so values the caller set beforehand remain as the defaults.
  if (fileTag != tag)
  {
    Message("nvram2_ReadTypeArray: Expecting type %s, filling in default values...\n", expected);
    return 0;
  }
  const NvramType* type = nvram2_FindType(tag);
  if (type == nullptr)
  {
    Message("nvram2_ReadTypeArray: Couldn't find type '%s' (version %ld), using defaults...\n",
            found, static_cast<long>(version));
    return 0;
  }
  // The count is the file's: records past the expected ones hold at least a byte each in our
  // files, so more of them than bytes left is no file of ours (and no loop of billions).
  if (stored > static_cast<uint32_t>(count) && stored - count > s_size - s_position)
    return 0;
  if (stored > static_cast<uint32_t>(count))
    Message("nvram2_ReadTypeArray: Warning! Type '%s': Array item counts differ!\n", found);
  auto* base = static_cast<uint8_t*>(structures);
  for (uint32_t i = 0; i < stored; ++i)
  {
    // Records past the expected count are read past, so what follows the array still lines up.
    uint8_t* dest = base != nullptr && i < static_cast<uint32_t>(count)
                        ? base + static_cast<size_t>(i) * type->recordSize
                        : nullptr;
    // The version passed is the file's, not the type's current one, so the fields chosen are those
    // that were written.
    if (!ReadRecord(type, static_cast<int>(version), dest, depth))
      return 0;
  }
  // Fewer stored records than expected is also a success: with 2 in the file and 5 expected, the
  // last three structures stay as they were.
  return 1;
}

int WriteRecord(const NvramType* type, const uint8_t* structure, int depth)
{
  const auto* fields = static_cast<const NvramField*>(type->fields.data);
  for (int i = 0; i < type->fields.count; ++i)
  {
    const NvramField& field = fields[i];
    if (!Holds(field, type->version))
      continue;
    // Only fields that belong to the type's current version get this far. One registered without
    // an address is therefore accepted as long as its last version lies before the current one.
    if (field.offset < 0)
    {
      Message("nvram2_WriteTypeElement: Bad field offset %ld for field %ld!\n",
              static_cast<long>(field.offset), static_cast<long>(i));
      return 0;
    }
    const uint8_t* source = structure + field.offset;
    switch (field.kind)
    {
    case NVRAM2_INT:
    case NVRAM2_FLOAT:
      if (!Append(source, 4))
        return 0;
      break;
    case NVRAM2_CHAR:
    case NVRAM2_BYTE:
      if (!Append(source, 1))
        return 0;
      break;
    case NVRAM2_TYPE_ARRAY:
    {
      // The element type is looked up at writing time, so it may be registered after the type that
      // refers to it.
      const NvramType* element = nvram2_FindType(nvram2_TagFromName(field.elementTag));
      if (element == nullptr)
      {
        Message("nvram2_WriteType: NVRAM2_TYPE_ARRAY name is invalid!\n");
        return 0;
      }
      if (!WriteArray(element, source, static_cast<int>(field.count), depth + 1))
        return 0;
      break;
    }
    default:
      Message("nvram2_WriteType: Unknown type %ld!\n", static_cast<long>(field.kind));
      break;
    }
  }
  return 1;
}

int WriteArray(const NvramType* type, const uint8_t* structures, int count, int depth)
{
  if (depth > MAX_DEPTH || s_mode != MODE_WRITING)
    return 0;
  // The same four words ReadArray expects. recordSize is the size in memory; the bytes that follow
  // can be fewer, since padding and unregistered members are not written.
  if (!AppendWord(type->tag) || !AppendWord(static_cast<uint32_t>(type->version)) ||
      !AppendWord(static_cast<uint32_t>(count)) ||
      !AppendWord(static_cast<uint32_t>(type->recordSize)))
    return 0;
  for (int i = 0; i < count; ++i)
    if (!WriteRecord(type, structures + static_cast<size_t>(i) * type->recordSize, depth))
      return 0;
  return 1;
}

// Writes the magic, size, CRC and version, then the data, so 100 bytes of data make a file of 116.
// The CRC covers the data but not the header. An empty buffer still produces a header. The handle
// stays open for nvram2_CloseFile to close.
int Close()
{
  const uint32_t crc = nvram2_Crc32(s_buffer, s_size);
  if (savefile_Write(s_file, "NVRM", 4) != 4)
  {
    Message("nvram2_Close: Error writing NVRM header name!\n");
    return 0;
  }
  const uint32_t words[3] = {s_size, crc, FILE_VERSION};
  if (savefile_Write(s_file, words, 12) != 12)
  {
    Message("nvram2_Close: Error writing header info!\n");
    return 0;
  }
  if (s_size > 0 &&
      savefile_Write(s_file, s_buffer, static_cast<int>(s_size)) != static_cast<int>(s_size))
  {
    Message("nvram2_Close: Error writing buffered data to disk!\n");
    return 0;
  }
  return 1;
}

bool ReadFileIntoBuffer()
{
  char magic[4];
  if (savefile_Read(s_file, magic, 4) != 4 || std::memcmp(magic, "NVRM", 4) != 0)
  {
    Message("nvram2_ReadFileIntoBuffer: Header name invalid!\n");
    return false;
  }
  uint32_t words[3] = {};
  if (savefile_Read(s_file, words, 12) != 12 || words[2] != FILE_VERSION)
  {
    Message("nvram2_ReadFileIntoBuffer: Ooops!  Different file version!\n");
    return false;
  }
  const uint32_t size = words[0];
  // The entry holds what there is: a size past it is a damaged header, not an allocation.
  const SaveImageEntry* entry = saveimage_Entry(s_file);
  // The header is part of the entry: one of 116 bytes allows a size of at most 100.
  if (entry == nullptr || size > entry->size - HEADER_BYTES)
  {
    Message("nvram2_ReadFileIntoBuffer: data read failed!!\n");
    return false;
  }
  // An empty file still asks for one byte, so the null test below means a failed allocation.
  s_buffer = static_cast<uint8_t*>(ee::HeapAlloc(size > 0 ? size : 1));
  if (s_buffer == nullptr)
  {
    Message("nvram2_ReadFileIntoBuffer: malloc failed!\n");
    return false;
  }
  // From here a failure leaves the buffer allocated, and nvram2_OpenForReading frees it.
  s_size = size;
  if (size > 0 && savefile_Read(s_file, s_buffer, static_cast<int>(size)) != static_cast<int>(size))
  {
    Message("nvram2_ReadFileIntoBuffer: data read failed!!\n");
    return false;
  }
  if (nvram2_Crc32(s_buffer, size) != words[1])
  {
    Message("nvram2_ReadFileIntoBuffer: CRCs do not match!!\n");
    return false;
  }
  return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Types
// ---------------------------------------------------------------------------------------------
int nvram2_ModuleInit()
{
  if (s_initialised)
    return 1;
  // Set before the types are added: nvram2_AddType calls this function while the flag is clear,
  // and the two would otherwise call each other without end.
  s_initialised = true;
  ee::HeapFree(s_types.data);
  s_types = NvramList{TYPE_STEP, sizeof(NvramType), 0, nullptr};
  s_current = nullptr;
  for (uint32_t n = 0; n < 256; ++n)
  {
    // Each entry is the CRC of one byte value, shifted out bit by bit with the reflected CRC-32
    // polynomial, so nvram2_Crc32 can take a byte per step.
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    s_crcTable[n] = c;
  }
  // Built-in types of one field each, so plain numbers can be stored as arrays too. The variables
  // serve as examples for their addresses; each field starts at its example, giving offset 0.
  static int32_t s_int;
  static float s_float;
  static uint8_t s_byte;
  nvram2_AddType("_int", 1, 4, &s_int);
  nvram2_AddIntField(&s_int, 1);
  nvram2_AddType("_flt", 1, 4, &s_float);
  nvram2_AddFloatField(&s_float, 1);
  nvram2_AddType("_byt", 1, 1, &s_byte);
  nvram2_AddByteField(&s_byte, 1);
  return 1;
}

void nvram2_Reset()
{
  if (s_types.data != nullptr)
  {
    // The field lists go first, because the pointers to them are in the type array freed next.
    for (int i = 0; i < s_types.count; ++i)
      ee::HeapFree(Types()[i].fields.data);
    ee::HeapFree(s_types.data);
  }
  s_types = NvramList{TYPE_STEP, sizeof(NvramType), 0, nullptr};
  s_current = nullptr;
  // The next nvram2_ModuleInit brings back the three built-in types; all others have to be
  // registered again.
  s_initialised = false;
  s_messages = false;
  FreeBuffer();
  s_file = -1;
  s_mode = MODE_NONE;
}

void nvram2_EnableMessages()
{
  s_messages = true;
}

uint32_t nvram2_TagFromName(const char* name)
{
  uint32_t tag = 0;
  // The first character goes into the low byte: "_int" gives 0x746E695F. Shorter names leave zero
  // bytes, and characters past the fourth are ignored, so names that share their first four are
  // the same type.
  for (int i = 0; i < 4 && name[i] != 0; ++i)
    tag |= static_cast<uint32_t>(static_cast<uint8_t>(name[i])) << (8 * i);
  return tag;
}

// The pointer leads into the type array and can go stale when another type is added.
const NvramType* nvram2_FindType(uint32_t tag)
{
  for (int i = 0; i < s_types.count; ++i)
    if (Types()[i].tag == tag)
      return &Types()[i];
  return nullptr;
}

void* nvram2_GrowListByN(NvramList* list, int n)
{
  const int count = list->count + n;
  // The capacity is not stored but worked out by rounding count up to a whole step. With a step of
  // 10 and 10 elements, one more gives count 11 against 10, so room for 20 is allocated. This
  // holds because lists never shrink.
  const int before = (list->count + list->step - 1) / list->step * list->step;
  if (list->data == nullptr || count > before)
  {
    const int capacity = (count + list->step - 1) / list->step * list->step;
    void* grown = ee::HeapAlloc(static_cast<size_t>(capacity) * list->elementSize);
    if (grown == nullptr)
    {
      Message(n == 1 ? "nvram2_GrowListByOne: alloc failed!\n"
                     : "nvram2_GrowListByN: alloc failed!\n");
      return nullptr;
    }
    // Clears the spare elements as well, so those handed out later without a new allocation start
    // as zeros.
    std::memset(grown, 0, static_cast<size_t>(capacity) * list->elementSize);
    if (list->data != nullptr)
      std::memcpy(grown, list->data, static_cast<size_t>(list->count) * list->elementSize);
    // Pointers into the old array are dead from here on; callers must use the one returned, which
    // is the first new element.
    ee::HeapFree(list->data);
    list->data = grown;
  }
  void* first =
      static_cast<uint8_t*>(list->data) + static_cast<size_t>(list->count) * list->elementSize;
  list->count = count;
  return first;
}

void* nvram2_GrowListByOne(NvramList* list)
{
  return nvram2_GrowListByN(list, 1);
}

int nvram2_AddType(const char* name, int version, int recordSize, const void* example)
{
  if (!s_initialised)
  {
    Message("** WARNING!  nvram2_AddType() called before ModuleInit()!!!\n");
    nvram2_ModuleInit();
  }
  const uint32_t tag = nvram2_TagFromName(name);
  if (nvram2_FindType(tag) != nullptr)
  {
    Message("nvram2_AddType: Type name '%s' already exists in database.\n", name);
    // The fields that follow belong to no type.
    s_current = nullptr;
    return 0;
  }
  auto* type = static_cast<NvramType*>(nvram2_GrowListByOne(&s_types));
  if (type == nullptr)
    return 0;
  type->tag = tag;
  type->tagEnd = 0;
  type->version = version;
  type->fields = NvramList{FIELD_STEP, sizeof(NvramField), 0, nullptr};
  type->recordSize = recordSize;
  // Kept as the base address for field offsets; the example's contents are not read.
  type->example = example;
  s_current = type;
  return 1;
}

int nvram2_AddField(const void* field, int kind, int count, const char* elementType,
                    int firstVersion, int lastVersion)
{
  if (s_current == nullptr)
    return 0;
  auto* added = static_cast<NvramField*>(nvram2_GrowListByOne(&s_current->fields));
  if (added == nullptr)
  {
    Message("nvram2_AddField: GrowListByOne failed!\n");
    return 0;
  }
  added->kind = kind;
  added->firstVersion = firstVersion;
  // A negative last version means the field has no end yet.
  added->lastVersion = lastVersion < 0 ? NVRAM2_OPEN_VERSION : lastVersion;
  added->count = count;
  std::memset(added->elementTag, 0, sizeof added->elementTag);
  // At most four characters, without a terminator when all four are used. nvram2_TagFromName stops
  // after four, so it reads this correctly.
  if (elementType != nullptr)
    std::memcpy(added->elementTag, elementType, strnlen(elementType, 4));
  // The distance from the example's start: an example at 1000 and a member at 1012 give 12. The
  // address must therefore lie in the very object passed to nvram2_AddType.
  added->offset = field != nullptr
                      ? static_cast<int>(static_cast<const uint8_t*>(field) -
                                         static_cast<const uint8_t*>(s_current->example))
                      : -1;
  added->name[0] = 0;
  return 1;
}

int nvram2_AddIntField(const void* field, int firstVersion)
{
  return nvram2_AddField(field, NVRAM2_INT, 1, nullptr, firstVersion, -1);
}

int nvram2_AddFloatField(const void* field, int firstVersion)
{
  return nvram2_AddField(field, NVRAM2_FLOAT, 1, nullptr, firstVersion, -1);
}

int nvram2_AddCharField(const void* field, int firstVersion)
{
  return nvram2_AddField(field, NVRAM2_CHAR, 1, nullptr, firstVersion, -1);
}

int nvram2_AddByteField(const void* field, int firstVersion)
{
  return nvram2_AddField(field, NVRAM2_BYTE, 1, nullptr, firstVersion, -1);
}

int nvram2_AddTypeField(const void* field, int firstVersion, const char* elementType)
{
  // A single nested structure is stored as an array of one, with its own 16-byte header and
  // version.
  return nvram2_AddField(field, NVRAM2_TYPE_ARRAY, 1, elementType, firstVersion, -1);
}

int nvram2_AddTypeArrayField(const void* field, int firstVersion, const char* elementType,
                             int count)
{
  return nvram2_AddField(field, NVRAM2_TYPE_ARRAY, count, elementType, firstVersion, -1);
}

int nvram2_SetFieldName(const char* name)
{
  if (s_current == nullptr || s_current->fields.count == 0)
    return 0;
  auto* fields = static_cast<NvramField*>(s_current->fields.data);
  // Names the field added last, so this has to follow its add call directly. Longer names are cut
  // to fit.
  std::snprintf(fields[s_current->fields.count - 1].name, sizeof fields[0].name, "%s", name);
  return 1;
}

const NvramField* nvram2_Field(const NvramType* type, int index)
{
  if (type == nullptr || index < 0 || index >= type->fields.count)
    return nullptr;
  return static_cast<const NvramField*>(type->fields.data) + index;
}

uint32_t nvram2_Crc32(const void* bytes, size_t length)
{
  // The table is filled by nvram2_ModuleInit; without it the result would be wrong.
  if (!s_initialised)
    nvram2_ModuleInit();
  const auto* p = static_cast<const uint8_t*>(bytes);
  // Starting from all ones and inverting at the end is the common CRC-32, which gives 0xCBF43926
  // for "123456789". Zero bytes give 0.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i)
    crc = s_crcTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------
int nvram2_OpenForWriting(const char* fileName)
{
  char full[64];
  FullName(full, sizeof full, fileName);
  s_file = savefile_Open(full, SAVEIMAGE_CREATE | SAVEIMAGE_WRITE);
  if (s_file < 0)
  {
    Message("nvram2_OpenForWriting: Could not open %s!\n", full);
    return 0;
  }
  // Drops anything left from an earlier file, so the size and CRC written at close cover the new
  // data alone.
  FreeBuffer();
  s_mode = MODE_WRITING;
  return 1;
}

int nvram2_OpenForReading(const char* fileName)
{
  char full[64];
  FullName(full, sizeof full, fileName);
  s_file = savefile_Open(full, SAVEIMAGE_READ);
  if (s_file < 0)
  {
    Message("nvram2_OpenForReading: Could not open %s!\n", full);
    return 0;
  }
  FreeBuffer();
  // The mode changes only after size and CRC have passed, so the read functions refuse a damaged
  // file.
  if (!ReadFileIntoBuffer())
  {
    FreeBuffer();
    savefile_Close(s_file);
    s_file = -1;
    return 0;
  }
  s_mode = MODE_READING;
  s_position = 0;
  return 1;
}

int nvram2_CloseFile()
{
  int result = 1;
  // The typed files always reach the image; whether the image reaches the card is the exit
  // dialog's question to the player.
  if (s_mode == MODE_WRITING)
    result = Close();
  // Must come after Close, which writes from this buffer. The handle is closed even when that
  // write failed, and the result still reports it.
  FreeBuffer();
  if (s_file >= 0)
    savefile_Close(s_file);
  s_file = -1;
  s_mode = MODE_NONE;
  return result;
}

int nvram2_ReadTypeArray(uint32_t tag, void* structures, int count)
{
  // Arrays have to be read in the order they were written, since each call goes on where the last
  // one stopped.
  return ReadArray(tag, structures, count, 0);
}

int nvram2_WriteTypeArray(const NvramType* type, const void* structures, int count)
{
  return WriteArray(type, static_cast<const uint8_t*>(structures), count, 0);
}

int nvram2_ReadType(const NvramType* type, int fileVersion, void* structure)
{
  if (s_mode != MODE_READING || type == nullptr)
  {
    Message("nvram2_ReadType: Invalid structure or no file open yet!\n");
    return 0;
  }
  // Reads a bare record without an array header, so the caller has to supply the version it was
  // written with.
  return ReadRecord(type, fileVersion, static_cast<uint8_t*>(structure), 0);
}

int nvram2_WriteType(const NvramType* type, const void* structure)
{
  if (s_mode != MODE_WRITING || type == nullptr)
    return 0;
  // Writes fields only, with no tag or version; nvram2_ReadType is the counterpart.
  return WriteRecord(type, static_cast<const uint8_t*>(structure), 0);
}

int nvram2_ReadFile(const char* fileName, const char* typeName, void* structure)
{
  if (!s_initialised)
  {
    Message("nvram2_ReadFile: Module not initialized!\n");
    return 0;
  }
  if (!nvram2_OpenForReading(fileName))
    return 0;
  // Looks at the first array in the file, whose tag must match. On 0 the structure may be partly
  // filled if the failure came in the middle of the record.
  const int result = nvram2_ReadTypeArray(nvram2_TagFromName(typeName), structure, 1);
  nvram2_CloseFile();
  return result;
}

int nvram2_WriteFile(const char* fileName, const char* typeName, const void* structure)
{
  if (!s_initialised)
    return 0;
  if (!nvram2_OpenForWriting(fileName))
    return 0;
  const NvramType* type = nvram2_FindType(nvram2_TagFromName(typeName));
  if (type == nullptr)
  {
    // With the mode cleared, nvram2_CloseFile frees the buffer and closes the handle without
    // calling Close, so no header or data is written.
    s_mode = MODE_NONE;
    nvram2_CloseFile();
    return 0;
  }
  const int written = nvram2_WriteTypeArray(type, structure, 1);
  if (!written)
  {
    // A half-built record never reaches the image.
    s_mode = MODE_NONE;
    nvram2_CloseFile();
    return 0;
  }
  // The data goes to the file here, so this result decides whether the save succeeded.
  return nvram2_CloseFile();
}
