// obsys.h -- the object system: world-file entries loaded by name with everything they
// reference, placed at the level heap's low end behind 4-byte headers, textures handed to the
// texture manager, references patched into addresses; released only back to marks.
//
// Every read is checked against the free level heap and the entry's own data: a patch place
// outside the data or not a multiple of 4, a block or a run that would not fit, a piece file
// that will not open or comes short, a palette not of 1,024 bytes all refuse the load, which
// then leaves nothing behind.
#pragma once

#include <cstdint>

// Block kinds: 0 a shared palette, 1 a plain allocation, 10 or more a loaded entry's type
// letter.
constexpr uint8_t OBSYS_KIND_PALETTE = 0;
constexpr uint8_t OBSYS_KIND_PLAIN = 1;
constexpr uint8_t OBSYS_KIND_OBJECT = 10;
constexpr int OBSYS_NAME_RECORDS = 20;
constexpr uint32_t OBSYS_LOD_PLACE = 216;      // a 'G' mesh's link to its lower level of detail
constexpr uint32_t OBSYS_DEFERRED_PLACE = 504; // where an 'F' object's build is stored
constexpr uint32_t OBSYS_H_MESH_PLACE = 556;   // an 'H' object's mesh

struct ObjectBlockHeader
{
  uint8_t kind;
  uint8_t zero;
  uint16_t word; // the entry index (kind 10 or more) or the data words that follow
};
static_assert(sizeof(ObjectBlockHeader) == 4);

// Bits 22-31 the texture count, bits 0-21 a low end's distance from its base in words.
using ObjectMark = uint32_t;

// The load interrupt's exit: thrown through obsys_Load to the installer, who catches it for
// its own context and releases to the marks it took.
struct ObsysJumpContext
{
  int value = 0;
};
struct ObsysUnwind
{
  ObsysJumpContext* context;
  int value;
};
using ObsysInterruptFn = int (*)(const char* name);

int obsys_Init();
int obsys_ModuleReset();
void* obsys_Load(const char* name);
void* obsys_LoadFresh(const char* name);
void* obsys_LoadTexture(const char* name, int textureKind);
void* obsys_FindLoaded(const char* name);
// Whether p is the start of an object the object system placed (found by walking the blocks).
bool obsys_IsPlaced(const void* p);
bool obsys_Exists(const char* name);
uint32_t obsys_GetDataSize(const char* name);
int obsys_GetName(const void* object, char* buffer);
void obsys_SetSkipFlags(int skipTextures, int skipLowerDetail);
int obsys_SetLoadInterrupt(ObsysInterruptFn callback, ObsysJumpContext* context);
int obsys_ClearLoadInterrupt();
void* obsys_AllocLow(uint32_t n);
void* obsys_AllocMeshMemLow(uint32_t n);
ObjectMark obsys_GetMark();
ObjectMark obsys_GetMeshMark();
void obsys_Release(ObjectMark mark);
void obsys_ReleaseMeshMem(ObjectMark mark);

// The card-animation names (11 characters, no terminator) and the six-character codes patched
// references point into.
int obsys_CardNameCount();
const char* obsys_CardName(int i);
int obsys_CodeCount();
const char* obsys_Code(int i);
// The block header of a loaded object.
const ObjectBlockHeader* obsys_HeaderOf(const void* object);
