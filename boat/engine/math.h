// math.h -- the boat racer's scalar maths: the sine and arc-tangent tables in 16-bit angle
// units (65,536 to the turn), clamping, stepping, ramps, angle interpolation and time split.
#pragma once

#include <cstdint>

#include "engine/math.h"

constexpr int MATH_SIN_ENTRIES = 81920; // a turn and a quarter: cosines read from entry 16384 on

extern const float* const math_SinTable;

inline float math_Sin(int32_t a)
{
  return math_SinTable[a & 0xFFFF];
}
inline float math_Cos(int32_t a)
{
  return math_SinTable[(a & 0xFFFF) + 16384];
}

struct Ramp
{
  float timeEnd;
  float timeStart;
  float value0;
  float value1;
  int32_t forward;
};
static_assert(sizeof(Ramp) == 20);

// sin a and cos a from the table; a null output is skipped.
void math_SinCos(int32_t a, float* sinOut, float* cosOut);
// hi when v is not <= hi (also for NaN), lo when v < lo, else v.
float math_Clamp(float v, float lo, float hi);
// x up to 100, above it 100 + (x - 100) / 2: the colour-byte limit of the sector bake and the
// water.
float math_SoftLimit100(float x);
// One step of at most step from current towards target.
float math_StepToward(float target, float current, float step);
float math_RampValue(const Ramp* ramp, float t);
void math_SecondsToMinSecHund(int32_t* minOut, int32_t* secOut, int32_t* hundOut, float seconds);
// 0, 1, 0, -1 by the game frame counter's low two bits.
float math_FrameCycle4();
