// racetime.h -- the race's bookkeeping each frame: gate crossings, laps at the start route,
// finishes, race positions, the lap, finish and lead announcements, the time limit and the
// resets at track load, race set-up and race start.
#pragma once

#include <cstdint>

#include "car/core/math.h"
#include "car/sim/carstate.h"

extern Vec3 g_lastCarPos[CAR_SLOTS];
extern float g_lastGateDist[CAR_SLOTS];
extern int8_t g_lapsToGo;
extern uint8_t g_lastLapFlag;
extern float g_leadTimer;
extern uint8_t g_leadFlag;
extern int8_t g_finishOrbitState[CAR_SLOTS];
extern float g_finishOrbitTime[CAR_SLOTS];
extern const float RACE_TIME_LIMITS[6];

void race_PassGate(CarState* car, float time);
void race_FinishCar(int slot, float time);
void race_UpdatePositions();

// Neighbours not built yet: the HUD's lap time and the progress tables' lap record.
void hud_ShowLapTime(int slot, float time);
void progress_RecordLap(int slot, float time);
