// debugdraw.h -- queued development lines: screen lines, world lines and world triangles, 128
// of each a frame, drawn on top of the race view and emptied.
#pragma once

#include <cstdint>

constexpr int DEBUGDRAW_QUEUE = 128;

struct DebugLine2D
{
  float x0, y0, x1, y1;
  uint32_t color;
};
struct DebugLine3D
{
  float a[3], b[3];
  uint32_t color;
};
struct DebugTriangle
{
  float p[3][3];
  uint32_t color;
};

extern DebugLine2D debugdraw_Lines2D[DEBUGDRAW_QUEUE];
extern DebugLine3D debugdraw_Lines3D[DEBUGDRAW_QUEUE];
extern DebugTriangle debugdraw_Triangles[DEBUGDRAW_QUEUE];
extern int32_t debugdraw_Lines2DCount, debugdraw_Lines3DCount, debugdraw_TrianglesCount;

// Appended while fewer than 128 are queued, else dropped.
void debugdraw_AddLine2D(const float* line, uint32_t color);
void debugdraw_Draw();
void debugdraw_DrawTriangles();
void debugdraw_DrawLines3D();
void debugdraw_ClipDrawLine2D(const DebugLine2D& line);
// The screen clip alone: 0 when nothing is left, else 1 with the ends moved (a the upper end).
int debugdraw_ClipLine2D(float* a, float* b);
