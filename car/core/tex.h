// tex.h -- the texture table: data sets' textures (".tdd" data, ".tdi" index), UI pictures
// (".tps"), their lookup by name, the linking of pictures and car parts with the special texture
// names, and the upload and GS state of the texture made current.
//
// Texture data lies in main memory as ready GS uploads; tex_Use sends it by DMA reference, so
// the data is read in place when the frame is sent. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "console/ee/memory.h"

struct PictureRecord;

struct TexRecord
{
  char name[16];
  uint16_t width, height;
  uint16_t reserved;
  int16_t slot;
  console::ee::Ptr32<PictureRecord> owner;
  uint32_t ownerFlags;
  uint32_t flags;
  uint32_t loadedKey; // a UI picture's loaded mark (the address of its block, keyed)
  uint32_t reserved2;
  uint16_t format;
  uint16_t drawFlags;
  console::ee::Ptr32<uint8_t> image;
  console::ee::Ptr32<uint8_t> palette;
};
static_assert(sizeof(TexRecord) == 56);

struct TexSet
{
  int32_t count;
  console::ee::Ptr32<TexRecord> entries;
};

struct TexFileSet
{
  int8_t refCount;
  console::ee::Ptr32<TexSet> set;
};

constexpr int TEX_FILE_SETS = 315;
constexpr int TEX_SETS = 500;
constexpr int TEX_SLOTS = 900;
constexpr uint32_t TEX_IMAGE_BASE = 0x2BC0;
constexpr uint32_t TEX_PALETTE_BASE = 0x3FFC;
constexpr uint16_t TEX_FORMAT_CT32 = 0;
constexpr uint16_t TEX_FORMAT_T8H = 27;

// drawFlags
constexpr uint16_t TEXD_TRANSLUCENT = 0x1, TEXD_SWAPPED = 0x2, TEXD_ALPHA_TEST = 0x4,
                   TEXD_NO_ZWRITE = 0x8, TEXD_EYE = 0x10, TEXD_CLAMP_ONE = 0x20, TEXD_LIGHT = 0x40,
                   TEXD_CLAMP_BOTH = 0x80;
// flags
constexpr uint32_t TEXF_SORT1 = 0x1, TEXF_RESIDENT = 0x4, TEXF_NO_ZTEST = 0x8,
                   TEXF_ALPHA_TEST = 0x10, TEXF_SORT20 = 0x20, TEXF_REVERSED = 0x40;

extern TexFileSet g_texFileSets[TEX_FILE_SETS];
extern int32_t g_texSetUsed[TEX_SETS];
extern TexSet g_texSets[TEX_SETS];
extern int32_t g_texSlotUsed[TEX_SLOTS];
extern int32_t g_texCurrentSet;
extern TexRecord* g_texLast;

void tex_ResetTables();
// Files that break their own counts or sizes are refused with a ">>> " message and nothing is
// loaded.
void tex_LoadSet(int slot, const char* name);
void tex_FreeSet(int slot);
void tex_LoadPicture(TexRecord* record);
void tex_FreePicture(TexRecord* record);
TexRecord* tex_FindByName(int ignored, const char* name);
TexRecord* tex_FindLastByName(int ignored, const char* name);
void tex_Use(TexRecord* record);
void tex_SetDrawState(int ignored, TexRecord* record);
int tex_DrawFlags(const TexRecord* record);
void tex_LinkPart(PictureRecord* part, const char* textureName);
void tex_BindTrackSpecials(const char* setName, PictureRecord* picture);
int tex_SizeCode(int size);

// The GS registers another writer changed (set-ups, fills, clears of graphics memory, the
// loading thread): the next state packet writes them again.
void tex_ForgetStates();
// Another hand drew on the GS (the loading thread): no image is taken to be in graphics memory
// and the states are written again.
void tex_ForgetUploads();
// Frees held back until packet buffer `buffer` was sent (or overwritten unsent).
void tex_ReleaseDeferred(int buffer);
// Whether a name is in the named list of the special rules (tests and the data tools).
enum TexList : int
{
  TEXLIST_A,
  TEXLIST_B,
  TEXLIST_C,
  TEXLIST_D,
  TEXLIST_TRACK,
};
bool tex_InList(TexList list, const char* name, int track);
// The names of a list in order (the track list with its shared head), and the UI picture names
// kept at normal blending, for the data tools that give every list its textures.
std::vector<const char*> tex_ListNames(TexList list, int track);
std::vector<const char*> tex_NormalBlendNames();
// The UI picture names that keep normal blending.
bool tex_KeepsNormalBlend(const char* name);
