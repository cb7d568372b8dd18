// orient.h -- frame changes of an Orient (engine/orient.h): local = R (world - position),
// world = R^T local + position. Each returns out (or o).
#pragma once

#include <cstdint>

#include "engine/orient.h"

float* orient_WorldToLocal(float* out, const float* point, const Orient* o);
float* orient_WorldToLocalScaled(float* out, const float* point, const Orient* o, float s);
float* orient_WorldToLocalDir(float* out, const float* vector, const Orient* o);
float* orient_LocalToWorld(float* out, const float* point, const Orient* o);
float* orient_LocalToWorldScaled(float* out, const float* point, const Orient* o, float s);
Orient* orient_SetEuler(Orient* o, int32_t a, int32_t b, int32_t c);
Orient* orient_SetRotationY(Orient* o, int32_t a);
Orient* orient_ZeroPosition(Orient* o);
Orient* orient_ResetRotation(Orient* o);
