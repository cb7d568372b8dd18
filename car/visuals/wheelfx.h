// wheelfx.h -- the racers' effect-slot callbacks that bring the car's parts to life each frame:
// brake lights (slot 0) and wheels (slots 7-10: spin, steer, travel, rough-ground jitter and the
// blurred rim at high spin).
//
// Main thread, from fx_UpdateCars once a displayed frame per racer; mode 0 shuts a slot down.
#pragma once

#include <cstdint>

struct EffectAttachment;
struct Matrix33;
struct Vec3;

// Above this spin a wheel turns a fixed step a frame and shows its blurred rim.
constexpr float WHEEL_BLUR_SPIN = 64.0f;

// Race set-up: sparks in slots 2-6 (corners 1, 3, 0, 2 and the underbody) on the car's five
// spark instances; none in the attract demo.
void fx_InstallSparks(int racer);
void fx_SparkCorner0(EffectAttachment* slot, int16_t mode);
void fx_SparkCorner1(EffectAttachment* slot, int16_t mode);
void fx_SparkCorner2(EffectAttachment* slot, int16_t mode);
void fx_SparkCorner3(EffectAttachment* slot, int16_t mode);
void fx_SparkUnderbody(EffectAttachment* slot, int16_t mode);
// The shared spark worker: on, it cycles the eight spark pictures from a random one, faces the
// car's motion and grows with speed up to 100 ft/s; off (or mode 0, or the attract demo) hidden.
void fx_UpdateSpark(EffectAttachment* slot, int on, int modelEntry, int16_t mode, float x, float y,
                    float z);
// A unit direction's frame: third row the direction, first row level.
void fx_MatrixFromDirection(Matrix33* out, const Vec3& direction);
void fx_BrakeLights(EffectAttachment* slot, int16_t mode);
// Slots 19 and 20: a wing's flame, stretched with the stick (never shorter than 2.0) while its
// wing is out, hidden otherwise.
void fx_WingFlameUpdate(EffectAttachment* slot, int16_t mode);
void fx_WheelUpdate(EffectAttachment* slot, int16_t mode);
// The wheel-scale rows (computer cars in row 0, human players 1-4 tuned by the car selection) by
// car type.
extern float g_wheelScaleFront[5][13];
extern float g_wheelScaleRear[5][13];
