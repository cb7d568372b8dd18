// mtx3.h -- the boat racer's 3 x 3 constructors over the shared products (engine/mtx3.h).
#pragma once

#include <cstdint>

#include "engine/mtx3.h"

float* mtx3_Zero(float* m);
float* mtx3_Copy(float* dst, const float* src);
float* mtx3_Scale(float* out, const float* m, float s);
float* mtx3_FromEuler(float* m, int32_t yaw, int32_t pitch, int32_t roll);
float* mtx3_RotationX(float* m, int32_t a);
float* mtx3_RotationY(float* m, int32_t a);
float* mtx3_RotationZ(float* m, int32_t a);
