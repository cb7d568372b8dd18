// nvram2.h -- the game's bookkeeping as small self-describing typed record files in the save
// image: a CRC-checked header, then arrays of records laid out by a run-time database of types
// whose fields carry version ranges, so a file of one type version reads into another.
#pragma once

#include <cstddef>
#include <cstdint>

// Field kinds.
enum : int
{
  NVRAM2_INT = 42,
  NVRAM2_FLOAT = 43,
  NVRAM2_TYPE_ARRAY = 44,
  NVRAM2_CHAR = 45,
  NVRAM2_BYTE = 46,
};
constexpr int NVRAM2_OPEN_VERSION = 0x10000;

// A growing array: its data is reallocated to the next multiple of the step.
struct NvramList
{
  int step;
  int elementSize;
  int count;
  void* data;
};

struct NvramField
{
  int kind;
  int firstVersion;
  int lastVersion;
  double count; // elements of a nested field
  char elementTag[5];
  int offset; // from the type's example structure; -1 without an address
  char name[31];
};

struct NvramType
{
  uint32_t tag;
  char tagEnd; // 0, so the tag prints as a string
  int version;
  NvramList fields;
  int recordSize;
  const void* example;
};

// The file header.
struct NvramTypedRecord
{
  char magic[4]; // "NVRM"
  uint32_t dataSize;
  uint32_t crc;
  uint32_t version; // 2
};
static_assert(sizeof(NvramTypedRecord) == 16);

int nvram2_ModuleInit();
int nvram2_AddType(const char* name, int version, int recordSize, const void* example);
int nvram2_AddIntField(const void* field, int firstVersion);
int nvram2_AddFloatField(const void* field, int firstVersion);
int nvram2_AddCharField(const void* field, int firstVersion);
int nvram2_AddByteField(const void* field, int firstVersion);
int nvram2_AddTypeField(const void* field, int firstVersion, const char* elementType);
int nvram2_AddTypeArrayField(const void* field, int firstVersion, const char* elementType,
                             int count);
int nvram2_AddField(const void* field, int kind, int count, const char* elementType,
                    int firstVersion, int lastVersion);
int nvram2_SetFieldName(const char* name);
void nvram2_EnableMessages();

int nvram2_ReadFile(const char* fileName, const char* typeName, void* structure);
int nvram2_WriteFile(const char* fileName, const char* typeName, const void* structure);

int nvram2_OpenForReading(const char* fileName);
int nvram2_OpenForWriting(const char* fileName);
int nvram2_ReadTypeArray(uint32_t tag, void* structures, int count);
int nvram2_WriteTypeArray(const NvramType* type, const void* structures, int count);
int nvram2_ReadType(const NvramType* type, int fileVersion, void* structure);
int nvram2_WriteType(const NvramType* type, const void* structure);
int nvram2_CloseFile();
uint32_t nvram2_Crc32(const void* bytes, size_t length);

uint32_t nvram2_TagFromName(const char* name);
const NvramType* nvram2_FindType(uint32_t tag);
// The new element, or null.
void* nvram2_GrowListByOne(NvramList* list);
void* nvram2_GrowListByN(NvramList* list, int n);

// Back to power-on: no types, messages off, no open file.
void nvram2_Reset();
// A field of a type by index, or null (for the file dumper).
const NvramField* nvram2_Field(const NvramType* type, int index);
