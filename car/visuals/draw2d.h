// draw2d.h -- the 2D draw layer: a clip rectangle, state bits, colour, alpha and depth layer, and
// filled and textured rectangles through them into the renderer's packet writers. Coordinates are
// pixels of the 640 x 448 screen.
#pragma once

#include <cstdint>

struct PictureRecord;

// State bits.
constexpr int D2D_MIRROR_X = 4;
constexpr int D2D_MIRROR_Y = 8;
constexpr int D2D_DEPTH_LAYER = 16;
constexpr int D2D_ALPHA = 32;

// The standard 2D depth (not the 24-bit limit).
constexpr float D2D_STANDARD_DEPTH = 16777000.0f;

struct Draw2DState
{
  int32_t state;
  int32_t clipX0, clipY0, clipX1, clipY1; // inclusive
  uint8_t drawColor[4];                   // blue, green, red, alpha: rend_TexturedRect's order
  uint8_t drawAlpha;
  uint16_t depthLayer;
};
extern Draw2DState g_draw2d;
// The default fill colour of sprite nodes.
extern uint8_t g_draw2dFillColor[4];

void draw2d_SetClip(int x0, int y0, int x1, int y1);
void draw2d_SetState(int bits);
void draw2d_ClearState(int bits);
// colour: four bytes red, green, blue, alpha.
void draw2d_SetColor(const uint8_t* colour);
void draw2d_ResetColor();
void draw2d_SetAlpha(int alpha);
void draw2d_SetDepthLayer(int layer);
// Corners inclusive.
void draw2d_FillRect(int x0, int y0, int x1, int y1, const uint8_t* colour);
// Destination (x0, y0)-(x1, y1); (sx, sy): the source origin in texels.
void draw2d_TexturedRect(PictureRecord* picture, int x0, int y0, int x1, int y1, int sx, int sy);
void draw2d_BeginFrame();
void draw2d_EndFrame();
