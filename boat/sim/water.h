// water.h -- the water net of a loaded track: one record per sector with the wave halves of its
// two edges, flume and waterfall flags, currents and the waterfalls on waterfall edges; the
// water height with its animated waves, the flat height, the current; the sectors' bounding
// points and the water-chain order of the visible lists.
//
// The water fields the track data keeps (words of the engine's records that it leaves free):
//   SectorEdge word 4 water type, words 7-8 current direction x, z, 9 current strength, 10 wave
//   scale, 11 wave orientation (sixteenths of a turn), 12-13 waterfall span start and end, 14
//   waterfall flags; Sector word 2 wave amplitude, word 3 water opacity; the sector cache's
//   word 92 the water record.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

struct Sector;
struct SectorCache;
struct SectorEdge;

// One edge's wave parameters.
struct WaveHalf
{
  int32_t kind; // 0 none, 1 moving ripples, 2 standing ripples, 4 swell, 8 chop
  float amplitude;
  float opacity;
  float scale;
  int32_t orientation; // 16-bit angle
  float sin, cos;
  float currentX, currentZ;
  float currentStrength;
};
static_assert(sizeof(WaveHalf) == 40);

constexpr uint32_t WATER_END_FALLS = 0x1;
constexpr uint32_t WATER_START_FALLS = 0x2;
constexpr uint32_t WATER_NEXT_FLUME = 0x4;
constexpr uint32_t WATER_PREV_FLUME = 0x8;
constexpr uint32_t WATER_FLUME = 0x10;

struct WaterSectorRecord
{
  console::ee::Ptr32<Sector> prev; // the single previous sector, or null
  console::ee::Ptr32<Sector> next; // the single next sector, or null
  console::ee::Ptr32<void> waterfall;
  uint32_t flags;
  uint8_t endsDiffer;
  uint8_t pad[3];
  WaveHalf start;
  WaveHalf end;
  int32_t combinedKind;
};
static_assert(sizeof(WaterSectorRecord) == 104);

// The water fields of the track data, by the words above.
struct EdgeWater
{
  int32_t type;
  float currentX, currentZ, currentStrength;
  float waveScale;
  int32_t orientation;
  float spanStart, spanEnd;
  uint32_t waterfallFlags;
};
EdgeWater water_EdgeFields(const SectorEdge* edge);
float* water_SectorAmplitude(Sector* sector);
float* water_SectorOpacity(Sector* sector);
WaterSectorRecord* water_Record(const Sector* sector);

// The visible-list marks of the water chains.
constexpr uint32_t WATER_CHAIN_START = 0x20000000;
constexpr uint32_t WATER_CHAIN_END = 0x40000000;
constexpr int WATER_MAX_CHAINS = 16;
constexpr int WATER_MAX_CHAIN = 100;

// Start-up entry: the wave phases are computed at the first query. Returns 1.
int water_Init();
// Builds the water records, the waterfalls and the chain order of the set-up track's sectors;
// forceDetail makes every record take the general wave path.
void water_BuildNet(int forceDetail);
void water_ParseR2Water();
// Surface height plus waves at x, z (a null sector is looked up); 0 outside every sector.
float water_GetHeight(const Sector* sector, float x, float z);
// The surface height without waves; 0 outside every sector.
float water_GetFlatHeight(const Sector* sector, float x, float z);
// The current water sector's wave height; t its fraction, or -1 to have it computed.
float water_GetWaveHeight(float x, float z, float t);
// The current's strength, and its unit direction along the surface when out is set.
float water_GetCurrent(float* out, const Sector* sector, float x, float z);
void water_SetSectorOpacity(Sector* sector, int ignored, float opacity);
// The eight bounding points of every sector's cache record.
void sector_ComputeBounds();
void water_Unload();
// Reorders a visible list into water chains, marked in bits 29 (start) and 30 (end).
void water_OrderChains(uint32_t* list, int32_t count);
// The six wave phases of the current frame (for the drawing and tests).
const int32_t* water_Phases();
// Recomputes the wave phases when the frame counter moved since the last time.
void water_UpdatePhases();
// Makes a sector (null: none) the current water sector of the wave height.
void water_SetCurrentSector(const Sector* sector);
