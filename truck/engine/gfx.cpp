// gfx.cpp -- the frame clock and the draw helpers (see gfx.h).
#include "truck/engine/gfx.h"

#include <cmath>
#include <cstring>

#include "console/ee/memory.h"
#include "engine/xform.h"
#include "truck/engine/glide.h"
#include "truck/engine/mstack.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/vec2.h"
#include "truck/engine/view.h"

// Keeps the frame clock and offers drawing helpers: view transforms, budgeted triangles, depth
// state, 2D hit tests, circles written straight to the frame buffer and a moving sum. Depth bias,
// depth mode and the clip window are remembered here as they are passed to Glide; the depth
// setters use that to leave out needless calls, and the circle code clips against the window
// itself. gfx_Init has to run before gfx_FillRect, whose vertices it prepares.
FrameClock gameloop_Clock{1, 1.0f, 0.0f, 0, 2, 2.0f, 2.0f * 0.016666668f, 30.0f, 30};
int gameloop_Paused = 0;
uint32_t gameloop_PausedFrames = 0;
float gfx_AreaBudget = 0.0f;
float gfx_AreaUsed = 0.0f;
GrVertex gfx_FillVertices[4]{};
ClipWindow gfx_Clip{0, 639, 0, 447};

namespace
{
int32_t s_depthBias = 0;
uint32_t s_depthMode = 1;

// Compare function and depth write of modes 0-3.
constexpr int DEPTH_FUNCTION[4] = {7, 3, 3, 7};
constexpr int DEPTH_WRITE[4] = {0, 1, 0, 1};

bool OnGrid(float v)
{
  // Tests for whole sixteenths of a pixel: 10.5 passes as 168, while 10.03 gives 160.48 and fails.
  const float g = 16.0f * v;
  return std::floor(g) == g;
}

void Plot(uint16_t* lfb, uint32_t stride, int x, int y, uint16_t colour)
{
  // The clip window is the only bound on the write, so it must lie within the buffer. The stride
  // is in bytes and a pixel takes two.
  if (x >= gfx_Clip.xMin && x < gfx_Clip.xMax && y >= gfx_Clip.yMin && y < gfx_Clip.yMax)
    lfb[x + y * static_cast<int>(stride / 2)] = colour;
}

int Side(const float* q, const float* e, float x, float y)
{
  // The sign of a cross product tells the side; a point exactly on the edge counts as inside.
  return e[1] * (x - q[0]) - e[0] * (y - q[1]) >= 0.0f;
}
} // namespace

uint32_t frame_GetCounter()
{
  return gameloop_Clock.frameCounter;
}

void gameloop_AdvanceFrame(uint32_t n, uint32_t)
{
  // While paused the clock keeps its last values, frameDelta included.
  if (gameloop_Paused)
  {
    ++gameloop_PausedFrames;
    return;
  }
  FrameClock& c = gameloop_Clock;
  const float old = c.frameCounterF;
  c.frameCounter += n;
  c.frameCounterF = static_cast<float>(c.frameCounter);
  c.frameDelta = c.frameCounterF - old;
  c.framesThisStep = n;
}

void gameloop_ResetFrameCounter(uint32_t value)
{
  FrameClock& c = gameloop_Clock;
  c.frameCounter = value;
  c.frameCounterF = static_cast<float>(value);
  c.framesThisStep = 0;
  // Zeroed so that the jump to the new count is not taken for time passed.
  c.frameDelta = 0.0f;
}

void gameloop_ResetFrameTiming()
{
  gameloop_ResetFrameCounter(1);
}

void gameloop_SetTickRate(uint32_t n)
{
  FrameClock& c = gameloop_Clock;
  c.tickRate = n;
  c.tickRateF = static_cast<float>(n);
  // A tick is a sixtieth of a second, so n 2 gives about 0.033 seconds a frame.
  c.frameSeconds = c.tickRateF * 0.016666668f;
  c.framesPerSecond = 1.0f / c.frameSeconds;
  const float f = c.framesPerSecond;
  // Converting a float outside the integer's range is undefined, so NaN and the infinity that n 0
  // leads to become 0.
  c.framesPerSecondInt = f == f && f >= 0.0f && f < 4294967040.0f ? static_cast<uint32_t>(f) : 0;
}

void gfx_WorldToView(float out[3], const float p[3])
{
  const Xform* x = mstack_ViewTop;
  if (!x)
  {
    std::memcpy(out, p, 12);
    return;
  }
  // out must not overlap p: out[0] is written while p[0] is still needed for the other two.
  for (int i = 0; i < 3; ++i)
    out[i] = x->mtx[i] * p[0] + x->mtx[i + 3] * p[1] + x->mtx[i + 6] * p[2] + x->trans[i];
}

void gfx_ViewToWorld(float out[3], const float p[3])
{
  const Xform* x = mstack_ViewTop;
  if (!x)
  {
    std::memcpy(out, p, 12);
    return;
  }
  for (int i = 0; i < 3; ++i)
    out[i] =
        x->invMtx[i] * p[0] + x->invMtx[i + 3] * p[1] + x->invMtx[i + 6] * p[2] + x->invTrans[i];
}

void gfx_WorldToScreen(float out[2], const float v[3])
{
  const GfxProjection& g = gfx_Projection;
  // Divides by depth, so v[2] must not be 0. With focal 500, the point (1, 2, 10) lands 50 and 100
  // pixels from the screen's centre.
  const float s = g.focal / v[2];
  out[0] = v[0] * s + g.halfScreenWidthF;
  out[1] = v[1] * s + g.halfScreenHeightF;
}

int gfx_CheckVertex(const GrVertex* v)
{
  if (!OnGrid(v->x))
    return 1;
  if (!OnGrid(v->y))
    return 2;
  // Written as a negated test so that NaN is refused too.
  if (!(v->oow >= 1.5260652e-5f))
    return 5;
  if (v->oow > 1.0f)
    return 6;
  // Falls back to 640 by 448 while the projection has no size yet.
  const float w = gfx_Projection.screenWidthF > 0.0f ? gfx_Projection.screenWidthF : 640.0f;
  const float h = gfx_Projection.screenHeightF > 0.0f ? gfx_Projection.screenHeightF : 448.0f;
  if (v->x < -500.0f || v->x > w + 500.0f || v->y < -500.0f || v->y > h + 500.0f)
    return 7;
  return 0;
}

void gfx_FillRect(int x0, int x1, int y0, int y1)
{
  // A half is eight sixteenths, so the corners pass the grid test.
  const float fx0 = static_cast<float>(x0) + 0.5f, fx1 = static_cast<float>(x1) + 0.5f;
  const float fy0 = static_cast<float>(y0) + 0.5f, fy1 = static_cast<float>(y1) + 0.5f;
  const float xs[4] = {fx0, fx0, fx1, fx1}, ys[4] = {fy0, fy1, fy1, fy0};
  for (int i = 0; i < 4; ++i)
  {
    gfx_FillVertices[i].x = xs[i];
    gfx_FillVertices[i].y = ys[i];
    // One refused corner drops the whole rectangle. Only x and y are set here; oow comes from
    // gfx_Init, and a zero would be refused with code 5.
    if (gfx_CheckVertex(&gfx_FillVertices[i]) != 0)
      return;
  }
  grDrawTriangle(&gfx_FillVertices[0], &gfx_FillVertices[1], &gfx_FillVertices[2]);
  grDrawTriangle(&gfx_FillVertices[0], &gfx_FillVertices[2], &gfx_FillVertices[3]);
}

void gfx_DrawTriangleList(GrVertex* list, int n)
{
  // One or two vertices left over at the end are ignored: 7 draw two triangles.
  for (int i = 0; i + 2 < n; i += 3)
    ps2draw_Triangle(&list[i], &list[i + 1], &list[i + 2]);
}

float math_TriangleArea2D(const float a[2], const float b[2], const float c[2])
{
  // The absolute value makes the order of the corners irrelevant: (0,0), (4,0), (0,3) gives 6
  // either way round.
  return std::fabs(
      0.5f * (a[0] * c[1] + b[0] * a[1] - b[1] * a[0] + c[0] * b[1] - c[1] * b[0] - a[1] * c[0]));
}

int gfx_DrawTriangleBudgeted(GrVertex* a, GrVertex* b, GrVertex* c)
{
  const float pa[2] = {a->x, a->y}, pb[2] = {b->x, b->y}, pc[2] = {c->x, c->y};
  const float area = math_TriangleArea2D(pa, pb, pc);
  // A refused triangle uses up nothing, so a smaller one may still fit afterwards. A NaN area is
  // refused as well.
  if (!(gfx_AreaUsed + area <= gfx_AreaBudget))
    return 0;
  gfx_AreaUsed += area;
  grDrawTriangle(a, b, c);
  return 1;
}

void gfx_ResetTriangleArea()
{
  gfx_AreaUsed = 0.0f;
}

int gfx_GetDepthBias()
{
  return s_depthBias;
}

int gfx_SetDepthBias(int level)
{
  const int previous = s_depthBias;
  // Levels are kept and issued with the sign turned: 3 becomes -3, and gfx_AddDepthBias(2) then
  // makes it -5 and returns 5.
  const int stored = -level;
  if (stored != s_depthBias)
  {
    s_depthBias = stored;
    grDepthBiasLevel(static_cast<int16_t>(stored));
  }
  return previous;
}

int gfx_AddDepthBias(int d)
{
  s_depthBias -= d;
  grDepthBiasLevel(static_cast<int16_t>(s_depthBias));
  return -s_depthBias;
}

int gfx_GetDepthMode()
{
  return static_cast<int>(s_depthMode);
}

int gfx_SetDepthMode(int mode)
{
  const uint32_t previous = s_depthMode;
  const auto next = static_cast<uint32_t>(mode);
  s_depthMode = next;
  // Only states that differ are issued: going from mode 1 to 2 changes the depth write alone. A
  // mode above 3, or a negative one seen as unsigned, is remembered but issues nothing.
  if (previous <= 3 && next <= 3)
  {
    if (DEPTH_FUNCTION[previous] != DEPTH_FUNCTION[next])
      grDepthBufferFunction(DEPTH_FUNCTION[next]);
    if (DEPTH_WRITE[previous] != DEPTH_WRITE[next])
      grDepthMask(DEPTH_WRITE[next]);
  }
  else if (previous > 3 && next <= 3)
  {
    // From a mode that selects nothing every state of the new one is issued.
    grDepthBufferFunction(DEPTH_FUNCTION[next]);
    grDepthMask(DEPTH_WRITE[next]);
  }
  return static_cast<int>(previous);
}

int gfx_Init()
{
  s_depthBias = 0;
  s_depthMode = 1;
  for (GrVertex& v : gfx_FillVertices)
    v.oow = 1.0f;
  return 1;
}

int gfx_PointInTriangle2D(const float t[6], float x, float y)
{
  // The corners must run in the order that puts the inside on the accepted side. (1,1) is inside
  // (0,0), (0,4), (4,0), but not with the last two swapped.
  for (int i = 0; i < 3; ++i)
  {
    const float* q = t + 2 * i;
    const float* r = t + 2 * ((i + 1) % 3);
    const float e[2] = {r[0] - q[0], r[1] - q[1]};
    if (!Side(q, e, x, y))
      return 0;
  }
  return 1;
}

int gfx_PointInQuad2D(const float q[8], float x, float y)
{
  // The same test on four edges, so the quad must be convex and wound the same way.
  for (int i = 0; i < 4; ++i)
  {
    const float* a = q + 2 * i;
    const float* b = q + 2 * ((i + 1) % 4);
    const float e[2] = {b[0] - a[0], b[1] - a[1]};
    if (!Side(a, e, x, y))
      return 0;
  }
  return 1;
}

int gfx_PointInConvexPolygon(const float p[2], int n, const float (*poly)[2], float margin)
{
  for (int i = 0; i < n; ++i)
  {
    const float* a = poly[i];
    const float* b = poly[(i + 1) % n];
    float e[2] = {b[0] - a[0], b[1] - a[1]};
    // With an edge of length one the cross product below is a distance, so the margin is in the
    // polygon's own units and a positive one widens it.
    vec2_Normalize(e);
    const float* ref = (i % 2 == 0) ? b : a;
    const float d[2] = {p[0] - ref[0], p[1] - ref[1]};
    if (e[1] * d[0] - e[0] * d[1] < -margin)
      return 0;
  }
  return 1;
}

void lfb_Begin() {}
void lfb_End() {}

void lfb_DrawCircle(int r, int cx, int cy, uint16_t colour)
{
  if (r < 0 || cx + r < gfx_Clip.xMin || cx - r > gfx_Clip.xMax || cy + r < gfx_Clip.yMin ||
      cy - r > gfx_Clip.yMax)
    return;
  GrLfbInfo info{};
  info.size = sizeof(info);
  // Write only, back buffer, 1-5-5-5, lower-left origin, no pixel pipeline.
  if (!grLfbLock(1, 1, 2, 1, 0, &info) || info.lfbPtr == 0)
    return;
  auto* lfb = console::ee::HostPtr<uint16_t>(info.lfbPtr);
  const uint32_t stride = info.strideInBytes;
  Plot(lfb, stride, cx, cy, colour);
  if (r > 0)
  {
    // The four axis points are plotted here because the loop steps x before it plots.
    Plot(lfb, stride, cx, cy + r, colour);
    Plot(lfb, stride, cx, cy - r, colour);
    Plot(lfb, stride, cx + r, cy, colour);
    Plot(lfb, stride, cx - r, cy, colour);
    // The midpoint method with integer steps: radius 3 starts at (0,3) and plots (1,3) and (2,2),
    // each mirrored into all eight octants.
    int x = 0, y = r, d = 1 - r, dE = 3, dSE = 5 - 2 * r;
    while (x < y)
    {
      if (d < 0)
      {
        d += dE, dE += 2, dSE += 2;
      }
      else
      {
        d += dSE, dE += 2, dSE += 4;
        --y;
      }
      ++x;
      const int pts[8][2] = {{x, y}, {-x, y}, {x, -y}, {-x, -y},
                             {y, x}, {-y, x}, {y, -x}, {-y, -x}};
      for (const auto& pt : pts)
        Plot(lfb, stride, cx + pt[0], cy + pt[1], colour);
    }
  }
  // Pairs with the successful lock above; the returns before it hold no lock.
  grLfbUnlock(1, 1);
}

void lfb_DrawCircle3D(const float p[3], uint16_t colour, float radius)
{
  float v[3];
  gfx_WorldToView(v, p);
  if (!(v[2] > 0.0f))
    return;
  const Xform* x = mstack_ViewTop;
  const float r = std::fabs(radius * (x ? x->scale : 1.0f));
  const float k = gfx_Projection.focal / v[2];
  const float sx = v[0] * k + gfx_Projection.halfScreenWidthF;
  const float sy = v[1] * k + gfx_Projection.halfScreenHeightF;
  const float rr = r * k;
  // Bounds the values before they are cast to int, and refuses NaN.
  if (!(rr <= gfx_Projection.screenWidthF) || !(std::fabs(sx) < 1e6f) || !(std::fabs(sy) < 1e6f))
    return;
  lfb_Begin();
  lfb_DrawCircle(static_cast<int>(rr), static_cast<int>(sx), static_cast<int>(sy), colour);
  lfb_End();
}

void gfx_SetClipWindow(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax)
{
  // Kept as well as issued, because pixels written through the frame buffer lock are clipped by
  // Plot.
  gfx_Clip = ClipWindow{xMin, xMax, yMin, yMax};
  grClipWindow(static_cast<uint32_t>(xMin), static_cast<uint32_t>(yMin),
               static_cast<uint32_t>(xMax), static_cast<uint32_t>(yMax));
}

void gfx_FullScreenClip()
{
  gfx_SetClipWindow(0, gfx_Projection.screenWidth - 1, 0, gfx_Projection.screenHeight - 1);
}

void movingsum_Add(MovingSum* m, float v)
{
  if (!m || !m->values || m->size == 0)
    return;
  if (m->full)
  {
    // Once full, the slot at index holds the oldest value: 1, 2, 3 sum to 6, and adding 4 gives 6
    // + 4 - 1 = 9. Until then unwritten slots are not read.
    m->sum = (m->sum + v) - m->values[m->index];
    m->values[m->index] = v;
  }
  else
  {
    m->values[m->index] = v;
    m->sum = m->sum + v;
  }
  if (++m->index == m->size)
  {
    m->index = 0;
    m->full = 1;
  }
}
