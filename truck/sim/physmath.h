// physmath.h -- the small vector and frame helpers the truck's step shares. Frames are 3x3
// row-major with their axes as rows (side, up or normal, forward): frame times a world vector
// gives its parts along them, the transpose turns parts back into the world.
#pragma once

#include <cstdint>

#include "engine/mtx3.h"

namespace physmath
{
inline float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline float* ToFrame(float* out, const float* frame, const float* v)
{
  return mtx3_MulVec(out, frame, v);
}

inline float* FromFrame(float* out, const float* frame, const float* v)
{
  return mtx3_MulVecTransposed(out, frame, v);
}

// A float's whole part as an integer in lo..hi; NaN gives lo (the conversion of a value out of
// range is undefined).
inline int32_t Whole(float v, int32_t lo, int32_t hi)
{
  if (!(v > static_cast<float>(lo)))
    return lo;
  if (!(v < static_cast<float>(hi)))
    return hi;
  return static_cast<int32_t>(v);
}

inline float Sign(float v)
{
  return v < 0.0f ? -1.0f : v > 0.0f ? 1.0f : 0.0f;
}
} // namespace physmath
