// waterdraw.cpp -- the water surface: visible range, rows, vertices with waves, colour, lights
// and texture coordinates, the strip patterns, the packet buffers and both waterfall passes.
#include "boat/sim/waterdraw.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/tws.h"
#include "boat/engine/view.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/xform.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/water.h"
#include "boat/sim/waterfall.h"
#include "port/texture.h"

namespace
{
namespace ee = console::ee;

// Draws the water surface of one frame together with its waterfalls. water_DrawVisible cuts the
// visible list down to a range of sectors, water_BuildRows lays cross rows over those sectors, and
// water_Draw turns the rows into lit, waving vertices, joins neighbouring rows into triangles and
// submits a packet. The steps pass their results through s_range and s_frame, so their order
// matters and a second call overwrites the first. water_InitDraw has to run before any drawing,
// because it fills the fraction and strip tables. water_UnloadDraw drops the packet buffers, and
// the next water_DrawVisible allocates them again.
struct Pattern
{
  int count;
  uint8_t tri[2 * WATERDRAW_MAX_ROW_VERTICES - 2][3];
};

bool s_allowed, s_on;
// Points at the caller's own array, which is not copied, so it must stay valid until
// water_SetTextures replaces it.
void** s_frames;
uint32_t s_frameCount;
TmuTexture* s_current;
void* s_fallTextures[4];
float s_fade;
void* s_buffers[WATERDRAW_BUFFERS];
int s_next;
bool s_markHeld;
ObjectMark s_mark;
// Indexed by vertex count, then vertex: entry [n][i] is i / (n - 1). water_BuildRows also reads it
// at row count plus one, up to 16, so the table must reach that far.
float s_fractions[WATERDRAW_MAX_ROW_VERTICES + 1][WATERDRAW_MAX_ROW_VERTICES];
// By (n / 2 - 1, m / 2 - 1).
Pattern s_patterns[WATERDRAW_MAX_ROW_VERTICES / 2][WATERDRAW_MAX_ROW_VERTICES / 2];
// Holds raw list entries, with the chain bits still in them, for water_BuildRows to test.
uint32_t s_range[WATERDRAW_MAX_SECTORS];
WaterFrame s_frame;
const Sector* s_camera;
// The chase camera's position, which decides the nearest row. The row count of a sector is
// measured from the centre of s_camera instead.
float s_refX, s_refZ;
bool s_warnedSectors, s_warnedRows, s_warnedVertices, s_warnedTriangles;

// Truncation toward zero that gives 0 for what no 32-bit integer holds.
int32_t Trunc(float v)
{
  // Written as a negated test so that NaN fails it too. Converting an out-of-range float to an
  // integer is undefined in C++, hence the check before the cast.
  if (!(v > -2147483520.0f && v < 2147483520.0f))
    return 0;
  return static_cast<int32_t>(v);
}

void Warn(bool& said, const char* text)
{
  if (!said)
    std::printf("%s", text);
  said = true;
}

// Fills the triangles between a row of n vertices, numbered 0 to n - 1, and the next row of m,
// numbered n to n + m - 1. Handled are 2 with 2 and counts that differ by two, each giving n + m -
// 2 triangles. Other pairs keep a count of 0, and a strip between such rows draws nothing.
void MakePattern(int n, int m, Pattern* p)
{
  p->count = 0;
  auto add = [p](int a, int b, int c)
  {
    p->tri[p->count][0] = static_cast<uint8_t>(a);
    p->tri[p->count][1] = static_cast<uint8_t>(b);
    p->tri[p->count][2] = static_cast<uint8_t>(c);
    ++p->count;
  };
  if (n == 2 && m == 2)
  {
    add(2, 3, 1);
    add(1, 0, 2);
  }
  else if (m == n - 2)
  {
    // The second row is shorter. For n = 4, m = 2 the triangles are (4,1,0), (4,2,1), (4,5,2) and
    // (5,3,2).
    int a = 0;
    for (int j = 0; j < m; ++j)
    {
      const int b = n + j;
      add(b, a + 1, a);
      ++a;
      // The middle vertex of the shorter row takes one more triangle, which uses up the longer
      // row's extra edge.
      if (j == (m - 1) / 2)
      {
        add(b, a + 1, a);
        ++a;
      }
      if (j != m - 1)
        add(b, b + 1, a);
    }
  }
  else if (m == n + 2)
  {
    // The mirrored case. For n = 2, m = 4 the triangles are (2,3,0), (3,1,0), (3,4,1) and (4,5,1).
    int b = n;
    for (int i = 0; i < n; ++i)
    {
      const int a = i;
      add(b, b + 1, a);
      ++b;
      if (i == n / 2)
      {
        add(b, b + 1, a);
        ++b;
      }
      if (i != n - 1)
        add(b, a + 1, a);
    }
  }
}

// A sector is hidden when all eight bounding points lie strictly behind one and the same plane. A
// point exactly on a plane counts as in front, and a box outside the view but behind no single
// plane is still drawn.
bool Hidden(const SectorCache* c, const float (*planes)[3], const float* eye)
{
  for (int k = 0; k < 4; ++k)
  {
    bool behind = true;
    for (int p = 0; p < 8 && behind; ++p)
    {
      const float* b = c->bounds + 3 * p;
      const float d = (b[0] - eye[0]) * planes[k][0] + (b[1] - eye[1]) * planes[k][1] +
                      (b[2] - eye[2]) * planes[k][2];
      behind = d < 0.0f;
    }
    if (behind)
      return true;
  }
  return false;
}

// The waterfalls filed in a sector.
template <typename Fn> void ForEachWaterfall(const Sector* s, Fn fn)
{
  const SectorCache* c = s ? s->cache.get() : nullptr;
  if (!c)
    return;
  for (auto* l = static_cast<const TwsLink*>(list_First(&c->waterfalls)); l;
       l = static_cast<const TwsLink*>(list_Next(&c->waterfalls, l)))
  {
    // fn runs before the next link is fetched, so it must not take the current link out of the
    // list.
    const TwsRecord* r = l->record.get();
    if (r && r->kind == TWS_WATERFALL && r->owner)
      fn(static_cast<Waterfall*>(r->owner.get()));
  }
}

// The corners are x, z pairs: 0-3 run along one side from start to end, 4-7 come back along the
// other side.
void CentreOf(const SectorCache* c, float* x, float* z)
{
  *x = 0.25f * (c->c[0] + c->c[2] + c->c[4] + c->c[6]);
  *z = 0.25f * (c->c[1] + c->c[3] + c->c[5] + c->c[7]);
}

float Clamp01(float v)
{
  // NaN fails both comparisons and becomes 0.
  return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
}

// Step 5 of the drawing: the vertex's colour from the drawing colour, the sector's grey level
// and the dynamic lights.
void LightVertex(const Sector* s, const float* p, bool lighting, float* rgb)
{
  float r, g, b, intensity;
  mesh3d_GetColor(&r, &g, &b, &intensity);
  // The sector's grey level replaces the drawing colour instead of scaling it.
  if (s->lightCount && s->light)
  {
    float grey;
    std::memcpy(&grey, reinterpret_cast<const uint8_t*>(s->light.get()) + 24, 4);
    r = g = b = grey;
  }
  if (lighting && mesh3d_PreparedTotal() > 0)
  {
    // Lights add their colour (kept blue, green, red) to the drawing colour.
    auto add = [&](const Light* l, float w)
    {
      r += l->litColor[2] * w;
      g += l->litColor[1] * w;
      b += l->litColor[0] * w;
    };
    for (int i = 0; i < mesh3d_PreparedCount(LIGHT_DIRECTIONAL); ++i)
      add(mesh3d_Prepared(LIGHT_DIRECTIONAL, i), 1.0f);
    for (int i = 0; i < mesh3d_PreparedCount(LIGHT_SPOT); ++i)
    {
      const Light* l = mesh3d_Prepared(LIGHT_SPOT, i);
      const float d[3] = {l->objectPos[0] - p[0], l->objectPos[1] - p[1], l->objectPos[2] - p[2]};
      const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      const float q = l->objectDir[0] * d[0] + l->objectDir[1] * d[1] + l->objectDir[2] * d[2];
      // A positive q keeps vertices on the side of the light opposite to objectDir. It also rules
      // out a d2 of 0, so the division below cannot divide by zero.
      if (!(d2 <= l->objectRange2) || !(q > 0.0f))
        continue;
      const float cone = q / std::sqrt(d2);
      // Raises the cone value to the 18th power by repeated squaring: 0.9 falls to about 0.15,
      // which fades the spot quickly towards its edge.
      const float c2 = cone * cone, c4 = c2 * c2, c8 = c4 * c4, c16 = c8 * c8;
      const float w = l->objectInvRange2 * (l->objectRange2 - l->falloff * d2) * c16 * c2;
      if (w >= 0.0f)
        add(l, w);
    }
    // A falloff above 1 turns a point light's weight negative inside its range: it then adds
    // nothing rather than taking light away.
    for (int i = 0; i < mesh3d_PreparedCount(LIGHT_POINT); ++i)
    {
      const Light* l = mesh3d_Prepared(LIGHT_POINT, i);
      const float d[3] = {l->objectPos[0] - p[0], l->objectPos[1] - p[1], l->objectPos[2] - p[2]};
      const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      if (!(d2 <= l->objectRange2))
        continue;
      // With a squared range of 100, its inverse 0.01 and a falloff of 1, a d2 of 25 gives 0.75.
      // With a falloff of 2, a d2 of 64 gives -0.28 and is dropped.
      const float w = l->objectInvRange2 * (l->objectRange2 - l->falloff * d2);
      if (w >= 0.0f)
        add(l, w);
    }
  }
  // Clamped only after all lights are summed, since the sum may pass 1.
  rgb[0] = Clamp01(r);
  rgb[1] = Clamp01(g);
  rgb[2] = Clamp01(b);
}
} // namespace

const WaterFrame& water_DrawnFrame()
{
  return s_frame;
}

// Turns a colour on the 0-255 scale into a byte with the bright part compressed: above 100 the
// slope is halved, so 190 gives 145 and 255 gives 177. Zero, negative and NaN inputs give 0.
uint8_t water_ColorByte(float x)
{
  if (!(x > 0.0f))
    return 0;
  const float v = x <= 100.0f ? x : 100.0f + (x - 100.0f) / 2.0f;
  return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
}

// Rows for a sector: one per 80 units of length, or per 200 with two players, less one per 200
// units of distance beyond 1000. A length of 800 gives 10 rows, and 7 at distance 1600. The result
// stays within 1 to 15.
int water_RowCount(float length, float distance, int twoPlayer)
{
  int n = Trunc(length / (twoPlayer ? 200.0f : 80.0f));
  if (n >= 2 && distance > 1000.0f)
    n = Trunc(static_cast<float>(n) - (distance - 1000.0f) / 200.0f);
  // The cap comes after the distance cut, so a long sector keeps 15 rows further out: 25 rows less
  // 5 is still capped to 15.
  if (n >= 16)
    n = 15;
  if (n <= 0)
    n = 1;
  return n;
}

// The nearest row gets the full count and each row away from it loses two vertices, down to 2.
// This step of two is what the strip patterns rely on.
int water_RowVertexCount(int row, int nearest)
{
  const int away = row > nearest ? row - nearest : nearest - row;
  const int c = away >= 8 ? 2 : WATERDRAW_MAX_ROW_VERTICES - 2 * away;
  return c < 2 ? 2 : c;
}

// Returns the triangle count and points tri at the shared table. Odd or out-of-range counts return
// 0 and leave tri unset, so callers should start it at null.
int water_StripPattern(int n, int m, const uint8_t (**tri)[3])
{
  if (n < 2 || m < 2 || n > WATERDRAW_MAX_ROW_VERTICES || m > WATERDRAW_MAX_ROW_VERTICES ||
      (n & 1) || (m & 1))
    return 0;
  const Pattern& p = s_patterns[n / 2 - 1][m / 2 - 1];
  if (tri)
    *tri = p.tri;
  return p.count;
}

void water_InitDraw()
{
  // Starts at 2, as a single vertex would divide by zero. The last fraction is exactly 1, so the
  // final vertex lands on the row's end.
  for (int n = 2; n <= WATERDRAW_MAX_ROW_VERTICES; ++n)
    for (int i = 0; i < n; ++i)
      s_fractions[n][i] = static_cast<float>(i) / static_cast<float>(n - 1);
  for (int a = 0; a < WATERDRAW_MAX_ROW_VERTICES / 2; ++a)
    for (int b = 0; b < WATERDRAW_MAX_ROW_VERTICES / 2; ++b)
      MakePattern(2 * a + 2, 2 * b + 2, &s_patterns[a][b]);
  s_allowed = s_on = false;
  s_fade = 0.0f;
  s_frames = nullptr;
  s_frameCount = 0;
  s_current = nullptr;
  for (void*& t : s_fallTextures)
    t = nullptr;
  for (void*& b : s_buffers)
    b = nullptr;
  s_next = 0;
  s_markHeld = false;
  s_mark = 0;
  s_frame.rowCount = s_frame.vertexCount = s_frame.triangleCount = s_frame.rangeCount = 0;
  s_frame.nearest = -1;
  s_frame.packet = 0;
  s_warnedSectors = s_warnedRows = s_warnedVertices = s_warnedTriangles = false;
}

// The buffers are only forgotten here; their memory goes back through the mark taken before they
// were allocated. s_markHeld makes a second call harmless.
void water_UnloadDraw()
{
  for (void*& b : s_buffers)
    b = nullptr;
  s_next = 0;
  if (s_markHeld)
  {
    if (s_mark != OBSYS_BAD_MARK)
      obsys_ReleaseMeshMem(s_mark);
    s_markHeld = false;
    s_mark = 0;
  }
}

// Withdrawing permission also switches the water off. Granting it does not switch it on; that
// takes water_SetReflections.
void water_AllowReflections(int allow)
{
  s_allowed = allow != 0;
  if (!s_allowed)
    s_on = false;
}

void water_SetReflections(int on)
{
  if (on && !s_allowed)
    return;
  s_on = on != 0;
}

int water_ReflectionsOn()
{
  return s_on;
}

void water_SetTextures(void** frames, int frameCount, void** waterfallTextures, int waterfallCount,
                       float)
{
  s_frames = frameCount > 0 ? frames : nullptr;
  s_frameCount = frameCount > 0 ? static_cast<uint32_t>(frameCount) : 0;
  // Keeps a texture of the previous set from being bound after the change.
  s_current = nullptr;
  // Slots without a supplied texture become null.
  for (int i = 0; i < 4; ++i)
    s_fallTextures[i] = waterfallTextures && i < waterfallCount ? waterfallTextures[i] : nullptr;
}

void** water_WaterfallTextures()
{
  return s_fallTextures;
}

void water_SetFade(float fade)
{
  s_fade = fade;
}

float water_GetFade()
{
  return s_fade;
}

void water_DrawSectorList(const uint32_t* sectors, uint32_t count, Sector*)
{
  for (uint32_t i = 0; sectors && i < count; ++i)
    ForEachWaterfall(sector_ListEntry(sectors[i]), waterfall_BuildSheet);
}

// Adds the cross row at fraction f of the sector, from 0 at its start edge to 1 at its end edge.
// The sector must have a cache and a water record, which water_BuildRows checks beforehand.
void water_AddRow(const Sector* s, float f, int chainStart, int chainEnd)
{
  if (s_frame.rowCount >= WATERDRAW_MAX_ROWS)
  {
    Warn(s_warnedRows, "WARNING: More than 255 rows of water in view; the farther ones are "
                       "not drawn.\n");
    return;
  }
  const SectorCache* c = s->cache.get();
  const WaterSectorRecord* r = water_Record(s);
  WaterRow& row = s_frame.rows[s_frame.rowCount];
  row.start[0] = c->c[0] + (c->c[2] - c->c[0]) * f;
  row.start[2] = c->c[1] + (c->c[3] - c->c[1]) * f;
  row.end[0] = c->c[6] + (c->c[4] - c->c[6]) * f;
  row.end[2] = c->c[7] + (c->c[5] - c->c[7]) * f;
  // Both ends share one height, so a row is level across the water before waves are added.
  row.start[1] = row.end[1] = c->base + (c->farHeight - c->base) * f;
  row.sector = s;
  // Opacity runs linearly along the sector: 0.5 to 1.0 at f = 0.5 gives 191. The value is limited
  // before the cast to a byte.
  const float a = 255.0f * (r->start.opacity + f * (r->end.opacity - r->start.opacity));
  row.alpha = static_cast<uint8_t>(a >= 255.0f ? 255 : (a > 0.0f ? Trunc(a) : 0));
  row.chainStart = chainStart ? 1 : 0;
  row.chainEnd = chainEnd ? 1 : 0;
  const float mx = 0.5f * (row.start[0] + row.end[0]) - s_refX;
  const float mz = 0.5f * (row.start[2] + row.end[2]) - s_refZ;
  const float d = std::sqrt(mx * mx + mz * mz);
  // The row whose midpoint is closest to the chase camera wins; on a tie the earlier one stays.
  if (s_frame.nearest < 0 || d < s_frame.nearestDistance)
  {
    s_frame.nearest = s_frame.rowCount;
    s_frame.nearestDistance = d;
  }
  ++s_frame.rowCount;
}

// Needs s_range, s_camera and the reference position set by water_DrawVisible. It rebuilds the row
// list from nothing and gathers the sectors' lights on the way.
void water_BuildRows()
{
  s_frame.rowCount = 0;
  s_frame.nearest = -1;
  s_frame.nearestDistance = 0.0f;
  float camX = 0.0f, camZ = 0.0f;
  const SectorCache* camera = s_camera ? s_camera->cache.get() : nullptr;
  if (camera)
    CentreOf(camera, &camX, &camZ);
  const bool lights = mesh3d_GetRenderMode() != 1;
  for (int i = 0; i < s_frame.rangeCount; ++i)
  {
    const uint32_t entry = s_range[i];
    Sector* s = sector_ListEntry(entry);
    const SectorCache* c = s ? s->cache.get() : nullptr;
    WaterSectorRecord* r = c ? water_Record(s) : nullptr;
    if (!r)
      continue;
    // Writes into the sector's record itself, so the water stays fully opaque at the edge where it
    // falls, beyond this frame too.
    if (r->flags & WATER_END_FALLS)
      r->end.opacity = 1.0f;
    if (lights)
      for (auto* l = static_cast<const TwsLink*>(list_First(&c->lights)); l;
           l = static_cast<const TwsLink*>(list_Next(&c->lights, l)))
        if (const TwsRecord* t = l->record.get(); t && t->owner)
          mesh3d_AddLight(&static_cast<WorldLight*>(t->owner.get())->light);
    // The vector between the midpoints of the two edges; its length is the sector's length for the
    // row count.
    const float sx = 0.5f * (c->c[0] + c->c[6]) - 0.5f * (c->c[2] + c->c[4]);
    const float sz = 0.5f * (c->c[1] + c->c[7]) - 0.5f * (c->c[3] + c->c[5]);
    float cx, cz;
    CentreOf(c, &cx, &cz);
    const float dx = cx - camX, dz = cz - camZ;
    const int n =
        water_RowCount(std::sqrt(sx * sx + sz * sz), std::sqrt(dx * dx + dz * dz), game_TwoPlayer);
    // Taking n values from the table for n + 1 leaves out fraction 1: n = 3 gives 0, 1/3 and 2/3.
    // The next sector's first row closes the gap.
    const float* fractions = s_fractions[n + 1];
    for (int k = 0; k < n; ++k)
      water_AddRow(s, fractions[k], k == 0 && (entry & WATER_CHAIN_START), 0);
    // A falling edge gets a closing row of its own at the sector's far height.
    if (r->flags & WATER_END_FALLS)
      water_AddRow(s, 1.0f, 0, 0);
    // The last sector has no follower to close it. A chain end also needs a closing row, marked so
    // that water_Draw does not join it to the next chain.
    if (i == s_frame.rangeCount - 1)
      water_AddRow(s, 1.0f, 0, 0);
    else if (entry & WATER_CHAIN_END)
      water_AddRow(s, 1.0f, 0, 1);
  }
}

void water_Draw()
{
  WaterFrame& fr = s_frame;
  fr.vertexCount = fr.triangleCount = 0;
  fr.packet = 0;
  if (fr.rowCount == 0)
    return;
  if (s_current)
    tex_Bind(s_current);
  const bool lighting = mesh3d_GetRenderMode() != 1;
  if (lighting)
    mesh3d_PrepareWorldLights();
  // Texture coordinates are measured from the first row's start, cut to whole units.
  const int32_t x0 = Trunc(fr.rows[0].start[0]), z0 = Trunc(fr.rows[0].start[2]);
  const auto frame = gameloop_FrameCounter;
  // Unsigned products wrap without undefined behaviour as the frame counter grows. In 16-bit
  // angles, 64 a frame makes a full turn in 1024 frames and 32 in 2048.
  const int32_t q1 = static_cast<int32_t>(frame * 64u), q2 = static_cast<int32_t>(frame * 32u);
  const Sector* current = nullptr;
  int rows = 0;
  for (int i = 0; i < fr.rowCount; ++i)
  {
    const WaterRow& row = fr.rows[i];
    const SectorCache* c = row.sector->cache.get();
    if (row.sector != current)
    {
      current = row.sector;
      // Must come before the vertices of the sector's rows, because water_GetWaveHeight works on
      // the current sector.
      water_SetCurrentSector(current);
      if (c->sameColor && c->colorA)
        sector_ApplyColor(c, 0.0f);
    }
    const int n = water_RowVertexCount(i, fr.nearest);
    if (!c->sameColor && c->colorA && c->colorB)
      sector_ApplyColor(c, 1.0f);
    // Checked before any vertex of the row is written. Only complete rows are counted in rows, so
    // the strips below never touch a missing one.
    if (fr.vertexCount + n > WATERDRAW_MAX_VERTICES)
    {
      Warn(s_warnedVertices, "WARNING: More than 1500 water vertices in view; the farther rows "
                             "are not drawn.\n");
      break;
    }
    fr.rowVertices[i] = n;
    // Rows with few vertices and the rows at chain ends stay flat.
    const bool waves = n >= 8 && !row.chainStart && !row.chainEnd;
    for (int j = 0; j < n; ++j)
    {
      const float t = s_fractions[n][j];
      WaterVertex& v = fr.vertices[fr.vertexCount++];
      std::memset(&v, 0, sizeof(v));
      v.pos[0] = row.start[0] + (row.end[0] - row.start[0]) * t;
      v.pos[2] = row.start[2] + (row.end[2] - row.start[2]) * t;
      v.pos[1] = row.start[1] + (waves ? water_GetWaveHeight(v.pos[0], v.pos[2], 1.0f) : 0.0f);
      float rgb[3];
      LightVertex(row.sector, v.pos, lighting, rgb);
      // A phase that varies with position, so the 15-unit sway of the texture differs from vertex
      // to vertex.
      const int32_t a = Trunc(111.0f * v.pos[0] + 230.0f * v.pos[2]);
      const auto wrap = [](int32_t p, int32_t o) {
        return static_cast<int32_t>((static_cast<uint32_t>(p) + static_cast<uint32_t>(o)) & 0xFFFF);
      };
      v.uv[0] = (v.pos[0] - static_cast<float>(x0) + 15.0f * math_Sin(wrap(q1, a))) / 256.0f;
      v.uv[1] = (v.pos[2] - static_cast<float>(z0) + 15.0f * math_Cos(wrap(q2, a))) / 256.0f;
      v.rgba[0] = water_ColorByte(255.0f * rgb[0]);
      v.rgba[1] = water_ColorByte(255.0f * rgb[1]);
      // Blue is scaled by 190, not 255, so at full light it ends at 145 against 177 for red and
      // green.
      v.rgba[2] = water_ColorByte(190.0f * rgb[2]);
      v.rgba[3] = static_cast<uint8_t>(row.alpha / 2);
    }
    ++rows;
  }
  // base is the index of row i's first vertex. It moves on even when no strip is made, or later
  // strips would use the wrong vertices.
  int base = 0;
  for (int i = 0; i + 1 < rows; ++i)
  {
    const int n = fr.rowVertices[i];
    if (!fr.rows[i].chainEnd)
    {
      const uint8_t(*tri)[3] = nullptr;
      const int k = water_StripPattern(n, fr.rowVertices[i + 1], &tri);
      // A strip is taken whole or not at all, and drawing stops at the first that does not fit.
      if (fr.triangleCount + k > WATERDRAW_MAX_TRIANGLES)
      {
        Warn(s_warnedTriangles, "WARNING: More than 499 water triangles in view; the farther "
                                "ones are not drawn.\n");
        break;
      }
      // Writes three full vertices per triangle, without sharing, as the packet builder is given a
      // plain triangle list.
      for (int t = 0; t < k; ++t)
        for (int e = 0; e < 3; ++e)
          fr.triangles[3 * (fr.triangleCount + t) + e] = fr.vertices[base + tri[t][e]];
      fr.triangleCount += k;
    }
    base += n;
  }
  void* buffer = s_buffers[s_next];
  if (!buffer || fr.triangleCount == 0)
    return;
  void* p =
      ps2mesh_BuildStripPackets(static_cast<uint32_t>(3 * fr.triangleCount), fr.triangles, buffer);
  if (!p)
    return;
  fr.packet = ps2mesh_UnlitWord(p);
  // Set only around the draw call, so other drawing does not see it.
  texWaterFlag = 1;
  ps2mesh_DrawWater(fr.packet);
  texWaterFlag = 0;
  // Moves on only after a packet was submitted, so a buffer is reused after the others have had
  // their turn.
  s_next = (s_next + 1) % WATERDRAW_BUFFERS;
}

// Entry point for a frame's water. The buffers are set up even while the water is switched off;
// everything after that needs s_on and a camera.
void water_DrawVisible(uint32_t waterList, uint32_t count, Sector* camera)
{
  // 1. The packet buffers, once after start-up or an unload.
  if (!s_markHeld)
  {
    // The mark has to precede the allocations, so that releasing it covers every buffer.
    s_mark = obsys_GetMeshMark();
    s_markHeld = true;
  }
  // A buffer that came back null is tried again on the next call.
  for (void*& b : s_buffers)
    if (!b)
    {
      // The allocation mode is shared with other code, so it is put back after each buffer.
      const int mode = ps2mesh_AllocMode;
      ps2mesh_AllocMode = 1;
      b = ps2mesh_BuildStripPackets(WATERDRAW_MAX_VERTICES, nullptr, nullptr);
      ps2mesh_AllocMode = mode;
    }
  s_frame.rangeCount = s_frame.rowCount = s_frame.vertexCount = s_frame.triangleCount = 0;
  s_frame.nearest = -1;
  s_frame.packet = 0;
  // Leaves before the waterfalls as well, so these are not drawn either.
  if (!s_on || !camera)
    return;
  // The camera sector's own visible list when the track data gave no water list.
  const uint32_t* list = waterList ? ee::HostPtr<const uint32_t>(waterList) : camera->visible.get();
  if (!waterList)
    count = camera->visibleCount;
  if (!list || count == 0)
    return;
  // 3-5.
  chasecam_GetPosition(&s_refX, nullptr, &s_refZ);
  // Has to run before water_Draw asks for wave heights.
  water_UpdatePhases();
  if (s_frames && s_frameCount)
    s_current = static_cast<TmuTexture*>(s_frames[gameloop_FrameCounter % s_frameCount]);
  // 6. The visible range.
  float planes[4][3];
  // Stays null without a current view; then planes is never read and no sector is culled by the
  // view.
  const float* eye = nullptr;
  if (view_Current)
  {
    gfx_RotatePlanesByView(planes, gfx_Projection.frustumNormals);
    eye = view_Current->invTrans;
  }
  auto hidden = [&](uint32_t entry)
  {
    const Sector* s = sector_ListEntry(entry);
    const SectorCache* c = s ? s->cache.get() : nullptr;
    return !c || (eye && Hidden(c, planes, eye));
  };
  // Only the two ends of the list are trimmed. With entries hidden, seen, hidden, seen, hidden,
  // the range is 1 to 3: the hidden one in the middle stays, so the rows on either side remain
  // connected.
  uint32_t first = 0;
  while (first < count && hidden(list[first]))
    ++first;
  if (first == count)
    return;
  uint32_t last = count - 1;
  // Stops at first at the latest, which is known to be visible.
  while (last > first && hidden(list[last]))
    --last;
  for (uint32_t i = first; i <= last; ++i)
  {
    if (s_frame.rangeCount >= WATERDRAW_MAX_SECTORS)
    {
      Warn(s_warnedSectors, "WARNING: More than 100 water sectors in view; the farther ones are "
                            "not drawn.\n");
      break;
    }
    s_range[s_frame.rangeCount++] = list[i];
  }
  // 7. The lights the rows gather stay in a range of their own.
  s_camera = camera;
  // Remembered here and set again after water_Draw, so later drawing gets its own lights back.
  const uint32_t range = mesh3d_GetLightRange();
  mesh3d_NextLightRange();
  water_BuildRows();
  water_Draw();
  mesh3d_SetLightRange(range);
  // 8.
  for (uint32_t i = 0; i < count; ++i)
    ForEachWaterfall(sector_ListEntry(list[i]), waterfall_DrawSheet);
}
