// waterfall.h -- up to 25 waterfalls: a sheet of falling water from a lip along a ballistic path
// down a height, ending in rising mist, with a looping roar near it. This holds the records, their
// frame, bounds, rows and columns, the texture sets, the per-frame stamp and mist queue, the fade
// and the roar driven from the chase camera.
#pragma once

#include <cstdint>

#include "boat/engine/tws.h"

struct Xform;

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
  // Set once the first pass built (or tried to build) the sheet's packets.
  uint32_t sheetBuilt;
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
// Triangles of one sheet packet: a run of columns with one texture is cut into packets of this
// many (the water's packet size); a sheet of more than 100 packets is cut short with a warning.
constexpr int WATERFALL_PACKET_TRIANGLES = 500;

// First water pass (unless not drawn): the draw stamp, and the sheet's packets the first time,
// lit by the lights near it and its central sector's colour and light.
void waterfall_BuildSheet(Waterfall* w);
// Second water pass, once per draw stamp: when its bounds are in view, the scroll, the packets
// with their textures and the queue for mist (at most 24 a frame).
void waterfall_DrawSheet(Waterfall* w);
// Draws the mist of the queued waterfalls and empties the queue.
void waterfall_DrawVisible();
// Calls of waterfall_DrawVisible, wherever they come from.
extern uint32_t waterfall_DrawCalls;
void waterfall_DrawMist(Waterfall* w);
// The local frame as a transform (local to world).
void waterfall_Xform(const Waterfall* w, Xform* out);
// The mist quads drawn since the start-up (triangles handed to the back end), for the tests.
uint32_t waterfall_MistTriangles();
void waterfall_UpdateSound(float x, float y, float z);
void waterfall_StopSound();
int waterfall_Startup();

// Inspection for the harness and tests.
Waterfall* waterfall_Record(int index);
int waterfall_MistQueued();
int waterfall_SoundPlaying();
// Set while the roar plays (the start-up clears it).
extern int waterfall_SoundOn;
