// res.h -- data sets: files of the game file table read whole into game-heap buffers and linked
// in place, in 64 slots.
//
// Main thread only. Slot numbers are stable while a set is resident (model and picture ids
// carry them).
#pragma once

#include <cstdint>

#include "car/core/chunk.h"
#include "console/ee/memory.h"

constexpr int RES_FILE_COUNT = 315;
constexpr int RES_SLOT_COUNT = 64;
constexpr uint32_t RES_BUFFER_ALIGN = 2048;
constexpr uint32_t RES_NAME_SIZE = 16;

// File indexes the callers name.
constexpr int RES_FIRST_FONT_TEX = 8;
constexpr int RES_FIRST_FRONT_END = 40;
constexpr int RES_FIRST_CAR = 64;
constexpr int RES_FIRST_PAINT_JOB = 77;
constexpr int RES_FIRST_TRACK = 233;
constexpr int RES_FIRST_WORLDS = 252;
constexpr int RES_FIRST_ROAD = 271;
constexpr int RES_FIRST_PATH = 290;
constexpr int RES_FIRST_PATH_BACK = 309;
constexpr int RES_TRACK_COUNT = 19;

constexpr uint32_t CHUNK_OBHD = ChunkId("OBHD");
constexpr uint32_t CHUNK_TXHD = ChunkId("TXHD");
constexpr uint32_t CHUNK_PLHD = ChunkId("PLHD");
constexpr uint32_t CHUNK_PTHD = ChunkId("PTHD");

struct GameFileTable
{
  const char* const* name;
  const uint32_t* reservedSize;
  const uint8_t* hasDisplayData;
  const uint8_t* keepSize;
};
extern const GameFileTable g_gameFileTable;
// The track names by track index (track1 .. obstacle1).
extern const char* const g_trackNames[RES_TRACK_COUNT];

struct ModelLod
{
  uint16_t pictureId;
  uint16_t lodFlags;
  float switchDistance;
  console::ee::Ptr32<void> object; // a buffer offset in the file, the object once linked
};
struct ModelRecord
{
  char name[RES_NAME_SIZE]; // NUL-padded, not always terminated
  float radius;
  uint16_t reserved;
  int16_t lodCount;
  ModelLod lods[4];
};
static_assert(sizeof(ModelRecord) == 72);

struct PictureRecord
{
  char name[RES_NAME_SIZE];
  uint16_t width, height;
  uint16_t reserved;
  int16_t paletteIndex;
  uint8_t reserved2[8];
  uint32_t pictureFlags;
  float scrollU, scrollV;
  console::ee::Ptr32<void> texture;
};
static_assert(sizeof(PictureRecord) == 48);

constexpr uint32_t PLHD_RECORD_SIZE = 24;
constexpr uint32_t PTHD_RECORD_SIZE = 36;

struct DataSetSlot
{
  uint8_t linked;
  uint8_t held;
  uint8_t hasDisplayData;
  uint8_t viaHandle;
  uint16_t fileIndex;
  uint8_t converted; // the route block in it is in the machine's order; cleared by each read
  uint8_t pad;
  uint32_t size;                 // capacity of the buffer
  console::ee::Ptr32<void> data; // the buffer, or its handle; null while the slot is free
};
static_assert(sizeof(DataSetSlot) == 16);

template <typename T> struct SetList
{
  console::ee::Ptr32<T> records;
  int32_t count;
};

extern DataSetSlot g_dataSetSlots[RES_SLOT_COUNT];
extern SetList<ModelRecord> g_modelSets[RES_SLOT_COUNT];
extern SetList<PictureRecord> g_pictureSets[RES_SLOT_COUNT];
extern SetList<uint8_t> g_plhdSets[RES_SLOT_COUNT];
extern SetList<uint8_t> g_trackPlacements;
extern uint8_t g_displaySetLimit;
extern int32_t g_profileFileKB;

// The slot holding the file (shared unless forceNew), loading it when needed; -1 when every
// slot is taken (nothing is loaded then). viaHandle below 0 shares either kind.
int res_Load(int fileIndex, int forceNew, int unused, int viaHandle, void* heap);
void res_EnsureLoaded(int oldIndex, int newIndex);
void res_LoadFile(int slot);
// Links a freshly read set. A set whose chunks, models or placements break the buffer's bounds
// is refused with a ">>> " message and stays unlinked.
void res_LinkSet(int slot, int firstLink, int markSpecials);
int res_AllocSlot(int fileIndex, int viaHandle, void* heap);
void res_ResetSlot(int slot, int newIndex);
void res_Unload(int slot, int unused);
void res_UnloadFile(int fileIndex);
void res_UnloadAll();
int res_Find(int fileIndex);
// These do nothing, and the queries answer 0, for a slot number outside 0-63.
void res_Retain(int slot);
void res_Release(int slot);
int res_IsReady(int slot);
int res_IsLoaded(int slot);
void* res_GetData(int slot);
// Bytes of the file last read into the slot, and how many reads the slot has had (a file read
// again in the same place is a new generation).
uint32_t res_GetBytes(int slot);
uint32_t res_GetGeneration(int slot);
int res_GetFileIndex(int slot);
void res_SyncMirrorFlag(int slot);
void res_ModeBoot();

// The buffer of a slot (through its handle when it has one); null when free or out of range.
void* res_Buffer(int slot);
// Record sizes of the chunk kinds the linker reads (0 for others).
uint32_t res_ChunkRecordSize(uint32_t id);
// Checks a read set before it is linked: 0 when sound, else the reason.
const char* res_CheckSet(const uint8_t* buffer, uint32_t bytes, bool track);
