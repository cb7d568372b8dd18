// rend2d.cpp -- 2D element passes, rectangles, pictures and label strips.
#include "car/core/rend2d.h"

#include <cstring>

#include "car/core/gs.h"
#include "car/core/inst.h"
#include "car/core/pkt.h"
#include "car/core/res.h"
#include "car/core/services.h"
#include "car/core/tex.h"
#include "console/hw/gs_regs.h"

namespace gs = console::hw::gs;

// Draws flat screen-space shapes in three ways. The two element passes walk g_sprites and pass the
// elements they select to DrawElement, which sets the draw2d state and then issues a rectangle.
// The rectangle and picture functions build a GsPacket of their own. The strip functions write
// straight into the packet buffer at g_pktUsed, and must run as begin, vertices, close, because
// g_strip carries the position and vertex count between those calls and g_pktUsed moves on only at
// the close. A texture is selected before the packet or strip that uses it is begun.
int32_t g_drawCentreX = 320, g_drawCentreY = 224;
int32_t g_stripDepthIsZ = 0;
StripState g_strip;

namespace
{
// Register list of a textured vertex, read from the lowest nibble up: ST, RGBAQ, XYZF2. The
// quadwords of each vertex must follow in that order.
constexpr uint64_t PACKED_ST_RGBAQ_XYZF2 = 0x412;
constexpr uint32_t FRONT_Z = 16777000;

// Bit 15 marks the end of the packet and bit 46 makes the GS take prim from bits 47 up. The format
// bits stay 0, which is packed mode, so each register takes a whole quadword.
uint64_t GifTag(uint32_t nloop, uint32_t prim, uint32_t nreg)
{
  return nloop | uint64_t{1} << 15 | uint64_t{1} << 46 | uint64_t{prim} << 47 |
         uint64_t{nreg} << 60;
}

uint32_t Float(float f)
{
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

uint64_t St(float s, float t)
{
  return Float(s) | uint64_t{Float(t)} << 32;
}

// A depth as the packed XYZF2 word holds it (the 24-bit Z above four fraction bits).
uint64_t ZWord(float value)
{
  // Written as a negated test so that NaN also ends up at depth 0.
  if (!(value > 0.0f))
    return 0;
  // Without this limit the mask below would wrap: 16777216 * 16 is 2^28, which masks to 0 and
  // would turn the largest depth into the smallest.
  if (value >= static_cast<float>(0xFFFFFF))
    return uint64_t{0xFFFFFF} << 4;
  return static_cast<uint64_t>(value * 16.0f) & 0x0FFFFFFF;
}

uint64_t Xy(int x, int y)
{
  return static_cast<uint64_t>(gs_CoordX(x - g_drawCentreX) & 0xFFFF) |
         static_cast<uint64_t>(gs_CoordY(y - g_drawCentreY) & 0xFFFF) << 32;
}

// The two halves of a packed RGBAQ: red and green, then blue and alpha.
uint64_t Rgba(uint32_t r, uint32_t g)
{
  return r | uint64_t{g} << 32;
}

uint64_t RgbaHi(uint32_t b, uint32_t a)
{
  return b | uint64_t{a} << 32;
}

struct ColourBytes
{
  uint8_t c[4];
};

// The colour an element draws with (its bytes in record order).
ColourBytes ElementColour(const Sprite2D& e, const PictureRecord& picture)
{
  // White with the element's own alpha is the fallback. A palette replaces all four bytes, so the
  // element's alpha then no longer comes from here.
  ColourBytes out{{255, 255, 255, e.alpha}};
  if (e.palette)
  {
    std::memcpy(out.c, console::ee::HostPtr<uint8_t>(e.palette), 4);
    return out;
  }
  if (picture.paletteIndex < 0)
    return out;
  // Bits 10-15 of the picture id name the data-set slot: 0x0C05 gives slot 3. Six bits cannot go
  // past the 64 slots, so no range test is needed.
  const int slot = (e.pictureId >> 10) & 0x3F;
  const SetList<uint8_t>& palettes = g_plhdSets[slot];
  if (palettes.records && picture.paletteIndex < palettes.count)
    std::memcpy(out.c, palettes.records.get() + PLHD_RECORD_SIZE * picture.paletteIndex, 4);
  return out;
}

void DrawElement(Sprite2D& e, bool second)
{
  if (e.blend)
    draw2d_SetDepthLayer(e.blend);
  else
    draw2d_ClearState(16);
  if (e.flags & 0x4)
    draw2d_SetState(4);
  else
    draw2d_ClearState(4);
  if (e.width == 0 || e.height == 0)
    return;
  if (e.picture)
  {
    auto* picture = console::ee::HostPtr<PictureRecord>(e.picture);
    // Element positions are in units of two pixels. A picture's width and height are already
    // pixels, while a fill doubles them too: x 10 and width 50 clip a picture to 20-69 but a fill
    // to 20-119.
    const int x = 2 * e.x, y = 2 * e.y;
    draw2d_SetClip(x, y, x + e.width - 1, y + e.height - 1);
    const int w = e.srcRight - e.srcLeft + 1, h = e.srcBottom - e.srcTop + 1;
    if (e.alpha < 255)
      draw2d_SetAlpha(e.alpha);
    else
      draw2d_ClearState(32);
    const ColourBytes colour = ElementColour(e, *picture);
    draw2d_SetColor(colour.c);
    // The clamp is written back into the element and comes after h is taken, so the size on screen
    // is unchanged. It also keeps the flipped row computed below from going negative.
    if (e.srcBottom > picture->height - 1)
      e.srcBottom = static_cast<int16_t>(picture->height - 1);
    if (e.flags & 0x8)
      draw2d_SetState(8);
    else
      draw2d_ClearState(8);
    // Runs after the normal colour is set, so in the second pass this flag overrides palette and
    // white alike.
    if (second && (e.flags & 0x4000))
    {
      static const uint8_t special[4] = {0xFF, 0xFF, 0x00, 0xFF};
      draw2d_SetColor(special);
    }
    // With flag 8 the rows are counted from the other end: in a picture 64 high, a srcBottom of 15
    // starts at row 48.
    const int t = (e.flags & 0x8) ? picture->height - e.srcBottom - 1 : e.srcTop;
    draw2d_TexturedRect(picture, x, y, x + w - 1, y + h - 1, e.srcLeft, t);
    return;
  }
  if (e.alpha < 255)
  {
    draw2d_SetAlpha(e.alpha);
    draw2d_SetState(32);
  }
  else
    draw2d_ClearState(32);
  const int x0 = 2 * e.x, y0 = 2 * e.y, x1 = 2 * (e.x + e.width), y1 = 2 * (e.y + e.height);
  draw2d_SetClip(x0, y0, x1 - 1, y1 - 1);
  // A fill's palette word points at its four colour bytes; without one there is nothing to fill.
  if (e.palette)
    draw2d_FillRect(x0, y0, x1, y1, console::ee::HostPtr<uint8_t>(e.palette));
}

// Turns a quadword index into an address, or null when the frame is dropped or the index reaches
// the last quadword of the buffer. Callers must test the result before writing.
uint64_t* Room(uint64_t at)
{
  if (pkt_FrameDropped() || at >= PKT_BUFFER_QWC - 1)
    return nullptr;
  return reinterpret_cast<uint64_t*>(g_pktBase.get() + 16 * at);
}
} // namespace

// Draws fills without flag 0x10 and pictures with flag 0x2. rend_Draw2DElements tests the opposite
// of each, so no element is drawn by both passes.
void rend_Draw2DBackElements()
{
  for (int i = 0; i < g_spriteCount; ++i)
  {
    Sprite2D& e = g_sprites[i];
    if ((e.flags & (0x100 | 0x10 | 0x80)) || e.state != 0)
      continue;
    if (e.picture && !(e.flags & 0x2))
      continue;
    DrawElement(e, false);
  }
}

void rend_Draw2DElements()
{
  for (int i = 0; i < g_spriteCount; ++i)
  {
    Sprite2D& e = g_sprites[i];
    if ((e.flags & (0x100 | 0x2)) || e.state != 0)
      continue;
    if (e.flags & 0x80)
    {
      // A callback element: its picture word is the code to run, its palette word the argument.
      if (e.picture)
        reinterpret_cast<void (*)(uint32_t)>(static_cast<uintptr_t>(e.picture))(e.palette);
      continue;
    }
    if (!e.picture && !(e.flags & 0x10))
      continue;
    DrawElement(e, true);
  }
}

void rend_FillRect(int x0, int y0, int x1, int y1, int red, int green, int blue, int alpha,
                   float depth)
{
  const uint64_t zbuf = static_cast<uint64_t>(g_gsDrawEnv.depthPage) | uint64_t{0x31} << 24;
  GsPacket p(0);
  // For the fill the depth test passes everywhere and bit 32 of ZBUF_1 masks depth writes. The two
  // writes after the corners bring back the greater-or-equal test and depth writing.
  p.Ad(gs::GS_TEST_1, 0x30000);
  p.Ad(gs::GS_ZBUF_1, zbuf | uint64_t{1} << 32);
  p.Ad(gs::GS_ALPHA_1, alpha == 255 ? 0x7F00000048 : 0x7F00000044);
  // One loop of three registers: a colour, then two sprite corners. Bit 0x40 of the primitive
  // turns blending on, so a fill with alpha 255 is drawn opaque.
  p.Tag(GifTag(1, alpha == 255 ? 6 : 0x46, 3), 0x441);
  // An untextured fill uses its colour bytes at full range, but alpha is halved because the GS
  // counts 128 as 1.0: alpha 200 is sent as 100.
  p.Quad(static_cast<uint64_t>(red & 0xFF) | static_cast<uint64_t>(green & 0xFF) << 32,
         static_cast<uint64_t>(blue & 0xFF) | static_cast<uint64_t>((alpha & 0xFF) / 2) << 32);
  // A depth below the fills' base of 400 draws at 0.
  const uint64_t zw = depth > 400.0f ? ((static_cast<uint64_t>(depth) - 400) << 4) & 0x0FFFFFF0 : 0;
  p.Quad(Xy(x0, y0), zw);
  p.Quad(Xy(x1, y1), zw);
  p.BeginAd();
  p.Ad(gs::GS_TEST_1, 0x50000);
  p.Ad(gs::GS_ZBUF_1, zbuf);
  p.Close();
  tex_ForgetStates(); // TEST_1 and ZBUF_1 changed behind the texture states
}

void rend_TexturedRect(PictureRecord* picture, int, const RectCorner* corners, uint32_t colour)
{
  if (!picture || !picture->texture)
    return;
  auto* t = static_cast<TexRecord*>(picture->texture.get());
  tex_Use(t);
  const bool swapped = t->drawFlags & TEXD_SWAPPED;
  GsPacket p(0);
  // The four corners form a triangle fan, so the caller has to give them in order around the
  // outline.
  p.Tag(GifTag(4, (picture->pictureFlags & 1) ? 0x55 : 0x15, 3), PACKED_ST_RGBAQ_XYZF2);
  // Texture modulation treats 128 as full strength, so each byte is halved: 255 becomes 127, close
  // to the texture's own colour.
  const uint32_t b = (colour & 0xFF) / 2, g = ((colour >> 8) & 0xFF) / 2,
                 r = ((colour >> 16) & 0xFF) / 2, a = (colour >> 24) / 2;
  for (int i = 0; i < 4; ++i)
  {
    const RectCorner& c = corners[i];
    p.Quad(swapped ? St(c.v, c.u) : St(c.u, c.v), Float(1.0f));
    p.Quad(Rgba(r, g), RgbaHi(b, a));
    // Values up to 1 are a fraction of FRONT_Z, so 0.5 gives 8388500; anything larger is taken as
    // a depth already in Z units.
    const float z = c.z > 1.0f ? c.z : static_cast<float>(FRONT_Z) * c.z;
    p.Quad(Xy(static_cast<int>(c.x), static_cast<int>(c.y)), ZWord(z));
  }
  p.Close();
}

void rend_DrawPicture(TexRecord* texture, const PictureCorner* c0, const PictureCorner* c1)
{
  if (!texture)
    return;
  tex_Use(texture);
  const bool swapped = texture->drawFlags & TEXD_SWAPPED;
  // Despite their names, w and h are the whole parts of the smaller u and v. Subtracting them
  // moves the coordinates near zero and keeps their span: u of 3.25 and 4.25 become 0.25 and 1.25.
  const float w = static_cast<float>(static_cast<int>(c0->u < c1->u ? c0->u : c1->u));
  const float h = static_cast<float>(static_cast<int>(c0->v < c1->v ? c0->v : c1->v));
  GsPacket p(0);
  p.Tag(GifTag(2, (texture->drawFlags & TEXD_TRANSLUCENT) ? 0x56 : 0x16, 3), PACKED_ST_RGBAQ_XYZF2);
  for (const PictureCorner* c : {c0, c1})
  {
    p.Quad(swapped ? St(c->v, c->u) : St(c->u - w, c->v - h), Float(1.0f));
    uint32_t r = static_cast<uint32_t>(static_cast<int>(c->red)) & 0xFF;
    uint32_t g = static_cast<uint32_t>(static_cast<int>(c->green)) & 0xFF;
    uint32_t b = static_cast<uint32_t>(static_cast<int>(c->blue)) & 0xFF;
    if (r == 0 && g == 0 && b == 0)
      r = g = b = 255; // black draws the picture untinted
    const uint32_t a = static_cast<uint32_t>(static_cast<int>(c->alpha)) & 0xFF;
    p.Quad(Rgba(r / 2, g / 2), RgbaHi(b / 2, a / 2));
    const int x = static_cast<int>(c->x), y = static_cast<int>(c->y);
    // Uses a fixed centre, so changes to g_drawCentreX and g_drawCentreY do not move pictures. y
    // runs opposite to Xy: 0 gives +224 here, where Xy gives -224 with the default centre.
    p.Quad(static_cast<uint64_t>(gs_CoordX(x - 320) & 0xFFFF) |
               static_cast<uint64_t>(gs_CoordY(224 - y) & 0xFFFF) << 32,
           uint64_t{FRONT_Z} << 4);
  }
  p.Close();
}

// Lays out a DMA tag at start and a GIF tag after it, both with zero counts that rend_CloseStrip
// fills in. With a null picture the vertices are counted but not written, and the close discards
// the strip.
void rend_BeginStrip(PictureRecord* picture)
{
  g_strip = {};
  pkt_Ensure(PKT_PACKET_ROOM_QWC); // the strip is written in place: it cannot move once begun
  g_strip.start = g_pktUsed;
  g_strip.emitting = picture ? 1 : 0;
  g_strip.swapped = picture && picture->width < picture->height;
  g_strip.translucent = picture && (picture->pictureFlags & 1);
  uint64_t* tag = Room(g_strip.start);
  uint64_t* gif = Room(g_strip.start + 1);
  if (!tag || !gif)
  {
    g_strip.overflow = 1;
    return;
  }
  tag[0] = PKT_TAG_CNT;
  tag[1] = uint64_t{0x50000000} << 32;
  if (picture)
  {
    gif[0] = GifTag(0, g_strip.translucent ? 0x54 : 0x14, 3);
    gif[1] = PACKED_ST_RGBAQ_XYZF2;
  }
  else
  {
    gif[0] = GifTag(0, 0x04, 2);
    gif[1] = 0x41;
  }
}

void rend_EmitStripVertex(const StripVertex* v)
{
  const int i = g_strip.vertexCount++;
  if (!g_strip.emitting || g_strip.overflow)
    return;
  // Skips the two tag quadwords, then three per vertex: vertex 2 begins at start + 8.
  const uint64_t at = g_strip.start + 2 + 3 * static_cast<uint64_t>(i);
  uint64_t* st = Room(at);
  uint64_t* rgba = Room(at + 1);
  uint64_t* xyz = Room(at + 2);
  if (!st || !rgba || !xyz)
  {
    g_strip.overflow = 1; // no room for this vertex: the strip is dropped
    return;
  }
  st[0] = g_strip.swapped ? St(-v->v, -v->u) : St(v->u, v->v);
  st[1] = Float(1.0f);
  rgba[0] = Rgba(v->c[2] / 2u, v->c[1] / 2u);
  rgba[1] = RgbaHi(v->c[0] / 2u, v->c[3] / 2u);
  const auto clampAxis = [](float f)
  {
    const int n = math_ToI16(f);
    return n < -2048 ? -2048 : n > 2047 ? 2047 : n;
  };
  // The limit keeps the sum with 2048 within 0-4095, which fits the 12.4 fixed-point field. With
  // centre 320, screenX 330 gives 10, then 2058 * 16 = 32928.
  const int x = clampAxis(v->screenX - static_cast<float>(g_drawCentreX));
  const int y = clampAxis(v->screenY - static_cast<float>(g_drawCentreY));
  xyz[0] = static_cast<uint64_t>((x + 2048) * 16) | static_cast<uint64_t>((y + 2048) * 16) << 32;
  xyz[1] = ZWord(g_stripDepthIsZ ? v->depth : v->depth * static_cast<float>(FRONT_Z));
}

void rend_CloseStrip()
{
  const int perVertex = g_strip.emitting ? 3 : 2;
  const uint64_t n = static_cast<uint64_t>(perVertex) * static_cast<uint64_t>(g_strip.vertexCount);
  // Returning without moving g_pktUsed is what drops the strip: the next packet data overwrites
  // its quadwords.
  if (n == 0 || g_strip.overflow || !g_strip.emitting)
  {
    g_strip = {};
    return;
  }
  auto* tag = reinterpret_cast<uint64_t*>(g_pktBase.get() + 16 * g_strip.start);
  // The counts leave out the DMA tag itself. Four vertices give n = 12, so both counts are 13 and
  // g_pktUsed ends 14 past start.
  tag[0] = PKT_TAG_CNT | (n + 1);
  tag[1] = uint64_t{0x50000000 | static_cast<uint32_t>(n + 1)} << 32;
  tag[2] |= static_cast<uint64_t>(g_strip.vertexCount);
  g_pktUsed = g_strip.start + n + 2;
  g_strip = {};
}

// order must hold four entries; those outside 0 to count - 1 are skipped. work is not written,
// just advanced 32 bytes per vertex passed on, so order 0, 1, -1, 2 with count 3 returns work +
// 96.
uint8_t* rend_DrawStrip(PictureRecord* picture, uint8_t* work, const StripVertex* vertices,
                        int count, const int* order)
{
  if (!picture)
    return nullptr;
  // Must come before the strip begins: packet data added while a strip is open would start at the
  // same g_pktUsed and land on it.
  if (picture->texture)
    tex_Use(static_cast<TexRecord*>(picture->texture.get()));
  rend_BeginStrip(picture);
  for (int k = 0; k < 4; ++k)
  {
    if (order[k] < 0 || order[k] >= count)
      continue;
    rend_EmitStripVertex(&vertices[order[k]]);
    work += 32;
  }
  rend_CloseStrip();
  return work;
}
