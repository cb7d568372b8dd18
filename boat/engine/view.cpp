// view.cpp -- views: look-at and angle cameras, the current view.
#include "boat/engine/view.h"

#include <cmath>
#include <cstring>

#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "boat/engine/render_calls.h"
#include "boat/engine/vec3.h"

// Turns a camera description into a world-to-camera transform with its inverse, and makes it
// current. The setters only record fields and a mode, so view->xform stays as it was until
// view_Build runs. view_SetXform then restarts both matrix stacks from the new view, advances the
// stamps and feeds the back end. view_Current keeps the caller's pointer, not a copy, so that
// Xform must outlive its time as the current view.
uint32_t view_Stamp = 1;
const Xform* view_Current = nullptr;

namespace
{
// Maps the upper half of a 65536-step turn to negative angles: 49152 becomes -16384, while 32767
// stays as it is.
int32_t Signed(int32_t a)
{
  return a >= 32768 ? a - 65536 : a;
}

float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(float* out, const float* a, const float* b)
{
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
} // namespace

View* view_SetLookAt(View* view, const float* eye, const float* target)
{
  view->mode = 0;
  std::memcpy(view->eye, eye, sizeof(view->eye));
  std::memcpy(view->target, target, sizeof(view->target));
  view->up[0] = 0;
  view->up[1] = 1;
  view->up[2] = 0;
  return view;
}

View* view_SetAngles(View* view, int32_t yaw, int32_t pitch, int32_t roll, float x, float y,
                     float z)
{
  view->mode = 1;
  view->eye[0] = x;
  view->eye[1] = y;
  view->eye[2] = z;
  view->angles[0] = yaw;
  view->angles[1] = pitch;
  view->angles[2] = roll;
  return view;
}

View* view_Build(View* view)
{
  if (view->mode != 1)
    view_BuildLookAt(&view->xform, view->eye, view->target, view->up);
  else
    view_BuildFromAngles(&view->xform, view->angles[0], view->angles[1], view->angles[2],
                         view->eye);
  return view;
}

View* view_Set(View* view)
{
  view_Build(view);
  view_SetXform(&view->xform);
  return view;
}

void view_SetXform(const Xform* xf)
{
  xform_Copy(&mstack_View[0], xf);
  xform_Identity(&mstack_Model[0]);
  mstack_ViewTop = mstack_View;
  mstack_ModelTop = mstack_Model;
  mstack_Depth = 1;
  view_Current = xf;
  ++view_Stamp;
  ++mstack_Stamp;
  // The back end takes the camera-to-world half.
  Xform camera;
  xform_Copy(&camera, xf);
  // Inverting a local copy leaves xf and the stack base as world to camera.
  xform_Invert(&camera);
  ps2view_SetCamera(&camera);
  ps2view_Load();
}

int32_t view_GetRoll(const Xform* xf)
{
  return Signed(math_Atan2(xf->invMtx[1], xf->invMtx[4]));
}

int32_t view_GetPitch(const Xform* xf)
{
  return Signed(math_Atan2(-xf->invMtx[7], xf->invMtx[4]));
}

// Unlike roll and pitch, the result skips Signed and keeps the range math_Atan2 returns.
int32_t view_GetYaw(const Xform* xf)
{
  return math_Atan2(xf->invMtx[6], xf->invMtx[8]);
}

int view_InitCounters()
{
  view_ResetCounters();
  return 1;
}

void view_ResetCounters()
{
  view_Stamp = 1;
  mstack_Stamp = 1;
}

Xform* view_BuildLookAt(Xform* xf, const float* eye, const float* target, const float* up)
{
  float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  const float len = std::sqrt(Dot(f, f));
  if (len == 0)
  {
    f[0] = 1;
    f[1] = f[2] = 0;
  }
  else
  {
    for (float& c : f)
      c /= len;
  }
  float s[3], u[3];
  // The order matters: s needs f, and u needs both. With f straight down, up x f is zero,
  // vec3_Normalize supplies s = (1, 0, 0), and u comes out as (0, 0, 1), still a full set of axes.
  Cross(s, up, f);
  vec3_Normalize(s);
  Cross(u, f, s);
  vec3_Normalize(u);
  const float* rows[3] = {s, u, f};
  for (int r = 0; r < 3; ++r)
  {
    for (int c = 0; c < 3; ++c)
    {
      // The axes are orthonormal, so the transpose serves as the inverse and no general inversion
      // is needed.
      xf->mtx[3 * c + r] = rows[r][c];
      xf->invMtx[3 * r + c] = rows[r][c];
    }
    // Moves the eye to the origin: with eye (0, 0, -5) and f (0, 0, 1), trans[2] is 5, the depth
    // of the world origin.
    xf->trans[r] = -Dot(rows[r], eye);
    xf->invTrans[r] = eye[r];
  }
  xf->scale = xf->invScale = 1.0f;
  xf->kind = XFORM_GENERAL;
  return xf;
}

Xform* view_BuildFromAngles(Xform* xf, int32_t yaw, int32_t pitch, int32_t roll, const float* eye)
{
  float r[9];
  // The columns come out camera to world, so invMtx takes them directly and mtx takes their
  // transpose.
  xform_EulerColumns(r, yaw, pitch, roll);
  for (int i = 0; i < 9; ++i)
    xf->invMtx[i] = r[i];
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 3; ++c)
      xf->mtx[3 * c + row] = r[3 * row + c];
  for (int row = 0; row < 3; ++row)
  {
    xf->invTrans[row] = eye[row];
    // (R^T eye)[row] = column row of R dotted with eye.
    xf->trans[row] = -(r[3 * row] * eye[0] + r[3 * row + 1] * eye[1] + r[3 * row + 2] * eye[2]);
  }
  xf->scale = xf->invScale = 1.0f;
  xf->kind = XFORM_GENERAL;
  return xf;
}
