// orient.h -- the boat racer's placement helpers over the shared Orient (engine/orient.h).
#pragma once

#include <cstdint>

#include "engine/orient.h"

float* orient_WorldToLocal(float* out, const float* p, const Orient* o);
float* orient_WorldToLocalScaled(float* out, const float* p, const Orient* o, float s);
float* orient_LocalToWorld(float* out, const float* p, const Orient* o);
float* orient_LocalToWorldScaled(float* out, const float* p, const Orient* o, float s);
// Heading of the local Z axis, 0..65536.
int32_t orient_GetYaw(const Orient* o);
// From nine matrix words followed by the position.
Orient* orient_FromMtxPos(Orient* o, const float* m);
Orient* orient_SetEuler(Orient* o, int32_t yaw, int32_t pitch, int32_t roll);
Orient* orient_SetRotationY(Orient* o, int32_t a);
Orient* orient_SetRotationZ(Orient* o, int32_t a);
Orient* orient_Identity(Orient* o);
Orient* orient_Copy(Orient* dst, const Orient* src);
