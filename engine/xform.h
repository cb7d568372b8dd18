// xform.h -- the transform record: an affine transform carried with its exact inverse, a
// uniform scale and a kind that lets compositions take shortcuts. 3 x 3 parts are held column
// by column (words 0-2 the image of X): element (row r, column c) is word 3c + r. Both 3D
// racers compose with these routines.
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
