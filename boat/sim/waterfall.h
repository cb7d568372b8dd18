// waterfall.h -- up to 25 waterfalls: a sheet of falling water from a lip along a ballistic path
// down a height, ending in rising mist, with a looping roar near it. This holds the records, their
// frame, bounds, rows and columns, the texture sets, the per-frame stamp and mist queue, the fade
// and the roar driven from the chase camera.
#pragma once

#include <cstdint>

#include "boat/engine/tws.h"

constexpr int WATERFALL_MAX = 25;
constexpr int WATERFALL_MAX_PACKETS = 100;
constexpr int WATERFALL_MIST_QUEUE = 24;
constexpr int WATERFALL_MAX_COLUMNS = 20;

constexpr uint32_t WATERFALL_NOT_DRAWN = 0x1;
constexpr uint32_t WATERFALL_NO_MIST = 0x2;
constexpr uint32_t WATERFALL_WIDE = 0x4;
constexpr uint32_t WATERFALL_SILENT = 0x8;

struct Waterfall
{
  uint32_t drawStamp;
  float rot[9]; // local frame: rows local x (across), y (up), z (against the flow)
  float pos[3]; // the lip
  TwsRecord tws;
  float boundCentre[3];
  float boundRadius;
  int32_t boundCount;
  float boundBox[8][3];
  float lipVelocity[2]; // local (vertical, forward)
  float fallTime;
  uint8_t inUse;
  uint8_t columns;
  uint16_t rows;
  float columnWidth;
  float rowTime;
  float scrollU, scrollV;
  float invHeight;
  float lightFraction;
  float bottomZ;
  void* textures[4]; // sheet, first edge, last edge, mist
  float lip[3];
  float direction[3];
  float width, height;
  uint32_t flags;
  int32_t packetCount;
  void* packetTextures[WATERFALL_MAX_PACKETS];
  void* packets[WATERFALL_MAX_PACKETS];
  // Once per stamp: the stamp of the last second pass; the draw counter the scroll last followed.
  uint32_t sheetStamp;
  uint32_t sheetDrawn;
  uint32_t scrollStamp;
};

// The record made, or null for a width or height <= 0 or with every record taken.
Waterfall* waterfall_Add(const float* lip, const float* direction, uint32_t flags, float width,
                         float height);
void waterfall_Create(Waterfall* w, const float* lip, const float* direction, uint32_t flags,
                      float width, float height);
void waterfall_SetTextures(void** textures, int count);
void waterfall_SetOwnTextures(Waterfall* w, void** textures, int count);
void waterfall_Remove(Waterfall* w);
void waterfall_UnloadAll();
void waterfall_SetFade(float fade);
float waterfall_GetFade();
// First water pass: the draw stamp (unless not drawn).
void waterfall_BuildSheet(Waterfall* w);
// Second water pass, once per draw stamp: queues the waterfall for mist (at most 24 a frame).
void waterfall_DrawSheet(Waterfall* w);
// Empties the mist queue.
void waterfall_DrawVisible();
void waterfall_UpdateSound(float x, float y, float z);
void waterfall_StopSound();
int waterfall_Startup();

// Inspection for the harness and tests.
Waterfall* waterfall_Record(int index);
int waterfall_MistQueued();
int waterfall_SoundPlaying();
// Set while the roar plays (the start-up clears it).
extern int waterfall_SoundOn;
