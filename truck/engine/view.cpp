// view.cpp -- the current view, the projection record and the frustum tests.
#include "truck/engine/view.h"

#include <cstring>

#include "port/ps2Helper.h"
#include "truck/engine/math.h"
#include "truck/engine/mstack.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/vec3.h"

// Shared by both halves of the camera code: gfx_SetProjection fills the camera-space normals and
// view_UpdateFrustum turns them into worldNormals, so a change of view or of projection ends in a
// rebuild.
GfxProjection gfx_Projection;

// The view's transform is copied to the bottom of the stack, so a later change to view->xform has
// no effect on drawing until this is called again.
void view_SetXform(View* view)
{
  mstack_View[0] = view->xform;
  xform_Identity(&mstack_World[0]);
  mstack_ViewTop = &mstack_View[0];
  mstack_WorldTop = &mstack_World[0];
  mstack_Depth = 1;
  mstack_CurrentView = view;
  ++mstack_StackChanges;
  ++mstack_ViewChanges;
  ps2view_SetCamera(view->xform.invMtx);
  ps2view_SetCamera(nullptr);
  // Has to follow the copy into mstack_View[0], whose inverse matrix the rebuild reads.
  view_UpdateFrustum();
}

// Stores the parameters alone; view->xform is left as it was and has to be built separately, for
// instance with view_BuildLookAt.
View* view_SetLookAt(View* view, float ex, float ey, float ez, float tx, float ty, float tz)
{
  vec3_Set(view->eye, ex, ey, ez);
  vec3_Set(view->target, tx, ty, tz);
  view->roll = 0;
  view->zoom = 1.0f;
  view->spare = 0;
  view->mode = 0;
  return view;
}

Xform* view_BuildLookAt(Xform* out, const float* eye, const float* target, const float* up)
{
  float f[3], r[3], u[3];
  vec3_Normalize(vec3_Sub(f, target, eye));
  vec3_Normalize(vec3_Cross(r, up, f));
  vec3_Normalize(vec3_Cross(u, f, r));
  const float* axes[3] = {r, u, f};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 3; ++i)
    {
      // The three axes are orthonormal, so the inverse rotation is simply the transpose: the same
      // nine values with the indices exchanged.
      out->mtx[3 * i + c] = axes[c][i];
      out->invMtx[3 * c + i] = axes[c][i];
    }
  for (int c = 0; c < 3; ++c)
  {
    // Puts the eye at the camera origin. With the eye at (0, 0, -10) looking along +z, trans[2] is
    // 10, so the world origin lies at depth 10.
    out->trans[c] = -(eye[0] * axes[c][0] + eye[1] * axes[c][1] + eye[2] * axes[c][2]);
    out->invTrans[c] = eye[c];
  }
  out->scale = 1.0f;
  out->invScale = 1.0f;
  out->kind = XFORM_GENERAL;
  return out;
}

void view_UpdateFrustum()
{
  const float* m = mstack_View[0].invMtx;
  for (int p = 0; p < GFX_PLANES; ++p)
  {
    const float* n = gfx_Projection.cullNormals[p];
    // Normals are directions, so the camera-to-world rotation is enough; the eye position enters
    // later, in view_SphereVisible.
    for (int i = 0; i < 3; ++i)
      gfx_Projection.worldNormals[p][i] = n[0] * m[i] + n[1] * m[3 + i] + n[2] * m[6 + i];
  }
}

int32_t view_SphereVisible(const float* centre, float radius)
{
  float d[3];
  vec3_Sub(d, centre, mstack_View[0].invTrans);
  int32_t mask = 15;
  for (int p = GFX_PLANE_LEFT; p <= GFX_PLANE_TOP; ++p)
  {
    const float* n = gfx_Projection.worldNormals[p];
    const float e = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
    // A sphere that just touches a plane from outside counts as out. With radius 5, e = -5
    // rejects, e = 2 keeps the plane's bit and e = 5 clears it.
    if (e <= -radius)
      return -1;
    if (e >= radius)
      mask &= ~(1 << p);
  }
  return mask;
}

void gfx_SetProjection(int32_t fieldOfView, float distance)
{
  GfxProjection& g = gfx_Projection;
  g.fieldOfView = fieldOfView;
  g.depth = distance;
  const int32_t halfAngle = fieldOfView >> 1;
  // Before the settings are parsed the record holds no size: the NTSC screen.
  g.screenWidth = GSettings.width > 0 ? GSettings.width : 640;
  g.screenHeight = GSettings.height > 0 ? GSettings.height : 448;
  g.screenWidthF = static_cast<float>(g.screenWidth);
  g.screenHeightF = static_cast<float>(g.screenHeight);
  g.halfScreenWidth = g.screenWidth / 2;
  g.halfScreenHeight = g.screenHeight / 2;
  g.halfScreenWidthF = g.screenWidthF * 0.5f;
  g.halfScreenHeightF = g.screenHeightF * 0.5f;
  g.widthMinus1 = g.screenWidthF - 1.0f;
  g.heightMinus1 = g.screenHeightF - 1.0f;
  g.oneMinusHalfWidth = 1.0f - g.halfScreenWidthF;
  g.oneMinusHalfHeight = 1.0f - g.halfScreenHeightF;

  g.halfWidth = g.halfScreenWidthF;
  g.halfHeight = g.halfScreenHeightF;
  g.halfWidthSq = g.halfWidth * g.halfWidth;
  g.halfHeightSq = g.halfHeight * g.halfHeight;
  g.halfDiagonalSq = g.halfWidthSq + g.halfHeightSq;
  g.halfDiagonal = math_Sqrt(g.halfDiagonalSq);

  const float s = math_Sin(halfAngle), c = math_Cos(halfAngle);
  g.tanHalfAngle = s / c;
  // The focal length is in pixels: a quarter-turn field of view has a half-angle tangent of 1, so
  // a 640-wide screen gives 320.
  g.focal = g.halfWidth / g.tanHalfAngle;
  g.halfHeightOverFocal = g.halfHeight / g.focal;
  g.halfDiagonalOverFocal = g.halfDiagonal / g.focal;
  g.depthOver65535 = distance / 65535.0f;
  g.depthScale = 65535.0f / distance;
  g.invDepth = 1.0f / distance;
  g.focalDepthScale = 65535.0f * g.focal / distance;
  g.verticalFieldOfView = 2 * math_Atan2(g.halfHeightOverFocal, 1.0f);

  const float f = g.focal, h = g.halfHeight;
  // Scales (0, f, h) to unit length, which the sphere test needs to compare its dot products with
  // a radius.
  const float k = 1.0f / math_Sqrt(f * f + h * h);
  const float cull[GFX_PLANES][3] = {{c, 0, s},          {-c, 0, s},   {0, f * k, h * k},
                                     {0, -f * k, h * k}, {0, 0, 1.0f}, {0, 0, -1.0f}};
  // The top and bottom planes reuse the horizontal half angle, so on a screen wider than it is
  // tall they lie outside the visible edges.
  const float clip[GFX_PLANES][3] = {{c, 0, s},  {-c, 0, s},   {0, c, s},
                                     {0, -c, s}, {0, 0, 1.0f}, {0, 0, -1.0f}};
  std::memcpy(g.cullNormals, cull, sizeof(cull));
  std::memcpy(g.clipNormals, clip, sizeof(clip));
  // Before the first view_SetXform there is no view to rotate by; that call does the rebuild
  // itself.
  if (mstack_ViewTop != nullptr)
    view_UpdateFrustum();
}
