// gfx.h -- the projection set-up and the start-up gamma step.
#pragma once

#include <cstdint>

#include "engine/gfx.h"

struct ProjectionState
{
  float farZ;
  float nearZ;
  float depthScale; // 65535 d / farZ: a point at depth z projects with depthScale nearZ / z
  float halfWidth;
  float halfHeight;
  float widthF;
  float heightF;
  int32_t width;
  int32_t height;
  float screenOffsetX; // screen x = (d / z) x - screenOffsetX
  float screenOffsetY;
  float clipWindow[4];        // x min, x max, y min, y max
  float frustumNormals[6][3]; // inward: x below, x above, y below, y above, near, far
};

extern ProjectionState gfx_Projection;

// Fills gfx_Projection from a 16-bit horizontal field of view and the far distance, for the
// open screen mode's size.
void gfx_SetProjection(int32_t fov, float far);
// Takes the operator adjustments into the working copy, sets the gamma from adjustment 8 (a
// float word) and sets adjustment 15 to 1. Start-up entry, returns 1.
int gfx_ApplyGammaAdjustment();

// ---- graphics helpers over the Glide-style layer -------------------------------------------

struct ScreenVertex;

// Start-up entry: 2D vertices' q = 1, depth bias 0, depth mode 1, gamma 1.0; returns 1.
int gfx_Init();
// Depth modes: 0 test always / no write, 1 less-or-equal / write, 2 less-or-equal / no write,
// 3 always / write. Issues only the calls whose setting changes; returns the previous mode.
int gfx_SetDepthMode(int mode);
int gfx_GetDepthMode();
// Stores -level, issues the depth-bias call on a change; returns the previously stored value.
int32_t gfx_SetDepthBias(int32_t level);
int32_t gfx_GetDepthBias();
// Nothing for an unchanged value or one outside [0, 20]; returns the previous gamma.
float gfx_SetGamma(float gamma);
void gfx_DrawHLine(int32_t x0, int32_t x1, int32_t y);
void gfx_DrawLine2D(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void gfx_FillRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
void gfx_ClearScreen(uint32_t red, uint32_t green, uint32_t blue);
// The screen-fade hook of the HUD, attract mode and the high-score overlay: nothing on this
// machine (the race view's fade is the glare's).
void gfx_DrawScreenFade(int mode, float amount);
void gfx_ClearScreenNow();
void gfx_WorldToView(float* out, const float* point);
void gfx_WorldToScreen(float* out, const float* viewPoint);
int gfx_ClipSegmentToFrustum(float* p0, float* p1);
void gfx_RotatePlanesByView(float (*out)[3], const float (*normals)[3]);
int gfx_ClipWorldSegment(float* p0, float* p1, const float (*normals)[3]);
// 2D tests over (x, y) pairs.
int gfx_PointInQuad2D(const float* corners, const float* edges, float px, float py);
int gfx_AllPointsInPolygon2D(int n, const float* polygon, int m, const float* points);
int gfx_PolygonsOverlap2D(int n, const float* a, int m, const float* b);
int gfx_PolygonInsidePolygon2D(int n, const float* a, int m, const float* b);
// A circle holding n >= 2 points (x, y pairs): the farthest pair's midpoint, the radius grown
// to the farthest point.
void gfx_EnclosingCircle2D(int n, const float* points, float* radiusOut, float* centreOut);
float math_Average3(float a, float b, float c);

// Screen modes: 0 512 x 384, 1 512 x 400, 2 640 x 480, 3 800 x 600.
void gfx_InitScreenState();
void gfx_ResetScreenState();
// -1 closes only (0); outside 0..3: 6 and no mode open; else opens it and returns 0.
int gfx_OpenScreen(int mode);
int gfx_ScreenMode();
// Width and height of the open screen mode (640 x 480, the start-up mode, while none is open).
void gfx_GetScreenSize(int32_t* width, int32_t* height);

// ---- high-score tables --------------------------------------------------------------------------

struct HiscoreEntry
{
  char initials[4];
  float time; // seconds, best (smallest) first
};
constexpr int HISCORE_TRACKS = 13;
constexpr int HISCORE_ENTRIES = 10;
extern HiscoreEntry hiscore_Tables[HISCORE_TRACKS][HISCORE_ENTRIES];

int hiscore_LoadTables();
float hiscore_GetBestTime(int track);
int hiscore_IsHighScore(int track, float time);
int hiscore_RankOfTime(int track, float time);
void hiscore_InsertEntry(const HiscoreEntry* entry, int position, int track);
int hiscore_EntriesEqual(const HiscoreEntry* a, const HiscoreEntry* b);
void hiscore_CopyEntry(HiscoreEntry* destination, const HiscoreEntry* source);
