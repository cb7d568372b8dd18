// quat.h -- quaternions (x, y, z, w), w last; a unit quaternion stands for the rotation whose
// rows are the images of the axes, as an Orient's rot.
#pragma once

#include "engine/quat.h"

float* quat_Identity(float* q);
float* quat_Zero(float* q);
float* quat_Copy(float* dst, const float* src);
// Hamilton product a b.
float* quat_Mul(float* out, const float* a, const float* b);
// A length of at most 1e-15 gives the identity.
float* quat_Normalize(float* q);
// Not normalised.
float* quat_FromMtx3(float* q, const float* m);
// q = r q for the axis-angle (x, y, z, radians), axis used as given.
float* quat_AxisAngleRotate(float* q, const float* aa);
float* quat_AxisAngleRotateTo(float* out, const float* q, const float* aa);
// Shorter-arc interpolation from a (t = 0) to b (t = 1).
float* quat_Slerp(float* out, const float* a, const float* b, float t);
