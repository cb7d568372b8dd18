// rend2d.h -- flat, screen-space drawing as GS packets: the two passes over the 2D elements,
// filled and textured rectangles, a two-corner picture, and the strip writer of label polygons.
#pragma once

#include <cstdint>

struct PictureRecord;
struct TexRecord;

extern int32_t g_drawCentreX, g_drawCentreY;
extern int32_t g_stripDepthIsZ;

struct StripVertex
{
  float x, y, z;
  int32_t clip;
  float screenX, screenY, depth;
  float u, v;
  uint8_t c[4]; // sent as blue, green, red, alpha
};
static_assert(sizeof(StripVertex) == 40);

struct StripState
{
  int32_t emitting;
  int32_t swapped;
  int32_t translucent;
  int32_t vertexCount;
  uint64_t start;   // quadword of the strip's DMA tag
  int32_t overflow; // the buffer could not hold the next vertex: the strip is dropped
};
extern StripState g_strip;

struct RectCorner
{
  float x, y, z, u, v;
};
static_assert(sizeof(RectCorner) == 20);

struct PictureCorner
{
  float x, y;
  float reserved0;
  float red, green, blue;
  float reserved1;
  float alpha;
  float reserved2;
  float u, v;
};

void rend_Draw2DBackElements();
void rend_Draw2DElements();
void rend_FillRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha,
                   float depth);
// colour: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31 (the 2D layer's draw colour).
void rend_TexturedRect(PictureRecord* picture, int ignored, const RectCorner* corners,
                       uint32_t colour);
void rend_DrawPicture(TexRecord* texture, const PictureCorner* corner0,
                      const PictureCorner* corner1);
uint8_t* rend_DrawStrip(PictureRecord* picture, uint8_t* work, const StripVertex* vertices,
                        int count, const int* order);
void rend_BeginStrip(PictureRecord* picture);
void rend_EmitStripVertex(const StripVertex* vertex);
// Counts the open strip into the buffer (rend_DrawStrip calls it).
void rend_CloseStrip();
