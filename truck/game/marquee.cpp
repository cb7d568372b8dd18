// marquee.cpp -- MARQUIS: marquee layout in 65536 position units and its cut drawing.
#include "truck/game/marquee.h"

#include <cmath>
#include <cstring>

#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/level.h"
#include "truck/engine/mstack.h"
#include "truck/engine/obsys.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/xlucent.h"

// Runs a line of glyphs along one edge of a four-cornered panel, cutting the characters that cross
// either end. A 16-bit position covers the edge plus one text length before and after it, so the
// text can move from wholly outside one end to wholly outside the other. Setting a text strips its
// markers and computes the layout in these units; drawing turns each character's position into
// points on the panel, projects them and emits two triangles. The module must have found its glyph
// texture first: until then creating, changing and drawing are refused. The value here, when 1,
// sends the triangles through the clipper in camera space.
int marquis_bWorldClip = 0;
int Marquis_bEnabled = 0;
RenderState Marquis_RenderState;

namespace
{
constexpr int DEPTH_BIAS = 100;
constexpr float OVERLAY_DEPTH = 16777000.0f;

TmuTexture* s_glyphs = nullptr;
GrVertex s_vertices[4];
GrVertex* s_vertexList[4];

// Float to 16-bit as the layout converts: values at 2^31 or above lose 2^31 and keep the top
// bit; the low half taken.
uint16_t ToUnits(float v)
{
  // Negative values and NaN come here. The signed conversion keeps the low half, so -1 gives
  // 65535; NaN and values at or below -2^31 give 0, since converting them directly would be
  // undefined.
  if (!(v >= 0.0f))
    return static_cast<uint16_t>(static_cast<int32_t>(v > -2147483648.0f ? v : 0.0f));
  if (v >= 2147483648.0f)
  {
    const float rest = v - 2147483648.0f;
    return static_cast<uint16_t>(rest < 2147483648.0f ? static_cast<uint32_t>(rest) : 0u);
  }
  // Values past 65535 wrap: 65537 gives 1.
  return static_cast<uint16_t>(static_cast<uint32_t>(v));
}

// Needs a length above 0. Take an edge of 120, characters of size 1 and 4 of them: the span is
// 128, a unit 1/512 and a step 512. The text covers 2048 units, the edge 61440, and end is 63488.
// A character at 2048 starts on the first corner, one at 63488 on the second; the last 2048 units
// lie beyond the edge.
void Layout(Marquee* m)
{
  float d[3];
  for (int k = 0; k < 3; ++k)
    d[k] = m->corners[1][k] - m->corners[0][k];
  m->edgeLength = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k)
    m->direction[k] = m->edgeLength > 0.0f ? d[k] / m->edgeLength : 0.0f;
  m->span = m->edgeLength + 2.0f * m->characterSize * static_cast<float>(m->length);
  const float unit = m->span * (1.0f / 65536.0f);
  m->step = unit > 0.0f ? ToUnits(m->characterSize / unit) : 0;
  m->textSpan = static_cast<uint16_t>(m->step * m->length);
  const int16_t edgeUnits =
      unit > 0.0f ? static_cast<int16_t>(ToUnits(m->edgeLength / unit)) : int16_t{0};
  // The sum is taken modulo 65536, so an edge of 32768 units or more, negative as int16_t, still
  // gives the right end.
  m->end = static_cast<uint16_t>(m->textSpan + edgeUnits);
  // A step of 0 (a character tiny against its span) is laid out but draws nothing.
  m->inverseStep = m->step ? 1.0f / static_cast<float>(m->step) : 0.0f;
}

void Project(const Marquee* m, MarqueeCell* c)
{
  const uint32_t frame = gameloop_Clock.frameCounter;
  // Neighbouring characters share a cell, the right side of one being the left side of the next,
  // so it is projected once a frame. The first projection holds for the frame: points written to
  // the cell later wait until the frame counter changes.
  if (c->stamp == frame)
    return;
  c->stamp = frame;
  const GfxProjection& g = gfx_Projection;
  const float* points[2] = {c->first, c->second};
  for (int i = 0; i < 2; ++i)
  {
    // A screen-fixed marquee has its corners in camera space already; 12 bytes are the three
    // floats of a point.
    if (m->flags & MARQUEE_SCREEN_FIXED)
      std::memcpy(c->camera[i], points[i], 12);
    else
      gfx_WorldToView(c->camera[i], points[i]);
    const float z = c->camera[i][2];
    // A point at or behind the eye is not projected (its characters are not drawn).
    c->perspective[i] = z > 0.0f ? 1.0f / z : 0.0f;
    c->scale[i] = g.focal * c->perspective[i];
    // The 2D drawing's screen: 512 x 400 about (256, 200), y up; the projection's focal length
    // is in the GS's pixels.
    c->screen[i][0] = 256.0f + c->scale[i] * c->camera[i][0] / ps2draw_ScaleX;
    c->screen[i][1] = 200.0f + c->scale[i] * c->camera[i][1] / ps2draw_ScaleY;
  }
}

void Along(const float a[3], float t, const float dir[3], float out[3])
{
  for (int k = 0; k < 3; ++k)
    out[k] = a[k] + t * dir[k];
}

// f is the part of the character that shows, from 0 to 1. cutRight tells which side is missing:
// the right one at the edge's far end, the left one at its start.
void DrawGlyph(const Marquee* m, char ch, MarqueeCell* left, MarqueeCell* right, bool cutRight,
               float f)
{
  const int cell = marquis_Cell(ch);
  // A character without a glyph leaves a gap; the ones after it keep their places, because
  // positions count characters and not glyphs.
  if (cell < 0)
    return;
  Project(m, left);
  Project(m, right);
  // All four points have to be in front of the eye: one behind it has perspective 0, and its
  // screen place means nothing.
  if (!(left->camera[0][2] > 0.0f && left->camera[1][2] > 0.0f && right->camera[0][2] > 0.0f &&
        right->camera[1][2] > 0.0f))
    return;
  // The texture holds 8 glyphs of 32 units in a row, with t falling from 256. 'K' is cell 10,
  // column 2 of row 1: s runs from 64 to 96 and t from 224 to 192.
  const auto u = static_cast<float>(32 * (cell % 8));
  const auto v = static_cast<float>(256 - 32 * (cell / 8));
  // The texture is cut with the shape, so the glyph is not squeezed. With f at 0.25 a character
  // entering at the start shows its last 8 units, one leaving at the far end its first 8.
  const float sLeft = cutRight ? u : u + 32.0f * (1.0f - f);
  const float sRight = cutRight ? u + 32.0f * f : u + 32.0f;
  // The vertices go left first, left second, right first, right second; the triangles 0 1 2 and 1
  // 2 3 then fill the quad.
  const MarqueeCell* side[4] = {left, left, right, right};
  const int edge[4] = {0, 1, 0, 1};
  const float ss[4] = {sLeft, sLeft, sRight, sRight};
  const float ts[4] = {v, v - 32.0f, v, v - 32.0f};
  ClipVertex clip[4]{};
  for (int i = 0; i < 4; ++i)
  {
    GrVertex& g = s_vertices[i];
    const MarqueeCell* c = side[i];
    g.x = c->screen[edge[i]][0];
    g.y = c->screen[edge[i]][1];
    g.z = OVERLAY_DEPTH;
    g.ooz = OVERLAY_DEPTH;
    g.oow = c->perspective[edge[i]];
    g.s0 = ss[i], g.t0 = ts[i], g.oow0 = 1.0f;
    g.r = g.g = g.b = g.a = 255.0f;
    ClipVertex& k = clip[i];
    // The clipper gets the camera point along with the finished screen vertex, so both have to be
    // filled in before the choice of path below.
    std::memcpy(&k.x, c->camera[edge[i]], 12);
    k.s = ss[i], k.t = ts[i];
    k.r = k.g = k.b = k.a = 255.0f;
    k.screen = g;
  }
  if (marquis_bWorldClip == 1)
  {
    ClipVertex* a[3] = {&clip[0], &clip[1], &clip[2]};
    ClipVertex* b[3] = {&clip[1], &clip[2], &clip[3]};
    xlucent_ClipTriangleAffine(a, 15);
    xlucent_ClipTriangleAffine(b, 15);
    return;
  }
  GrVertex tri[6] = {s_vertices[0], s_vertices[1], s_vertices[2],
                     s_vertices[1], s_vertices[2], s_vertices[3]};
  gfx_DrawTriangleList(tri, 3);
  gfx_DrawTriangleList(tri + 3, 3);
}
} // namespace

// The glyph's cell in the texture, or -1 for a character that has none. 'A' to 'Z' take 0 to 25
// and the digits 26 to 35, so '7' is 33. Lower case is not folded to upper: 'a' to 'f' and '_'
// have glyphs of their own, and other small letters give -1.
int marquis_Cell(char c)
{
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= '0' && c <= '9')
    return 26 + c - '0';
  switch (c)
  {
  case 'a':
    return 36;
  case 'b':
    return 37;
  case 'd':
    return 38;
  case 'c':
    return 39;
  case 'e':
    return 53;
  case 'f':
    return 54;
  case '_':
    return 55;
  case '\'':
    return 56;
  case ' ':
    return 63;
  default:
    break;
  }
  // The order is the texture's: the 13 characters take cells 40 to 52, right below the 53 of 'e',
  // so one more at the end would collide.
  static const char punct[] = "!.:&\"/,-*+$?#";
  for (int i = 0; punct[i]; ++i)
    if (punct[i] == c)
      return 40 + i;
  return -1;
}

int marquis_ModuleInit()
{
  // The answer is 1 even when the glyph texture is absent; Marquis_bEnabled tells whether marquees
  // work.
  marquis_ModuleReset();
  RenderState& r = Marquis_RenderState;
  r = {};
  r.blendSrc = 1;
  r.blendDst = 5;
  const uint32_t combine[5] = {3, 1, 0, 1, 0};
  std::memcpy(r.alphaCombine, combine, sizeof(combine));
  std::memcpy(r.colorCombine, combine, sizeof(combine));
  r.alphaControlsLighting = 1;
  xlucent_RegisterState(&r);
  return 1;
}

void marquis_ModuleReset()
{
  // Off until the texture is found, so a reset without it leaves the entry points refusing their
  // work.
  Marquis_bEnabled = 0;
  s_glyphs =
      obsys_Exists("mststar1t20") ? static_cast<TmuTexture*>(obsys_Load("mststar1t20")) : nullptr;
  if (!s_glyphs)
  {
    debug_Print("MARQUIS: Could not locate texture. Marquis disabld\n");
    return;
  }
  for (int i = 0; i < 4; ++i)
  {
    s_vertexList[i] = &s_vertices[i];
    s_vertices[i].r = s_vertices[i].g = s_vertices[i].b = s_vertices[i].a = 255.0f;
  }
  Marquis_bEnabled = 1;
}

// The text runs from corner 0 to corner 1, with corners 3 and 2 as the other long edge. A new
// marquee has no text, and marquis_Draw answers -2 until it gets one.
Marquee* marquis_New(const float corners[4][3], uint16_t capacity, float characterSize)
{
  if (!Marquis_bEnabled || !corners)
    return nullptr;
  void* mark = level_GetMark();
  auto* m = static_cast<Marquee*>(level_AllocClearChecked(sizeof(Marquee) + 4));
  // One cell more than characters, since n characters have n + 1 sides.
  auto* cells = m ? static_cast<MarqueeCell*>(level_AllocClearChecked(
                        static_cast<uint32_t>(sizeof(MarqueeCell)) * (capacity + 1u)))
                  : nullptr;
  auto* text = cells ? static_cast<char*>(level_AllocClearChecked(capacity + 1u)) : nullptr;
  if (!text)
  {
    debug_Print("MARQUIS: New() failed. No memory\n");
    level_Release(mark);
    return nullptr;
  }
  // The heap keeps 4-byte blocks; the record holds pointers.
  if (reinterpret_cast<uintptr_t>(m) % alignof(Marquee))
    m = reinterpret_cast<Marquee*>(reinterpret_cast<uint8_t*>(m) + 4);
  *m = {};
  m->capacity = capacity;
  m->characterSize = characterSize;
  std::memcpy(m->corners, corners, sizeof(m->corners));
  m->cells = cells;
  m->text = text;
  m->position = MARQUEE_START_POSITION;
  for (int k = 0; k < 3; ++k)
    m->centre[k] = (corners[0][k] + corners[1][k] + corners[2][k] + corners[3][k]) / 4.0f;
  float d[3];
  for (int k = 0; k < 3; ++k)
    d[k] = corners[1][k] - corners[0][k];
  m->edgeLength = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < 3; ++k)
    m->direction[k] = m->edgeLength > 0.0f ? d[k] / m->edgeLength : 0.0f;
  // A stamp no early frame has, so that a fresh cell is not taken for one already projected.
  for (uint32_t i = 0; i <= capacity; ++i)
    cells[i].stamp = 0xFFFFFFFFu;
  return m;
}

int marquis_SetText(Marquee* m, const char* text)
{
  if (!Marquis_bEnabled || !text)
    return -1;
  if (!m)
    return -2;
  // Counts the raw text, markers included, so the stripped text below cannot overrun its space.
  if (std::strlen(text) > m->capacity)
    return -3;
  uint16_t n = 0;
  for (const char* p = text; *p; ++p)
  {
    // A '^' and the character after it are dropped: "^1AB" becomes "AB" with length 2. A '^' at
    // the very end just ends the text.
    if (*p == '^')
    {
      if (!p[1])
        break;
      ++p;
      continue;
    }
    m->text[n++] = *p;
  }
  m->text[n] = '\0';
  m->length = n;
  // A new length changes the span and with it the size of a unit, so an unchanged position can
  // mean another place on the panel.
  if (n > 0)
    Layout(m);
  return 0;
}

int marquis_SetPosition(Marquee* m, uint16_t position)
{
  if (!Marquis_bEnabled)
    return -1;
  if (!m)
    return -2;
  m->position = position;
  return 0;
}

uint16_t marquis_GetPosition(const Marquee* m)
{
  // 65535 is the failure answer but also a position that can be set; the two look alike here.
  return Marquis_bEnabled && m ? m->position : 0xFFFF;
}

uint16_t marquis_GetWidth(const Marquee* m)
{
  return Marquis_bEnabled && m ? static_cast<uint16_t>(m->length * m->step) : 0xFFFF;
}

uint16_t marquis_GetCentreOffset(const Marquee* m)
{
  if (!Marquis_bEnabled || !m)
    return 0xFFFF;
  // The position that puts the text's middle at the middle of the span: with 4 steps of 512 it is
  // 32767 - 1024 = 31743.
  return static_cast<uint16_t>(32767 - static_cast<uint16_t>(m->length * m->step) / 2);
}

uint16_t marquis_GetEnd(const Marquee* m)
{
  // The first position at which nothing is drawn any more: the first character is past the end and
  // the others lie further on.
  return Marquis_bEnabled && m ? static_cast<uint16_t>(m->end + 1) : 0xFFFF;
}

uint16_t marquis_GetLeadIn(const Marquee* m)
{
  return Marquis_bEnabled && m ? static_cast<uint16_t>(m->textSpan - m->length * m->step) : 0xFFFF;
}

int marquis_SetScreenFixed(Marquee* m)
{
  if (!Marquis_bEnabled || !m)
    return -1;
  m->flags |= MARQUEE_SCREEN_FIXED;
  return 0;
}

int marquis_Draw(Marquee* m)
{
  if (!m || !Marquis_bEnabled)
    return -1;
  if (m->length == 0)
    return -2;
  // Only a marquee without flags is tested, as a screen-fixed one has no world position to
  // compare.
  if (m->flags == 0 && view_SphereVisible(m->centre, 0.5f * m->edgeLength) == -1)
    return 0;
  if (m->step == 0)
    return 0;
  const float back = m->characterSize * static_cast<float>(m->length);
  float o1[3], o2[3];
  // The points of position 0 on both long edges, one text length before the corners. In the
  // example of Layout that is 4 before corner 0, and position 2048 adds 2048 / 512 = 4, back to
  // the corner.
  Along(m->corners[0], -back, m->direction, o1);
  Along(m->corners[3], -back, m->direction, o2);
  const bool fixed = (m->flags & MARQUEE_SCREEN_FIXED) != 0;
  if (Marquis_RenderState.texture)
    tex_Bind(Marquis_RenderState.texture.get());
  tex_Bind(s_glyphs);
  tex_SetClamp(s_glyphs, 0, 0);
  const int depthMode = fixed ? gfx_SetDepthMode(0) : 0;
  gfx_SetDepthBias(DEPTH_BIAS);
  const float unit = m->span * (1.0f / 65536.0f);
  const auto textSpan = static_cast<int32_t>(m->textSpan);
  const auto end = static_cast<int32_t>(m->end);
  const auto step = static_cast<int32_t>(m->step);
  for (int i = 0; i < m->length; ++i)
  {
    // Kept in 32 bits on purpose: past 65535 the sum stays beyond end instead of wrapping round to
    // the start of the edge.
    const int32_t p = static_cast<int32_t>(m->position) + i * step;
    if (p < textSpan - step || p > end)
      continue;
    MarqueeCell& a = m->cells[i];
    MarqueeCell& b = m->cells[i + 1];
    float f = 1.0f;
    bool cutRight = false;
    if (p < textSpan)
    {
      // Entering: the left side is held at the corner and the right side moves out. With step 512
      // and textSpan 2048, p 1664 gives f = 1 - 384 / 512 = 0.25.
      std::memcpy(a.first, m->corners[0], 12);
      std::memcpy(a.second, m->corners[3], 12);
      f = 1.0f - static_cast<float>(textSpan - p) * m->inverseStep;
      Along(a.first, f * m->characterSize, m->direction, b.first);
      Along(a.second, f * m->characterSize, m->direction, b.second);
    }
    else if (p > end - step)
    {
      // Leaving: the right side is held at the far corner. With end 63488, p 63104 gives f = 384 /
      // 512 = 0.75.
      Along(o1, static_cast<float>(p) * unit, m->direction, a.first);
      Along(o2, static_cast<float>(p) * unit, m->direction, a.second);
      std::memcpy(b.first, m->corners[1], 12);
      std::memcpy(b.second, m->corners[2], 12);
      f = static_cast<float>(end - p) * m->inverseStep;
      cutRight = true;
    }
    else
    {
      Along(o1, static_cast<float>(p) * unit, m->direction, a.first);
      Along(o2, static_cast<float>(p) * unit, m->direction, a.second);
      Along(a.first, m->characterSize, m->direction, b.first);
      Along(a.second, m->characterSize, m->direction, b.second);
    }
    DrawGlyph(m, m->text[i], &a, &b, cutRight, f);
  }
  // The depth mode was changed for a screen-fixed marquee only; the bias was set for both kinds,
  // so it is cleared for both.
  if (fixed)
    gfx_SetDepthMode(depthMode);
  gfx_SetDepthBias(0);
  return 0;
}
