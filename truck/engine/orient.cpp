// orient.cpp -- frame changes of an Orient.
#include "truck/engine/orient.h"

#include "truck/engine/mtx3.h"

// Converts points and directions between world space and an Orient's own frame: going in subtracts
// pos and then applies rot, coming out applies the transposed rot and then adds pos, which undoes
// it only while rot is orthonormal.
float* orient_WorldToLocal(float* out, const float* point, const Orient* o)
{
  return orient_WorldToLocalScaled(out, point, o, 1.0f);
}

float* orient_WorldToLocalScaled(float* out, const float* point, const Orient* o, float s)
{
  // The offset is taken into d first, so out may be the same array as point.
  const float d[3] = {(point[0] - o->pos[0]) * s, (point[1] - o->pos[1]) * s,
                      (point[2] - o->pos[2]) * s};
  return mtx3_MulVec(out, o->rot, d);
}

float* orient_WorldToLocalDir(float* out, const float* vector, const Orient* o)
{
  return mtx3_MulVec(out, o->rot, vector);
}

float* orient_LocalToWorld(float* out, const float* point, const Orient* o)
{
  return orient_LocalToWorldScaled(out, point, o, 1.0f);
}

// Scales the rotated offset but not pos; undoing a world-to-local scale of 2 takes 0.5 here.
float* orient_LocalToWorldScaled(float* out, const float* point, const Orient* o, float s)
{
  float w[3];
  mtx3_MulVecTransposed(w, o->rot, point);
  for (int i = 0; i < 3; ++i)
    out[i] = w[i] * s + o->pos[i];
  return out;
}

Orient* orient_SetEuler(Orient* o, int32_t a, int32_t b, int32_t c)
{
  mtx3_FromEuler(o->rot, a, b, c);
  return o;
}

Orient* orient_SetRotationY(Orient* o, int32_t a)
{
  // Starting from identity keeps the earlier rotation out of the result; pos stays as it was.
  orient_ResetRotation(o);
  mtx3_RotationY(o->rot, a);
  return o;
}

Orient* orient_ZeroPosition(Orient* o)
{
  o->pos[0] = o->pos[1] = o->pos[2] = 0.0f;
  return o;
}

Orient* orient_ResetRotation(Orient* o)
{
  mtx3_Identity(o->rot);
  return o;
}
