// draw2d.cpp -- stand-in for the visuals' 2D layer (clip, alpha, blend, flips, colour and the
// depth of the next fill) over the renderer's rectangles, until that layer is built; linked by
// the core's recorders and by the kesh probe.
#include <algorithm>
#include <cstdint>

#include "car/core/rend2d.h"
#include "car/core/res.h"
#include "car/core/services.h"
#include "car/core/tex.h"

// The 2D layer: clip rectangle, alpha, blend and flip state, a colour, and the depth of the
// next fill; it draws through the renderer's rectangles.
namespace
{
struct Layer2D
{
  int clip[4] = {0, 0, 639, 447};
  int alpha = 255;
  int blend = 0;
  int bits = 0;
  uint8_t colour[4] = {255, 255, 255, 255}; // red, green, blue, alpha
  float depth = 400.0f;
} s_2d;

int Clamp(int v, int lo, int hi)
{
  return v < lo ? lo : v > hi ? hi : v;
}
} // namespace

void draw2d_BeginFrame() {}
void draw2d_EndFrame()
{
  s_2d = {};
}
void draw2d_SetClip(int x0, int y0, int x1, int y1)
{
  s_2d.clip[0] = Clamp(x0, 0, 639);
  s_2d.clip[1] = Clamp(y0, 0, 447);
  s_2d.clip[2] = Clamp(x1, 0, 639);
  s_2d.clip[3] = Clamp(y1, 0, 447);
}
void draw2d_SetAlpha(int alpha)
{
  s_2d.alpha = alpha;
  s_2d.bits |= 32;
}
void draw2d_SetBlend(int mode)
{
  s_2d.blend = mode;
  s_2d.bits |= 16;
}
void draw2d_SetState(int bits)
{
  s_2d.bits |= bits;
}
void draw2d_ClearState(int bits)
{
  s_2d.bits &= ~bits;
}
void draw2d_SetColor(const uint8_t* colour)
{
  s_2d.colour[0] = colour[2];
  s_2d.colour[1] = colour[1];
  s_2d.colour[2] = colour[0];
  s_2d.colour[3] = colour[3];
}
void draw2d_TexturedRect(PictureRecord* picture, int x0, int y0, int x1, int y1, int u, int v)
{
  const auto* t = picture ? static_cast<const TexRecord*>(picture->texture.get()) : nullptr;
  if (!t)
    return;
  // One texel a pixel from (u, v); the clip takes off the texels of what it cuts.
  const int cx0 = std::max(x0, s_2d.clip[0]), cy0 = std::max(y0, s_2d.clip[1]);
  const int cx1 = std::min(x1, s_2d.clip[2]), cy1 = std::min(y1, s_2d.clip[3]);
  if (cx0 > cx1 || cy0 > cy1)
    return;
  float u0 = static_cast<float>(u + cx0 - x0), u1 = static_cast<float>(u + cx1 - x0 + 1);
  float v0 = static_cast<float>(v + cy0 - y0), v1 = static_cast<float>(v + cy1 - y0 + 1);
  if (s_2d.bits & 4)
    std::swap(u0, u1);
  if (s_2d.bits & 8)
    std::swap(v0, v1);
  const float tw = t->width, th = t->height;
  const float x[2] = {static_cast<float>(cx0), static_cast<float>(cx1 + 1)};
  const float y[2] = {static_cast<float>(cy0), static_cast<float>(cy1 + 1)};
  const float uu[2] = {u0 / tw, u1 / tw}, vv[2] = {v0 / th, v1 / th};
  const RectCorner corners[4] = {{x[0], y[0], 1.0f, uu[0], vv[0]},
                                 {x[1], y[0], 1.0f, uu[1], vv[0]},
                                 {x[1], y[1], 1.0f, uu[1], vv[1]},
                                 {x[0], y[1], 1.0f, uu[0], vv[1]}};
  const uint32_t alpha = (s_2d.bits & 32) ? static_cast<uint32_t>(s_2d.alpha) : s_2d.colour[3];
  const uint32_t colour = s_2d.colour[0] | s_2d.colour[1] << 8 | s_2d.colour[2] << 16 | alpha << 24;
  rend_TexturedRect(picture, 0, corners, colour);
}
void draw2d_FillRect(int x0, int y0, int x1, int y1, const uint8_t* colour)
{
  const int cx0 = std::max(x0, s_2d.clip[0]), cy0 = std::max(y0, s_2d.clip[1]);
  const int cx1 = std::min(x1, s_2d.clip[2] + 1), cy1 = std::min(y1, s_2d.clip[3] + 1);
  if (cx0 >= cx1 || cy0 >= cy1)
    return;
  const int alpha = (s_2d.bits & 32) ? s_2d.alpha : colour[3];
  s_2d.depth = std::min(s_2d.depth + 1.0f, 16777000.0f);
  rend_FillRect(cx0, cy0, cx1, cy1, colour[2], colour[1], colour[0], alpha, s_2d.depth);
}
