// orient.cpp -- placements and their conversions.
#include "boat/engine/orient.h"

#include <cstring>

#include "boat/engine/math.h"
#include "boat/engine/mtx3.h"
#include "boat/engine/xform.h"

// Converts points between world space and an Orient's local space, and fills Orients from
// matrices, angles or other Orients. World to local subtracts pos and then multiplies by rot.
// Local to world multiplies by the transpose and then adds pos, which undoes the first only while
// rot is a pure rotation.
float* orient_WorldToLocal(float* out, const float* p, const Orient* o)
{
  const float d[3] = {p[0] - o->pos[0], p[1] - o->pos[1], p[2] - o->pos[2]};
  return mtx3_MulVec(out, o->rot, d);
}

float* orient_WorldToLocalScaled(float* out, const float* p, const Orient* o, float s)
{
  const float d[3] = {(p[0] - o->pos[0]) * s, (p[1] - o->pos[1]) * s, (p[2] - o->pos[2]) * s};
  return mtx3_MulVec(out, o->rot, d);
}

float* orient_LocalToWorld(float* out, const float* p, const Orient* o)
{
  mtx3_MulVecTransposed(out, o->rot, p);
  for (int i = 0; i < 3; ++i)
    out[i] += o->pos[i];
  return out;
}

float* orient_LocalToWorldScaled(float* out, const float* p, const Orient* o, float s)
{
  // The scale acts after the rotation and leaves pos alone, so undoing a world-to-local call made
  // with s = 0.5 takes s = 2 here.
  mtx3_MulVecTransposed(out, o->rot, p);
  for (int i = 0; i < 3; ++i)
    out[i] = out[i] * s + o->pos[i];
  return out;
}

int32_t orient_GetYaw(const Orient* o)
{
  return math_Atan2(o->rot[6], o->rot[8]);
}

Orient* orient_FromMtxPos(Orient* o, const float* m)
{
  std::memcpy(o->rot, m, sizeof(o->rot));
  std::memcpy(o->pos, m + 9, sizeof(o->pos));
  return o;
}

Orient* orient_SetEuler(Orient* o, int32_t yaw, int32_t pitch, int32_t roll)
{
  // Writes rot alone; pos keeps what it held, as in the two setters below.
  xform_EulerColumns(o->rot, yaw, pitch, roll);
  return o;
}

Orient* orient_SetRotationY(Orient* o, int32_t a)
{
  mtx3_RotationY(o->rot, a);
  return o;
}

Orient* orient_SetRotationZ(Orient* o, int32_t a)
{
  mtx3_RotationZ(o->rot, a);
  return o;
}

Orient* orient_Identity(Orient* o)
{
  mtx3_Identity(o->rot);
  o->pos[0] = o->pos[1] = o->pos[2] = 0;
  return o;
}

Orient* orient_Copy(Orient* dst, const Orient* src)
{
  std::memcpy(dst, src, sizeof(Orient));
  return dst;
}
