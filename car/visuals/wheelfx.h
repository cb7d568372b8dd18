// wheelfx.h -- the racers' effect-slot callbacks that bring the car's pieces to life each frame:
// brake lights (slot 0) and wheels (slots 7-10: spin, steer, travel, rough-ground jitter and the
// blurred rim at high spin).
//
// Main thread, from fx_UpdateCars once a displayed frame per racer; mode 0 shuts a slot down.
#pragma once

#include <cstdint>

struct EffectAttachment;

// Above this spin a wheel turns a fixed step a frame and shows its blurred rim.
constexpr float WHEEL_BLUR_SPIN = 64.0f;

void fx_BrakeLights(EffectAttachment* slot, int16_t mode);
void fx_WheelUpdate(EffectAttachment* slot, int16_t mode);
// The wheel-scale rows (computer cars in row 0, human players 1-4 tuned by the car selection) by
// car type.
extern float g_wheelScaleFront[5][13];
extern float g_wheelScaleRear[5][13];
