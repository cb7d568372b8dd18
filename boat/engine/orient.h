// orient.h -- a placement in the world: position and a row-major rotation whose row i is the
// world direction of local axis i (local = rot (world - pos), world = rot^T local + pos).
#pragma once

#include <cstdint>

struct Xform;

struct Orient
{
  float pos[3];
  float rot[9];
};
static_assert(sizeof(Orient) == 48);

float* orient_WorldToLocal(float* out, const float* p, const Orient* o);
float* orient_WorldToLocalScaled(float* out, const float* p, const Orient* o, float s);
float* orient_LocalToWorld(float* out, const float* p, const Orient* o);
float* orient_LocalToWorldScaled(float* out, const float* p, const Orient* o, float s);
// Heading of the local Z axis, 0..65536.
int32_t orient_GetYaw(const Orient* o);
// From nine matrix words followed by the position.
Orient* orient_FromMtxPos(Orient* o, const float* m);
// General-kind Xform of the placement.
Xform* orient_ToXform(Xform* xf, const Orient* o);
Orient* orient_SetEuler(Orient* o, int32_t yaw, int32_t pitch, int32_t roll);
Orient* orient_SetRotationY(Orient* o, int32_t a);
Orient* orient_SetRotationZ(Orient* o, int32_t a);
Orient* orient_Identity(Orient* o);
Orient* orient_Copy(Orient* dst, const Orient* src);
