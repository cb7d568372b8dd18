// drone.h -- the computer drivers: each follows one of the track's four lines, projecting itself
// on its segment, now and then taking the line that suits it best, aiming 80 units ahead, slowing
// and sidestepping for cars ahead, and turning the line's speed into throttle and brake and the
// aim into steering; with the placements the respawn asks of it.
#pragma once

#include <cstdint>

#include "car/core/math.h"
#include "car/sim/carstate.h"

struct CarRacer;
struct DroneState;

extern float g_droneSteer[CAR_SLOTS], g_droneThrottle[CAR_SLOTS], g_droneBrake[CAR_SLOTS];
extern Vec3 g_droneSteerState[CAR_SLOTS], g_droneSteerPrev[CAR_SLOTS];
extern float g_lineChoiceTime;
extern int16_t g_lineChoiceCursor;
extern int32_t g_nextDroneLine;
extern const float DRONE_FALL_FACTORS[4];
extern const float DRONE_MIN_SPEEDS[4];

void ai_ResetCar(CarState* car, CarRacer* racer);
void ai_StepDrone(int slot);
void ai_TrackLine(CarState* car, DroneState* drone, int allowChange);
int16_t ai_FindLineNode(const Vec3* position, int16_t line, int16_t node, int16_t route,
                        int16_t other);
void ai_LineSpeed(DroneState* drone);
void ai_LookAhead(CarState* car, DroneState* drone);
void ai_Steer(int16_t slot);
void ai_ControlSpeed(CarState* car, float target);
// The steering input for a steering vector in the car's axes (x sideways, z ahead): 0 straight
// ahead, +1 and -1 at a right angle, +1 behind.
float ai_SteeringFrom(const Vec3* vector, float stepLength);
int16_t ai_NearestLineNode(int line, const Vec3* point);
void ai_PlaceOnLine(CarState* car, int node);
void ai_PlaceAtPoint(CarState* car, int path, int node);
void ai_SyncLineNode(int slot);

// The track objects' say in a drone's speed factor (not built yet: its stand-in is the program's).
void tobj_LimitDroneSpeed(const CarState* car, float* factor);
