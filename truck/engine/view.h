// view.h -- the camera record, the making of the current view, the perspective projection
// with its frustum planes and the sphere test against the side planes.
#pragma once

#include <cstdint>

#include "engine/xform.h"

struct View
{
  Xform xform; // world to camera
  float eye[3];
  float target[3];
  uint32_t roll;
  float zoom;
  uint32_t spare;
  uint32_t mode; // 0 look-at
};
static_assert(sizeof(View) == 148);

// Plane order of the projection's normal sets.
enum GfxPlane
{
  GFX_PLANE_LEFT,
  GFX_PLANE_RIGHT,
  GFX_PLANE_BOTTOM,
  GFX_PLANE_TOP,
  GFX_PLANE_NEAR,
  GFX_PLANE_FAR,
  GFX_PLANES
};

// The one projection record: written by gfx_SetProjection and view_UpdateFrustum, read by the
// renderers, clippers and the HUD. Normals point into the frustum.
struct GfxProjection
{
  float cullNormals[GFX_PLANES][3];  // camera space
  float worldNormals[GFX_PLANES][3]; // the same in world space for the current view
  float clipNormals[GFX_PLANES][3];  // top and bottom built as the sides
  float halfHeight, halfWidth, halfDiagonal;
  float halfHeightSq, halfWidthSq, halfDiagonalSq;
  float tanHalfAngle, halfHeightOverFocal, halfDiagonalOverFocal;
  float focal;
  float depth, depthOver65535, depthScale, invDepth, focalDepthScale;
  int32_t fieldOfView;
  int32_t verticalFieldOfView;
  int32_t screenWidth, screenHeight;
  float screenWidthF, screenHeightF;
  int32_t halfScreenWidth, halfScreenHeight;
  float halfScreenWidthF, halfScreenHeightF;
  float widthMinus1, heightMinus1, oneMinusHalfWidth, oneMinusHalfHeight;
};

extern GfxProjection gfx_Projection;

// Makes view current: both stacks to depth 1 (view entry, identity), both counters bumped, the
// back end told, the world-space frustum rebuilt.
void view_SetXform(View* view);
View* view_SetLookAt(View* view, float ex, float ey, float ez, float tx, float ty, float tz);
// World to camera from eye, target and up (zero crosses fall back to (1, 0, 0)).
Xform* view_BuildLookAt(Xform* out, const float* eye, const float* target, const float* up);
void view_UpdateFrustum();
// -1 entirely outside a side plane; else a mask of the side planes (bit per GfxPlane 0-3) the
// sphere straddles, 0 inside all four.
int32_t view_SphereVisible(const float* centre, float radius);
// fieldOfView: the full horizontal angle (16-bit); distance: the far depth.
void gfx_SetProjection(int32_t fieldOfView, float distance);
