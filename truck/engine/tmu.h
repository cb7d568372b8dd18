// tmu.h -- the truck racer's texture manager: TmuTexture entries in load order with their
// places in the texture units' memory, the per-unit state last handed to the Glide-style layer
// (so it is called only on change), and releases back to a mark. The images live in the port
// layer's texture table, found through each entry's port index.
#pragma once

#include <cstdint>

constexpr uint32_t TMU_MAX_TEXTURES = 350;
// Start of the second 2 MB of a unit: no texture may run across it.
constexpr uint32_t TMU_BOUNDARY = 0x200000;

// The Glide 2 texture-info record the entry points take.
struct TmuTexInfo
{
  int32_t smallLod;
  int32_t largeLod;
  int32_t aspect;
  int32_t format;
  uint32_t data;     // address, 0 for none
  int32_t portIndex; // written by grTexDownloadMipMap
};

struct TmuPlacement
{
  uint32_t start;
  uint32_t size;
  uint32_t evenOdd;
};

struct TmuTexture
{
  char name[12];
  uint32_t flags; // bit 0: tex_Bind leaves the combine alone
  int32_t unit;   // 0 or 1, 2 both units, 3 two-unit blend
  int32_t boundMode;
  uint32_t width;
  uint32_t height;
  uint32_t palette; // address, 0 for none
  int32_t blendSelector;
  TmuTexInfo info;
  TmuPlacement placement[2];
};
static_assert(sizeof(TmuTexture) == 88);

constexpr uint32_t TMU_FLAG_OWN_COMBINE = 1;
// The word obsys reads as the entry's kind or unit.
constexpr int TEX_KIND_WORD = 4;

// The board's texture-unit description: unit count and each unit's first and last address. All
// zero in this program (every texture lies at 0 with size 0); tests describe real units.
void tmu_SetBoard(int units, const uint32_t first[2], const uint32_t last[2]);

TmuTexture* tex_Init();
int tex_EngineInit();
TmuTexture* tex_LoadTexture(const char* name, uint32_t width, uint32_t height, int32_t format,
                            const void* data, int unit, const void* palette);
TmuTexture* tex_LoadTextureBoth(const char* name, uint32_t width, uint32_t height, int32_t format,
                                const void* data, const void* palette);
// Null when the pool's 350 entries are in use (one warning).
TmuTexture* tex_NewEntry(const char* name, int32_t smallLod, int32_t largeLod, int32_t aspect,
                         int32_t format, const void* data, const void* palette, uint32_t width,
                         uint32_t height);
void tmu_Place(TmuTexture* texture, uint32_t size, int unit, uint32_t evenOdd);
int64_t tmu_PlaceAddress(const TmuTexInfo* info, uint32_t evenOdd, int unit);
int tmu_ChooseUnit(const TmuTexInfo* info, int unit);
uint32_t tmu_TextureSize(const TmuTexInfo* info, uint32_t evenOdd);
int tex_Bind(TmuTexture* texture);
void tex_BindBoth(TmuTexture* texture);
void tex_SetCombine(int unit, int colourFunction, int colourFactor, int alphaFunction,
                    int alphaFactor, int colourInvert, int alphaInvert);
void tex_SetCombineIfTwoUnits(int colourFunction, int colourFactor, int alphaFunction,
                              int alphaFactor, int colourInvert, int alphaInvert);
void tex_SetUnitSource(int unit, uint32_t start, uint32_t evenOdd, TmuTexInfo* info);
void tex_SetMipMap(int unit, int mode, int lodBlend);
void tex_SetClamp(TmuTexture* texture, int sRepeat, int tRepeat);
void tex_SetPalette(TmuTexture* texture, const void* table);
void tex_SetSource(TmuTexture* texture, const void* data);
TmuTexture* tex_Find(const char* name);
// Releases the entries from mark on; a current palette at or above paletteFloor is forgotten.
void tex_ReleaseTo(uint32_t mark, const void* paletteFloor);
uint32_t tex_Count();
// 1 when texture is one of the entries in use (mesh data naming a texture is checked by it).
int tex_IsEntry(const TmuTexture* texture);
TmuTexture* tex_GetCurrent();
void tex_ResetState();
void tex_Reset();
int64_t tmu_BytesFree(int unit);
float tmu_GetUsedBlocks(int unit);
// The units in use (the board's count, at most 2).
int tmu_UnitsInUse();
