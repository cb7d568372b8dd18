// waterfall.cpp -- waterfall slots, the sheet generated row by row and drawn with per-vertex
// light, clipping only what straddles a side plane, and the mist puffs at the foot.
#include "truck/engine/waterfall.h"

#include <array>
#include <cmath>
#include <cstring>

#include "console/ee/heap.h"
#include "engine/mesh3d.h"
#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/math.h"
#include "truck/engine/mstack.h"
#include "truck/engine/rand.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/xform.h"

namespace ee = console::ee;

namespace
{
// A grid vertex: its place, its camera-space place, u and the two layers' v, the side planes'
// verdicts (0 untested, 1 outside, 2 inside), and its screen form once projected and lit.
struct SheetVertex
{
  float local[3];
  float camera[3];
  float u, va, vb;
  uint8_t plane[4];
  uint8_t projected;
  uint8_t lit;
  float normal[3];
  float whiteness;
  GrVertex screen;
};

// The clipper's vertex: ten interpolated values and the screen vertex.
struct ClipPoint
{
  // The clipper walks these ten floats as an array from &x, and PlaneDot reads x, y, z the same
  // way, so they must stay contiguous, of one type and in this order.
  float x, y, z, u, va, vb, r, g, b, a;
  GrVertex screen;
};

// Cutting a convex polygon by a plane adds at most one point, so a triangle against four side
// planes needs seven; the rest is slack.
constexpr int CLIP_POINTS = 12;
// Lower limit of 1/z in Project: depths beyond about 65528 all share it.
constexpr float OOW_MIN = 1.526065e-5f;

// Working state shared by all the waterfalls. Drawing a sheet overwrites clipMask and rows, so
// sheets must be drawn one at a time, while the mist queue collects over the frame until
// waterfall_DrawMistPass empties it.
struct WaterState
{
  Waterfall* slots = nullptr;
  Ptr32<TmuTexture> textures[4];
  Waterfall* mist[WATERFALL_MIST_QUEUE] = {};
  int mistCount = 0;
  int clipMask = 0; // the waterfall's, from its box
  // Two rows are enough, because a strip of triangles joins the current row to the one before; the
  // buffers swap roles by the row's parity.
  SheetVertex rows[2][WATERFALL_ROW_VERTICES];
  float random[WATERFALL_MAX_PUFFS];
  Xform puffPlace, puffTurn;
  uint32_t sheetTriangles = 0, mistTriangles = 0;
};
WaterState s;

// Transforms a point by rotation and translation, without looking at scale. out must not be p,
// since p is read again after out[0] is written.
void Apply(float out[3], const Xform& x, const float p[3])
{
  for (int i = 0; i < 3; ++i)
    out[i] = x.mtx[i] * p[0] + x.mtx[i + 3] * p[1] + x.mtx[i + 6] * p[2] + x.trans[i];
}

// The same rotation without the translation, for directions such as normals; out must not be v.
void Turn(float out[3], const Xform& x, const float v[3])
{
  for (int i = 0; i < 3; ++i)
    out[i] = x.mtx[i] * v[0] + x.mtx[i + 3] * v[1] + x.mtx[i + 6] * v[2];
}

// A rotation about y whose images of x, y, z are the given axes, and a translation t.
void Frame(Xform* x, const float ax[3], const float az[3], const float t[3], int32_t kind)
{
  const float ay[3] = {0, 1, 0};
  const float* axes[3] = {ax, ay, az};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
    {
      // Each axis becomes a row of mtx and a column of invMtx. The transpose is the true inverse
      // only while ax and az are unit length, horizontal and perpendicular.
      x->mtx[3 * c + r] = axes[c][r];
      x->invMtx[3 * r + c] = axes[c][r];
    }
  for (int i = 0; i < 3; ++i)
    x->trans[i] = t[i];
  // Rotates t back and negates it, so that the inverse takes t to the origin.
  for (int i = 0; i < 3; ++i)
    x->invTrans[i] = -(x->invMtx[i] * t[0] + x->invMtx[i + 3] * t[1] + x->invMtx[i + 6] * t[2]);
  x->scale = x->invScale = 1.0f;
  x->kind = kind;
}

// Distance fallen below the lip after time t, positive downwards and so the opposite sign of the
// sheet's y. With speedY = -32 and t = 1 it is 32 + 16 = 48.
float Drop(const Waterfall* w, float t)
{
  return -(w->speedY * t - 16.0f * t * t);
}

// Positive on the inner side of the plane. The side planes pass through the camera, so no distance
// term is needed.
float PlaneDot(int plane, const float c[3])
{
  const float* n = gfx_Projection.clipNormals[plane];
  return n[0] * c[0] + n[1] * c[1] + n[2] * c[2];
}

// Fills the position, depth and texture fields but leaves r, g, b, a alone, so colours may be set
// before or after it.
void Project(GrVertex& g, const float c[3], float u, float va, float vb)
{
  const GfxProjection& p = gfx_Projection;
  // A point at or behind the camera has no usable reciprocal and takes 1, the same value the upper
  // clamp gives to depths below 1.
  float oow = c[2] > 0.0f ? 1.0f / c[2] : 1.0f;
  oow = oow < OOW_MIN ? OOW_MIN : (oow > 1.0f ? 1.0f : oow);
  const float k = p.focal * oow;
  g.x = 256.0f + c[0] * k / ps2draw_ScaleX;
  g.y = 200.0f + c[1] * k / ps2draw_ScaleY;
  // The test keeps the divisor above zero. A depth of 2 gives 16776999 and a depth of 101 gives
  // about 167770.
  g.z = c[2] > 1.0f ? 16776999.0f / (c[2] - 1.0f) : 16776999.0f;
  g.ooz = g.z;
  g.oow = g.oow0 = g.oow1 = oow;
  g.s0 = g.s1 = u;
  g.t0 = va;
  g.t1 = vb;
}

// A budgeted triangle is counted only when gfx_DrawTriangleBudgeted answers non-zero; an
// unbudgeted one is counted every time.
void Emit(GrVertex* a, GrVertex* b, GrVertex* c, bool budgeted, uint32_t* count)
{
  if (budgeted)
  {
    if (gfx_DrawTriangleBudgeted(a, b, c))
      ++*count;
    return;
  }
  grDrawTriangle(a, b, c);
  ++*count;
}

// The planes of the waterfall's mask this triangle still straddles; -1 when it is out.
template <typename V> int Classify(V* const tri[3])
{
  // Planes absent from this mask are not tested again, and a zero mask skips the tests altogether.
  int mask = s.clipMask;
  if (mask == 0)
    return 0;
  if (tri[0]->camera[2] < 0.0f && tri[1]->camera[2] < 0.0f && tri[2]->camera[2] < 0.0f)
    return -1;
  for (int plane = 0; plane < 4; ++plane)
  {
    if (!(mask & (1 << plane)))
      continue;
    int outside = 0;
    for (int i = 0; i < 3; ++i)
    {
      V* v = tri[i];
      // The verdict is kept in the vertex, so neighbouring triangles that share it don't repeat
      // the dot product. It depends on the camera position and must be zeroed whenever that is
      // rewritten.
      if (v->plane[plane] == 0)
        v->plane[plane] = PlaneDot(plane, v->camera) < 0.0f ? 1 : 2;
      outside += v->plane[plane] == 1;
    }
    // Rejection needs all three corners outside the same plane. Corners outside different planes
    // may still enclose part of the screen, so such a triangle goes on to the clipper.
    if (outside == 3)
      return -1;
    if (outside == 0)
      mask &= ~(1 << plane);
  }
  return mask;
}

// Cuts the triangle by one plane after another, passing the polygon between two buffers. It works
// in camera space, before the perspective divide, where colours and texture coordinates vary
// linearly along an edge.
template <typename V> void ClipAndDraw(V* const tri[3], int mask, bool budgeted, uint32_t* count)
{
  ClipPoint buffers[2][CLIP_POINTS];
  ClipPoint* in = buffers[0];
  ClipPoint* out = buffers[1];
  int n = 3;
  for (int i = 0; i < 3; ++i)
  {
    const V& v = *tri[i];
    // The colour is taken from the screen vertex, so the corners must be lit or coloured before
    // this call; their projection is not used.
    in[i] = ClipPoint{v.camera[0], v.camera[1], v.camera[2], v.u,        v.va, v.vb,
                      v.screen.r,  v.screen.g,  v.screen.b,  v.screen.a, {}};
  }
  for (int plane = 0; plane < 4; ++plane)
  {
    if (!(mask & (1 << plane)))
      continue;
    int m = 0;
    for (int i = 0; i < n && m < CLIP_POINTS; ++i)
    {
      const ClipPoint& a = in[i];
      const ClipPoint& b = in[(i + 1) % n];
      // The small bias counts a point exactly on the plane as outside, whereas Classify counts it
      // as inside.
      const float da = PlaneDot(plane, &a.x) - 1e-8f, db = PlaneDot(plane, &b.x) - 1e-8f;
      if (da > 0.0f)
        out[m++] = a;
      if ((da > 0.0f) != (db > 0.0f) && m < CLIP_POINTS)
      {
        // The ends lie on different sides, so da - db cannot be zero and f stays between 0 and 1.
        // With da = 3 and db = -1, f is 0.75, three quarters of the way from a to b.
        const float f = da / (da - db);
        ClipPoint& v = out[m++];
        v = ClipPoint{};
        const float* fa = &a.x;
        const float* fb = &b.x;
        float* fv = &v.x;
        for (int k = 0; k < 10; ++k)
          fv[k] = fa[k] + f * (fb[k] - fa[k]);
      }
    }
    // Fewer than three points enclose no area, so nothing of the triangle is left.
    if (m < 3)
      return;
    n = m;
    ClipPoint* swap = in;
    in = out;
    out = swap;
  }
  for (int i = 0; i < n; ++i)
  {
    ClipPoint& p = in[i];
    Project(p.screen, &p.x, p.u, p.va, p.vb);
    p.screen.r = p.r, p.screen.g = p.g, p.screen.b = p.b, p.screen.a = p.a;
  }
  // The clipped polygon is convex, so a fan from point 0 covers it: five points give (0,1,2),
  // (0,2,3) and (0,3,4).
  for (int i = 1; i + 1 < n; ++i)
    Emit(&in[0].screen, &in[i].screen, &in[i + 1].screen, budgeted, count);
}

// Lit once a frame: the lighting's blue, green, red in reverse; whiter water is more opaque.
void LightVertex(const Waterfall* w, SheetVertex* v)
{
  if (v->lit)
    return;
  v->lit = 1;
  float world[3], normal[3], lit[4];
  // The lighting works in world space, so the sheet's place and normal go through the waterfall's
  // frame first.
  Apply(world, w->frame, v->local);
  Turn(normal, w->frame, v->normal);
  mesh3d_LightPointUnitNormal(world, normal, lit, 1);
  v->screen.r = 255.0f * lit[2];
  v->screen.g = 255.0f * lit[1];
  v->screen.b = 255.0f * lit[0];
  if (v->whiteness != 0.0f)
  {
    // Averages the three light channels for the white part and adds the base opacity and the fade.
    // Whiteness 220 under light 0.5 with lit[3] = 0.4 and no fade gives 110 + 102 = 212.
    const float a =
        v->whiteness * (lit[0] + lit[1] + lit[2]) / 3.0f + 255.0f * (lit[3] + waterfall_GetFade());
    v->screen.a = a > 255.0f ? 255.0f : a;
  }
  else
    v->screen.a = 255.0f * lit[3];
}

// Classification comes first so that a rejected triangle costs no lighting, and lighting comes
// before clipping because the clipper interpolates the finished colours.
void DrawSheetTriangle(const Waterfall* w, SheetVertex* a, SheetVertex* b, SheetVertex* c)
{
  SheetVertex* const tri[3] = {a, b, c};
  const int mask = Classify(tri);
  if (mask < 0)
    return;
  for (SheetVertex* v : tri)
    LightVertex(w, v);
  if (mask != 0)
  {
    ClipAndDraw(tri, mask, false, &s.sheetTriangles);
    return;
  }
  // Grid vertices are projected on first use by an unclipped triangle; the clipper projects its
  // own points and leaves these untouched.
  for (SheetVertex* v : tri)
    if (!v->projected)
    {
      v->projected = 1;
      Project(v->screen, v->camera, v->u, v->va, v->vb);
    }
  Emit(&a->screen, &b->screen, &c->screen, false, &s.sheetTriangles);
}

// With a null texture the previous binding stays, so an edge strip without its own texture is
// drawn with the sheet's.
void BindSheet(TmuTexture* t, int sRepeat)
{
  if (t == nullptr)
    return;
  tex_Bind(t);
  tex_SetClamp(t, sRepeat, 0);
}
} // namespace

int water_ModuleInit()
{
  if (s.slots == nullptr)
  {
    // The slots are allocated on the first call and reused by later ones, which merely clear them.
    s.slots =
        static_cast<Waterfall*>(ee::HeapAllocAligned(16, sizeof(Waterfall) * WATERFALL_SLOTS));
    if (s.slots == nullptr)
    {
      debug_Print("water_ModuleInit: no memory for the waterfalls\n");
      return 0;
    }
  }
  std::memset(static_cast<void*>(s.slots), 0, sizeof(Waterfall) * WATERFALL_SLOTS);
  for (auto& t : s.textures)
    t = nullptr;
  s.mistCount = 0;
  s.clipMask = 0;
  s.sheetTriangles = s.mistTriangles = 0;
  xform_Identity(&s.puffPlace);
  s.puffPlace.kind = XFORM_TRANSLATION;
  xform_Identity(&s.puffTurn);
  s.puffTurn.kind = XFORM_ROTATION;
  // Chosen once and shared by all waterfalls: puff i keeps the same offset from frame to frame, so
  // its age advances evenly instead of jumping.
  for (float& r : s.random)
    r = 2.0f * rand_Float() - 1.0f;
  waterfall_SetFade(0.0f);
  return 1;
}

// Affects waterfalls added afterwards, since waterfall_Add copies the set into the slot. Entries 1
// and 2 fall back to entry 0 when null, but entries at or beyond count stay null, and entry 3 has
// no fallback.
void waterfall_SetTextures(TmuTexture* const* textures, int count)
{
  for (auto& t : s.textures)
    t = nullptr;
  if (count < 1 || textures == nullptr)
    return;
  s.textures[0] = textures[0];
  for (int i = 1; i < 3 && i < count; ++i)
    s.textures[i] = textures[i] != nullptr ? textures[i] : textures[0];
  if (count >= 4)
    s.textures[3] = textures[3];
}

// Takes the first free slot. The answer is null for an unusable size, before water_ModuleInit has
// allocated the slots, when all are taken, or when waterfall_Create refuses the values.
Waterfall* waterfall_Add(const float start[3], const float flow[3], uint32_t kind, float width,
                         float height)
{
  // Written so that NaN fails too.
  if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) || !std::isfinite(height) ||
      s.slots == nullptr)
    return nullptr;
  for (int i = 0; i < WATERFALL_SLOTS; ++i)
  {
    Waterfall* w = &s.slots[i];
    if (w->inUse)
      continue;
    *w = Waterfall{};
    for (int k = 0; k < 4; ++k)
      w->textures[k] = s.textures[k];
    // inUse is set after success alone. The refusals in waterfall_Create come before it joins any
    // sector, so blanking the slot is all the undoing needed.
    if (!waterfall_Create(w, start, flow, kind, width, height))
    {
      *w = Waterfall{};
      return nullptr;
    }
    w->inUse = 1;
    return w;
  }
  return nullptr;
}

// Derives everything the drawing needs from the lip point, flow and size. The inputs are checked
// before the first write, and later steps build on earlier ones: frame, speed, fall time,
// membership, grid and finally the clip box.
bool waterfall_Create(Waterfall* w, const float start[3], const float flow[3], uint32_t kind,
                      float width, float height)
{
  for (int k = 0; k < 3; ++k)
    if (!std::isfinite(start[k]) || !std::isfinite(flow[k]))
    {
      debug_Print("WARNING: Waterfall with a position or flow out of range. Not made.\n");
      return false;
    }
  // Without a horizontal component the row time is 0 / 0 and the sheet has no shape.
  const float horizontal = std::sqrt(flow[0] * flow[0] + flow[2] * flow[2]);
  if (!(horizontal > 0.0f))
  {
    debug_Print("WARNING: Waterfall without a horizontal flow. Not made.\n");
    return false;
  }
  // One behind the current frame, so that waterfall_DrawInSector doesn't take the new waterfall
  // for one already drawn.
  w->drawnFrame = frame_GetCounter() - 1;
  std::memcpy(w->start, start, 12);
  std::memcpy(w->flow, flow, 12);
  w->width = width;
  w->height = height;
  w->inverseHeight = 1.0f / height;
  w->kind = kind;
  const float dx = flow[0] / horizontal, dz = flow[2] / horizontal;
  // The frame has x across the sheet, y up and z against the flow, so the water moves towards
  // negative z. A flow along +x gives side (0, 0, 1) and back (-1, 0, 0).
  const float side[3] = {-dz, 0.0f, dx}, back[3] = {-dx, 0.0f, -dz};
  Frame(&w->frame, side, back, start, XFORM_GENERAL);
  // The speed in the frame's y-z plane, 40 long.
  float sy = flow[1], sz = -(flow[0] * dx + flow[2] * dz);
  const float len = std::sqrt(sy * sy + sz * sz);
  // Only the direction of the flow matters, not its strength. A flow of (3, -4, 0) has length 5
  // and becomes speedY = -32, speedZ = -24.
  sy = 40.0f * sy / len, sz = 40.0f * sz / len;
  w->speedY = sy, w->speedZ = sz;
  // The positive root of Drop(t) = height. With speedY = -32 and height 48 it is (-32 + 64) / 32 =
  // 1.
  w->fallTime = (sy + std::sqrt(sy * sy + 64.0f * height)) / 32.0f;
  // The time in which the water travels 15 units along the flow before any bending: 0.625 at
  // speedZ = -24.
  w->rowTime = -15.0f / sz;
  // The membership circle: about the middle of the fall, through the lip's side points.
  const float reach = -sz * w->fallTime * 0.5f;
  tws_Init(&w->membership, w, TWS_WATERFALL);
  float* c = w->membership.centre;
  c[0] = start[0] + dx * reach;
  c[1] = start[1] - 0.5f * height;
  c[2] = start[2] + dz * reach;
  const float edge[3] = {start[0] + side[0] * 0.5f * width - c[0], start[1] - c[1],
                         start[2] + side[2] * 0.5f * width - c[2]};
  w->membership.radius = std::sqrt(edge[0] * edge[0] + edge[1] * edge[1] + edge[2] * edge[2]);
  // Must come after the centre and radius are set, since they describe the area whose sectors are
  // to be found.
  sector_UpdateMembershipFull(&w->membership);
  // Columns are at most about 120 wide: a width of 300 gives three of 100. At least two are needed
  // because the first and last carry different edge textures.
  int columns = static_cast<int>(width / 120.0f) + 1;
  if (columns < 2)
    columns = 2;
  if (columns >= 21)
  {
    columns = WATERFALL_MAX_COLUMNS;
    debug_Print("WARNING: Waterfall too wide. Truncated.\n");
  }
  w->columns = static_cast<uint8_t>(columns);
  // Worked out after the limits, so a waterfall with its columns capped still spans its full width
  // with wider columns.
  w->columnSpacing = width / static_cast<float>(columns);
  // Row r stands at r - 1 row times, so the 2 carries the last row past the foot. A fall time of 1
  // and a row time of 0.625 give 3.6, hence three rows, the last at time 1.25.
  const float rows = w->fallTime / w->rowTime + 2.0f;
  // Written as a negation so that NaN also takes the capped branch and never reaches the integer
  // conversion.
  if (!(rows <= static_cast<float>(WATERFALL_MAX_ROWS)))
  {
    w->rows = WATERFALL_MAX_ROWS;
    debug_Print("WARNING: Waterfall too long. Truncated.\n");
  }
  else
    w->rows = static_cast<uint16_t>(rows);
  w->scroll1 = w->scroll2 = 0.0f;
  // The clip box: the sheet's length along the flow and its drop over the rows.
  const float l = 15.0f * static_cast<float>(w->rows + 1);
  // The box runs to rows + 1 row times while the last row stands at rows - 1, which leaves two
  // rows of margin.
  const float d = Drop(w, w->rowTime * static_cast<float>(w->rows + 1));
  const float half = (kind & WATERFALL_SPREADS) ? 0.5f * (width + 30.0f) : 0.5f * width;
  MeshBounds& b = w->clip;
  b.centre[0] = 0.0f, b.centre[1] = -0.5f * d, b.centre[2] = -0.5f * l;
  b.radius = std::sqrt(half * half + 0.25f * d * d + 0.25f * l * l);
  b.cornerCount = 8;
  // The bits of k choose the corner: bit 0 the side, bit 1 lip or bottom, bit 2 near or far along
  // the flow.
  for (int k = 0; k < 8; ++k)
  {
    b.corners[k][0] = (k & 1) ? half : -half;
    b.corners[k][1] = (k & 2) ? 0.0f : -d;
    b.corners[k][2] = (k & 4) ? 0.0f : -l;
  }
  return true;
}

// Records that are refused are skipped without stopping the rest; the result counts those made,
// and a null array gives 0.
int waterfall_AddTrack(const TrackWaterfall* records, uint32_t count)
{
  int made = 0;
  for (uint32_t i = 0; records != nullptr && i < count; ++i)
  {
    const TrackWaterfall& r = records[i];
    made += waterfall_Add(r.start, r.flow, r.kind, r.width, r.height) != nullptr;
  }
  return made;
}

void waterfall_Remove(Waterfall* w)
{
  if (w == nullptr)
    return;
  tws_Clear(&w->membership);
  w->inUse = 0;
}

void waterfall_RemoveAll()
{
  for (int i = 0; s.slots != nullptr && i < WATERFALL_SLOTS; ++i)
    if (s.slots[i].inUse)
      waterfall_Remove(&s.slots[i]);
  // The queue points into the slots just released, so it must not survive them.
  s.mistCount = 0;
}

// May be reached through several sectors in one frame; the frame number lets just the first call
// through.
void waterfall_DrawInSector(Waterfall* w)
{
  if (w == nullptr || !w->inUse || (w->kind & WATERFALL_HIDDEN))
    return;
  const uint32_t frame = frame_GetCounter();
  if (w->drawnFrame == frame)
    return;
  // Marked before the clip test, so a waterfall found off screen isn't tested again from another
  // sector.
  w->drawnFrame = frame;
  // The clip box and the sheet's vertices are in the waterfall's own frame, so it must be on the
  // stack for both the test and the drawing.
  mstack_Push(&w->frame);
  const int mask = mesh3d_GetClipMask(&w->clip, 15);
  if (mask != -1)
  {
    s.clipMask = mask;
    waterfall_DrawSheet(w);
    // A full queue costs the waterfall its mist for this frame; the sheet has been drawn
    // regardless.
    if (!(w->kind & WATERFALL_NO_MIST) && s.mistCount < WATERFALL_MIST_QUEUE)
      s.mist[s.mistCount++] = w;
  }
  mstack_Pop();
}

// Gathers the lights listed in the sectors the waterfall is linked to, then applies the main
// sector's own lights and colour at the membership centre. It changes the global light state,
// which waterfall_DrawSheet saves and restores around it.
void waterfall_ApplyLights(Waterfall* w)
{
  float centre[3];
  Apply(centre, w->frame, w->clip.centre);
  TwsRecord& m = w->membership;
  for (void* n = list_First(&m.links); n != nullptr; n = list_Next(&m.links, n))
  {
    Sector* sector = static_cast<TwsLink*>(n)->sector.get();
    if (sector == nullptr || !sector->cache)
      continue;
    List* lights = &sector->cache->lists[SECTOR_LIST_LIGHTS];
    for (void* k = list_First(lights); k != nullptr; k = list_Next(lights, k))
    {
      auto* light = static_cast<WorldLight*>(static_cast<TwsLink*>(k)->record->owner.get());
      // Distance is measured in the ground plane alone, so a light far above or below still counts
      // when it is close horizontally.
      const float dx = light->position[0] - centre[0], dz = light->position[2] - centre[2];
      if (std::sqrt(dx * dx + dz * dz) < light->range + w->clip.radius)
        mesh3d_AddDynamicLight(light);
    }
  }
  if (Sector* sector = m.sector.get(); sector != nullptr && sector->cache)
  {
    w->sectorFraction = sector_GetFraction(sector, m.centre[0], m.centre[2]);
    sector_ApplyLights(sector->cache.get(), w->sectorFraction);
    sector_ApplyColor(sector->cache.get(), w->sectorFraction);
  }
}

void waterfall_DrawSheet(Waterfall* w)
{
  uint32_t colour[9];
  mesh3d_SaveColorState(colour);
  const uint32_t window = mesh3d_GetLightWindow();
  TmuTexture* sheet = w->textures[WATERFALL_SHEET].get();
  BindSheet(sheet, 0);
  waterfall_ApplyLights(w);
  const auto elapsed = static_cast<float>(gameloop_Clock.framesThisStep);
  // The scroll advances inside the drawing, so the texture stands still while the waterfall is off
  // screen. The two layers move at different rates and slide over one another.
  w->scroll1 += 12.91f * elapsed;
  w->scroll2 += 20.55f * elapsed;
  const float frame = gameloop_Clock.frameCounterF;
  const float half = 0.5f * w->width;
  const bool spreads = (w->kind & WATERFALL_SPREADS) != 0;
  const int columns = w->columns;
  float yPrevious = 0.0f, zPrevious = 0.0f;
  for (int r = 0; r <= w->rows; ++r)
  {
    // Must match the parity rule for both rows: what was written as row in the last turn is read
    // as previous in this one.
    SheetVertex* row = s.rows[r & 1];
    SheetVertex* previous = s.rows[(r + 1) & 1];
    const auto rf = static_cast<float>(r);
    float y = 0.0f, z = 0.0f, f = 0.0f;
    float normal[3] = {0.0f, 1.0f, 0.0f};
    // Row 0 takes the v of row 1 because both lie on the lip.
    const float va = w->scroll1 - 79.63f * (r == 0 ? 1.0f : rf);
    const float vb = w->scroll2 - 66.02f * (r == 0 ? 1.0f : rf);
    if (r > 0)
    {
      // The water's time at this row; row 1 is at time 0.
      const float t = (rf - 1.0f) * w->rowTime;
      y = w->speedY * t - 16.0f * t * t;
      // The fraction of the height fallen, held at 1 for rows below the foot. It drives the bend,
      // whiteness, spread and widening.
      f = std::fmin(-y * w->inverseHeight, 1.0f);
      // Where the water would be without the bend. At f = 1, with the previous row at -15 and this
      // at -30, the row ends up at -30 + 0.8 * 15 = -18.
      const float zLinear = w->speedZ * t;
      // The sheet bends back towards the vertical as it falls.
      z = zLinear + 0.8f * f * (zPrevious - zLinear);
      // The step from the previous row turned by a right angle in the y-z plane: level water faces
      // up, falling water faces out along the flow.
      const float n1 = zPrevious - z, n2 = y - yPrevious;
      const float len = std::sqrt(n1 * n1 + n2 * n2);
      // Row 1 coincides with row 0 and has no step to measure, so it keeps the upward normal.
      if (len > 0.0f)
        normal[0] = 0.0f, normal[1] = n1 / len, normal[2] = n2 / len;
    }
    if (r == w->rows)
      w->bottomZ = z;
    // Whitening starts about a third of the way down and reaches 220 at the foot; f = 0.67 gives
    // 110.
    const float whiteness = f >= 0.34f ? 220.0f * (f - 0.34f) / 0.66f : 0.0f;
    const float spread = f >= 0.2f ? 30.0f * (f - 0.2f) / 0.8f : 0.0f;
    const float widening = spreads ? (f < 0.5f ? 60.0f * f : 30.0f) : 0.0f;
    for (int c = 0; c <= columns; ++c)
    {
      SheetVertex& v = row[c];
      float p[3] = {-half + static_cast<float>(c) * w->columnSpacing, y, z};
      // One texture width per column, with the last edge pulled in by 10: three columns give 0,
      // 256, 512 and 758.
      v.u = 256.0f * static_cast<float>(c) - (c == columns ? 10.0f : 0.0f);
      // The two edge vertices are pushed behind the surface against the normal, so the sheet's
      // borders curl back as it falls, and outwards too if it spreads.
      if (c == 0 || c == columns)
      {
        p[1] -= spread * normal[1];
        p[2] -= spread * normal[2];
        p[0] += c == 0 ? -widening : widening;
      }
      // The ripple depends on place and time. Sine for one layer and cosine for the other keep the
      // two out of step, each within 40 of its plain value.
      const int32_t a = math_PhaseAngle(475.0f * p[0] + 512.0f * frame + 385.0f * p[1]);
      v.va = va + 40.0f * math_Sin(a);
      v.vb = vb + 40.0f * math_Cos(a);
      std::memcpy(v.local, p, 12);
      std::memcpy(v.normal, normal, 12);
      gfx_WorldToView(v.camera, p);
      // The row buffers are reused, so verdicts and flags left from two rows earlier must go
      // before any triangle uses the vertex.
      std::memset(v.plane, 0, sizeof(v.plane));
      v.projected = v.lit = 0;
      v.whiteness = whiteness;
      // A cell needs its left neighbour and the row above, so drawing starts at the second row and
      // column; by then all four corners are filled in.
      if (r >= 1 && c >= 1)
      {
        const bool left = c == 1, right = c == columns;
        if (left)
          BindSheet(w->textures[WATERFALL_LEFT].get(), 1);
        else if (right)
          BindSheet(w->textures[WATERFALL_RIGHT].get(), 0);
        DrawSheetTriangle(w, &row[c], &previous[c], &row[c - 1]);
        DrawSheetTriangle(w, &previous[c], &row[c - 1], &previous[c - 1]);
        if (left || right)
          BindSheet(sheet, 0);
      }
    }
    if (r == w->rows)
      for (int k = 0; k < 2; ++k)
      {
        SheetVertex& v = row[k == 0 ? 0 : columns];
        // The foot's corners may belong to rejected triangles and still be unlit. This lights them
        // while the waterfall's lights are in force, for the mist to take its colour from later.
        LightVertex(w, &v);
        w->bottomColour[k][0] = v.screen.b, w->bottomColour[k][1] = v.screen.g;
        w->bottomColour[k][2] = v.screen.r, w->bottomColour[k][3] = v.screen.a;
        std::memcpy(w->bottomPos[k], v.local, 12);
      }
    yPrevious = y, zPrevious = z;
  }
  mesh3d_SetLightWindow(window);
  mesh3d_RestoreColorState(colour);
}

float waterfall_MistFraction(const Waterfall* w, const float puff[3])
{
  const float* l = w->bottomPos[0];
  const float* r = w->bottomPos[1];
  const float e[3] = {r[0] - l[0], r[1] - l[1], r[2] - l[2]};
  const float len2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
  // A foot without length, or one holding NaN, gives 0, so the puff takes the first corner's
  // colour.
  if (!(len2 > 0.0f))
    return 0.0f;
  // Both points in the sheet's own frame: the fraction of the foot the puff stands over.
  const float f =
      ((puff[0] - l[0]) * e[0] + (puff[1] - l[1]) * e[1] + (puff[2] - l[2]) * e[2]) / len2;
  return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

void waterfall_DrawMist(Waterfall* w)
{
  const float h = w->height, width = w->width;
  const float F = gameloop_Clock.frameCounterF;
  // Puffs stand 20 apart over the width plus 20: a width of 200 gives twelve, from x = -110 to
  // 110.
  const int puffs = static_cast<int>(1.0f + 0.05f * width) + 1;
  // A waterfall too wide for the table of random offsets gets no mist at all, rather than a
  // partial row.
  if (puffs > WATERFALL_MAX_PUFFS)
    return;
  const auto frame = static_cast<int32_t>(F);
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < puffs; ++i)
    {
      float ages[2];
      for (int layer = 0; layer < 2; ++layer)
      {
        // A puff lives 32 frames and its two layers are half a life apart: frame 40 with no offset
        // gives ages 0.25 and 0.75.
        const float a =
            0.03125f * static_cast<float>((frame + 16 * layer) & 31) + 0.25f * s.random[i];
        // Wraps into 0 to 1, negative values included: -0.1 becomes 0.9.
        ages[layer] = a - std::floor(a);
      }
      // The younger layer first.
      const bool firstYounger = ages[0] <= ages[1];
      const float age = (pass == 0) == firstYounger ? ages[0] : ages[1];
      const float size = 0.2f * h + 0.2f * h * age;
      // Fades in over the first tenth of the life, holds at 255 until 0.6, then falls to 0 at age
      // 1; age 0.8 gives 127.5.
      float alpha =
          age < 0.1f ? 2550.0f * age : (age <= 0.6f ? 255.0f : 255.0f - 637.5f * (age - 0.6f));
      alpha = alpha < 0.0f ? 0.0f : alpha;
      const float rise = age * (0.2f * h + 0.04f * h * s.random[i]);
      // A place in the sheet's frame: it starts level with the foot and, while ageing, rises and
      // drifts from 5 to 20 units in front of the bottom row.
      const float at[3] = {-0.5f * (width + 20.0f) + 20.0f * static_cast<float>(i), rise - h,
                           w->bottomZ - 5.0f - 15.0f * age};
      const float k = waterfall_MistFraction(w, at);
      float bgr[3];
      for (int c = 0; c < 3; ++c)
        bgr[c] = w->bottomColour[0][c] + k * (w->bottomColour[1][c] - w->bottomColour[0][c]);
      xform_TranslationVec(&s.puffPlace, at);
      mstack_Push(&s.puffPlace);
      const float cx = mstack_ViewTop->invTrans[0], cz = mstack_ViewTop->invTrans[2];
      const float l = std::sqrt(cx * cx + cz * cz);
      // With the viewpoint straight above or below the puff there is no horizontal direction to
      // turn towards, so the puff is left out.
      if (l > 0.0f)
      {
        // Points the quad's z axis at the viewpoint, in the ground plane alone, so the puff turns
        // to face it but stays upright.
        const float ax[3] = {cz / l, 0.0f, -cx / l}, az[3] = {cx / l, 0.0f, cz / l};
        const float zero[3] = {0, 0, 0};
        Frame(&s.puffTurn, ax, az, zero, XFORM_ROTATION);
        mstack_Push(&s.puffTurn);
        // Carries just the members that Classify and ClipAndDraw use, so the templates serve both
        // sheet and mist.
        struct Corner
        {
          float camera[3];
          uint8_t plane[4];
          float u, va, vb;
          GrVertex screen;
        } q[4];
        // Corner x and y in units of size, then u and v; a puff is half again as wide as it is
        // tall.
        const float quad[4][4] = {{0.75f, -0.5f, 256, 0},
                                  {0.75f, 0.5f, 256, 256},
                                  {-0.75f, -0.5f, 0, 0},
                                  {-0.75f, 0.5f, 0, 256}};
        for (int j = 0; j < 4; ++j)
        {
          const float p[3] = {quad[j][0] * size, quad[j][1] * size, 0.0f};
          gfx_WorldToView(q[j].camera, p);
          std::memset(q[j].plane, 0, sizeof(q[j].plane));
          q[j].u = quad[j][2], q[j].va = q[j].vb = quad[j][3];
          q[j].screen = GrVertex{};
          Project(q[j].screen, q[j].camera, q[j].u, q[j].va, q[j].vb);
          q[j].screen.r = bgr[2], q[j].screen.g = bgr[1], q[j].screen.b = bgr[0];
          q[j].screen.a = alpha;
        }
        for (const auto& t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{1, 2, 3}})
        {
          Corner* const tri[3] = {&q[t[0]], &q[t[1]], &q[t[2]]};
          const int mask = Classify(tri);
          if (mask == 0)
            Emit(&tri[0]->screen, &tri[1]->screen, &tri[2]->screen, true, &s.mistTriangles);
          else if (mask > 0)
            ClipAndDraw(tri, mask, true, &s.mistTriangles);
        }
        mstack_Pop();
      }
      mstack_Pop();
    }
}

// Meant to run after the frame's sheets, since they fill the queue and store the foot's place and
// colours. Depth mode and area budget are put back at the end.
void waterfall_DrawMistPass()
{
  if (s.mistCount == 0)
    return;
  const int depth = gfx_SetDepthMode(2);
  grDitherMode(1);
  // Nothing else sets the area budget, so the mist brings its own for the frame: the screen
  // covered once over, close-up puffs past it dropped.
  const float budget = gfx_AreaBudget, used = gfx_AreaUsed;
  gfx_AreaBudget = WATERFALL_MIST_AREA;
  gfx_AreaUsed = 0.0f;
  for (int i = 0; i < s.mistCount; ++i)
  {
    Waterfall* w = s.mist[i];
    TmuTexture* mist = w->textures[WATERFALL_MIST].get();
    // A queued waterfall may have been hidden or have lost its sector since its sheet was drawn.
    if (mist == nullptr || (w->kind & WATERFALL_HIDDEN) || !w->membership.sector)
      continue;
    tex_Bind(mist);
    tex_SetClamp(mist, 1, 1);
    uint32_t colour[9];
    mesh3d_SaveColorState(colour);
    mstack_Push(&w->frame);
    waterfall_DrawMist(w);
    mstack_Pop();
    mesh3d_RestoreColorState(colour);
  }
  gfx_AreaBudget = budget;
  gfx_AreaUsed = used;
  grDitherMode(2);
  gfx_SetDepthMode(depth);
  // Without this the same waterfalls would be drawn again next frame and the queue would fill up.
  s.mistCount = 0;
}

// An index out of range gives null. The slot returned may be a free one, so callers have to look
// at inUse.
Waterfall* waterfall_Slot(int i)
{
  return s.slots != nullptr && i >= 0 && i < WATERFALL_SLOTS ? &s.slots[i] : nullptr;
}

int waterfall_MistQueued()
{
  return s.mistCount;
}

// A running total since water_ModuleInit, not a figure per frame; the pieces of clipped triangles
// count separately.
uint32_t waterfall_SheetTriangles()
{
  return s.sheetTriangles;
}

uint32_t waterfall_MistTriangles()
{
  return s.mistTriangles;
}
