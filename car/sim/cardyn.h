// cardyn.h -- the car's rigid-body step: controls, engine, gearbox, clutch and drivetrain, the
// ground under the wheels, tyre, suspension, drag, gravity, surface and steering forces, the
// integration of velocity and pose, and the crash test; the set-up every placement ends with and
// the snapshots the displays read between steps.
#pragma once

#include <cstdint>

#include "car/sim/carcoll.h"
#include "car/sim/carstate.h"

// The switches and race words the step reads besides the car and its racer.
extern int8_t g_crosswind;          // along world x, signed
extern int8_t g_humanNoCrash;       // human cars are not marked crashed by the force test
extern uint8_t g_allHumansFinished; // every human player has finished: controls held

constexpr float CAR_IDLE_SPEED = 104.719666f; // rad/s, 1000 rpm
constexpr float CAR_RPM_PER_RAD = 9.549305f;
// Effect flag: the car is a wreck (heavy drag, no steering help, no air control).
constexpr uint32_t CAR_FX_WRECK = 0x10;

void car_StepPhysics(CarState* car);
void car_Setup(CarState* car);

void car_ReadControls(CarState* car);
void car_UpdateEngine(CarState* car);
float car_EngineTorque(CarState* car);
int16_t car_TorqueTable(const CarState* car, int16_t rpm, int16_t throttleValue,
                        const int16_t (*table)[12]);
void car_AutoShift(CarState* car, float shiftUp);
void car_Drivetrain(CarState* car);
void car_UpdateWorldContact(CarState* car);
void car_ComputeWheelForces(CarState* car);
void car_ApplySurfaceMotion(CarState* car);
void car_SumForces(CarState* car);
void car_ApplySteerAssist(CarState* car);
void car_SumTorques(CarState* car);
void car_IntegrateVelocity(CarState* car);
void car_IntegratePose(CarState* car);
void car_CheckCrash(CarState* car);
void car_NormalizeScaled(CarState* car);

// The end-of-step snapshot of one car, the once-a-tick latch of every car's display copies, and
// the once-a-frame extrapolation of the display pose to time t.
void car_StoreStepSnapshot(int slot);
void car_LatchDisplayState();
void car_ExtrapolateDisplay(float t);

// A hash of every car in use: pose, velocities, wheels, controls and statuses (FNV-1a over their
// bits), the same on every build.
uint32_t car_StateHash();

// The motion of the moving track object with that identifier, (0, 0, 0) for none.
void tobj_GetMotion(int32_t objectId, Vec3* out);
