// xform.cpp -- the truck racer's transform builders.
#include "truck/engine/xform.h"

#include <cstring>

#include "truck/engine/math.h"
#include "truck/engine/mstack.h"
#include "truck/engine/mtx3.h"

namespace
{
Xform* Rotation(Xform* out, const float* m)
{
  // The reset comes before m is read, so m must not point into out. It also leaves translation and
  // scale at identity for the callers to build on.
  xform_Identity(out);
  std::memcpy(out->mtx, m, sizeof(out->mtx));
  // The inverse is taken as the transpose, which holds only when the rows of m are unit length and
  // at right angles to each other.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out->invMtx[3 * i + j] = m[3 * j + i];
  out->kind = XFORM_ROTATION;
  return out;
}

// -(t M^T): the translation that undoes t after the rotation M.
void InverseTranslation(float* out, const float* t, const float* m)
{
  // With p' = p M + T, going back gives p = p' M^T - T M^T, so each component is minus the dot
  // product of t with one row of m. out must not overlap t.
  for (int i = 0; i < 3; ++i)
    out[i] = -(t[0] * m[3 * i] + t[1] * m[3 * i + 1] + t[2] * m[3 * i + 2]);
}
} // namespace

Xform* xform_ResetRotation(Xform* xf)
{
  for (int i = 0; i < 9; ++i)
    xf->mtx[i] = xf->invMtx[i] = (i % 4 == 0) ? 1.0f : 0.0f;
  return xf;
}

Xform* xform_InverseTo(Xform* out, const Xform* xf)
{
  // These copies write out->mtx before xf->mtx is read, so inverting in place would lose the
  // forward matrix.
  std::memcpy(out->mtx, xf->invMtx, sizeof(out->mtx));
  std::memcpy(out->trans, xf->invTrans, sizeof(out->trans));
  std::memcpy(out->invMtx, xf->mtx, sizeof(out->invMtx));
  std::memcpy(out->invTrans, xf->trans, sizeof(out->invTrans));
  out->scale = xf->invScale;
  out->invScale = xf->scale;
  out->kind = xf->kind;
  return out;
}

Xform* xform_FromEuler(Xform* out, int32_t a1, int32_t a2, int32_t a3)
{
  float m[9];
  return Rotation(out, mtx3_FromEuler(m, a1, a2, a3));
}

Xform* xform_FromEulerPos(Xform* out, int32_t a1, int32_t a2, int32_t a3, const float* position)
{
  // The rotation goes first because it clears the translation and sets kind to XFORM_ROTATION;
  // both are overwritten below.
  xform_FromEuler(out, a1, a2, a3);
  std::memcpy(out->trans, position, sizeof(out->trans));
  InverseTranslation(out->invTrans, position, out->mtx);
  out->kind = XFORM_GENERAL;
  return out;
}

Xform* xform_RotationY(Xform* out, int32_t a)
{
  const float s = math_Sin(a), c = math_Cos(a);
  // Row 2 is the image of the z axis: a quarter turn (16,384) takes +z to +x.
  const float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  return Rotation(out, m);
}

Xform* xform_RotationX(Xform* out, int32_t a)
{
  const float s = math_Sin(a), c = math_Cos(a);
  const float m[9] = {1, 0, 0, 0, c, s, 0, -s, c};
  return Rotation(out, m);
}

Xform* xform_RotYTrans(Xform* out, int32_t a, float x, float y, float z)
{
  xform_RotationY(out, a);
  const float s = math_Sin(a), c = math_Cos(a);
  out->trans[0] = x;
  out->trans[1] = y;
  out->trans[2] = z;
  // The product of InverseTranslation written out for this matrix; at angle 0 it gives (-x, -y,
  // -z).
  out->invTrans[0] = s * z - c * x;
  out->invTrans[1] = -y;
  out->invTrans[2] = -s * x - c * z;
  out->kind = XFORM_GENERAL;
  return out;
}

Xform* xform_UniformScale(Xform* out, float s)
{
  xform_Identity(out);
  float inv;
  if (s > -1e-20f && s < 1e-20f)
    inv = s < 0.0f ? -1e20f : 1e20f;
  else
    inv = 1.0f / s;
  // Steps of 4 visit the diagonal words 0, 4 and 8. A scale of 2 stores 0.5 in the inverse.
  for (int i = 0; i < 9; i += 4)
  {
    out->mtx[i] = s;
    out->invMtx[i] = inv;
  }
  out->scale = s;
  out->invScale = inv;
  out->kind = XFORM_SCALE;
  return out;
}

Xform* xform_MirrorY(Xform* out)
{
  xform_Identity(out);
  out->mtx[4] = -1.0f;
  out->invMtx[4] = -1.0f;
  // A reflection, but it is its own inverse and its own transpose.
  out->kind = XFORM_ROTATION;
  return out;
}

Xform* xform_TranslationVec(Xform* out, const float* v)
{
  xform_Identity(out);
  for (int i = 0; i < 3; ++i)
  {
    out->trans[i] = v[i];
    out->invTrans[i] = -v[i];
  }
  out->kind = XFORM_TRANSLATION;
  return out;
}

Xform* xform_FacingView(Xform* out)
{
  xform_Identity(out);
  const float x = mstack_ViewTop->invTrans[0];
  const float z = mstack_ViewTop->invTrans[2];
  const float l2 = x * x + z * z;
  // With no horizontal offset there is no direction to face, and the division by l below would be
  // by zero.
  if (l2 == 0.0f)
    return out;
  const float l = math_Sqrt(l2);
  // For an offset of x = 3, z = 4 the length is 5, and row 2 becomes (0.6, 0, 0.8), so +z points
  // along the offset.
  const float sn = x / l, cs = z / l;
  const float m[9] = {cs, 0, -sn, 0, 1, 0, sn, 0, cs};
  return Rotation(out, m);
}

Xform* xform_FromMtx4(Xform* out, const float* m)
{
  const float r[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
  Rotation(out, r);
  std::memcpy(out->trans, m + 12, sizeof(out->trans));
  InverseTranslation(out->invTrans, out->trans, out->mtx);
  out->kind = XFORM_GENERAL;
  return out;
}
