// skid.cpp -- trail strips (see skid.h).
#include "truck/engine/skid.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/level.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/xlucent.h"

namespace
{
// The list code is told where a link sits inside an element. Points link at this offset, strips at
// offset 0 for the free and sector lists, and at the closed link's offset for the closed list. A
// change to the structures must keep these in step, which the assertion below enforces.
constexpr uint32_t POINT_LINK = offsetof(SkidPoint, link);
constexpr uint32_t CLOSED_LINK = offsetof(SkidStrip, closedLink);
static_assert(POINT_LINK == 92 && CLOSED_LINK == 8);
// Strips undrawn this many frames are freed.
constexpr uint32_t UNDRAWN_FRAMES = 11;
// A whole number of repeats for each t extent in Extents: 4096 is 16 times 256 and 128 times 32.
// Taking it off t therefore leaves the picture unchanged.
constexpr float T_WRAP = 4096.0f;
constexpr int CLIP_VERTICES = 40;

// A point is linked in one place at a time, either the free points or one strip. A strip has two
// links, so it can stay filed in its sector, and be drawn, while it also waits on the closed list
// to be recycled.
struct State
{
  List freePoints, freeStrips, closed;
  float spacing = 0.0f, spacing2 = 0.0f;
  bool on = false;
  // While drawing.
  int lastKind = 0;
  uint32_t lastDepthStyle = 0;
  TmuTexture* lastTexture = nullptr;
  int savedBias = 0, savedMode = 0;
  uint32_t triangles = 0;
  GrVertex last[3]{};
};
State s;

float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Distance2(const float* a, const float* b)
{
  const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  return Dot(d, d);
}

uint32_t Now()
{
  return frame_GetCounter();
}

SkidPoint* First(const SkidStrip* strip)
{
  return static_cast<SkidPoint*>(list_First(&strip->points));
}

SkidPoint* Next(const SkidStrip* strip, const SkidPoint* p)
{
  return static_cast<SkidPoint*>(list_Next(&strip->points, p));
}

bool Animates(const SkidStyle* style)
{
  return style->fadeRate != 0.0f || style->growRate != 0.0f;
}

// The head of a list has no previous link, so a null link alone does not prove that the strip is
// absent. The comparison with the head covers that case.
bool OnClosedList(SkidStrip* strip)
{
  return strip->closedLink.previous || list_GetHead(&s.closed) == strip;
}

// Null for a missing sector or one without a cache. NewStrip then refuses to make a strip, and the
// other callers skip the sector.
List* StripsOf(Sector* sector)
{
  return sector != nullptr && sector->cache ? &sector->cache->lists[SECTOR_LIST_SKIDS] : nullptr;
}

void RemovePoint(SkidStrip* strip, SkidPoint* p)
{
  list_Remove(&strip->points, p);
  list_AddHead(&s.freePoints, p);
}

// Returns the points to the pool and takes the strip off its sector and closed lists, leaving it
// on no list. The caller must then reuse it or put it on the free strips. Unfiling has to come
// first, since the sector and free lists share the link at offset 0.
void DetachStrip(SkidStrip* strip)
{
  while (auto* p = static_cast<SkidPoint*>(list_RemoveHead(&strip->points)))
    list_AddHead(&s.freePoints, p);
  if (List* l = StripsOf(strip->sector.get()))
    list_Remove(l, strip);
  if (OnClosedList(strip))
    list_Remove(&s.closed, strip);
}

// Parts the strip from its producer by clearing the producer's pointer through the slot, so the
// slot's memory must stay valid while the strip is open. The strip stays in its sector and goes on
// being drawn. Adding at the tail keeps the closed list in order of closing, which Recycle relies
// on. A strip without a slot is left as it is, so closing twice does no harm.
void CloseStrip(SkidStrip* strip)
{
  if (!strip->slot)
    return;
  *strip->slot = nullptr;
  strip->slot = nullptr;
  list_AddTail(&s.closed, strip);
}

// Closing comes first so that the producer's pointer is cleared before the strip is reused. That
// puts an open strip on the closed list for a moment, and DetachStrip takes it off again.
void FreeStrip(SkidStrip* strip)
{
  CloseStrip(strip);
  DetachStrip(strip);
  list_AddHead(&s.freeStrips, strip);
}

// The oldest closed strip detached, or null.
SkidStrip* Recycle()
{
  auto* oldest = static_cast<SkidStrip*>(list_GetHead(&s.closed));
  if (oldest != nullptr)
    DetachStrip(oldest);
  return oldest;
}

// Takes a free strip, or else the one closed longest ago, even if it could still be seen. The
// sector's list is looked up before anything is taken, so a failure there costs no strip. Open
// strips are not recycled, so null comes back when the pool holds nothing else.
SkidStrip* NewStrip(Sector* sector, Ptr32<SkidStrip>* slot, int kind)
{
  List* filed = StripsOf(sector);
  if (filed == nullptr)
    return nullptr;
  auto* strip = static_cast<SkidStrip*>(list_RemoveHead(&s.freeStrips));
  if (strip == nullptr)
    strip = Recycle();
  if (strip == nullptr)
    return nullptr;
  *strip = SkidStrip{};
  strip->sector = sector;
  strip->slot = slot;
  strip->kind = static_cast<uint8_t>(kind);
  strip->lastUpdate = Now();
  if (slot != nullptr)
    *slot = strip;
  list_Init(&strip->points, POINT_LINK);
  list_AddHead(filed, strip);
  return strip;
}

// Adds a point, letting it replace the last one on an even run. With A and B in the strip and C of
// the same unanimated style, with side and up within about 8 degrees of B's, B goes and the strip
// is A, C. At least two points are needed so that the run keeps its start.
void AppendPoint(SkidStrip* strip, SkidPoint* point)
{
  const SkidStyle* style = point->style.get();
  auto* last = static_cast<SkidPoint*>(list_GetTail(&strip->points));
  if (strip->points.count >= 2 && !Animates(style) && last->style == point->style &&
      Dot(last->side, point->side) > 0.99f && Dot(last->up, point->up) > 0.99f)
  {
    // The new point takes over the old directions, so later points are compared with the start of
    // the run. Otherwise a slow curve could pass the test at each step and be flattened
    // altogether.
    std::memcpy(point->side, last->side, 12);
    std::memcpy(point->up, last->up, 12);
    RemovePoint(strip, last);
    // The new tail's stored length led to the removed point. Zero makes Spaced measure it again.
    static_cast<SkidPoint*>(list_GetTail(&strip->points))->segment = 0.0f;
  }
  list_AddTail(&strip->points, point);
  strip->lastPointFrame = Now();
}

// The producer's part of an update: 1 when the strip goes on.
int ProducerCheck(SkidStrip* strip)
{
  if (!strip->slot)
  {
    if (strip->points.count >= 2)
      return 1;
    FreeStrip(strip);
    return 0;
  }
  // A point added this frame keeps the strip open, even with fewer than two points. A producer
  // that adds none in a frame has its strip closed, or freed if too short, at the next check.
  if (strip->lastPointFrame == Now())
    return 1;
  if (strip->points.count < 2)
  {
    FreeStrip(strip);
    return 0;
  }
  CloseStrip(strip);
  return 1;
}

// Ages the strip before it is drawn. Zero means that it must not be drawn, and often that it has
// been freed, so the caller must not touch it afterwards.
int UpdateStrip(SkidStrip* strip)
{
  if (!s.on)
    return 0;
  const uint32_t now = Now();
  if (!(strip->flags & SKIDSTRIP_PERSISTENT))
  {
    // Checked just when a draw is attempted: a strip last drawn in frame 100 survives at 110 and
    // is freed at 111. Unsigned subtraction stays right when the counter wraps.
    const uint32_t elapsed = now - strip->lastUpdate;
    strip->lastUpdate = now;
    if (elapsed >= UNDRAWN_FRAMES)
    {
      FreeStrip(strip);
      return 0;
    }
  }
  if (strip->flags & SKIDSTRIP_ANIMATED)
  {
    // The flag is cleared and set again by each point that still fades or grows. Once all have
    // settled it stays off, and later updates skip this walk.
    strip->flags &= static_cast<uint16_t>(~SKIDSTRIP_ANIMATED);
    SkidPoint* prev = nullptr;
    for (SkidPoint* p = First(strip); p != nullptr;)
    {
      SkidPoint* next = Next(strip, p);
      const SkidStyle* style = p->style.get();
      float dt = 0.0f;
      bool stepped = false;
      if (style->fadeRate != 0.0f && p->intensity > style->floor)
      {
        strip->flags |= SKIDSTRIP_ANIMATED;
        dt = static_cast<float>(now - p->time);
        p->time = now;
        stepped = true;
        // Fading stops at the style's floor. With intensity 0.5, a rate of 0.01 and 10 frames
        // gone, the point drops to 0.4. A floor above the cutoff leaves a lasting mark, while one
        // at or below it lets the point be removed.
        p->intensity = std::fmax(p->intensity - style->fadeRate * dt, style->floor);
        if (p->intensity <= style->cutoff)
        {
          if (prev != nullptr)
            prev->segment = 0.0f;
          RemovePoint(strip, p);
          p = next;
          continue;
        }
      }
      if (style->growRate != 0.0f)
      {
        strip->flags |= SKIDSTRIP_ANIMATED;
        // A fading step has already moved the point's time to now, so its elapsed time is reused.
        // Measuring again would give zero and stop the growth.
        if (!stepped)
        {
          dt = static_cast<float>(now - p->time);
          p->time = now;
        }
        p->halfWidth += style->growRate * p->halfWidth * dt;
        p->dirty = 1;
      }
      prev = p;
      p = next;
    }
  }
  return ProducerCheck(strip);
}

// A point reached by the walk: its callback, and a moved point's lengths to be measured again.
void Reach(SkidPoint* p, SkidPoint* before)
{
  if (p->callback)
    reinterpret_cast<SkidPointCallback>(p->callback.get())(p);
  if (p->dirty)
  {
    p->segment = 0.0f;
    if (before != nullptr)
      before->segment = 0.0f;
  }
}

// The point after p farther than the spacing from it, those nearer removed; its length in p.
SkidPoint* Spaced(SkidStrip* strip, SkidPoint* p)
{
  SkidPoint* q = Next(strip, p);
  while (q != nullptr)
  {
    Reach(q, p);
    if (p->segment != 0.0f)
      return q;
    const float d2 = Distance2(p->position, q->position);
    if (d2 > s.spacing2)
    {
      p->segment = std::sqrt(d2);
      return q;
    }
    SkidPoint* after = Next(strip, q);
    RemovePoint(strip, q);
    q = after;
  }
  return nullptr;
}

// Makes the two edge vertices at a point, projected and ready to draw. Corners are recomputed for
// a dirty point and otherwise kept, but lighting and projection are done at each call. Order 0
// gives left then right, order 1 the reverse.
void BuildPair(SkidPoint* p, float t, float sExtent, int order, ClipVertex out[2])
{
  if (p->dirty)
  {
    for (int k = 0; k < 3; ++k)
    {
      p->left[k] = p->position[k] - p->halfWidth * p->side[k];
      p->right[k] = p->position[k] + p->halfWidth * p->side[k];
    }
    p->dirty = 0;
  }
  float colour[3] = {255.0f, 255.0f, 255.0f};
  if (!(p->style->flags & SKIDSTYLE_UNLIT))
  {
    float lit[4];
    mesh3d_LightPointUnitNormal(p->position, p->up, lit, 1);
    for (int k = 0; k < 3; ++k)
    {
      const float c = std::fmin(std::fmax(lit[2 - k], 0.0f), 1.0f);
      // Brightens the middle tones while keeping both ends: 0.5 becomes 0.75, and 0 and 1 stay.
      // The light's components are read in reverse order.
      colour[k] = (2.0f * c - c * c) * 255.0f;
    }
  }
  const float* corner[2] = {p->left, p->right};
  const float s0[2] = {0.0f, sExtent};
  for (int i = 0; i < 2; ++i)
  {
    const int c = order == 0 ? i : 1 - i;
    // Raised by 2.0 so that the strip lies above the surface its points were placed on.
    const float lifted[3] = {corner[c][0], corner[c][1] + 2.0f, corner[c][2]};
    ClipVertex& v = out[i];
    v = ClipVertex{};
    gfx_WorldToView(&v.x, lifted);
    v.s = s0[c];
    v.t = t;
    v.r = colour[0], v.g = colour[1], v.b = colour[2];
    v.a = p->intensity * 255.0f;
    xlucent_Project(&v, 10000.0f);
  }
}

float PlaneDot(int plane, const ClipVertex* v)
{
  const float* n = gfx_Projection.clipNormals[plane];
  return n[0] * v->x + n[1] * v->y + n[2] * v->z;
}

// Returns -1 when all three vertices are outside one plane, otherwise the mask of the planes that
// still cut the triangle. With mask 5, no vertex outside plane 0 and one outside plane 2, the
// result is 4. Zero means that no clipping is needed.
int ClassifyTriangle(ClipVertex* const tri[3], int mask)
{
  for (int plane = 0; plane < 4; ++plane)
  {
    if (!(mask & (1 << plane)))
      continue;
    int outside = 0;
    for (int i = 0; i < 3; ++i)
      outside += PlaneDot(plane, tri[i]) < 0.0f;
    if (outside == 3)
      return -1;
    if (outside == 0)
      mask &= ~(1 << plane);
  }
  return mask;
}

void Emit(const GrVertex* a, const GrVertex* b, const GrVertex* c)
{
  grDrawTriangle(a, b, c);
  ++s.triangles;
  s.last[0] = *a, s.last[1] = *b, s.last[2] = *c;
}

// The triangle clipped against the mask's planes and drawn as a fan.
void ClipDraw(ClipVertex* const tri[3], int mask)
{
  ClipVertex buffers[2][CLIP_VERTICES];
  ClipVertex* in = buffers[0];
  ClipVertex* out = buffers[1];
  int n = 3;
  for (int i = 0; i < 3; ++i)
  {
    // Copies are clipped because the caller uses its vertices again for the next triangle or
    // segment. Colours come from the projected vertex, the same ones an unclipped triangle is
    // drawn with.
    in[i] = *tri[i];
    in[i].r = tri[i]->screen.r, in[i].g = tri[i]->screen.g, in[i].b = tri[i]->screen.b;
    in[i].a = tri[i]->screen.a;
  }
  for (int plane = 0; plane < 4; ++plane)
  {
    if (!(mask & (1 << plane)))
      continue;
    int m = 0;
    for (int i = 0; i < n && m < CLIP_VERTICES; ++i)
    {
      const ClipVertex& a = in[i];
      const ClipVertex& b = in[(i + 1) % n];
      const float da = PlaneDot(plane, &a) - 1e-8f, db = PlaneDot(plane, &b) - 1e-8f;
      if (da > 0.0f)
        out[m++] = a;
      if ((da > 0.0f) != (db > 0.0f) && m < CLIP_VERTICES)
      {
        // The share of the way from a to b at which the plane is met: distances of 3 and -1 give
        // 0.75. The signs differ here, so the divisor cannot be zero.
        const float f = da / (da - db);
        ClipVertex& v = out[m++];
        v = ClipVertex{};
        const float* fa = &a.x;
        const float* fb = &b.x;
        float* fv = &v.x;
        // Interpolates nine consecutive floats starting at x, so their order in ClipVertex
        // matters. The screen part is not interpolated, which is why all the vertices are
        // projected again below.
        for (int k = 0; k < 9; ++k)
          fv[k] = fa[k] + f * (fb[k] - fa[k]);
      }
    }
    if (m == 0)
      return;
    n = m;
    ClipVertex* swap = in;
    in = out;
    out = swap;
  }
  if (n < 3)
    return;
  for (int i = 0; i < n; ++i)
    xlucent_Project(&in[i], 0.0f);
  for (int i = 1; i + 1 < n; ++i)
    Emit(&in[0].screen, &in[i].screen, &in[i + 1].screen);
}

void DrawTriangle(ClipVertex* a, ClipVertex* b, ClipVertex* c, int mask)
{
  ClipVertex* const tri[3] = {a, b, c};
  if (mask != 0)
    mask = ClassifyTriangle(tri, mask);
  if (mask < 0)
    return;
  if (mask == 0)
    Emit(&a->screen, &b->screen, &c->screen);
  else
    ClipDraw(tri, mask);
}

// The texture's s and t extents by its aspect code.
void Extents(const TmuTexture* texture, float* sExtent, float* tExtent)
{
  static constexpr float S[7] = {256, 256, 256, 256, 128, 64, 32};
  static constexpr float T[7] = {32, 64, 128, 256, 256, 256, 256};
  const int a = texture != nullptr ? texture->info.aspect : 3;
  const int i = a >= 0 && a <= 6 ? a : 3;
  *sExtent = S[i];
  *tExtent = T[i];
}

// The render state for a segment starting at p: depth mode and texture on change.
void SegmentState(const SkidStyle* style)
{
  const uint32_t depthStyle = style->flags & SKIDSTYLE_DEPTH_MODE_1;
  if (depthStyle != s.lastDepthStyle)
  {
    s.lastDepthStyle = depthStyle;
    gfx_SetDepthMode(depthStyle ? 1 : 2);
  }
  TmuTexture* texture = style->texture.get();
  if (texture != nullptr && texture != s.lastTexture)
  {
    s.lastTexture = texture;
    tex_Bind(texture);
    tex_SetClamp(texture, 0, 1);
  }
}
} // namespace

// Takes both pools from level memory and switches the system on as its last step, so after a
// failure the other calls do nothing. The sectors' caches must already be in place, since a sector
// without one is skipped and its list is not set up.
int skid_Init(uint32_t strips, uint32_t points, float spacing)
{
  skid_Clear();
  const uint64_t bytes =
      uint64_t{sizeof(SkidStrip)} * strips + uint64_t{sizeof(SkidPoint)} * points;
  if (level_BytesFree() < bytes)
    return 0;
  auto* stripPool = static_cast<SkidStrip*>(level_AllocNoCheck(sizeof(SkidStrip) * strips));
  auto* pointPool = static_cast<SkidPoint*>(level_AllocNoCheck(sizeof(SkidPoint) * points));
  if ((strips != 0 && stripPool == nullptr) || (points != 0 && pointPool == nullptr))
    return 0;
  for (uint32_t i = 0; i < strips; ++i)
  {
    stripPool[i] = SkidStrip{};
    list_AddTail(&s.freeStrips, &stripPool[i]);
  }
  for (uint32_t i = 0; i < points; ++i)
  {
    pointPool[i] = SkidPoint{};
    list_AddTail(&s.freePoints, &pointPool[i]);
  }
  s.spacing = spacing;
  s.spacing2 = spacing * spacing;
  for (uint32_t i = 0; sector_Array != nullptr && i < sector_Count; ++i)
    if (List* l = StripsOf(&sector_Array[i]))
      list_Init(l, 0);
  s.on = true;
  return 1;
}

// Forgets the pools without returning memory or clearing the producers' slots. The sectors' lists
// are left to skid_Init.
void skid_Clear()
{
  list_Init(&s.freePoints, POINT_LINK);
  list_Init(&s.freeStrips, 0);
  list_Init(&s.closed, CLOSED_LINK);
  s.spacing = s.spacing2 = 0.0f;
  s.on = false;
}

int skid_EngineInit()
{
  skid_Clear();
  return 1;
}

// Returns a point that is on no list, which the caller must hand to skid_AddPoint or it is lost to
// the pool. Intensity is raised to the style's floor first, and null comes back if it still does
// not exceed the cutoff. When the pool is empty, the strips closed longest ago give up their
// points.
SkidPoint* skid_NewPoint(SkidStyle* style, const float* position, const float* side,
                         const float* up, float intensity, float halfWidth)
{
  if (!s.on || style == nullptr)
    return nullptr;
  intensity = std::fmax(intensity, style->floor);
  if (!(intensity > style->cutoff))
    return nullptr;
  auto* p = static_cast<SkidPoint*>(list_RemoveHead(&s.freePoints));
  // A recycled strip goes back to the free strips: only its points were wanted.
  while (p == nullptr && list_GetHead(&s.closed) != nullptr)
  {
    list_AddHead(&s.freeStrips, Recycle());
    p = static_cast<SkidPoint*>(list_RemoveHead(&s.freePoints));
  }
  if (p == nullptr)
    return nullptr;
  *p = SkidPoint{};
  p->style = style;
  p->intensity = intensity;
  std::memcpy(p->position, position, 12);
  std::memcpy(p->side, side, 12);
  std::memcpy(p->up, up, 12);
  p->halfWidth = halfWidth;
  p->time = Now();
  p->dirty = 1;
  return p;
}

// Takes charge of the point in all cases and returns the strip to go on with, which may differ
// from the one passed in. A new strip is begun when the sector changes, when the old one is nearly
// full, or when an animated style meets a strip that is not yet animated.
SkidStrip* skid_AddPoint(SkidStrip* strip, Ptr32<SkidStrip>* slot, Sector* sector, SkidPoint* point,
                         int kind)
{
  if (point == nullptr)
    return nullptr;
  // A point no strip takes goes back to the pool.
  auto drop = [point]() -> SkidStrip*
  {
    list_AddHead(&s.freePoints, point);
    return nullptr;
  };
  if (strip == nullptr && (strip = NewStrip(sector, slot, kind)) == nullptr)
    return drop();
  SkidStyle* style = point->style.get();
  bool fresh = strip->sector.get() != sector || strip->points.count >= SKID_MAX_POINTS - 1;
  const bool animated = (strip->flags & SKIDSTRIP_ANIMATED) || Animates(style);
  if (!(strip->flags & SKIDSTRIP_ANIMATED) && Animates(style))
    fresh = true;
  if (fresh)
  {
    // The old strip ends at the point; the new one starts with a copy of it.
    SkidPoint was = *point;
    AppendPoint(strip, point);
    CloseStrip(strip);
    strip = NewStrip(sector, slot, kind);
    if (strip == nullptr)
      return nullptr;
    point = skid_NewPoint(style, was.position, was.side, was.up, was.intensity, was.halfWidth);
    if (point == nullptr)
      return nullptr;
    if (animated)
      strip->flags |= SKIDSTRIP_ANIMATED;
  }
  AppendPoint(strip, point);
  return strip;
}

// Does not close a strip that took a point this frame; that is left to a later check.
int skid_EndStrip(SkidStrip* strip)
{
  if (!s.on || strip == nullptr)
    return 0;
  return ProducerCheck(strip);
}

void skid_ReleaseSector(Sector* sector)
{
  List* l = StripsOf(sector);
  if (l == nullptr || !s.on)
    return;
  for (auto* strip = static_cast<SkidStrip*>(list_First(l)); strip != nullptr;)
  {
    // Fetched before the strip is freed, because freeing relinks it through the same link.
    auto* next = static_cast<SkidStrip*>(list_Next(l, strip));
    if (!(strip->flags & SKIDSTRIP_PERSISTENT))
      FreeStrip(strip);
    strip = next;
  }
}

// Must come before the strips are drawn and be matched by skid_EndDraw, which puts back the depth
// mode and bias saved here. The remembered depth style of 0 matches the mode 2 set here, so
// SegmentState makes no needless first call.
void skid_BeginDraw()
{
  // The level as gfx_SetDepthBias takes it back.
  s.savedBias = gfx_AddDepthBias(0);
  s.lastKind = 0;
  s.savedMode = gfx_SetDepthMode(2);
  s.lastDepthStyle = 0;
  s.lastTexture = nullptr;
  s.triangles = 0;
  grDitherMode(1);
}

void skid_EndDraw()
{
  grDitherMode(2);
  gfx_SetDepthMode(s.savedMode);
  gfx_SetDepthBias(s.savedBias);
}

// Walks the points two at a time, drawing a quad between neighbouring pairs and keeping the far
// pair as the near one of the next segment. The strip may be freed here, so a caller going through
// a list must fetch the next strip first.
void skid_DrawStrip(SkidStrip* strip)
{
  if (strip == nullptr || !UpdateStrip(strip) || strip->points.count < 2)
    return;
  if (strip->kind != s.lastKind)
  {
    // The bias is moved by the difference in kind: going from kind 2 to kind 1 adds -1.
    gfx_AddDepthBias(strip->kind - s.lastKind);
    s.lastKind = strip->kind;
  }
  ClipVertex pairs[2][2];
  ClipVertex* a = pairs[0];
  ClipVertex* b = pairs[1];
  bool started = false;
  int counter = 0;
  float t = 0.0f;
  SkidPoint* p = First(strip);
  Reach(p, nullptr);
  while (p != nullptr)
  {
    SkidPoint* q = Spaced(strip, p);
    if (q == nullptr)
      break;
    const SkidStyle* style = p->style.get();
    SegmentState(style);
    float sExtent, tExtent;
    Extents(style->texture.get(), &sExtent, &tExtent);
    const float tPerUnit = style->tPerUnit * tExtent;
    if (!started)
    {
      t = 0.0f;
      BuildPair(p, t, sExtent, 0, a);
      counter = 0;
      started = true;
    }
    // Nearly straight runs far from the eye are drawn as one segment.
    const float z = a[0].z;
    // The length to merge up to, by view depth: 0 up to 50, 10 at 100, and 48 from 290 on. At
    // depth 150 it is 20, so segments of 8, 9 and 7 are drawn as one. Merged points stay in the
    // strip and show again close up.
    const float merge = z <= 50.0f ? 0.0f : std::fmin(0.2f * (z - 50.0f), 48.0f);
    float length = p->segment, change = 0.0f;
    bool merged = false;
    while (length < merge && change < 0.125f && Dot(p->side, q->side) > 0.966f)
    {
      SkidPoint* n = Spaced(strip, q);
      if (n == nullptr || n->style->texture.get() != style->texture.get())
        break;
      length += q->segment;
      change += std::fabs(n->intensity - q->intensity);
      q = n;
      merged = true;
    }
    // The merged segment is drawn straight, so its length is the direct distance and not the sum
    // of its parts.
    if (merged)
      length = std::sqrt(Distance2(p->position, q->position));
    t += tPerUnit * length;
    const float mid[3] = {0.5f * (p->position[0] + q->position[0]),
                          0.5f * (p->position[1] + q->position[1]),
                          0.5f * (p->position[2] + q->position[2])};
    // Wide enough for the corners as well as the ends: with length 10 and half width 3, a corner
    // is about 5.8 from the middle and the radius is 10.
    const float radius = std::fmax(2.0f * std::fmax(p->halfWidth, q->halfWidth), length);
    const int mask = view_SphereVisible(mid, radius);
    if (mask < 0)
    {
      // An unseen segment breaks the run, so the next one builds its first pair afresh with t at
      // 0.
      started = false;
      p = q;
      continue;
    }
    ++counter;
    // The order alternates so that each quad's corners follow its outline. The first pair is left,
    // right and the next right, left, giving the triangles L0 R0 R1 and L0 R1 L1.
    BuildPair(q, t, sExtent, counter & 1, b);
    DrawTriangle(&a[0], &a[1], &b[0], mask);
    DrawTriangle(&a[0], &b[0], &b[1], mask);
    // The texture repeats along t: taking 4096 off both ends of the next segment keeps its
    // coordinates continuous.
    if (t > T_WRAP)
    {
      t -= T_WRAP;
      for (int i = 0; i < 2; ++i)
      {
        b[i].t -= T_WRAP;
        b[i].screen.t0 -= T_WRAP;
        b[i].screen.t1 -= T_WRAP;
      }
    }
    ClipVertex* swap = a;
    a = b;
    b = swap;
    p = q;
  }
}

uint32_t skid_FreePoints()
{
  return s.freePoints.count;
}

uint32_t skid_FreeStrips()
{
  return s.freeStrips.count;
}

uint32_t skid_ClosedStrips()
{
  return s.closed.count;
}

// Counted since the last skid_BeginDraw, with each triangle of a clipped fan counted separately.
uint32_t skid_TrianglesDrawn()
{
  return s.triangles;
}

// Points into the shared state, so the next triangle drawn overwrites it. skid_BeginDraw does not
// reset it.
const GrVertex* skid_LastTriangle()
{
  return s.last;
}
