// draw2d.cpp -- the 2D draw layer (see draw2d.h).
#include "car/visuals/draw2d.h"

#include <algorithm>

#include "car/core/rend2d.h"
#include "car/core/res.h"

// Turns rectangles into renderer calls, using the clip, state bits, colour, alpha and depth layer
// that the setters keep in g_draw2d. A setter affects later draws only, so it runs before the
// rectangle it is meant for. draw2d_SetAlpha and draw2d_SetDepthLayer also switch on their state
// bit; draw2d_ClearState drops the bit but keeps the stored value. draw2d_EndFrame puts the
// starting values back except for drawColor, which carries into the next frame.
Draw2DState g_draw2d = {0, 0, 0, 639, 447, {255, 255, 255, 255}, 255, 0};
uint8_t g_draw2dFillColor[4] = {255, 0, 0, 0};

// A rectangle wholly off the screen leaves an empty clip: x0 = 700 gives clipX0 = 700 above clipX1
// = 639, and both draw functions then return early.
void draw2d_SetClip(int x0, int y0, int x1, int y1)
{
  g_draw2d.clipX0 = std::max(x0, 0);
  g_draw2d.clipY0 = std::max(y0, 0);
  g_draw2d.clipX1 = std::min(x1, 639);
  g_draw2d.clipY1 = std::min(y1, 447);
}

void draw2d_SetState(int bits)
{
  g_draw2d.state |= bits;
}

void draw2d_ClearState(int bits)
{
  g_draw2d.state &= ~bits;
}

// Swaps red and blue on the way in: 230, 100, 50 is stored as 50, 100, 230.
void draw2d_SetColor(const uint8_t* colour)
{
  g_draw2d.drawColor[0] = colour[2];
  g_draw2d.drawColor[1] = colour[1];
  g_draw2d.drawColor[2] = colour[0];
  g_draw2d.drawColor[3] = colour[3];
}

void draw2d_ResetColor()
{
  std::fill(g_draw2d.drawColor, g_draw2d.drawColor + 4, uint8_t{255});
}

void draw2d_SetAlpha(int alpha)
{
  g_draw2d.drawAlpha = static_cast<uint8_t>(alpha);
  g_draw2d.state |= D2D_ALPHA;
}

void draw2d_SetDepthLayer(int layer)
{
  g_draw2d.depthLayer = static_cast<uint16_t>(layer);
  g_draw2d.state |= D2D_DEPTH_LAYER;
}

void draw2d_FillRect(int x0, int y0, int x1, int y1, const uint8_t* colour)
{
  x0 = std::max(x0, g_draw2d.clipX0);
  y0 = std::max(y0, g_draw2d.clipY0);
  x1 = std::min(x1, g_draw2d.clipX1);
  y1 = std::min(y1, g_draw2d.clipY1);
  // Equal corners are still one pixel. The + 1 below turns the inclusive far corner into an edge,
  // so 10 to 19 is passed as 10 to 20.
  if (x0 > x1 || y0 > y1)
    return;
  const int alpha = (g_draw2d.state & D2D_ALPHA) ? g_draw2d.drawAlpha : colour[3];
  // Fills keep the standard depth whatever the layer.
  rend_FillRect(x0, y0, x1 + 1, y1 + 1, colour[0], colour[1], colour[2], alpha, D2D_STANDARD_DEPTH);
}

void draw2d_TexturedRect(PictureRecord* picture, int x0, int y0, int x1, int y1, int sx, int sy)
{
  if (!picture || picture->width == 0 || picture->height == 0)
    return;
  // For a 64-texel picture at x -10 to 53, clipping at 0 moves sx to 10 and u runs from 10.5 to
  // 63.5 texels. Mirrored, sx stays 0 and the swapped u runs from 53.5 down to 0.5.
  const bool mirrorX = g_draw2d.state & D2D_MIRROR_X, mirrorY = g_draw2d.state & D2D_MIRROR_Y;
  // A clipped side moves the source origin only where that side shows it.
  if (x0 < g_draw2d.clipX0)
  {
    if (!mirrorX)
      sx += g_draw2d.clipX0 - x0;
    x0 = g_draw2d.clipX0;
  }
  if (y0 < g_draw2d.clipY0)
  {
    if (!mirrorY)
      sy += g_draw2d.clipY0 - y0;
    y0 = g_draw2d.clipY0;
  }
  if (x1 > g_draw2d.clipX1)
  {
    if (mirrorX)
      sx += x1 - g_draw2d.clipX1;
    x1 = g_draw2d.clipX1;
  }
  if (y1 > g_draw2d.clipY1)
  {
    if (mirrorY)
      sy += y1 - g_draw2d.clipY1;
    y1 = g_draw2d.clipY1;
  }
  if (x0 > x1 || y0 > y1)
    return;
  // Texel centres, or corners for pictures that ask for them.
  const float half = (picture->pictureFlags & 0x20) ? 0.0f : 0.5f;
  const float w = picture->width, h = picture->height;
  float u0 = (static_cast<float>(sx) + half) / w;
  float u1 = (static_cast<float>(sx + (x1 - x0)) + half) / w;
  float v0 = (static_cast<float>(sy) + half) / h;
  float v1 = (static_cast<float>(sy + (y1 - y0)) + half) / h;
  if (mirrorX)
    std::swap(u0, u1);
  if (mirrorY)
    std::swap(v0, v1);
  // A layer in force lies at 16777000 / N (the renderer scales the fraction); layer 0 keeps the
  // standard depth rather than dividing by zero.
  const float z = ((g_draw2d.state & D2D_DEPTH_LAYER) && g_draw2d.depthLayer > 0)
                      ? 1.0f / static_cast<float>(g_draw2d.depthLayer)
                      : D2D_STANDARD_DEPTH;
  const float fx0 = static_cast<float>(x0), fx1 = static_cast<float>(x1);
  const float fy0 = static_cast<float>(y0), fy1 = static_cast<float>(y1);
  const RectCorner corners[4] = {
      {fx0, fy1, z, u0, v1}, {fx1, fy1, z, u1, v1}, {fx1, fy0, z, u1, v0}, {fx0, fy0, z, u0, v0}};
  // The alpha is written into drawColor itself, so it outlasts the D2D_ALPHA bit until
  // draw2d_SetColor or draw2d_ResetColor replaces it.
  if (g_draw2d.state & D2D_ALPHA)
    g_draw2d.drawColor[3] = g_draw2d.drawAlpha;
  const uint32_t colour = g_draw2d.drawColor[0] | uint32_t{g_draw2d.drawColor[1]} << 8 |
                          uint32_t{g_draw2d.drawColor[2]} << 16 |
                          uint32_t{g_draw2d.drawColor[3]} << 24;
  rend_TexturedRect(picture, 4, corners, colour);
}

void draw2d_BeginFrame() {}

void draw2d_EndFrame()
{
  g_draw2d.state = 0;
  g_draw2d.clipX0 = g_draw2d.clipY0 = 0;
  g_draw2d.clipX1 = 639;
  g_draw2d.clipY1 = 447;
  g_draw2d.depthLayer = 0;
  g_draw2d.drawAlpha = 255;
}
