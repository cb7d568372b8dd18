// racesim.h -- the race's fixed ticks: one a pad poll, the human cars first and the computer cars
// in slices of DroneStepPattern, one car's step (physics or its respawn flight, sound,
// vibration, effect flags, the rule that makes a reset car solid again), the clutch of a human's
// car and pace balancing.
#pragma once

#include <cstdint>

#include "car/sim/carstate.h"

extern uint16_t g_raceRunning;
extern int16_t g_humanCarList[CAR_SLOTS], g_humanCarCount;
extern int16_t g_otherCarList[CAR_SLOTS], g_otherCarCount;
extern int16_t g_droneOrder[CAR_SLOTS], g_droneOrderCount;
extern int16_t g_droneCursor, g_droneStepRow, g_droneStepColumn, g_droneStepRowBase;
// Computer cars stepped on successive ticks, by the number of computer cars (plus 7 with two or
// more human cars); -1 ends a row.
extern const int16_t DRONE_STEP_PATTERN[13][3];
extern const int32_t RUMBLE_LEVELS[36];
extern float g_raceEndTimer;

void race_Tick();
void race_StepPlayers();
void race_StepDrones();
void race_StepCar(int slot);
void race_UpdateClutch(CarState* car);
void race_BalancePace();
// The human, other and computer-driven lists from the cars' driver kinds, in slot order, and the
// drone stepping started over them.
void race_BuildCarLists();
void race_PlaceCar(int reason, int slot);
void race_EnableCar(int slot);
void race_Resume();

// Neighbours of the step: the car sounds (car/sound/carsnd.h); not built yet: the vibration,
// the cars' part slots and the stunt banners.
void raceaudio_UpdateCar(int slot);
void raceaudio_UpdateListeners();
void rumble_Request(int port, int level);
void rumble_StopAll();
void raceaudio_StartCarSounds(int slot);
void carmodel_ClearPartSlots(int slot);
// The stunt banners' answer to the end test (game type 4).
int banner_ReadyToEnd();
