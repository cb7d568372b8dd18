// respawn.h -- a car put back: placed on the grid (or where the attract demo starts), lifted
// where it is by a quick reset, or flown to a point further along its route section that the
// time it lost pays for, landing at a speed in gear.
#pragma once

#include <cstdint>

#include "car/core/math.h"
#include "car/sim/carstate.h"

extern float g_respawnFlightTime;
extern Vec3 g_respawnApex[CAR_SLOTS];
extern int8_t g_quickResetSwitch;
extern float g_quickResetTime[4];
extern const Vec3 g_gridOffsets[CAR_SLOTS];

void car_ResetPhysics(CarState* car);
// A human's respawn point: path -1 is the main path.
void car_FindRespawnNode(CarState* car, int32_t* path, int32_t* node);
void car_FindLineRespawnNode(CarState* car, int32_t* line, int32_t* node);
void car_StepRespawn(CarState* car);
void car_FinishRespawn(CarState* car);
// Attitudes as (w, x, y, z), not normalised.
void car_MatrixToQuat(const Matrix33* m, float* q);
void car_QuatToMatrix(const float* q, Matrix33* m);
void car_LerpFloats(const float* a, const float* b, int16_t n, float* out, float k0, float k1,
                    float t);
