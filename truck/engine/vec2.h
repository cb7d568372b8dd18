// vec2.h -- ground-plane vectors (x, z) of two floats; functions return their first argument
// unless they answer a value.
#pragma once

#include <cstdint>

float* vec2_Set(float* v, float x, float z);
float* vec2_Scale(float* v, float s);
float* vec2_ScaleTo(float* out, const float* in, float s);
float* vec2_SubFrom(float* a, const float* b);
float* vec2_Sub(float* out, const float* a, const float* b);
float vec2_Length(const float* v);
float vec2_Distance(const float* a, const float* b);
// A zero vector becomes (0, 1).
float* vec2_Normalize(float* v);
float* vec2_NormalizeTo(float* out, const float* in);
// A zero input, or a result of (0, 0), gives (x, z).
float* vec2_NormalizeOr(float* out, const float* in, float x, float z);
// x' = x cos a + z sin a, z' = z cos a - x sin a.
float* vec2_Rotate(float* v, int32_t a);
float* vec2_RotateTo(float* out, const float* in, int32_t a);
// A conservative circle: the farthest pair's midpoint, the radius grown to the farthest point.
void vec2_BoundingCircle(int n, const float* points, float* radiusOut, float* centreOut);
