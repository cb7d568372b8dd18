// quat.h -- quaternions (x, y, z, w), w last; a unit quaternion stands for the rotation whose
// rows are the images of the axes, as an Orient's rot.
#pragma once

float* quat_ToMtx3(float* m, const float* q);
// The third column of the rotation of q.
float* quat_GetZAxis(float* out, const float* q);
