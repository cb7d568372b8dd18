// glide.cpp -- the Glide-style entry points and the immediate drawers (see glide.h).
#include "truck/engine/glide.h"

#include <cmath>
#include <cstring>

#include "console/base/fuzz_mark.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "console/hw/gs_regs.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#include "truck/engine/flow.h"
#include "truck/engine/tmu.h"
#include "truck/engine/util.h"

// Turns Glide-style vertices into GS packets. A drawer takes its texture from the menu picture
// state or the current TMU texture, binds it, converts coordinates, colours and positions into Out
// records and passes them to Emit; with no usable texture it emits nothing. The screen drawers
// read ps2draw_Menu, so that state has to be set before they are called. The frame-buffer lock is
// a separate path: the caller writes 16-bit pixels into a heap buffer, and the unlock turns the
// non-zero ones into points.
float ps2draw_ScaleX = 1.25f, ps2draw_ScaleY = 1.12f;
int ps2draw_NoDivide = 0;
Ps2MenuPicture ps2draw_Menu{};
Ps2Pictures ps2draw_Pictures{};

namespace
{
namespace ee = console::ee;
namespace gs = console::hw::gs;

// Tag high words: textured triangle (blended or not), textured sprite (blended or not).
constexpr uint32_t TAG_TRIANGLE_BLEND = 0x3029C000;
// The blended and plain tags differ in one bit, 0x00200000, for triangles and sprites alike; the
// vertex layout behind them is the same.
constexpr uint32_t TAG_TRIANGLE = 0x3009C000;
constexpr uint32_t TAG_SPRITE_BLEND = 0x302B4000;
constexpr uint32_t TAG_SPRITE = 0x300B4000;
// One nibble per register, read from the low end: 2 is ST, 1 is RGBAQ, 4 is XYZF2. Emit has to
// write each vertex in this order.
constexpr uint64_t REGS_ST_RGBAQ_XYZF2 = 0x412;
constexpr uint32_t SCREEN_DEPTH = 16777000; // trunc(16777000.0): in front of the scene
// The largest 24-bit depth. Staged frame-buffer points use it, which puts them 215 steps in front
// of SCREEN_DEPTH.
constexpr uint32_t MAX_DEPTH = 0xFFFFFF;

struct Texture
{
  TextureEntry* entry;
  float w, h; // normalised: the larger side 256
};

uint32_t FloatBits(float f)
{
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Truncation toward zero that a NaN or a huge value cannot turn into undefined behaviour.
int32_t Trunc(float f)
{
  return util_FloatToInt(f);
}

// Clamps to 0-255 and halves, because the GS treats 128 as full strength: 255 gives 127, 128 gives
// 64, and -5 gives 0.
uint32_t Channel(float f)
{
  const int32_t v = Trunc(f);
  return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)) >> 1;
}

// GS coordinates are 12.4 fixed point in 16 bits: a position past the drawing space would wrap.
uint32_t GsCoordinate(int32_t v)
{
  // The origin sits at 2048, so 0 becomes 2048 << 4 = 32768 and the upper limit 2047 becomes
  // 65520, which still fits 16 bits.
  v = v < -2048 ? -2048 : (v > 2047 ? 2047 : v);
  return static_cast<uint32_t>(v + 2048) << 4;
}

uint32_t Depth(float z)
{
  // Written as a negated test so that a NaN also ends up at 0. The upper limit is checked before
  // the cast, which would be undefined for a value too large for the integer.
  if (!(z > 0.0f))
    return 0;
  return z >= static_cast<float>(MAX_DEPTH) ? MAX_DEPTH : static_cast<uint32_t>(z);
}

// Scales the longer side to 256 and keeps the proportions: 128 by 64 gives 256 and 128. Both sides
// must be non-zero, which the callers check first.
void Normalise(uint32_t width, uint32_t height, float* w, float* h)
{
  const float fw = static_cast<float>(width), fh = static_cast<float>(height);
  if (fw >= fh)
    *w = 256.0f, *h = 256.0f * fh / fw;
  else
    *h = 256.0f, *w = 256.0f * fw / fh;
}

// The port entry of a texture and its normalised size; false when there is nothing to draw
// with (no texture, no image, a side of 0).
bool FromTmu(const TmuTexture* t, Texture* out)
{
  // The index is range-checked before texGetEntry sees it, and out is written only once every
  // check has passed.
  if (!t || t->width == 0 || t->height == 0 || t->info.portIndex < 0 ||
      t->info.portIndex >= TEX_ENTRIES)
    return false;
  TextureEntry* e = texGetEntry(t->info.portIndex);
  if (!e || !e->loaded || !e->image)
    return false;
  out->entry = e;
  Normalise(t->width, t->height, &out->w, &out->h);
  return true;
}

// Same contract as FromTmu, but the size comes from the port entry itself. A square picture is
// divided by 256 both ways whatever its real proportions.
bool FromMenu(Texture* out)
{
  TextureEntry* e = ps2draw_Menu.entry;
  if (!e || !e->loaded || !e->image || e->width == 0 || e->height == 0)
    return false;
  out->entry = e;
  if (ps2draw_Menu.square)
    out->w = out->h = 256.0f;
  else
    Normalise(e->width, e->height, &out->w, &out->h);
  return true;
}

struct Out
{
  uint32_t st[2];
  uint32_t rgba[4];
  uint32_t x, y, z;
};

// Writes one GIF tag and three quadwords per vertex as a packet of its own. The 0x8000 bit marks
// the end of the GIF packet, and n is the tag's loop count.
void Emit(uint32_t tagHigh, const Out* v, int n)
{
  gsPktOpen();
  const uint64_t tag = static_cast<uint64_t>(n) | 0x8000ull | uint64_t{tagHigh} << 32;
  // The address-and-data writer serves for the tag here: the tag fills the data half of the
  // quadword and the register list the address half. The pointer is advanced by hand.
  gsPktWriteAD(g_gsPktPtr, REGS_ST_RGBAQ_XYZF2, tag);
  g_gsPktPtr += 16;
  for (int i = 0; i < n; ++i)
  {
    gsPktWrite4(g_gsPktPtr, v[i].st[0], v[i].st[1], FloatBits(1.0f), 0);
    gsPktWrite4(g_gsPktPtr + 16, v[i].rgba[0], v[i].rgba[1], v[i].rgba[2], v[i].rgba[3]);
    // Packed XYZF2 holds its depth from bit 4 of this word, hence the shift; a 24-bit depth still
    // fits.
    gsPktWrite4(g_gsPktPtr + 32, v[i].x, v[i].y, v[i].z << 4, 0);
    g_gsPktPtr += 48;
  }
  gsPktClose();
}

// Texture coordinates: divided by the normalised size and moved by the smallest whole part,
// or exchanged (without the move) for an image stored turned.
void TexCoords(const GrVertex* const* v, int n, const Texture& tex, bool noDivide, Out* out)
{
  const bool swapped = (tex.entry->flags & TEX_SWAPPED) != 0;
  float s[3], t[3];
  for (int i = 0; i < n; ++i)
  {
    s[i] = noDivide ? v[i]->s0 : v[i]->s0 / tex.w;
    t[i] = noDivide ? v[i]->t0 : v[i]->t0 / tex.h;
  }
  float os = 0.0f, ot = 0.0f;
  if (!noDivide && !swapped)
  {
    float ms = s[0], mt = t[0];
    for (int i = 1; i < n; ++i)
      ms = std::fmin(ms, s[i]), mt = std::fmin(mt, t[i]);
    // All vertices move by the same whole number, so the distances between them stay: 2.25 and 3.5
    // become 0.25 and 1.5. Truncation goes toward zero, so a minimum of -0.5 causes no move.
    os = static_cast<float>(Trunc(ms));
    ot = static_cast<float>(Trunc(mt));
  }
  for (int i = 0; i < n; ++i)
  {
    const float a = s[i] - os, b = t[i] - ot;
    out[i].st[0] = FloatBits(swapped ? b : a);
    out[i].st[1] = FloatBits(swapped ? a : b);
  }
}

// With blackIsWhite, a colour whose three channels all truncate to 0 is drawn white, so a vertex
// left without a colour still shows its texture. Alpha is never replaced.
void Colour(const GrVertex* v, bool blackIsWhite, Out* o)
{
  float r = v->r, g = v->g, b = v->b;
  if (blackIsWhite && Trunc(r) == 0 && Trunc(g) == 0 && Trunc(b) == 0)
    r = g = b = 255.0f;
  o->rgba[0] = Channel(r);
  o->rgba[1] = Channel(g);
  o->rgba[2] = Channel(b);
  o->rgba[3] = Channel(v->a);
}

// The common path of both triangle drawers. The screen flag admits the menu picture, applies the
// black-to-white rule, fixes the depth and ignores ps2draw_NoDivide.
FUZZ_NO_HOOKS void DrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c,
                                bool screen)
{
  if (!a || !b || !c)
    return;
  Texture tex;
  const bool found =
      screen && ps2draw_Menu.active ? FromMenu(&tex) : FromTmu(tex_GetCurrent(), &tex);
  if (!found)
    return;
  // Bound before Emit, so that the triangle's packet follows the texture's set-up.
  texBind(tex.entry);
  const GrVertex* v[3] = {a, b, c};
  Out out[3];
  TexCoords(v, 3, tex, !screen && ps2draw_NoDivide, out);
  for (int i = 0; i < 3; ++i)
  {
    Colour(v[i], screen, &out[i]);
    out[i].x = GsCoordinate(Trunc(ps2draw_ToScreenX(v[i]->x)));
    out[i].y = GsCoordinate(Trunc(ps2draw_ToScreenY(v[i]->y)));
    out[i].z = screen ? SCREEN_DEPTH : Depth(v[i]->z);
  }
  Emit((tex.entry->flags & TEX_TRANSLUCENT) ? TAG_TRIANGLE_BLEND : TAG_TRIANGLE, out, 3);
}

// Two screen triangles over a rectangle of the arcade screen with a menu picture.
void Picture(TextureEntry* entry, bool square, float x0, float x1, float yTop, float yBottom,
             float tTop, float tBottom, float alpha)
{
  // FromMenu finds its texture through the global state, so the picture is put there for two
  // triangles and the caller's state is restored afterwards. A null entry draws nothing and is
  // restored just the same.
  const Ps2MenuPicture saved = ps2draw_Menu;
  ps2draw_Menu.active = 1;
  ps2draw_Menu.entry = entry;
  ps2draw_Menu.square = square ? 1 : 0;
  GrVertex q[4]{};
  // Corners run around the rectangle, which lets the triangles 0-1-2 and 0-2-3 share the diagonal.
  // Arcade y grows upward, so yTop is the larger value.
  const float xs[4] = {x0, x1, x1, x0}, ys[4] = {yTop, yTop, yBottom, yBottom};
  const float ss[4] = {0.0f, 256.0f, 256.0f, 0.0f}, ts[4] = {tTop, tTop, tBottom, tBottom};
  for (int i = 0; i < 4; ++i)
  {
    q[i].x = xs[i], q[i].y = ys[i];
    q[i].r = q[i].g = q[i].b = 255.0f;
    q[i].a = alpha;
    q[i].s0 = ss[i], q[i].t0 = ts[i];
    q[i].oow = 1.0f;
  }
  ps2draw_ScreenTriangle(&q[0], &q[1], &q[2]);
  ps2draw_ScreenTriangle(&q[0], &q[2], &q[3]);
  ps2draw_Menu = saved;
}

// ---- the frame-buffer lock ----
uint16_t* s_lfb = nullptr;
// The size the buffer was allocated for; both are 0 when the allocation failed. The buffer is kept
// from one lock to the next.
uint32_t s_lfbWidth = 0, s_lfbHeight = 0;
bool s_locked = false;

// Every pixel written since the lock goes to the frame as a point.
void DrawStaged()
{
  gsPktOpen();
  gsPktOpenGifTag();
  // The GS keeps PRIM until it is written again, so the packets reopened in the loop do not repeat
  // it.
  gsPktWriteAD(g_gsPktPtr, gs::GS_PRIM, 0); // points, flat, untextured
  g_gsPktPtr += 16;
  const int32_t cx = static_cast<int32_t>(s_lfbWidth / 2),
                cy = static_cast<int32_t>(s_lfbHeight / 2);
  uint32_t pieces = 0;
  for (uint32_t y = 0; y < s_lfbHeight; ++y)
    for (uint32_t x = 0; x < s_lfbWidth; ++x)
    {
      uint16_t& p = s_lfb[y * s_lfbWidth + x];
      // Zero means not written, so a pixel stored as 0 leaves the frame as it was. A black point
      // needs a non-zero value such as 0x8000, whose top bit is not used as colour.
      if (p == 0)
        continue;
      // Five-bit channels widen by a shift of 3, red from the high bits: 0x7C00 gives red 248,
      // green 0 and blue 0.
      const uint64_t rgba = uint64_t{(p >> 10) & 31u} << 3 | uint64_t{(p >> 5) & 31u} << 11 |
                            uint64_t{p & 31u} << 19 | uint64_t{0x80} << 24;
      // Clearing each pixel as it is drawn hands the next lock an empty buffer without another
      // memset.
      p = 0;
      // The lock's origin is the lower left: row 0 is the bottom of the screen.
      const int32_t sx = static_cast<int32_t>(x) - cx;
      // For 448 rows cy is 224: row 0 lands on 223, the lowest line, and row 447 on -224.
      const int32_t sy = cy - 1 - static_cast<int32_t>(y);
      gsPktWriteAD(g_gsPktPtr, gs::GS_RGBAQ, rgba | uint64_t{FloatBits(1.0f)} << 32);
      gsPktWriteAD(g_gsPktPtr + 16, gs::GS_XYZ2,
                   GsCoordinate(sx) | uint64_t{GsCoordinate(sy)} << 16 | uint64_t{MAX_DEPTH} << 32);
      g_gsPktPtr += 32;
      if (++pieces == 1000)
      {
        // Keeps one GIF packet within its 15-bit loop count.
        gsPktCloseGifTag();
        gsPktClose();
        gsPktOpen();
        gsPktOpenGifTag();
        pieces = 0;
      }
    }
  gsPktCloseGifTag();
  gsPktClose();
}
} // namespace

// The arguments are dropped and no state changes; the other print-only entry points behave alike.
void grHints(int, uint32_t)
{
  debug_Print("grHints\n");
}
void grFogMode(int)
{
  debug_Print("grFogMode\n");
}
void grFogTable(const uint8_t*)
{
  debug_Print("grFogTable\n");
}
void grFogColorValue(uint32_t)
{
  debug_Print("grFogColorValue\n");
}
void grDepthMask(int)
{
  debug_Print("grDepthMask\n");
}
void grDrawLine(const GrVertex*, const GrVertex*)
{
  debug_Print("grDrawLine\n");
}
void grDrawTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
  ps2draw_Triangle(a, b, c);
}
void grDepthBiasLevel(int16_t)
{
  debug_Print("grDepthBiasLevel\n");
}
void grDepthBufferFunction(int)
{
  debug_Print("grDepthBufferFunction\n");
}
void grBufferClear(uint32_t, uint8_t, uint16_t)
{
  debug_Print("grBufferClear\n");
}
void grClipWindow(uint32_t, uint32_t, uint32_t, uint32_t)
{
  debug_Print("grClipWindow\n");
}

int grLfbLock(int, int, int writeMode, int origin, int, GrLfbInfo* info)
{
  debug_Print("grLfbLock\n");
  // Falls back to 640 by 448 while the settings hold no positive size.
  const uint32_t w = GSettings.width > 0 ? static_cast<uint32_t>(GSettings.width) : 640;
  const uint32_t h = GSettings.height > 0 ? static_cast<uint32_t>(GSettings.height) : 448;
  // A change of screen size replaces the buffer, so a pointer from an earlier lock must not be
  // kept.
  if (!s_lfb || s_lfbWidth != w || s_lfbHeight != h)
  {
    if (s_lfb)
      ee::HeapFree(s_lfb);
    s_lfb = static_cast<uint16_t*>(ee::HeapAllocAligned(64, size_t{w} * h * 2));
    s_lfbWidth = s_lfb ? w : 0;
    s_lfbHeight = s_lfb ? h : 0;
    if (s_lfb)
      std::memset(s_lfb, 0, size_t{w} * h * 2);
  }
  if (!s_lfb || !info)
    return 0;
  info->size = sizeof(GrLfbInfo);
  info->lfbPtr = ee::AddrOf(s_lfb);
  info->strideInBytes = s_lfbWidth * 2;
  // Mode and origin are only echoed back. DrawStaged reads one fixed layout, 5-5-5 pixels with row
  // 0 at the bottom.
  info->writeMode = static_cast<uint32_t>(writeMode);
  info->origin = static_cast<uint32_t>(origin);
  s_locked = true;
  return 1;
}

int grLfbUnlock(int, int)
{
  debug_Print("grLfbUnlock\n");
  // An unlock without a successful lock draws nothing, yet still returns 1.
  if (s_locked && s_lfb)
    DrawStaged();
  s_locked = false;
  return 1;
}

void grDitherMode(int)
{
  debug_Print("grDitherMode\n");
}
uint32_t grTexTextureMemRequired(uint32_t, TmuTexInfo*)
{
  debug_Print("grTexTextureMemRequired\n");
  return 0;
}
void grTexSource(int, uint32_t, uint32_t, TmuTexInfo*)
{
  debug_Print("grTexSource\n");
}
void grTexClampMode(int, int, int)
{
  debug_Print("grTexClampMode\n");
}
void grTexDownloadTable(int, int, void*)
{
  debug_Print("grTexDownloadTable\n");
}

void grTexDownloadMipMap(int, uint32_t, uint32_t, TmuTexInfo* info, TmuTexture* texture)
{
  if (!info || !texture)
    return;
  // The name field may fill its whole width without a terminator, so it is copied into a buffer
  // one byte longer. FromTmu later refuses an index outside the entry table.
  char name[sizeof(texture->name) + 1];
  std::memcpy(name, texture->name, sizeof(texture->name));
  name[sizeof(texture->name)] = '\0';
  info->portIndex = texLoad(name);
}

void grTexCombine(int, int, int, int, int, int, int)
{
  debug_Print("grTexCombine\n");
}
void grTexMipMapMode(int, int, int)
{
  debug_Print("grTexMipMapMode\n");
}
void grTexDetailControl(int, int, int, float)
{
  debug_Print("grTexDetailControl\n");
}
void grTexFilterMode(int, int, int)
{
  debug_Print("grTexFilterMode\n");
}
void grTexLodBiasValue(int, float)
{
  debug_Print("grTexLodBiasValue\n");
}
void grTexMultibase(int, int)
{
  debug_Print("grTexMultibase\n");
}
void grTexNCCTable(int, int)
{
  debug_Print("tex ncc table!\n");
}

// Maps arcade x 0-512 to offsets from the screen centre: at scale 1.25, 0 gives -320 and 512 gives
// 320.
float ps2draw_ToScreenX(float x)
{
  return ps2draw_ScaleX * (x - 256.0f);
}

// Flips the axis as well: at scale 1.12, y 0 gives 224 and y 400 gives -224.
float ps2draw_ToScreenY(float y)
{
  return ps2draw_ScaleY * (200.0f - y);
}

void vec4_Set(float* v, float a, float b, float c, float d)
{
  v[0] = a, v[1] = b, v[2] = c, v[3] = d;
}

void ps2draw_Triangle(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
  DrawTriangle(a, b, c, false);
}

void ps2draw_ScreenTriangle(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
  DrawTriangle(a, b, c, true);
}

// Draws the rectangle between two opposite corners. Positions are in 640 by 448 pixels, not the
// 512 by 400 of the triangles: corner (640, 448) is 320 and -224 before scaling.
void ps2draw_ScreenSprite(const GrVertex* a, const GrVertex* b)
{
  if (!a || !b)
    return;
  Texture tex;
  if (!(ps2draw_Menu.active ? FromMenu(&tex) : FromTmu(tex_GetCurrent(), &tex)))
    return;
  // For sprites a menu picture counts as 256 by 256 even when its square flag is clear.
  if (ps2draw_Menu.active)
    tex.w = tex.h = 256.0f;
  texBind(tex.entry);
  const GrVertex* v[2] = {a, b};
  Out out[2];
  TexCoords(v, 2, tex, false, out);
  for (int i = 0; i < 2; ++i)
  {
    Colour(v[i], true, &out[i]);
    out[i].x = GsCoordinate(ps2ScaleX(Trunc(v[i]->x - 320.0f)));
    out[i].y = GsCoordinate(ps2ScaleY(Trunc(224.0f - v[i]->y)));
    out[i].z = SCREEN_DEPTH;
  }
  Emit((tex.entry->flags & TEX_TRANSLUCENT) ? TAG_SPRITE_BLEND : TAG_SPRITE, out, 2);
}

void ps2draw_MenuBar(int line)
{
  if (line == 255)
    line = ps2draw_Menu.line;
  const float y = 32.0f * static_cast<float>(line);
  Picture(ps2draw_Pictures.opbar, true, 70.0f, 440.0f, 285.0f - y, 253.0f - y, 0.0f, 256.0f,
          128.0f);
}

void ps2draw_PadPicture()
{
  // Only a choice of 2 selects the second picture; any other value takes the first.
  TextureEntry* pad = ps2draw_Pictures.pad[ps2draw_Menu.padChoice == 2 ? 1 : 0];
  Picture(pad, false, 80.0f, 420.0f, 300.0f, 100.0f, 127.0f, 0.0f, 255.0f);
}

void ps2draw_PanelPicture()
{
  Picture(ps2draw_Pictures.panel, false, 54.0f, 457.0f, 350.0f, 40.0f, 256.0f, 0.0f, 200.0f);
}
