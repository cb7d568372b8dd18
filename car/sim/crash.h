// crash.h -- when a car goes back onto the track and where from: a crash turned into a respawn
// after its delay, falls below the world, stuck and lost cars, granted reset requests, the
// placement start of the grid and of the attract demo, an orientation along a path, the blinking
// of a reset car, the racing test, the attract demo's start node and the node nearest the first
// car.
#pragma once

#include <cstdint>

#include "car/core/math.h"
#include "car/sim/carstate.h"

extern int8_t g_noAutoRespawn; // no car is respawned for being stuck
// Main-path nodes the attract demo may start at: tracks 0-5, then the same tracks backward.
constexpr int ATTRACT_START_LISTS = 12;
extern const int16_t g_attractStartNodes[ATTRACT_START_LISTS][6];
extern const int8_t g_attractStartCounts[ATTRACT_START_LISTS];
extern int16_t g_startNodeCounter[ATTRACT_START_LISTS];
extern int16_t g_attractStartNode;

void car_UpdateCrashState(int slot);
void car_CheckRespawns();
void car_RequestRespawn(int slot, int keepRacing);
// Mode 0 records the placement start (grid, gates or the attract node), mode 2 the respawn start
// at the car's display position.
void car_Respawn(int mode, CarState* car);
// Kind 1: the main path (path -1) or side path `path`; kind 0: line `path`.
void car_OrientAlongPath(int kind, int path, int node, Matrix33* out);
int car_IsRacing(int slot);
void car_UpdateBlink();
void track_CycleVariant();
void car_UpdateFirstCarNode();
