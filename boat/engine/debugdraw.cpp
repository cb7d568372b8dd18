// debugdraw.cpp -- the debug queues and their clipping.
#include "boat/engine/debugdraw.h"

#include <cstring>

#include "boat/engine/gfx.h"
#include "boat/engine/rstate.h"

// Collects coloured lines and triangles in three fixed arrays and turns them all into 2D screen
// lines when drawn. World shapes go through view space and are clipped to the frustum there before
// projection, while screen lines are clipped against the current projection's width and height.
// The draw call sets up the render state that the constant colours rely on, then runs triangles,
// world lines and screen lines in that order. Each pass ends by zeroing its count, so an entry
// lasts for one draw and must be queued again to stay visible.
DebugLine2D debugdraw_Lines2D[DEBUGDRAW_QUEUE];
DebugLine3D debugdraw_Lines3D[DEBUGDRAW_QUEUE];
DebugTriangle debugdraw_Triangles[DEBUGDRAW_QUEUE];
int32_t debugdraw_Lines2DCount, debugdraw_Lines3DCount, debugdraw_TrianglesCount;

namespace
{
// Clips the view-space copies in place, so the caller's world points stay unchanged and only the
// visible part is projected.
void WorldLine(const float* a, const float* b)
{
  float p0[3], p1[3];
  gfx_WorldToView(p0, a);
  gfx_WorldToView(p1, b);
  if (!gfx_ClipSegmentToFrustum(p0, p1))
    return;
  float s0[2], s1[2];
  gfx_WorldToScreen(s0, p0);
  gfx_WorldToScreen(s1, p1);
  gfx_DrawLine2D(static_cast<int32_t>(s0[0]), static_cast<int32_t>(s0[1]),
                 static_cast<int32_t>(s1[0]), static_cast<int32_t>(s1[1]));
}
} // namespace

void debugdraw_AddLine2D(const float* line, uint32_t color)
{
  if (debugdraw_Lines2DCount >= DEBUGDRAW_QUEUE)
    return;
  DebugLine2D& l = debugdraw_Lines2D[debugdraw_Lines2DCount++];
  l = {line[0], line[1], line[2], line[3], color};
}

// Orders the ends by y, then clips x before y. Each cut slides an end along the line, so an x cut
// can push it past the top or bottom, which is why y is tested again after each.
int debugdraw_ClipLine2D(float* a, float* b)
{
  const float W = static_cast<float>(gfx_Projection.width);
  const float H = static_cast<float>(gfx_Projection.height);
  float* A = a;
  float* B = b;
  if (A[1] > B[1])
  {
    float t[2] = {A[0], A[1]};
    A[0] = B[0], A[1] = B[1];
    B[0] = t[0], B[1] = t[1];
  }
  if (B[1] < 0.0f || A[1] > H)
    return 0;
  if (A[0] < B[0])
  {
    if (B[0] < 0.0f || A[0] > W)
      return 0;
    if (A[0] < 0.0f)
    {
      // With ends (-100, 100) and (100, 300), y grows by 100 * 200 / 200, giving (0, 200).
      A[1] += -A[0] * (B[1] - A[1]) / (B[0] - A[0]);
      A[0] = 0.0f;
      if (A[1] > H)
        return 0;
    }
    if (B[0] > W)
    {
      B[1] -= (B[1] - A[1]) * (B[0] - W) / (B[0] - A[0]);
      B[0] = W;
      if (B[1] < 0.0f)
        return 0;
    }
    if (A[1] < 0.0f)
    {
      A[0] += -A[1] * (B[0] - A[0]) / (B[1] - A[1]);
      A[1] = 0.0f;
    }
    if (B[1] > H)
    {
      B[0] -= (B[0] - A[0]) * (B[1] - H) / (B[1] - A[1]);
      B[1] = H;
    }
  }
  else
  {
    // Vertical lines come here too; this test leaves them no x cut, so the divisions by A[0] -
    // B[0] never see zero.
    if (A[0] < 0.0f || B[0] > W)
      return 0;
    if (A[0] > W)
    {
      A[1] += (B[1] - A[1]) * (A[0] - W) / (A[0] - B[0]);
      A[0] = W;
      if (A[1] > H)
        return 0;
    }
    if (B[0] < 0.0f)
    {
      B[1] -= -B[0] * (B[1] - A[1]) / (A[0] - B[0]);
      B[0] = 0.0f;
      if (B[1] < 0.0f)
        return 0;
    }
    if (A[1] < 0.0f)
    {
      A[0] -= -A[1] * (A[0] - B[0]) / (B[1] - A[1]);
      A[1] = 0.0f;
    }
    if (B[1] > H)
    {
      B[0] += (A[0] - B[0]) * (B[1] - H) / (B[1] - A[1]);
      B[1] = H;
    }
  }
  return 1;
}

void debugdraw_ClipDrawLine2D(const DebugLine2D& line)
{
  // Clipping moves and may swap the ends, so it works on copies.
  float a[2] = {line.x0, line.y0}, b[2] = {line.x1, line.y1};
  if (!debugdraw_ClipLine2D(a, b))
    return;
  gfx_DrawLine2D(static_cast<int32_t>(a[0]), static_cast<int32_t>(a[1]), static_cast<int32_t>(b[0]),
                 static_cast<int32_t>(b[1]));
}

void debugdraw_DrawTriangles()
{
  for (int32_t i = 0; i < debugdraw_TrianglesCount; ++i)
  {
    const DebugTriangle& t = debugdraw_Triangles[i];
    rstate_SetConstantColor(t.color);
    WorldLine(t.p[0], t.p[1]);
    WorldLine(t.p[1], t.p[2]);
    WorldLine(t.p[2], t.p[0]);
  }
  debugdraw_TrianglesCount = 0;
}

void debugdraw_DrawLines3D()
{
  for (int32_t i = 0; i < debugdraw_Lines3DCount; ++i)
  {
    rstate_SetConstantColor(debugdraw_Lines3D[i].color);
    WorldLine(debugdraw_Lines3D[i].a, debugdraw_Lines3D[i].b);
  }
  debugdraw_Lines3DCount = 0;
}

void debugdraw_Draw()
{
  rstate_Push();
  rstate_Reset();
  rstate_SetColorCombine(1, 0, 1, 2, 0);
  rstate_SetAlphaCombine(1, 0, 1, 2, 0);
  // The previous depth mode is kept here and put back after the last line.
  const int depth = gfx_SetDepthMode(3);
  debugdraw_DrawTriangles();
  debugdraw_DrawLines3D();
  for (int32_t i = 0; i < debugdraw_Lines2DCount; ++i)
  {
    rstate_SetConstantColor(debugdraw_Lines2D[i].color);
    debugdraw_ClipDrawLine2D(debugdraw_Lines2D[i]);
  }
  debugdraw_Lines2DCount = 0;
  gfx_SetDepthMode(depth);
  rstate_Pop(1);
}
