// math.h -- the truck racer's scalars and angles: 16-bit angles (65,536 to the turn) with the
// 4,097-entry quarter-wave sine read with quarter-step interpolation, the shared arc-tangent
// (engine/math.h), table interpolation and the minimum of a row.
#pragma once

#include <cstdint>

#include "engine/math.h"

constexpr int MATH_QUARTER_ENTRIES = 4097;

// Entry k = sin(k pi / 8192), k = 0..4096.
extern const float* const math_QuarterSine;

float math_Sqrt(float x);
float math_Sin(int32_t a);
// A float phase as a 16-bit angle, truncated: taken modulo the turn first, since the phases
// grow with the frame counter past what an integer holds; not finite gives 0.
int32_t math_PhaseAngle(float a);
float math_Cos(int32_t a);
// The sine; the cosine through cosOut.
float math_SinStoreCos(int32_t a, float* cosOut);
// Either output may be null.
void math_SinCos(int32_t a, float* sinOut, float* cosOut);
// table[0] for u <= 0, table[n - 1] from n - 1 on, linear between.
float math_TableLerp(const float* table, int n, float u);
// The smallest of n values (the first of equals) and its index; n < 1 gives the largest float
// and index -1. indexOut may be null.
float math_MinValue(const float* values, int n, int* indexOut);
