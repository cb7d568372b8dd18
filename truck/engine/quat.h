// quat.h -- the truck racer's quaternions (x, y, z, w), w last; the rotation reads are the
// shared ones (engine/quat.h).
#pragma once

#include "engine/quat.h"

float* quat_Zero(float* q);
float* quat_Copy(float* dst, const float* src);
// out = a b; out must be neither a nor b.
float* quat_Mul(float* out, const float* a, const float* b);
// A length of 1e-15 or less gives (0, 0, 0, 1).
float* quat_Normalize(float* q);
// (1 - t) a + t b, b negated when a . b < 0; not renormalised.
float* quat_Lerp(float* out, const float* a, const float* b, float t);
// From (axis x, y, z, radians); the axis is used as given.
float* quat_FromAxisAngle(float* out, const float* aa);
// q = r q and out = r q, r from an axis-angle.
float* quat_AxisAngleRotate(float* q, const float* aa);
float* quat_AxisAngleRotateTo(float* out, const float* q, const float* aa);
float* quat_FromMtx3(float* out, const float* m);
