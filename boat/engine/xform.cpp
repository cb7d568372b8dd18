// xform.cpp -- transform constructors (the compositions are engine/xform.cpp).
#include "boat/engine/xform.h"

#include <cmath>
#include <cstring>

#include "boat/engine/math.h"
#include "boat/engine/mstack.h"

namespace
{
// out = m . v.
void MulV(float* out, const float* m, const float* v)
{
  // Matrices hold one axis image per triple: m[0..2] is where x goes, m[3..5] y and m[6..8] z.
  for (int r = 0; r < 3; ++r)
    out[r] = m[r] * v[0] + m[3 + r] * v[1] + m[6 + r] * v[2];
}

void Copy(float* out, const float* a, int n)
{
  std::memcpy(out, a, sizeof(float) * static_cast<size_t>(n));
}

void ScaledIdentity(float* out, float s)
{
  // The diagonal entries 0, 4 and 8 are the multiples of 4.
  for (int i = 0; i < 9; ++i)
    out[i] = (i % 4 == 0) ? s : 0.0f;
}

// Starts a constructor: identity in both halves, scales 1.
Xform* Begin(Xform* xf, int32_t kind)
{
  xform_Identity(xf)->kind = kind;
  return xf;
}

// The inverse linear part is the transpose of the forward one.
void TransposeInto(float* out, const float* m)
{
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out[3 * c + r] = m[3 * r + c];
}

// m must have perpendicular axes of unit length, as the transpose is not the inverse of a scaled
// matrix.
void SetRotation(Xform* xf, const float* m)
{
  Copy(xf->mtx, m, 9);
  TransposeInto(xf->invMtx, m);
}

// A quarter turn (s = 1, c = 0) takes y to z.
void RotX(float* m, int32_t a)
{
  const float s = math_Sin(a), c = math_Cos(a);
  const float v[9] = {1, 0, 0, 0, c, s, 0, -s, c};
  Copy(m, v, 9);
}
// A quarter turn takes z to x.
void RotY(float* m, int32_t a)
{
  const float s = math_Sin(a), c = math_Cos(a);
  const float v[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  Copy(m, v, 9);
}
// A quarter turn takes x to y.
void RotZ(float* m, int32_t a)
{
  const float s = math_Sin(a), c = math_Cos(a);
  const float v[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
  Copy(m, v, 9);
}

// trans = t, invTrans = -R^T t (R^T is the inverse half already written).
void SetTranslationAfterRotation(Xform* xf, const float* t)
{
  Copy(xf->trans, t, 3);
  float p[3];
  // Needs SetRotation to have run. With a quarter turn about y and t = (5, 0, 0), R^T t is (0, 0,
  // 5), so invTrans is (0, 0, -5) and the inverse brings t back to the origin.
  MulV(p, xf->invMtx, t);
  for (int r = 0; r < 3; ++r)
    xf->invTrans[r] = -p[r];
}

Xform* RotTrans(Xform* xf, void (*rot)(float*, int32_t), int32_t a, const float* t)
{
  Begin(xf, XFORM_GENERAL);
  float m[9];
  rot(m, a);
  SetRotation(xf, m);
  SetTranslationAfterRotation(xf, t);
  return xf;
}
} // namespace

Xform* xform_Copy(Xform* dst, const Xform* src)
{
  std::memcpy(dst, src, sizeof(Xform));
  return dst;
}

Xform* xform_Invert(Xform* xf)
{
  float half[12];
  // Twelve floats cover the matrix and the translation behind it, so each half of Xform must keep
  // those two fields adjacent and in this order. The kind stays, since the inverse is of the same
  // kind.
  Copy(half, xf->mtx, 12);
  Copy(xf->mtx, xf->invMtx, 12);
  Copy(xf->invMtx, half, 12);
  const float s = xf->scale;
  xf->scale = xf->invScale;
  xf->invScale = s;
  return xf;
}

Xform* xform_Translation(Xform* xf, float x, float y, float z)
{
  const float t[3] = {x, y, z};
  return xform_TranslationVec(xf, t);
}

Xform* xform_TranslationVec(Xform* xf, const float* v)
{
  Begin(xf, XFORM_TRANSLATION);
  for (int r = 0; r < 3; ++r)
  {
    xf->trans[r] = v[r];
    xf->invTrans[r] = -v[r];
  }
  return xf;
}

Xform* xform_UniformScale(Xform* xf, float s)
{
  Begin(xf, XFORM_SCALE);
  float r;
  // A scale near zero gets a huge finite inverse in place of infinity, with its sign kept: 0 gives
  // 1e20 and -1e-30 gives -1e20.
  if (s > -1e-20f && s < 1e-20f)
    r = s < 0 ? -1e20f : 1e20f;
  else
    r = 1.0f / s;
  ScaledIdentity(xf->mtx, s);
  ScaledIdentity(xf->invMtx, r);
  xf->scale = s;
  xf->invScale = r;
  return xf;
}

// The mirror is its own inverse, so both halves get the same entry. It flips handedness although
// its kind is a rotation.
Xform* xform_MirrorY(Xform* xf)
{
  Begin(xf, XFORM_ROTATION);
  xf->mtx[4] = -1.0f;
  xf->invMtx[4] = -1.0f;
  return xf;
}

Xform* xform_RotationX(Xform* xf, int32_t a)
{
  Begin(xf, XFORM_ROTATION);
  float m[9];
  RotX(m, a);
  SetRotation(xf, m);
  return xf;
}

Xform* xform_RotationY(Xform* xf, int32_t a)
{
  Begin(xf, XFORM_ROTATION);
  float m[9];
  RotY(m, a);
  SetRotation(xf, m);
  return xf;
}

Xform* xform_RotationZ(Xform* xf, int32_t a)
{
  Begin(xf, XFORM_ROTATION);
  float m[9];
  RotZ(m, a);
  SetRotation(xf, m);
  return xf;
}

Xform* xform_RotXTrans(Xform* xf, int32_t a, float x, float y, float z)
{
  const float t[3] = {x, y, z};
  return RotTrans(xf, RotX, a, t);
}
Xform* xform_RotYTrans(Xform* xf, int32_t a, float x, float y, float z)
{
  const float t[3] = {x, y, z};
  return RotTrans(xf, RotY, a, t);
}
Xform* xform_RotZTrans(Xform* xf, int32_t a, float x, float y, float z)
{
  const float t[3] = {x, y, z};
  return RotTrans(xf, RotZ, a, t);
}
Xform* xform_RotXTransVec(Xform* xf, int32_t a, const float* v)
{
  return RotTrans(xf, RotX, a, v);
}
Xform* xform_RotYTransVec(Xform* xf, int32_t a, const float* v)
{
  return RotTrans(xf, RotY, a, v);
}

// Applies roll about z first, then pitch about x, then yaw about y; swapping the order gives other
// products. A quarter yaw alone takes z to (1, 0, 0).
void xform_EulerColumns(float* m, int32_t yaw, int32_t pitch, int32_t roll)
{
  const float sa = math_Sin(yaw), ca = math_Cos(yaw);
  const float sb = math_Sin(pitch), cb = math_Cos(pitch);
  const float sc = math_Sin(roll), cc = math_Cos(roll);
  m[0] = ca * cc + sa * sb * sc;
  m[1] = cb * sc;
  m[2] = ca * sb * sc - sa * cc;
  m[3] = sa * sb * cc - ca * sc;
  m[4] = cb * cc;
  m[5] = ca * sb * cc + sa * sc;
  m[6] = sa * cb;
  m[7] = -sb;
  m[8] = ca * cb;
}

Xform* xform_FromEuler(Xform* xf, int32_t yaw, int32_t pitch, int32_t roll)
{
  Begin(xf, XFORM_ROTATION);
  float m[9];
  xform_EulerColumns(m, yaw, pitch, roll);
  SetRotation(xf, m);
  return xf;
}

Xform* xform_FromEulerPos(Xform* xf, int32_t yaw, int32_t pitch, int32_t roll, float x, float y,
                          float z)
{
  Begin(xf, XFORM_GENERAL);
  float m[9];
  xform_EulerColumns(m, yaw, pitch, roll);
  SetRotation(xf, m);
  const float t[3] = {x, y, z};
  SetTranslationAfterRotation(xf, t);
  return xf;
}

// Turns the local z axis towards the eye about y, reading the view top, so the object's own
// transforms must be pushed first. An eye at x = 3, z = 4 gives c = 0.8, s = 0.6. If the eye lies
// on the y axis, the result stays an identity marked as a translation.
Xform* xform_BillboardY(Xform* xf)
{
  Begin(xf, XFORM_TRANSLATION);
  const float* e = mstack_ViewTop->invTrans;
  const float q = e[0] * e[0] + e[2] * e[2];
  if (q != 0)
  {
    const float k = 1.0f / std::sqrt(q);
    const float c = k * e[2], s = k * e[0];
    const float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    SetRotation(xf, m);
    xf->kind = XFORM_ROTATION;
  }
  return xf;
}

Xform* xform_BillboardX(Xform* xf)
{
  Begin(xf, XFORM_TRANSLATION);
  const float* e = mstack_ViewTop->invTrans;
  const float q = e[1] * e[1] + e[2] * e[2];
  if (q != 0)
  {
    const float k = 1.0f / std::sqrt(q);
    // The minus sign makes the z axis land on (0, k * e[1], k * e[2]), towards the eye: y = 3, z =
    // 4 gives (0, 0.6, 0.8).
    const float c = k * e[2], s = -k * e[1];
    const float m[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    SetRotation(xf, m);
    xf->kind = XFORM_ROTATION;
  }
  return xf;
}

Xform* xform_BillboardZ(Xform* xf)
{
  Begin(xf, XFORM_TRANSLATION);
  const float* e = mstack_ViewTop->invTrans;
  const float q = e[0] * e[0] + e[1] * e[1];
  if (q != 0)
  {
    const float k = 1.0f / std::sqrt(q);
    // Here the local y axis is the one that turns to the eye, landing on (k * e[0], k * e[1], 0).
    const float s = -k * e[0], c = k * e[1];
    const float m[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    SetRotation(xf, m);
    xf->kind = XFORM_ROTATION;
  }
  return xf;
}

float* xform_Apply(float* out, const Xform* xf, const float* p)
{
  // The product goes to a buffer first, so out and p may be the same array. The matrix already
  // contains any scale, so xf->scale is not applied again.
  float q[3];
  MulV(q, xf->mtx, p);
  for (int r = 0; r < 3; ++r)
    out[r] = xf->trans[r] + q[r];
  return out;
}
