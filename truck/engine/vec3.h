// vec3.h -- three-float vectors (x, y, z), y up. A vector is zero when its squared length is
// exactly 0; tiny ones are normalised as any other. Functions return their first argument
// unless they answer a value.
#pragma once

float* vec3_Set(float* v, float x, float y, float z);
float* vec3_Copy(float* dst, const float* src);
float* vec3_Zero(float* v);
float* vec3_Add(float* out, const float* a, const float* b);
float* vec3_Sub(float* out, const float* a, const float* b);
float* vec3_AddTo(float* a, const float* b);
float* vec3_SubFrom(float* a, const float* b);
float* vec3_Scale(float* v, float s);
float* vec3_ScaleTo(float* out, const float* in, float s);
float* vec3_ScaleXYZ(float* v, float sx, float sy, float sz);
float* vec3_Negate(float* v);
float* vec3_NegateTo(float* out, const float* in);
float* vec3_Abs(float* v);
float vec3_Length(const float* v);
float vec3_Distance(const float* a, const float* b);
// out = a x b; out must be neither a nor b.
float* vec3_Cross(float* out, const float* a, const float* b);
float* vec3_CrossNormalized(float* out, const float* a, const float* b);
int vec3_Equal(const float* a, const float* b);
// Every component strictly closer than tol.
int vec3_NearlyEqual(const float* a, const float* b, float tol);
// Zero becomes (1, 0, 0).
float* vec3_Normalize(float* v);
// Returns the length it had; zero becomes (1, 0, 0) and answers 1.
float vec3_NormalizeLength(float* v);
float* vec3_NormalizeTo(float* out, const float* in);
// Returns the length; zero gives (1, 0, 0) and answers 0.
float vec3_NormalizeToLength(float* out, const float* in);
// Zero gives (0, 1, 0).
float* vec3_NormalizeToUp(float* out, const float* in);
// A zero vector, or an all-zero result, becomes (x, y, z).
float* vec3_NormalizeOr(float* v, float x, float y, float z);
float* vec3_NormalizeToOr(float* out, const float* in, float x, float y, float z);
