// gfx.cpp -- projection constants, the gamma start-up step and the graphics helpers: depth
// modes and bias, gamma, 2D lines and clears, point transforms, segment clipping, 2D polygon
// tests and the screen modes.
#include "boat/engine/gfx.h"

#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/glide.h"
#include "boat/engine/math.h"
#include "boat/engine/render_calls.h"
#include "boat/engine/rstate.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"
#include "console/base/fuzz_mark.h"

// Holds the projection and screen state that the 2D and 3D helpers share, and passes depth, gamma
// and drawing requests on to the drawing layer. gfx_OpenScreen fixes the screen size,
// gfx_SetProjection derives the projection from it, and gfx_WorldToScreen and the segment clipping
// then use the result. The depth and gamma setters remember the last value and skip calls that
// would change nothing. gfx_Init prepares the vertices that the line and rectangle calls reuse, so
// it has to come before them.
ProjectionState gfx_Projection;

void gfx_SetProjection(int32_t fov, float far)
{
  ProjectionState& p = gfx_Projection;
  const int32_t h = (fov >> 1) & 0xFFFF;
  const float s = math_Sin(h);
  const float c = math_Cos(h);
  int32_t w = 0, hgt = 0;
  // The size is read at the time of the call, and is 640 by 480 while no screen is open. After a
  // change of mode the projection has to be set again.
  gfx_GetScreenSize(&w, &hgt);
  p.width = w;
  p.height = hgt;
  p.widthF = static_cast<float>(w);
  p.heightF = static_cast<float>(hgt);
  p.halfWidth = p.widthF / 2;
  p.halfHeight = p.heightF / 2;
  // Half the width over the tangent of the half angle, the focal distance in pixels: 640 wide with
  // a 45 degree half angle gives 320. A zero angle would divide by zero.
  const float d = p.halfWidth / (s / c);
  p.farZ = far;
  p.nearZ = far * (1.0f / 65535.0f);
  // Chosen so that depthScale * nearZ equals d; gfx_WorldToScreen depends on that product.
  p.depthScale = 65535.0f * d * (1.0f / far);
  p.clipWindow[0] = 0;
  p.clipWindow[1] = p.widthF - 1;
  p.clipWindow[2] = 0;
  p.clipWindow[3] = p.heightF - 1;
  p.screenOffsetX = 1 - p.halfWidth;
  p.screenOffsetY = 1 - p.halfHeight;
  // Scales the top and bottom normals to unit length. The left and right ones already are, being
  // made of a sine and a cosine.
  const float k = 1.0f / std::sqrt(p.halfHeight * p.halfHeight + d * d);
  const float normals[6][3] = {
      {c, 0, s}, {-c, 0, s}, {0, d * k, p.halfHeight * k}, {0, -d * k, p.halfHeight * k},
      {0, 0, 1}, {0, 0, -1}};
  std::memcpy(p.frustumNormals, normals, sizeof(normals));
}

int gfx_ApplyGammaAdjustment()
{
  nvram_GetAdjustments(game_Adjustments);
  float gamma;
  // The word holds the bits of a float, so it is copied and not converted. gfx_SetGamma ignores a
  // value outside 0 to 20.
  std::memcpy(&gamma, &game_Adjustments[8], sizeof(gamma));
  gfx_SetGamma(gamma);
  // Set after the copy from the operator record, which fills this same array.
  game_Adjustments[15] = 1;
  return 1;
}

// ---- graphics helpers ----------------------------------------------------------------------

namespace
{
// Mode 1 tests and writes depth, 2 only tests, 3 writes without testing, and other values do
// neither.
int s_depthMode = 1;
int32_t s_depthBias;
float s_gamma = 1.0f;
ScreenVertex s_2d[4];

struct ScreenModeRow
{
  int32_t width, height, bits, fourth, unused[2];
};
constexpr ScreenModeRow kModes[4] = {{512, 384, 16, 0, {0, 0}},
                                     {512, 400, 16, 1, {0, 0}},
                                     {640, 480, 16, 0, {0, 0}},
                                     {800, 600, 16, 0, {0, 0}}};

struct ScreenState
{
  int open;
  int mode;
  int32_t width, height, bits, fourth;
  int buffers;
  uint32_t texMin[2], texMax[2];
};
ScreenState s_screen = {0, -1, 0, 0, 0, 0, 0, {0, 0}, {0, 0}};

bool Writes(int mode)
{
  return mode == 1 || mode == 3;
}

int Compare(int mode)
{
  return (mode == 1 || mode == 2) ? GR_CMP_LEQUAL : GR_CMP_ALWAYS;
}

void Line(float x0, float y0, float x1, float y1)
{
  s_2d[0].x = x0, s_2d[0].y = y0;
  s_2d[1].x = x1, s_2d[1].y = y1;
  grDrawLine(&s_2d[0], &s_2d[1]);
}

// One side-plane clip of a segment; false when both ends are behind it.
bool ClipToPlane(float* p0, float* p1, const float* n, const float* eye)
{
  float d0 = 0, d1 = 0;
  for (int i = 0; i < 3; ++i)
  {
    d0 += n[i] * (p0[i] - eye[i]);
    d1 += n[i] * (p1[i] - eye[i]);
  }
  if (d0 < 0 && d1 < 0)
    return false;
  if (d0 < 0)
  {
    // The weight that puts the new end on the plane: distances -1 and 3 give t = 0.75, and 0.25 *
    // 3 + 0.75 * -1 = 0. The ends lie on different sides here, so the divisor is not zero.
    const float t = d1 / (d1 - d0);
    for (int i = 0; i < 3; ++i)
      p0[i] = (1 - t) * p1[i] + t * p0[i];
  }
  else if (d1 < 0)
  {
    const float t = d0 / (d0 - d1);
    for (int i = 0; i < 3; ++i)
      p1[i] = (1 - t) * p0[i] + t * p1[i];
  }
  return true;
}

int EdgesCross(int n, const float* a, int m, const float* b)
{
  for (int i = 0; i < n; ++i)
  {
    // Adding n - 1 before the modulo makes edge 0 run from the last corner to the first, which
    // closes the polygon.
    const float* a0 = a + 2 * ((i + n - 1) % n);
    const float* a1 = a + 2 * i;
    for (int j = 0; j < m; ++j)
      if (gfx_SegmentsIntersect2D(a0, a1, b + 2 * ((j + m - 1) % m), b + 2 * j) == 0)
        return 1;
  }
  return 0;
}
} // namespace

int gfx_Init()
{
  for (ScreenVertex& v : s_2d)
  {
    std::memset(&v, 0, sizeof(v));
    v.oow = v.oow0 = v.oow1 = 1.0f;
  }
  s_depthBias = 0;
  s_depthMode = 1;
  s_gamma = 1.0f;
  return 1;
}

int gfx_SetDepthMode(int mode)
{
  const int old = s_depthMode;
  if (mode == old)
    return old;
  if (Compare(mode) != Compare(old))
    grDepthBufferFunction(Compare(mode));
  if (Writes(mode) != Writes(old))
    grDepthMask(Writes(mode) ? 1 : 0);
  s_depthMode = mode;
  return old;
}

int gfx_GetDepthMode()
{
  return s_depthMode;
}

int32_t gfx_SetDepthBias(int32_t level)
{
  const int32_t old = s_depthBias;
  // The stored value is the level with its sign changed: after setting 3, both the getter and the
  // next setter call return -3. A caller restoring an earlier bias has to negate what it was
  // given.
  if (-level != old)
  {
    s_depthBias = -level;
    grDepthBiasLevel(level);
  }
  return old;
}

int32_t gfx_GetDepthBias()
{
  return s_depthBias;
}

float gfx_SetGamma(float gamma)
{
  const float old = s_gamma;
  // Written as a negated range test so that NaN is refused too.
  if (gamma == old || !(gamma >= 0.0f && gamma <= 20.0f))
    return old;
  s_gamma = gamma;
  grGammaCorrectionValue(gamma);
  return old;
}

void gfx_DrawHLine(int32_t x0, int32_t x1, int32_t y)
{
  Line(static_cast<float>(x0) + 0.5f, static_cast<float>(y) + 0.5f, static_cast<float>(x1) + 0.5f,
       static_cast<float>(y) + 0.5f);
}

void gfx_DrawLine2D(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
  Line(static_cast<float>(x0) + 0.5f, static_cast<float>(y0) + 0.5f, static_cast<float>(x1) + 0.5f,
       static_cast<float>(y1) + 0.5f);
}

void gfx_FillRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
  const float l = static_cast<float>(x0) + 0.5f, r = static_cast<float>(x1) + 0.5f;
  const float t = static_cast<float>(y0) + 0.5f, b = static_cast<float>(y1) + 0.5f;
  s_2d[0].x = l, s_2d[0].y = t;
  s_2d[1].x = l, s_2d[1].y = b;
  s_2d[2].x = r, s_2d[2].y = b;
  grDrawTriangle(&s_2d[0], &s_2d[1], &s_2d[2]);
  // Corner 0 stays in place, so both triangles share the diagonal from top left to bottom right.
  s_2d[1].x = r, s_2d[1].y = b;
  s_2d[2].x = r, s_2d[2].y = t;
  grDrawTriangle(&s_2d[0], &s_2d[1], &s_2d[2]);
}

void gfx_ClearScreen(uint32_t red, uint32_t green, uint32_t blue)
{
  // The components are added, not masked, so each must be 0 to 255 or it carries into its
  // neighbour. Depth is cleared to the largest 16-bit value, which lets the first drawing pass a
  // less-or-equal test.
  grBufferClear(0xFF000000u + (red << 16) + (green << 8) + blue, 0, 0xFFFF);
}

void gfx_DrawScreenFade(int, float) {}

void gfx_ClearScreenNow()
{
  gfx_ClearScreen(0, 0, 0);
}

void gfx_WorldToView(float* out, const float* point)
{
  xform_Apply(out, view_Current, point);
}

void gfx_WorldToScreen(float* out, const float* p)
{
  const ProjectionState& s = gfx_Projection;
  // p must already be in view space with a nonzero z. The formula reduces to d * x / z plus half
  // the width less one: with d = 320, x = 1 and z = 2 on a 640 screen, 160 + 319 = 479.
  const float q = s.nearZ / p[2];
  out[0] = s.depthScale * q * p[0] - s.screenOffsetX;
  out[1] = s.depthScale * q * p[1] - s.screenOffsetY;
}

int gfx_ClipSegmentToFrustum(float* p0, float* p1)
{
  const float origin[3] = {0, 0, 0};
  // Only the four side planes are used, not near or far. The ends are changed in place, and may
  // have been moved even when 0 is returned.
  for (int k = 0; k < 4; ++k)
    if (!ClipToPlane(p0, p1, gfx_Projection.frustumNormals[k], origin))
      return 0;
  return 1;
}

void gfx_RotatePlanesByView(float (*out)[3], const float (*normals)[3])
{
  const float* inv = view_Current->invMtx;
  for (int k = 0; k < 4; ++k)
  {
    float v[3];
    for (int r = 0; r < 3; ++r)
      v[r] = inv[r] * normals[k][0] + inv[3 + r] * normals[k][1] + inv[6 + r] * normals[k][2];
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (l == 0.0f)
    {
      out[k][0] = 1, out[k][1] = 0, out[k][2] = 0;
      continue;
    }
    for (int r = 0; r < 3; ++r)
      out[k][r] = v[r] / l;
  }
}

int gfx_ClipWorldSegment(float* p0, float* p1, const float (*normals)[3])
{
  // The planes pass through the eye, so the normals must come from gfx_RotatePlanesByView under
  // the same current view.
  const float* eye = view_Current->invTrans;
  for (int k = 0; k < 4; ++k)
    if (!ClipToPlane(p0, p1, normals[k], eye))
      return 0;
  return 1;
}

FUZZ_NO_HOOKS int gfx_PointInQuad2D(const float* corners, const float* edges, float px, float py)
{
  for (int k = 0; k < 4; ++k)
  {
    // Edges 0 and 1 are measured from corner 1, edges 2 and 3 from corner 3, so each edge must run
    // through its corner. A point exactly on an edge counts as inside.
    const float* base = corners + 2 * (k < 2 ? 1 : 3);
    const float dx = px - base[0], dy = py - base[1];
    if (edges[2 * k + 1] * dx - edges[2 * k] * dy < 0)
      return 0;
  }
  return 1;
}

int gfx_AllPointsInPolygon2D(int n, const float* polygon, int m, const float* points)
{
  for (int i = 0; i < m; ++i)
    if (!gfx_PointInPolygon2D(n, polygon, points[2 * i], points[2 * i + 1]))
      return 0;
  return 1;
}

FUZZ_NO_HOOKS void gfx_EnclosingCircle2D(int n, const float* p, float* radiusOut, float* centreOut)
{
  float best = -1.0f;
  int bi = 0, bj = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j)
    {
      const float dx = p[2 * i] - p[2 * j], dy = p[2 * i + 1] - p[2 * j + 1];
      const float d2 = dx * dx + dy * dy;
      if (d2 > best)
      {
        best = d2;
        bi = i;
        bj = j;
      }
    }
  const float cx = 0.5f * (p[2 * bi] + p[2 * bj]), cy = 0.5f * (p[2 * bi + 1] + p[2 * bj + 1]);
  // Starts from the circle on the farthest pair and then widens it to reach every point, so the
  // result encloses but need not be the smallest. For an equilateral triangle of side 2 the
  // squared radius grows from 1 to 3. A single point gives radius 0.
  float r2 = 0.25f * best;
  for (int i = 0; i < n; ++i)
  {
    const float dx = p[2 * i] - cx, dy = p[2 * i + 1] - cy;
    r2 = std::fmax(r2, dx * dx + dy * dy);
  }
  centreOut[0] = cx;
  centreOut[1] = cy;
  *radiusOut = std::sqrt(r2);
}

int gfx_PolygonsOverlap2D(int n, const float* a, int m, const float* b)
{
  // Looks at crossing edges only, so a polygon lying wholly within the other yields 0;
  // gfx_PolygonInsidePolygon2D covers that case.
  return EdgesCross(n, a, m, b);
}

int gfx_PolygonInsidePolygon2D(int n, const float* a, int m, const float* b)
{
  if (gfx_AllPointsInPolygon2D(n, a, m, b) || gfx_AllPointsInPolygon2D(m, b, n, a))
    return 1;
  return EdgesCross(n, a, m, b);
}

float math_Average3(float a, float b, float c)
{
  return 0.33333334f * (a + b + c);
}

void gfx_InitScreenState()
{
  s_screen = ScreenState{0, -1, 0, 0, 0, 0, 0, {0, 0}, {0, 0}};
}

void gfx_ResetScreenState()
{
  gfx_InitScreenState();
}

int gfx_OpenScreen(int mode)
{
  if (s_screen.open)
    gfx_ResetScreenState();
  // Mode -1 only closes the screen. An invalid mode also leaves it closed, because the reset above
  // has already happened.
  if (mode == -1)
    return 0;
  if (mode < 0 || mode > 3)
    return 6;
  const ScreenModeRow& row = kModes[mode];
  s_screen.open = 1;
  s_screen.mode = mode;
  s_screen.width = row.width;
  s_screen.height = row.height;
  s_screen.bits = row.bits;
  s_screen.fourth = row.fourth;
  s_screen.buffers = 2;
  for (int b = 0; b < 2; ++b)
  {
    // The range shrinks to 8-byte boundaries inside the unit's memory: a minimum of 13 becomes 16,
    // and a maximum of 13 becomes 8.
    s_screen.texMin[b] = (grTexMinAddress(b) + 7) & ~7u;
    s_screen.texMax[b] = grTexMaxAddress(b) & ~7u;
    tmu_SetUnitRange(b, s_screen.texMin[b], s_screen.texMax[b]);
  }
  gameloop_ResetGrStates();
  rstate_InitDefaults();
  return 0;
}

int gfx_ScreenMode()
{
  return s_screen.mode;
}

void gfx_GetScreenSize(int32_t* width, int32_t* height)
{
  *width = s_screen.open ? s_screen.width : 640;
  *height = s_screen.open ? s_screen.height : 480;
}
