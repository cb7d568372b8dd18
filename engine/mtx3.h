// mtx3.h -- row-major 3 x 3 matrices (m(i, j) = word 3i + j). For a rotation taken from an
// Orient, row i is the world direction of local axis i. Products write a record other than
// their operands; each returns its first argument. Both 3D racers run these.
#pragma once

#include <cstdint>

float* mtx3_Identity(float* m);
float* mtx3_MulVec(float* out, const float* m, const float* v);
float* mtx3_MulVecTransposed(float* out, const float* m, const float* v);
// out = b a (note the order).
float* mtx3_Mul(float* out, const float* a, const float* b);
// out = b a^T.
float* mtx3_MulTransposedB(float* out, const float* a, const float* b);
// out = b^T a.
float* mtx3_TransposedMul(float* out, const float* a, const float* b);
// Cofactors over the determinant; no test for a zero determinant.
float* mtx3_Invert(float* out, const float* m);
int32_t mtx3_GetYaw(const float* m);
int32_t mtx3_GetRoll(const float* m);
int32_t mtx3_GetPitch(const float* m);
