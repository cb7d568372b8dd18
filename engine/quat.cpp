// quat.cpp -- the quaternion reads both 3D racers run.
#include "engine/quat.h"

float* quat_ToMtx3(float* m, const float* q)
{
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  m[0] = 1 - 2 * y * y - 2 * z * z;
  m[1] = 2 * x * y + 2 * w * z;
  m[2] = 2 * x * z - 2 * w * y;
  m[3] = 2 * x * y - 2 * w * z;
  m[4] = 1 - 2 * x * x - 2 * z * z;
  m[5] = 2 * y * z + 2 * w * x;
  m[6] = 2 * x * z + 2 * w * y;
  m[7] = 2 * y * z - 2 * w * x;
  m[8] = 1 - 2 * x * x - 2 * y * y;
  return m;
}

float* quat_GetZAxis(float* out, const float* q)
{
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  out[0] = 2 * (x * z + w * y);
  out[1] = 2 * (y * z - w * x);
  out[2] = 1 - 2 * (x * x + y * y);
  return out;
}
