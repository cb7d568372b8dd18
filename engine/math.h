// math.h -- the angle helpers both 3D racers run: the 129-entry arc-tangent table in 16-bit
// angle units (65,536 to the turn) and angle interpolation.
#pragma once

#include <cstdint>

constexpr int MATH_ATAN_ENTRIES = 129;
constexpr float MATH_RAD_TO_ANGLE = 10430.378f; // the float nearest 65536 / 2 pi

// Entry i: atan(i / 128) in angle units, rounded.
extern const float* const math_AtanTable;

// Angle of (x, y) from +x towards +y, 0..65536 (65536 for tiny negative y; callers mask).
int32_t math_Atan2(float y, float x);
// a + (b - a) t along the shorter arc, not reduced to 16 bits (may be negative).
int32_t math_LerpAngle(int32_t a, int32_t b, float t);
