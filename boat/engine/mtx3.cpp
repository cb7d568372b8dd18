// mtx3.cpp -- 3 x 3 matrix helpers.
#include "boat/engine/mtx3.h"

#include <cstring>

#include "boat/engine/math.h"
#include "boat/engine/xform.h"

namespace
{
// The column form of xform.h holds images of the axes in words 0-2, 3-5, 6-8: row-major with
// rows = images is the same nine words.
float* FromColumns(float* m, void (*build)(Xform*, int32_t), int32_t a)
{
  Xform xf;
  build(&xf, a);
  std::memcpy(m, xf.mtx, sizeof(float) * 9);
  return m;
}
void RotX(Xform* xf, int32_t a)
{
  xform_RotationX(xf, a);
}
void RotY(Xform* xf, int32_t a)
{
  xform_RotationY(xf, a);
}
void RotZ(Xform* xf, int32_t a)
{
  xform_RotationZ(xf, a);
}
} // namespace

float* mtx3_Zero(float* m)
{
  std::memset(m, 0, sizeof(float) * 9);
  return m;
}

float* mtx3_Copy(float* dst, const float* src)
{
  std::memcpy(dst, src, sizeof(float) * 9);
  return dst;
}

float* mtx3_Scale(float* out, const float* m, float s)
{
  for (int i = 0; i < 9; ++i)
    out[i] = s * m[i];
  return out;
}

float* mtx3_FromEuler(float* m, int32_t yaw, int32_t pitch, int32_t roll)
{
  xform_EulerColumns(m, yaw, pitch, roll);
  return m;
}

float* mtx3_RotationX(float* m, int32_t a)
{
  return FromColumns(m, RotX, a);
}
float* mtx3_RotationY(float* m, int32_t a)
{
  return FromColumns(m, RotY, a);
}
float* mtx3_RotationZ(float* m, int32_t a)
{
  return FromColumns(m, RotZ, a);
}
