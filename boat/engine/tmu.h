// tmu.h -- the texture-memory manager: the engine's table of TmuTexture records, their
// placement in the texture units' memory, binding with cached texture state, pending loads and
// a track's water textures. What reaches the screen is the port texture entry each record names
// by its port index.
#pragma once

#include <cstdint>

#include "engine/texlod.h"

// Port index of a texture whose load waits for the end of the loading phase.
constexpr int32_t TEX_PENDING = 65530;
constexpr uint32_t TEX_MAX_RECORDS = 512;

struct TmuPlacement
{
  uint32_t start;
  uint32_t size;
  uint32_t evenOdd; // 1 even levels, 2 odd levels, 3 all
};

// Texture info as the Glide-style layer takes it: smallest LOD, largest LOD, aspect, format,
// data address (LOD 0 = 256 texels .. 8 = 1; aspect 0 = 8x1 .. 3 = 1x1 .. 6 = 1x8).
struct TmuTexInfo
{
  int32_t smallLod;
  int32_t largeLod;
  int32_t aspect;
  int32_t format;
  uint32_t data;
};

struct TmuTexture
{
  char name[12];
  uint32_t reserved;
  int32_t unitMode;   // 0 or 1: that unit; 2 both; 3 split by mip-map level
  int32_t activeUnit; // the unit the last bind used, 3 for a split texture
  uint32_t width;
  uint32_t height;
  uint32_t palette; // address, 0 for none
  int32_t splitParity;
  TmuTexInfo info;
  int32_t portIndex; // TEX_PENDING while the load waits
  TmuPlacement placement[2];
};
static_assert(sizeof(TmuTexture) == 88);

void tex_Init();
int tex_Clear();
TmuTexture* tex_NewEntry(const char* name, int32_t smallLod, int32_t largeLod, int32_t aspect,
                         int32_t format, void* data, void* palette, uint32_t width,
                         uint32_t height);
void tmu_Place(TmuTexture* texture, uint32_t size, int unit, uint32_t evenOdd);
int tmu_ChooseUnit(const TmuTexInfo* info, int preferred);
int tmu_ChooseSplitUnit(const TmuTexInfo* info);
uint32_t tmu_BytesFree(int unit);
// The screen set-up's texture-memory bounds of a unit; the fill level is raised to the minimum.
void tmu_SetUnitRange(int unit, uint32_t minAddress, uint32_t maxAddress);
// Number of texture units (at most 2) the next tex_Init takes.
void tmu_SetUnitCount(int units);

TmuTexture* tex_DownloadKind0(const char* name, uint32_t width, uint32_t height, uint32_t format,
                              void* data, void* palette);
TmuTexture* tex_DownloadKind1(const char* name, uint32_t width, uint32_t height, uint32_t format,
                              void* data, void* palette);
TmuTexture* tex_DownloadKind2(const char* name, uint32_t width, uint32_t height, uint32_t format,
                              void* data, void* palette, int unit);

int tex_Bind(TmuTexture* texture);
void tex_BindIfAny(TmuTexture* texture);
void tex_SetCombine(int rgbFunction, int rgbFactor, int alphaFunction, int alphaFactor,
                    int rgbInvert, int alphaInvert);
void tex_SetClamp(TmuTexture* texture, int sRepeats, int tRepeats);
void tex_GetClamp(const TmuTexture* texture, int* sRepeats, int* tRepeats);
void tex_SetSource(TmuTexture* texture, void* data);
TmuTexture* tex_Find(const char* name);
void tex_ReleaseTo(uint32_t count, void* heapAddress);
// Makes every port texture loaded now that no record of the table owns (the program's own
// pictures, such as the platform font and the pause overlay's) resident, so that no release of
// the table's records frees it.
void tex_KeepPortTextures();
uint32_t tex_Count();
TmuTexture* tex_GetBound();
TmuTexture* tex_GetCurrent();
void tex_ResolvePending();
int32_t tex_UnitMode(const TmuTexture* texture);
// The record at index (tests, the viewer), null past the count.
TmuTexture* tex_At(uint32_t index);
// Called on every record creation (tests raise an abort mid-load through it).
extern void (*tex_CreateHook)();

// What the water surface receives (set by track_LoadWaterTextures).
struct WaterTrackInfo
{
  char firstLetter;
  char secondLetter;
  float frameTime;
};
// Loads the track's water frames, wave textures and spray texture; returns the spray texture.
void* track_LoadWaterTextures(int track, const WaterTrackInfo& info);
