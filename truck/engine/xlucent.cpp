// xlucent.cpp -- the translucency bins and the side-plane clipper (see xlucent.h).
#include "truck/engine/xlucent.h"

#include <cstring>

#include "truck/engine/flow.h"
#include "truck/engine/fog.h"
#include "truck/engine/gfx.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"

// The clipper and xlucent_AddTriangle copy mode, state index, texture, colour source and flags
// from here into each record they queue, so a caller sets them before handing over a triangle.
// With queuing at 0 the clipper draws at once and ignores the rest.
TranslucentContext xlucent_Context{0, -1, nullptr, 0, nullptr, 0};
int camera_BuildPass = 0;
int ps2draw_TranslucentFlag = 0;
RenderState xlucent_DefaultState;
RenderState xlucent_CurrentState;

namespace
{
struct Bin
{
  uint32_t flags;
  TranslucentRecord* head;
  TranslucentRecord* tail;
};

// Fixed storage for the pass. Records point into vertices and bins point into records, so
// xlucent_Reset empties all three together; the registered states have their own reset.
struct Queue
{
  TranslucentRecord records[XLUCENT_RECORDS];
  int recordCount;
  ClipVertex vertices[XLUCENT_VERTICES];
  int vertexCount;
  ClipVertex scratch[XLUCENT_POLYGON];
  Bin bins[XLUCENT_BINS];
  RenderState* states[XLUCENT_STATES];
  uint16_t stateCount;
  uint32_t dropped;
  uint32_t warnedFrame;
  int drawn[XLUCENT_RECORDS];
  int drawnCount;
};
Queue q;

// Floor for 1/z, reached at a depth of about 65,528; anything farther keeps this value.
constexpr float OOW_MIN = 1.5260652e-5f;

// Counts each call but prints once a frame, by remembering the frame of the last call.
void WarnFull()
{
  ++q.dropped;
  if (q.warnedFrame != gameloop_Clock.frameCounter)
    debug_Print("WARNING: translucency queue full; triangles dropped this frame.\n");
  q.warnedFrame = gameloop_Clock.frameCounter;
}

// The planes pass through the view origin, so no distance term is needed. The small subtraction
// puts a point lying exactly on a plane outside it.
float Dot(const float* n, const ClipVertex* v)
{
  return n[0] * v->x + n[1] * v->y + n[2] * v->z - 1e-8f;
}

// A queued triangle is drawn later through pointers, so its new vertices come from the area that
// lasts until xlucent_Reset. An immediate one uses scratch space that the next clip overwrites.
ClipVertex* NewVertex(int* scratchUsed)
{
  if (xlucent_Context.queuing)
  {
    if (q.vertexCount >= XLUCENT_VERTICES)
      return nullptr;
    return &q.vertices[q.vertexCount++];
  }
  if (*scratchUsed >= XLUCENT_POLYGON)
    return nullptr;
  return &q.scratch[(*scratchUsed)++];
}

ClipVertex* Between(const ClipVertex* a, const ClipVertex* b, float t, int* scratchUsed)
{
  ClipVertex* r = NewVertex(scratchUsed);
  if (!r)
    return nullptr;
  const float* fa = &a->x;
  const float* fb = &b->x;
  float* fr = &r->x;
  // Walks x through a as one array of nine floats, so the field order of ClipVertex matters. The
  // result is a at t = 0 and b at t = 1.
  for (int i = 0; i < 9; ++i)
    fr[i] = fa[i] + t * (fb[i] - fa[i]);
  r->screen = a->screen;
  return r;
}

// Cuts the triangle against each side plane whose bit is set in mask, feeding the polygon left by
// one plane to the next, then projects it and draws or queues it as a fan. The input vertices are
// changed in place, and queued records point at them, so when queuing they must live until the
// pass is drawn.
void Clip(ClipVertex* tri[3], int mask, float zRaise)
{
  if (camera_BuildPass)
    return;
  ClipVertex* poly[XLUCENT_POLYGON];
  ClipVertex* next[XLUCENT_POLYGON];
  int n = 3, scratchUsed = 0;
  for (int i = 0; i < 3; ++i)
  {
    ClipVertex* v = tri[i];
    // Callers supply colours in the screen vertex. They move to the interpolated fields so that
    // cut edges get blended colours, and xlucent_Project writes them back.
    v->r = v->screen.r, v->g = v->screen.g, v->b = v->screen.b, v->a = v->screen.a;
    poly[i] = v;
  }
  const int queuedVertices = q.vertexCount;
  for (int plane = 0; plane < 4; ++plane)
  {
    if (!(mask & (1 << plane)))
      continue;
    const float* normal = gfx_Projection.cullNormals[plane];
    int m = 0;
    for (int i = 0; i < n; ++i)
    {
      // For i = 0 this wraps to the last vertex, which closes the polygon.
      ClipVertex* prev = poly[(i + n - 1) % n];
      ClipVertex* cur = poly[i];
      const float dp = Dot(normal, prev), dc = Dot(normal, cur);
      if (dp > 0.0f && m < XLUCENT_POLYGON)
        next[m++] = prev;
      if ((dp > 0.0f) != (dc > 0.0f) && m < XLUCENT_POLYGON)
      {
        // The two distances lie on different sides of zero, so the divisor cannot be zero. With dp
        // = 3 and dc = -1 the cut falls at t = 0.75 from prev.
        ClipVertex* made = Between(prev, cur, dp / (dp - dc), &scratchUsed);
        if (!made)
        {
          // No record refers to this triangle's new vertices yet, so they can be handed back
          // before it is dropped.
          q.vertexCount = queuedVertices;
          WarnFull();
          return;
        }
        next[m++] = made;
      }
    }
    if (m == 0)
      return;
    n = m;
    std::memcpy(poly, next, sizeof(poly[0]) * static_cast<size_t>(n));
  }
  if (n < 3)
    return;
  for (int i = 0; i < n; ++i)
    xlucent_Project(poly[i], zRaise);
  TranslucentContext& c = xlucent_Context;
  // A fan around vertex 0: five corners give the triangles 0-1-2, 0-2-3 and 0-3-4.
  for (int i = 1; i + 1 < n; ++i)
  {
    if (!c.queuing)
    {
      grDrawTriangle(&poly[0]->screen, &poly[i]->screen, &poly[i + 1]->screen);
      continue;
    }
    // Triangles of the fan queued before the area filled up stay queued.
    if (q.recordCount >= XLUCENT_RECORDS)
    {
      WarnFull();
      return;
    }
    TranslucentRecord& r = q.records[q.recordCount++];
    r.mode = c.mode;
    r.stateIndex = c.stateIndex;
    // A recordFlags value of 0x00070001 gives flags 1, which is XLUCENT_OWN_BIAS, and a depth bias
    // of 7.
    r.flags = static_cast<uint16_t>(c.recordFlags & 0xFFFF);
    r.depthBias = static_cast<uint16_t>(c.recordFlags >> 16);
    const ClipVertex* v[3] = {poly[0], poly[i], poly[i + 1]};
    for (int k = 0; k < 3; ++k)
    {
      r.s[k] = v[k]->screen.s0;
      r.t[k] = v[k]->screen.t0;
      r.vertex[k] = &const_cast<ClipVertex*>(v[k])->screen;
    }
    r.next = nullptr;
    r.colorSource = const_cast<Material*>(c.colorSource);
    r.texture = c.texture;
  }
}

void SetDefaults(RenderState& r)
{
  r = RenderState{};
  r.blendSrc = 1, r.blendDst = 5;
  const uint32_t alpha[5] = {3, 8, 0, 1, 0};
  const uint32_t colour[5] = {5, 1, 0, 1, 0};
  std::memcpy(r.alphaCombine, alpha, sizeof(alpha));
  r.alphaTestFunction = 6;
  r.alphaTestRef = 1;
  std::memcpy(r.colorCombine, colour, sizeof(colour));
  r.constantColor = 0xFFFFFFFFu;
}

// Truncates rather than rounds: 0.5 becomes 127. Values outside 0 to 1 are clamped.
uint32_t Byte255(float v)
{
  const float x = v * 255.0f;
  return x <= 0.0f ? 0u : (x >= 255.0f ? 255u : static_cast<uint32_t>(x));
}
} // namespace

void xlucent_InitStates()
{
  SetDefaults(xlucent_DefaultState);
  xlucent_CurrentState = xlucent_DefaultState;
  xlucent_CurrentState.alphaCombine[3] = 2;
  xlucent_CurrentState.colorCombine[3] = 2;
  // This empties the registered states, so registration has to come after xlucent_InitStates.
  xlucent_ResetStates();
}

// Keeps the pointer, not a copy, so the state must outlive its registration, and later changes to
// it show in the pass. Registering the same state twice uses two slots.
int16_t xlucent_RegisterState(RenderState* state)
{
  if (q.stateCount >= XLUCENT_STATES)
    return -1;
  q.states[q.stateCount] = state;
  return static_cast<int16_t>(q.stateCount++);
}

RenderState* xlucent_StateAt(int16_t index)
{
  return index >= 0 && index < q.stateCount ? q.states[index] : nullptr;
}

void xlucent_ResetStates()
{
  q.stateCount = 0;
}

// xlucent_Draw appends to the bins without emptying them, so this must run between two draws.
// Drawing the same records again could link a record to itself and never end.
void xlucent_Reset()
{
  q.recordCount = 0;
  q.vertexCount = 0;
  std::memset(q.bins, 0, sizeof(q.bins));
}

void xlucent_Project(ClipVertex* v, float zRaise)
{
  const GfxProjection& p = gfx_Projection;
  GrVertex& s = v->screen;
  // A point at or behind the eye takes 1, and the clamp keeps the rest between OOW_MIN and 1:
  // depth 4 gives 0.25, depth 0.5 gives 1.
  float oow = v->z > 0.0f ? 1.0f / v->z : 1.0f;
  oow = oow < OOW_MIN ? OOW_MIN : (oow > 1.0f ? 1.0f : oow);
  // The immediate path's screen: 512 x 400 about (256, 200), y up; the scale factors take it
  // to the GS's pixels.
  const float k = p.focal * oow;
  s.x = 256.0f + v->x * k / ps2draw_ScaleX;
  s.y = 200.0f + v->y * k / ps2draw_ScaleY;
  // Larger means nearer: depth 3 gives about 8,388,500 before zRaise. The test avoids dividing by
  // zero at depth 1.
  s.z = (v->z > 1.0f ? 16776999.0f / (v->z - 1.0f) : 16776999.0f) + zRaise;
  s.ooz = s.z;
  s.oow = oow;
  s.s0 = s.s1 = v->s;
  s.t0 = s.t1 = v->t;
  s.oow0 = s.oow1 = oow;
  s.r = v->r, s.g = v->g, s.b = v->b, s.a = v->a;
}

void xlucent_ClipTriangle(ClipVertex* tri[3], int mask)
{
  Clip(tri, mask, 0.0f);
}

// Differs from xlucent_ClipTriangle only in adding 10,000 to the screen z, which moves the
// triangle nearer in depth.
void xlucent_ClipTriangleAffine(ClipVertex* tri[3], int mask)
{
  Clip(tri, mask, 10000.0f);
}

// Neither clips nor projects: oow must already be set, since xlucent_Draw sorts by it, and the
// vertices must stay in place until then. A full queue is reported by the return value alone,
// without a warning or a dropped count.
int xlucent_AddTriangle(GrVertex* a, GrVertex* b, GrVertex* c)
{
  if (q.recordCount >= XLUCENT_RECORDS)
    return 0;
  const TranslucentContext& x = xlucent_Context;
  TranslucentRecord& r = q.records[q.recordCount++];
  r.mode = x.mode;
  r.stateIndex = x.stateIndex;
  r.flags = static_cast<uint16_t>(x.recordFlags & 0xFFFF);
  r.depthBias = static_cast<uint16_t>(x.recordFlags >> 16);
  GrVertex* v[3] = {a, b, c};
  for (int k = 0; k < 3; ++k)
  {
    r.s[k] = v[k]->s0;
    r.t[k] = v[k]->t0;
    r.vertex[k] = v[k];
  }
  r.next = nullptr;
  r.colorSource = const_cast<Material*>(x.colorSource);
  r.texture = x.texture;
  return 1;
}

void xlucent_Draw()
{
  q.drawnCount = 0;
  const int n = q.recordCount;
  if (n == 0)
    return;
  const GfxProjection& p = gfx_Projection;
  const float distance = p.depth > 0.0f ? p.depth : 100000.0f;
  // Turns the sum of three 1/z values into a bin number from their mean. At the fallback distance
  // of 100,000 the factor on the mean is about 1,309, so depth 100 lands in bin 13 and depth 4 in
  // bin 327. Far triangles get low bins, and walking the bins upwards draws back to front.
  const float scale = (1.0f / 3.0f) * 999.0f * 65535.0f * 2.0f * (1.0f / distance);
  for (int i = 0; i < n; ++i)
  {
    TranslucentRecord& r = q.records[i];
    const float sum = r.vertex[0]->oow + r.vertex[1]->oow + r.vertex[2]->oow;
    const float f = scale * sum;
    int bin;
    if (f < 0.0f)
    {
      debug_Print("Xlucent: Bin too small..setting to 0\n");
      bin = 0;
    }
    else
      bin = f >= static_cast<float>(XLUCENT_BINS) ? XLUCENT_BINS - 1 : static_cast<int>(f);
    Bin& b = q.bins[bin];
    r.next = nullptr;
    // Appending at the tail keeps triangles of one bin in the order they were queued.
    if (b.tail)
      b.tail->next = &r;
    else
      b.head = &r;
    b.tail = &r;
    b.flags |= r.flags;
  }
  const int savedBias = gfx_GetDepthBias();
  const int raisedBias = savedBias + 5;
  grDitherMode(0);
  const int depthBefore = gfx_GetDepthMode();
  const int fogAtStart = fog_IsEnabled();
  int fogNow = fogAtStart;
  bool biasChanged = false;
  const RenderState* previous = nullptr;
  for (Bin& b : q.bins)
    for (TranslucentRecord* r = b.head; r; r = r->next.get())
    {
      const RenderState* state;
      // A registered state wins; otherwise a textured record takes the default state, and an
      // untextured one takes its constant colour from the material.
      if (r->stateIndex >= 0 && r->stateIndex < q.stateCount)
        state = q.states[r->stateIndex];
      else if (r->texture)
        state = &xlucent_DefaultState;
      else
      {
        const Material* m = r->colorSource.get();
        const float* c = m ? m->color : nullptr;
        xlucent_CurrentState.constantColor =
            c ? (Byte255(c[3]) << 24 | Byte255(c[2]) << 16 | Byte255(c[1]) << 8 | Byte255(c[0]))
              : 0xFFFFFFFFu;
        state = &xlucent_CurrentState;
      }
      if (state != previous && state->texture)
        tex_Bind(state->texture.get());
      previous = state;
      if (r->flags & XLUCENT_NO_DEPTH_WRITE)
      {
        if (gfx_GetDepthMode() != 2)
          gfx_SetDepthMode(2);
      }
      else if (gfx_GetDepthMode() != depthBefore)
        gfx_SetDepthMode(depthBefore);
      // Records can only switch fog off, and only when it was on at the start. fogNow saves
      // repeated calls between records that want the same.
      if (fogAtStart)
      {
        const int want = (r->flags & XLUCENT_NO_FOG) ? 0 : 1;
        if (want != fogNow)
          fog_Enable(want);
        fogNow = want;
      }
      if (TmuTexture* t = r->texture.get())
      {
        tex_Bind(t);
        tex_SetClamp(t, (r->mode & XLUCENT_MODE_S_WRAPS) != 0,
                     (r->mode & XLUCENT_MODE_T_WRAPS) != 0);
      }
      else if (ps2draw_WhiteTexture)
        // Glide's constant colour does nothing here; the white picture carries the colours.
        tex_Bind(ps2draw_WhiteTexture);
      // A record's own bias wins over the raised one. The first later record that wants neither
      // restores the saved bias.
      if (r->flags & XLUCENT_OWN_BIAS)
      {
        gfx_SetDepthBias(r->depthBias);
        biasChanged = true;
      }
      else if (r->mode & XLUCENT_MODE_RAISED_BIAS)
      {
        gfx_SetDepthBias(raisedBias);
        biasChanged = true;
      }
      else if (biasChanged)
      {
        gfx_SetDepthBias(savedBias);
        biasChanged = false;
      }
      for (int k = 0; k < 3; ++k)
      {
        GrVertex* v = r->vertex[k].get();
        // Records may share a vertex yet differ in texture coordinates, so each record's own copy
        // is written back just before its triangle is drawn.
        v->s0 = v->s1 = r->s[k];
        v->t0 = v->t1 = r->t[k];
      }
      grDrawTriangle(r->vertex[0].get(), r->vertex[1].get(), r->vertex[2].get());
      q.drawn[q.drawnCount++] = static_cast<int>(r - q.records);
    }
  // Fog and depth bias return to their values on entry, while dithering and depth mode end at
  // fixed values. An empty queue returns earlier and touches none of these.
  grDitherMode(2);
  if (fogNow != fogAtStart)
    fog_Enable(fogAtStart);
  gfx_SetDepthBias(savedBias);
  gfx_SetDepthMode(1);
  ps2draw_TranslucentFlag = 0;
}

ClipVertex* xlucent_AllocVertices(int n)
{
  if (n < 0 || q.vertexCount + n > XLUCENT_VERTICES)
  {
    WarnFull();
    return nullptr;
  }
  ClipVertex* v = &q.vertices[q.vertexCount];
  q.vertexCount += n;
  return v;
}

int xlucent_RecordCount()
{
  return q.recordCount;
}

int xlucent_VertexCount()
{
  return q.vertexCount;
}

const TranslucentRecord* xlucent_Record(int i)
{
  return i >= 0 && i < q.recordCount ? &q.records[i] : nullptr;
}

// Counts failures, not triangles: a fan cut short adds one however many triangles it loses.
// xlucent_Reset does not clear it.
uint32_t xlucent_Dropped()
{
  return q.dropped;
}

int xlucent_DrawnCount()
{
  return q.drawnCount;
}

int xlucent_DrawnAt(int i)
{
  return i >= 0 && i < q.drawnCount ? q.drawn[i] : -1;
}
