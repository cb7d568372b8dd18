// tyre.h -- the per-wheel model of the car physics step: the wheel's axes and contact velocity,
// the suspension force with anti-roll coupling, and the tyre's spin, slip regimes, friction
// circle and carcass deflection.
#pragma once

#include "car/sim/carstate.h"

void car_WheelFrame(const Vec3* velocity, const Vec3* angularVelocity, const Vec3* wheelPosition,
                    const Matrix33* orientation, const Matrix33* groundFrame,
                    Matrix33* wheelFrameOut, Vec3* wheelVelocityOut, float steerAngle);
void car_WheelForce(CarState* car, const Vec3* wheelVelocity, const Matrix33* wheelFrame,
                    CarWheel* wheel, Vec3* forceOut, int rearLoose, float brakeTorque,
                    float compression, float otherCompression, float springRate, float antiRollRate,
                    float bumpDamping, float reboundDamping);
void car_TyreForce(CarState* car, const Vec3* wheelVelocity, CarWheel* wheel, float* lateralOut,
                   float* longitudinalOut, float load, float torque);
