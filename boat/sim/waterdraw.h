// waterdraw.h -- the water surface drawn as one translucent, textured, lit and animated strip a
// frame: rows across the visible sectors with more vertices the nearer they are to the viewer,
// waves on the near rows, the sector colour and the dynamic lights per vertex, the strip patterns
// made at start-up, built into one of four packet buffers in turn and drawn with the back end's
// water blend; and both waterfall passes around it.
#pragma once

#include <cstdint>

#include "boat/engine/ps2mesh.h"

struct Sector;

constexpr int WATERDRAW_MAX_SECTORS = 100;
constexpr int WATERDRAW_MAX_ROWS = 255;
constexpr int WATERDRAW_MAX_VERTICES = 1500;
constexpr int WATERDRAW_MAX_TRIANGLES = 499;
constexpr int WATERDRAW_BUFFERS = 4;
constexpr int WATERDRAW_MAX_ROW_VERTICES = 16;

struct WaterRow
{
  float start[3];
  float end[3]; // same y as start
  const Sector* sector;
  uint8_t alpha;
  uint8_t chainEnd;
  uint8_t chainStart;
};

// The vertex layout the back end's strip-packet builder reads (normal left 0).
using WaterVertex = Ps2SourceVertex;

// What the frame built (read by the tests, the harness's pictures and the benchmark).
struct WaterFrame
{
  int rangeCount;
  WaterRow rows[WATERDRAW_MAX_ROWS];
  int rowCount;
  int nearest; // -1 while none
  float nearestDistance;
  int rowVertices[WATERDRAW_MAX_ROWS];
  WaterVertex vertices[WATERDRAW_MAX_VERTICES];
  int vertexCount;
  WaterVertex triangles[3 * WATERDRAW_MAX_TRIANGLES];
  int triangleCount;
  uint32_t packet; // the packet word drawn, 0 when none
};
const WaterFrame& water_DrawnFrame();

// Start-up and unload of the drawing (from water_Init and water_Unload).
void water_InitDraw();
void water_UnloadDraw();

// The sector renderer's water pass: waterList an array of sector addresses with chain marks (0:
// the camera sector's own chain-ordered visible list), count its length.
void water_DrawVisible(uint32_t waterList, uint32_t count, Sector* camera);
// The sector pass: the first waterfall pass over the listed sectors (addresses, marks masked).
void water_DrawSectorList(const uint32_t* sectors, uint32_t count, Sector* sector);
// The rows of the visible range, and their drawing.
void water_BuildRows();
void water_AddRow(const Sector* sector, float f, int chainStart, int chainEnd);
void water_Draw();

void water_AllowReflections(int allow);
void water_SetReflections(int on);
int water_ReflectionsOn();
void water_SetTextures(void** frames, int frameCount, void** waterfallTextures, int waterfallCount,
                       float frameTime);
// The four waterfall textures handed to every waterfall of the water net.
void** water_WaterfallTextures();
void water_SetFade(float fade);
float water_GetFade();

// Rows of a sector of length L (ground plane) at a distance D from the camera sector (both
// outline centres), before the clamp to 1..15.
int water_RowCount(float length, float distance, int twoPlayer);
// Vertices of row i with the nearest row at `nearest` (-1: none).
int water_RowVertexCount(int row, int nearest);
// The strip pattern joining a row of n vertices to one of m: triangle count (n + m - 2), or 0
// when the pair never occurs; tri receives the index triples.
int water_StripPattern(int n, int m, const uint8_t (**tri)[3]);
// The colour byte of a lit component already scaled to 255 (or 190): softly limited above 100.
uint8_t water_ColorByte(float x);
