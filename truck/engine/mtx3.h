// mtx3.h -- the truck racer's 3 x 3 builders beside the shared products (engine/mtx3.h):
// row-major, for an Orient's rotation row i is the world direction of local axis i. Angles are
// 16-bit. Each returns out.
#pragma once

#include <cstdint>

#include "engine/mtx3.h"

float* mtx3_FromEuler(float* out, int32_t a, int32_t b, int32_t c);
float* mtx3_RotationY(float* out, int32_t a);
float* mtx3_RotationX(float* out, int32_t a);
float* mtx3_AddTo(float* m, const float* n);
// Row 2 the direction, row 0 unit(up x direction) or the fallback when that is zero.
float* mtx3_FromAxes(float* out, const float* direction, const float* up, const float* fallback);
float* mtx3_FromDirectionZUp(float* out, const float* direction);
// Row 2 along the direction (zero: +x); near-vertical directions take row 1 from +x.
float* mtx3_LookAlong(float* out, const float* direction);
// axis (normalised in place, zero: +y) becomes column 1; a reference nearly parallel to it is
// replaced by +x or +z, so the other columns are never zero.
float* mtx3_FromAxisY(float* out, float* axis, const float* reference);
// Gram-Schmidt on the rows; a zero row stays zero.
float* mtx3_Orthonormalize(float* m);
