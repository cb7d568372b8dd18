// obsys.h -- the object loader: named objects of the current world data file loaded with
// everything they reference into the level heap's low end, references filled with 32-bit
// addresses, textures handed to the texture-memory manager with shared palette blocks, meshes
// prepared; marks that release the level heap, the texture table and mesh memory; the scene
// loader, the raw picture loader and the level heap's high-end wrappers. Main thread only.
#pragma once

#include <cstdint>

struct TmuTexture;

// In front of every block the loader places; callers get the data at header + 32.
struct LoadedObjectHeader
{
  uint8_t kind; // the R2 kind letter (10 or more) for an object, 0 for a palette block
  uint8_t zero;
  uint16_t index; // object: its entry index in the current file; palette: length in words
  char name[12];  // scene objects only
  uint8_t unused[12];
  uint32_t kindSize; // object: the entry's kind/size word
};
static_assert(sizeof(LoadedObjectHeader) == 32);

// Bits 22-31 the texture count, bits 0-21 (low end - loader base) / 4.
using ObjectMark = uint32_t;
// What obsys_GetMark answers when the low end lies beyond what 22 bits can hold.
constexpr ObjectMark OBSYS_BAD_MARK = 0xFFFFFFFF;

constexpr uint32_t OBSYS_AREA_BYTES = 20476;
constexpr uint32_t OBSYS_LOAD_LIST_MAX = 2559;
constexpr uint32_t OBSYS_SCENE_MAX = 1279;
constexpr uint32_t OBSYS_WORK_BYTES = 256 * 1024;

// {address of a result word, name}; a null result ends the list.
struct ObsysLoadPair
{
  void** result;
  const char* name;
};

// Filters and abort flags cleared; the loader's and mesh memory's bases taken from the current
// low ends; the work buffer taken anew. Start-up, returns 1.
int obsys_Init();
// The loaded object of that name, else loaded from the file; 0 on failure.
void* obsys_Load(const char* name);
// Loaded from the file even when an object of that name is loaded.
void* obsys_LoadFresh(const char* name);
// A texture for a unit (the manager's record), or another object as obsys_Load.
void* obsys_LoadTexture(const char* name, int unit);
// -1 when the whole list was handled, else the index of the pair where it stopped (aborted,
// failed, or missing while optional is 0; with optional set a missing object stores 0).
int obsys_LoadList(const ObsysLoadPair* pairs, int optional = 0);
void* obsys_LoadFromR2(const char* name);
void* obsys_FindLoaded(const char* name);
void* obsys_FindPalette(const uint32_t* words, uint32_t n);
bool obsys_Exists(const char* name);
int obsys_GetName(const void* object, char* out);
// The pixel block of a picture at the level heap's high end (header and palette copied into
// the given buffers when they are set), or 0.
void* obsys_LoadRaw(const char* name, void* header, void* palette);
// Loads every entry of a scene file, which stays the current file. 1 on success.
int obsys_LoadScene(const char* file);
void obsys_SetLoadFilter(int skipTextures, int skipLodLinks);
int obsys_SetAbortable(int on);
void obsys_RequestAbort();
int obsys_LoadAborted();
ObjectMark obsys_GetMark();
void obsys_Release(ObjectMark mark);
ObjectMark obsys_GetMeshMark();
int obsys_ReleaseMeshMem(ObjectMark mark);
void* obsys_AllocLow(uint32_t size);
void* obsys_AllocMeshMemLow(uint32_t size);

// Blocks rounded up to 32 bytes from the level heap's high end; null when it cannot hold them.
void* level_Alloc(uint32_t size);
void* level_AllocClear(uint32_t size);
void* level_AllocMeshMem(uint32_t size);
void* level_GetMark();
void level_Release(void* mark);
uint32_t level_BytesFree();
