// vec3.cpp -- vector normaliser.
#include "boat/engine/vec3.h"

#include <cmath>

// Normalises three floats in place, testing the length first so a zero vector is never divided
// into NaNs.
float* vec3_Normalize(float* v)
{
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len == 0)
  {
    v[0] = 1;
    v[1] = v[2] = 0;
    return v;
  }
  v[0] /= len;
  v[1] /= len;
  v[2] /= len;
  return v;
}
