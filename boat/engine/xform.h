// xform.h -- the transform record: an affine transform carried with its exact inverse, a
// uniform scale and a kind that lets compositions take shortcuts. 3 x 3 parts are held column
// by column (words 0-2 the image of X): element (row r, column c) is word 3c + r.
#pragma once

#include <cstdint>

constexpr int32_t XFORM_GENERAL = 0;
constexpr int32_t XFORM_TRANSLATION = 1;
constexpr int32_t XFORM_ROTATION = 2;
constexpr int32_t XFORM_SCALE = 3;

struct alignas(4) Xform
{
  float mtx[9];
  float trans[3];
  float invMtx[9];
  float invTrans[3];
  float scale;
  float invScale;
  int32_t kind;
};
static_assert(sizeof(Xform) == 108);

// out = a o b (out(p) = a(b(p))), by the routine of 4 a.kind + b.kind; out aliases neither.
Xform* xform_Mul(Xform* out, const Xform* a, const Xform* b);
// The general routine whatever the kinds (scales and kind as computed).
Xform* xform_MulGG(Xform* out, const Xform* a, const Xform* b);

Xform* xform_Identity(Xform* xf);
Xform* xform_Copy(Xform* dst, const Xform* src);
// Swaps the halves and the two scales in place; the kind stays.
Xform* xform_Invert(Xform* xf);
Xform* xform_Translation(Xform* xf, float x, float y, float z);
Xform* xform_TranslationVec(Xform* xf, const float* v);
Xform* xform_UniformScale(Xform* xf, float s);
Xform* xform_MirrorY(Xform* xf);
Xform* xform_RotationX(Xform* xf, int32_t a);
Xform* xform_RotationY(Xform* xf, int32_t a);
Xform* xform_RotationZ(Xform* xf, int32_t a);
Xform* xform_RotXTrans(Xform* xf, int32_t a, float x, float y, float z);
Xform* xform_RotYTrans(Xform* xf, int32_t a, float x, float y, float z);
Xform* xform_RotZTrans(Xform* xf, int32_t a, float x, float y, float z);
Xform* xform_RotXTransVec(Xform* xf, int32_t a, const float* v);
Xform* xform_RotYTransVec(Xform* xf, int32_t a, const float* v);
// R = Ry(yaw) Rx(pitch) Rz(roll).
Xform* xform_FromEuler(Xform* xf, int32_t yaw, int32_t pitch, int32_t roll);
Xform* xform_FromEulerPos(Xform* xf, int32_t yaw, int32_t pitch, int32_t roll, float x, float y,
                          float z);
// Camera-facing rotations about one axis, from the eye in the view stack top's local space.
Xform* xform_BillboardY(Xform* xf);
Xform* xform_BillboardX(Xform* xf);
Xform* xform_BillboardZ(Xform* xf);

// The forward transform of a point (out must not alias p).
float* xform_Apply(float* out, const Xform* xf, const float* p);
// The rotation R = Ry(yaw) Rx(pitch) Rz(roll) as images of the axes (nine words, column form).
void xform_EulerColumns(float* m, int32_t yaw, int32_t pitch, int32_t roll);
