// strobe.h -- STROBE: track objects (class 6) whose mesh lights flash, either on an on/off
// cycle of their own or following one of the light animations; every parameter comes from the
// instance's class-argument word. Main thread only.
#pragma once

#include <cstdint>

struct R2Instance;
struct WorldOb;

// Class-argument word: on time bits 0-7, off time 8-15, phase step 16-20, phase spacing 21-25
// (phase = step x (spacing + 1) frames), light-animation type 26-31 (0: the on/off cycle).
struct StrobeData
{
  uint32_t flags; // bit 0: the object's lights still take the animation type
  float intensity;
  uint32_t onTime, offTime;
  uint32_t phase;
  int32_t animType;
  float baseIntensity, baseRange;
};
static_assert(sizeof(StrobeData) == 32);

constexpr uint32_t STROBE_SET_LIGHTS = 0x1;

// Multiplies every strobe's intensity; the reset sets it to 1.
extern float strobe_Scale;

void Strobe_Init(WorldOb* ob, R2Instance* instance);
void strobe_Work(WorldOb* ob);
void strobe_Draw(WorldOb* ob);
int strobe_ModuleInit();
void strobe_ModuleReset();

// The cycle's intensity at cycle frame t (before the scale).
float strobe_CycleIntensity(uint32_t t, uint32_t onTime, uint32_t offTime);
