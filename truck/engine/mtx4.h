// mtx4.h -- 4 x 4 matrices of 16 floats: the 3 x 3 part in elements 0-2, 4-6, 8-10, the
// translation in 12-14, element 15 = 1; x' = m0 x + m4 y + m8 z + m12 and so on. Angles 16-bit.
#pragma once

#include <cstdint>

float* mtx4_Identity(float* m);
// In place on the 3 x 3 part's rows.
float* mtx4_RotateX(float* m, int32_t a);
float* mtx4_RotateY(float* m, int32_t a);
float* mtx4_RotateZ(float* m, int32_t a);
float* mtx4_MulDir(float* v, const float* m);
float* mtx4_MulPoint(float* v, const float* m);
float* mtx4_MulPointTo(float* out, const float* m, const float* v);
float* mtx4_MulDirTo(float* out, const float* m, const float* v);
// Only out's 3 x 3 part is written; out may not be m.
float* mtx4_TransposeRotation(float* out, const float* m);
// a first, then b; out may alias neither.
float* mtx4_Mul(float* out, const float* a, const float* b);
