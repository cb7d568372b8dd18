// math.h -- single-precision maths: the game's own inverse trigonometry and tangent, a random
// float, vectors, 3 x 3 matrices (row by row, element (i, j) at 3i + j) and quaternions.
//
// Output records must differ from input records unless an operation works in place.
#pragma once

#include <cstdint>

struct Vec3
{
  float x, y, z;
};

struct Matrix33
{
  float m[9];
  float& at(int i, int j) { return m[3 * i + j]; }
  float at(int i, int j) const { return m[3 * i + j]; }
};

struct Quat
{
  float x, y, z, w;
};

static_assert(sizeof(Vec3) == 12 && sizeof(Matrix33) == 36 && sizeof(Quat) == 16);

float math_Asin(float x);
float math_Acos(float x);
float math_AsinAcos(int flag, float x); // flag 0 arc sine, 1 arc cosine
float math_Atan(float x);
// The one float-to-integer conversion of car/: truncated toward zero, saturated to the i16
// range; NaN gives 0.
int16_t math_ToI16(float v);
// The same for the unsigned 32-bit range (timers in milliseconds): below 0 gives 0.
uint32_t math_ToU32(float v);
float math_Atan2(float y, float x);
float math_Tan(float x);
float math_RandFloat(float x); // [0, x)
float math_Length2D(float a, float b);
int math_True();

float math_VecLength(const Vec3* v);
float math_VecInvLength(const Vec3* v);
float math_VecNormalize(Vec3* v);
void math_VecNormalizeTo(const Vec3* v, Vec3* out);
float math_VecNormalizeSafe(Vec3* v);
float math_Vec2NormalizeSafe(float* v);

void math_MatMulVec(const Vec3* v, Vec3* out, const Matrix33* m);
void math_MatTMulVec(const Vec3* v, Vec3* out, const Matrix33* m);
void math_MatTMulVecFlipYZ(const Vec3* v, Vec3* out, const Matrix33* m);
void math_MatMul(const Matrix33* a, const Matrix33* b, Matrix33* out); // out = B A
void math_MatTranspose(Matrix33* m);
void math_MatCopy(const Matrix33* src, Matrix33* dst);
void math_MatScale(const Matrix33* src, Matrix33* dst, float s);
void math_MatScaleRows(const Matrix33* src, Matrix33* dst, float s0, float s1, float s2);
void math_MatRotateRowsZ(Matrix33* m, float s, float c);
void math_MatRotateRowsX(Matrix33* m, float s, float c);
void math_MatRotateRowsY(Matrix33* m, float s, float c);
void math_MatPreRotateZ(Matrix33* m, float angle);
void math_MatPreRotateX(Matrix33* m, float angle);
void math_MatPreRotateY(Matrix33* m, float angle);
void math_MatPostRotateZ(Matrix33* m, float angle);
void math_MatPostRotateX(Matrix33* m, float angle);
void math_MatPostRotateY(Matrix33* m, float angle);
void math_MatRotateEuler(const Vec3* angles, Matrix33* m);
void math_EulerToMat(Matrix33* m, const Vec3* angles);
void math_MatHeading(const Matrix33* m, float* out);

void math_QuatToMat(Matrix33* m, const Quat* q, int unit);
void math_QuatSlerp(const Quat* q0, const Quat* q1, Quat* out, float t);
