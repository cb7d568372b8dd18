// ps2draw.cpp -- the picture blit and the 2D primitive writers.
#include "boat/engine/ps2draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/rstate.h"
#include "boat/engine/tmu.h"
#include "console/base/fuzz_mark.h"
#include "console/hw/gs_regs.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"

uint32_t ps2draw_ConstantColor = 0;
uint32_t ps2draw_DepthCounter = 65035;
float ps2draw_ScaleX = 1.25f, ps2draw_ScaleY = 1.12f;
uint32_t ps2draw_SpriteColor = 0;
int ps2draw_DepthWrites = 1;

namespace
{
namespace gs = console::hw::gs;

// ---- the piece writer ----
void Quad(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
  gsPktWrite4(g_gsPktPtr, w0, w1, w2, w3);
  g_gsPktPtr += 16;
}

void Quad64(uint64_t lo, uint64_t hi)
{
  Quad(static_cast<uint32_t>(lo), static_cast<uint32_t>(lo >> 32), static_cast<uint32_t>(hi),
       static_cast<uint32_t>(hi >> 32));
}

void Setting(uint64_t reg, uint64_t value)
{
  Quad64(1 | 0x8000ull | 1ull << 60, gs::GIF_REG_AD);
  Quad64(value, reg);
}

uint64_t DepthBuffer(bool masked)
{
  return static_cast<uint64_t>(gsPktDepthPage()) | static_cast<uint64_t>(gs::PSMZ24) << 24 |
         (masked ? 1ull << 32 : 0);
}

uint32_t FloatBits(float f)
{
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

struct Out
{
  float s, t;
  uint32_t r, g, b, a;
  int32_t sx, sy;
  uint32_t z;
};

FUZZ_NO_HOOKS void Primitive(uint64_t prim, const Out* v, int n)
{
  Quad64(static_cast<uint64_t>(n) | 0x8000ull | 1ull << 46 | prim << 47 | 3ull << 60, 0x412);
  for (int i = 0; i < n; ++i)
  {
    Quad(FloatBits(v[i].s), FloatBits(v[i].t), FloatBits(1.0f), 0);
    Quad(v[i].r, v[i].g, v[i].b, v[i].a);
    Quad(static_cast<uint32_t>(2048 + v[i].sx) << 4, static_cast<uint32_t>(2048 + v[i].sy) << 4,
         v[i].z << 4, 0);
  }
}

void Colour(Out& o, uint32_t argb)
{
  o.r = ((argb >> 16) & 255) >> 1;
  o.g = ((argb >> 8) & 255) >> 1;
  o.b = (argb & 255) >> 1;
}

// The bound texture's port entry, bound; null when none or not in the table.
TextureEntry* BindCurrent(const TmuTexture** tmu)
{
  const TmuTexture* t = tex_GetCurrent();
  *tmu = t;
  if (!t || t->portIndex < 0 || t->portIndex >= TEX_ENTRIES)
    return nullptr;
  TextureEntry* e = texGetEntry(t->portIndex);
  texBind(e);
  return e;
}

// Glide's texel scale: both divided by 256 for a square texture, the shorter side by less.
void TexelScale(const TmuTexture* t, float* ss, float* ts)
{
  *ss = *ts = 256.0f;
  if (!t || !t->width || !t->height || t->width == t->height)
    return;
  if (t->width > t->height)
    *ts = 256.0f / static_cast<float>(t->width / t->height);
  else
    *ss = 256.0f / static_cast<float>(t->height / t->width);
}

int32_t Trunc(float f)
{
  if (!(f == f) || f > 1e9f || f < -1e9f)
    return 0;
  return static_cast<int32_t>(f);
}

uint32_t Depth(float z)
{
  if (!(z > 0.0f))
    return 0;
  return z >= 16777215.0f ? 16777215u : static_cast<uint32_t>(z);
}

// The spray, particle and waterfall mapping: virtual screen, y turned over.
void SprayMap(Out& o, const ScreenVertex& v)
{
  o.sx = ps2ScaleX(Trunc(v.x - 320.0f));
  o.sy = ps2ScaleY(240 - Trunc(v.y));
  o.z = Depth(v.z);
}

void VideoMap(Out& o, const ScreenVertex& v)
{
  o.sx = Trunc(ps2draw_ScaleX * (v.x - 320.0f));
  o.sy = Trunc(ps2draw_ScaleY * (240.0f - v.y));
}

// Texture coordinates of the spray kind: scaled, exchanged when turned, else moved by the
// whole part of their minimum.
void SprayCoords(Out* o, const ScreenVertex* v, int n, const TmuTexture* t, bool turned)
{
  float ss, ts;
  TexelScale(t, &ss, &ts);
  float mins = 1e30f, mint = 1e30f;
  for (int i = 0; i < n; ++i)
  {
    o[i].s = v[i].s0 / ss;
    o[i].t = v[i].t0 / ts;
    mins = o[i].s < mins ? o[i].s : mins;
    mint = o[i].t < mint ? o[i].t : mint;
  }
  for (int i = 0; i < n; ++i)
  {
    if (turned)
    {
      const float s = o[i].s;
      o[i].s = o[i].t;
      o[i].t = s;
    }
    else
    {
      o[i].s -= static_cast<float>(Trunc(mins));
      o[i].t -= static_cast<float>(Trunc(mint));
    }
  }
}

void Open()
{
  gsPktOpen();
}

void Close()
{
  gsPktClose();
}

void SpriteKind(const ScreenVertex* v, bool scaled, uint32_t colour, bool constant)
{
  const TmuTexture* t;
  TextureEntry* e = BindCurrent(&t);
  const bool turned = e && (e->flags & TEX_SWAPPED);
  float ss = 1.0f, ts = 1.0f;
  if (scaled)
    TexelScale(t, &ss, &ts);
  Out o[3];
  for (int i = 0; i < 3; ++i)
  {
    const float s = v[i].s0, tt = v[i].t0;
    if (turned)
    {
      o[i].s = tt / ts;
      o[i].t = -s / ss;
    }
    else
    {
      o[i].s = s / ss;
      o[i].t = tt / ts;
    }
    Colour(o[i], colour);
    o[i].a = (colour >> 24) & 127;
    (void)constant;
    VideoMap(o[i], v[i]);
    o[i].z = ps2draw_DepthCounter - 400;
  }
  Open();
  Setting(gs::GS_TEST_1, 0x30000);
  if (!ps2draw_DepthWrites)
    Setting(gs::GS_ZBUF_1, DepthBuffer(true));
  Primitive(0x53, o, 3);
  if (!ps2draw_DepthWrites)
    Setting(gs::GS_ZBUF_1, DepthBuffer(false));
  Setting(gs::GS_TEST_1, 0x50000);
  Close();
  ++ps2draw_DepthCounter;
}

uint32_t Pixel1555(uint16_t p)
{
  return ((p >> 10) & 31u) << 3 | ((p >> 5) & 31u) << 11 | (p & 31u) << 19;
}
} // namespace

void gfx_DrawPicture(const uint32_t* picture, int32_t x, int32_t y)
{
  rstate_Push();
  rstate_Reset();
  rstate_SetAlphaCombine(3, 8, 1, 1, 0);
  rstate_SetColorCombine(3, 8, 1, 1, 0);
  gfx_BlitImage(picture + 5, picture[1], int32_t(picture[2]), int32_t(picture[3]), x, y);
  rstate_Pop(1);
}

void ps2draw_SetConstantColor(uint32_t argb)
{
  ps2draw_ConstantColor = argb;
  glide_LogCall("ps2draw_SetConstantColor", {double(argb)});
}

void ps2view_SetVideoMode(int pal)
{
  ps2draw_ScaleX = pal ? 1.0f : 1.25f;
  ps2draw_ScaleY = pal ? 1.28f : 1.12f;
}

void ps2draw_PauseQuads(TextureEntry* entry, const ScreenVertex* a, const ScreenVertex* b)
{
  if (!entry)
    return;
  texBind(entry);
  const bool turned = entry->flags & TEX_SWAPPED;
  const ScreenVertex* v[2] = {a, b};
  const float mins = std::fmin(a->s0, b->s0), mint = std::fmin(a->t0, b->t0);
  Out o[2];
  for (int i = 0; i < 2; ++i)
  {
    if (turned)
    {
      o[i].s = v[i]->t0;
      o[i].t = v[i]->s0;
    }
    else
    {
      o[i].s = v[i]->s0 - static_cast<float>(Trunc(mins));
      o[i].t = v[i]->t0 - static_cast<float>(Trunc(mint));
    }
    const uint32_t r = static_cast<uint32_t>(Trunc(v[i]->r)),
                   g = static_cast<uint32_t>(Trunc(v[i]->g)),
                   bl = static_cast<uint32_t>(Trunc(v[i]->b));
    if (r == 0 && g == 0 && bl == 0)
      o[i].r = o[i].g = o[i].b = 255;
    else
      o[i].r = (r & 255) >> 1, o[i].g = (g & 255) >> 1, o[i].b = (bl & 255) >> 1;
    o[i].a = (static_cast<uint32_t>(Trunc(v[i]->a)) & 255) >> 1;
    o[i].sx = ps2ScaleX(Trunc(v[i]->x - 320.0f));
    o[i].sy = ps2ScaleY(Trunc(224.0f - v[i]->y));
    o[i].z = static_cast<uint32_t>(PS2DRAW_FAR_DEPTH);
  }
  Open();
  Primitive((entry->flags & TEX_TRANSLUCENT) ? 0x56 : 0x16, o, 2);
  Close();
}

static void SprayLike(const ScreenVertex* v, bool vertexColour, bool depthMasked)
{
  const TmuTexture* t;
  TextureEntry* e = BindCurrent(&t);
  const bool turned = e && (e->flags & TEX_SWAPPED);
  Out o[3];
  SprayCoords(o, v, 3, t, turned);
  for (int i = 0; i < 3; ++i)
  {
    if (vertexColour)
    {
      o[i].r = static_cast<uint32_t>(Trunc(v[i].r)) >> 1;
      o[i].g = static_cast<uint32_t>(Trunc(v[i].g)) >> 1;
      o[i].b = static_cast<uint32_t>(Trunc(v[i].b)) >> 1;
      o[i].a = static_cast<uint32_t>(Trunc(v[i].a)) >> 1;
    }
    else
    {
      Colour(o[i], ps2draw_ConstantColor);
      o[i].a = ps2draw_ConstantColor >> 25;
    }
    SprayMap(o[i], v[i]);
  }
  Open();
  if (depthMasked)
    Setting(gs::GS_ZBUF_1, DepthBuffer(true));
  Primitive((e && (e->flags & TEX_TRANSLUCENT)) ? 0x53 : 0x13, o, 3);
  if (depthMasked)
    Setting(gs::GS_ZBUF_1, DepthBuffer(false));
  Close();
}

void ps2draw_SprayQuads(const ScreenVertex* v)
{
  SprayLike(v, false, true);
}

void ps2draw_Particles(const ScreenVertex* v)
{
  SprayLike(v, false, false);
}

void ps2draw_Waterfall(const ScreenVertex* v)
{
  SprayLike(v, true, true);
}

void ps2draw_Line(const ScreenVertex* a, const ScreenVertex* b)
{
  const ScreenVertex* v[2] = {a, b};
  Open();
  Setting(gs::GS_ZBUF_1, DepthBuffer(true));
  Quad64(2 | 0x8000ull | 1ull << 46 | 0xC1ull << 47 | 2ull << 60, 0x41);
  for (const ScreenVertex* p : v)
  {
    Out o{};
    Colour(o, ps2draw_ConstantColor);
    o.a = ps2draw_ConstantColor >> 25;
    SprayMap(o, *p);
    Quad(o.r, o.g, o.b, o.a);
    Quad(static_cast<uint32_t>(2048 + o.sx) << 4, static_cast<uint32_t>(2048 + o.sy) << 4, o.z << 4,
         0);
  }
  Setting(gs::GS_ZBUF_1, DepthBuffer(false));
  Close();
}

void ps2draw_MenuSprite(ScreenVertex* v)
{
  for (int i = 0; i < 3; ++i)
  {
    v[i].s0 = std::fmin(std::fmax(v[i].s0, 0.0001f), 0.9999f);
    v[i].t0 = std::fmin(std::fmax(v[i].t0, 0.0001f), 0.9999f);
  }
  SpriteKind(v, false, ps2draw_SpriteColor, false);
}

void ps2draw_Sprite(const ScreenVertex* v)
{
  SpriteKind(v, true, ps2draw_SpriteColor, false);
}

void ps2draw_Radar(const ScreenVertex* v)
{
  SpriteKind(v, true, ps2draw_ConstantColor, true);
}

void ps2draw_Sky(int count, const ScreenVertex* v)
{
  if (count != 4)
    return;
  const TmuTexture* t = tex_GetCurrent();
  TextureEntry* e = nullptr;
  if (t)
  {
    if (t->portIndex < 0 || t->portIndex >= TEX_ENTRIES)
      return;
    e = texGetEntry(t->portIndex);
    if (!e->image && !e->palette)
      return;
    texBind(e);
  }
  float ss, ts;
  TexelScale(t, &ss, &ts);
  const bool turned = e && (e->flags & TEX_SWAPPED);
  Out o[4];
  for (int i = 0; i < 4; ++i)
  {
    if (!e)
      o[i].s = o[i].t = 0.0f;
    else
    {
      o[i].s = (turned ? v[i].t0 / ts : v[i].s0 / ss);
      o[i].t = (turned ? v[i].s0 / ss : v[i].t0 / ts);
    }
    Colour(o[i], ps2draw_ConstantColor);
    o[i].a = 127;
    VideoMap(o[i], v[i]);
    o[i].z = 0;
  }
  Open();
  Primitive(!e ? 0x05 : ((e->flags & TEX_TRANSLUCENT) ? 0x55 : 0x15), o, 4);
  Close();
}

void ps2draw_TextGlyphs(const TmuTexture* texture, int count, const ScreenVertex* v,
                        uint32_t colour)
{
  if (!texture || count != 4 || texture->portIndex < 0 || texture->portIndex >= TEX_ENTRIES)
    return;
  TextureEntry* e = texGetEntry(texture->portIndex);
  if (!e->loaded || (!e->image && !e->palette))
    return;
  texBind(e);
  const bool turned = e->flags & TEX_SWAPPED;
  Out o[4];
  for (int i = 0; i < 4; ++i)
  {
    o[i].s = turned ? v[i].t0 : v[i].s0;
    o[i].t = turned ? v[i].s0 : v[i].t0;
    Colour(o[i], colour);
    o[i].a = 127;
    o[i].sx = Trunc(ps2draw_ScaleX * (v[i].x - 320.0f));
    o[i].sy = ps2ScaleY(Trunc(v[i].y - 224.0f));
    o[i].z = static_cast<uint32_t>(PS2DRAW_FAR_DEPTH);
  }
  Open();
  Primitive(0x54, o, 4);
  Close();
}

namespace
{
// One row of a picture into the staging frame: column c of `src` to x + c where that lies in
// [0, limit). The fuzz build leaves these per-pixel loops without coverage hooks.
FUZZ_NO_HOOKS void BlitRow32(uint32_t* dst, const uint32_t* src, int32_t x, int32_t w,
                             int32_t limit)
{
  for (int32_t c = 0; c < w; ++c)
    if (x + c >= 0 && x + c < limit)
      dst[x + c] = src[c];
}

FUZZ_NO_HOOKS void BlitRow1555(uint32_t* dst, const uint16_t* src, int32_t x, int32_t w,
                               int32_t limit)
{
  for (int32_t c = 0; c < w; ++c)
    if (x + c >= 0 && x + c < limit)
      dst[x + c] = Pixel1555(src[c]);
}
} // namespace

void gfx_BlitImage(const void* pixels, uint32_t flags, int32_t w, int32_t h, int32_t x, int32_t y)
{
  const int32_t left = gfx_ClipLeft, right = gfx_ClipRight, top = gfx_ClipTop,
                bottom = gfx_ClipBottom;
  if (w <= 0 || h <= 0 || x + w <= left || x >= right || y + h <= top || y >= bottom)
    return;
  const int32_t stride = w;
  int32_t skipX = 0, skipY = 0;
  if (x < left)
  {
    skipX = left - x;
    w -= skipX;
    x = 0;
  }
  if (x + w - 1 > right)
    w -= x + w - 1 - right;
  if (y < top)
  {
    skipY = top - y;
    h -= skipY;
    y = 0;
  }
  if (y + h - 1 > bottom)
    h -= y + h - 1 - bottom;
  const int previous = gfx_SetDepthMode(0);
  GrLfbInfo info{};
  // Rows and columns that would fall outside the staging frame are left out (the clip window
  // belongs to the screen mode, the frame to the real screen).
  const int32_t frameW = GSettings.width, frameH = GSettings.height;
  if (flags & PICTURE_32BIT)
  {
    if (grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_8888, 1, 1, &info))
    {
      const auto* src =
          static_cast<const uint32_t*>(pixels) + skipX + static_cast<int64_t>(stride) * skipY;
      auto* dst = static_cast<uint32_t*>(info.lfbPtr);
      const int32_t rowLen = static_cast<int32_t>(info.strideInBytes / 4);
      for (int32_t r = 0; r < h; ++r)
      {
        const int32_t dy = y + r;
        if (dy < 0 || dy >= frameH)
          continue;
        BlitRow32(dst + static_cast<int64_t>(dy) * rowLen, src + static_cast<int64_t>(r) * stride,
                  x, w, rowLen);
      }
    }
  }
  else if (flags & PICTURE_16BIT)
  {
    if (grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_1555, 1, 1, &info))
    {
      const int32_t hoff = (x == 0 && w == 512 && !GSettings.bPal) ? 64 : 0;
      int32_t voff = (y == 0 && h == 400) ? 24 : 0;
      if (y + h >= 449)
        voff = 448 - y - h;
      const auto* src =
          static_cast<const uint16_t*>(pixels) + skipX + static_cast<int64_t>(stride) * skipY;
      auto* dst = static_cast<uint32_t*>(info.lfbPtr);
      const int32_t rowLen = static_cast<int32_t>(info.strideInBytes / 2);
      for (int32_t r = 0; r < h; ++r)
      {
        const int32_t dy = y + voff + h - 1 - r;
        if (dy < 0 || dy >= frameH)
          continue;
        BlitRow1555(dst + static_cast<int64_t>(dy) * rowLen, src + static_cast<int64_t>(r) * stride,
                    x + hoff, w, std::min(rowLen, frameW));
      }
    }
  }
  grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER);
  gfx_SetDepthMode(previous);
}
