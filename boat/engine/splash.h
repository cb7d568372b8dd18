// splash.h -- splashes: one emitter whose particles stand on the water surface and grow through
// a two-phase shape table for 22 frames.
#pragma once

#include <cstdint>

#include "boat/engine/particle.h"

constexpr int SPLASH_SLOTS = 25;
constexpr int SPLASH_FRAMES = 22;
constexpr int SPLASH_SECOND_PHASE = 16;

struct SplashSlot
{
  uint32_t inUse;
  uint32_t frames;
  float size;
  float height;
};
extern SplashSlot splash_Slots[SPLASH_SLOTS];
extern Emitter* splash_Emitter;
// Top half-width and height factors by frame count.
extern const float splash_Width[SPLASH_FRAMES];
extern const float splash_Height[SPLASH_FRAMES];

void splash_Load();
void splash_Spawn(const void* water, float size, float height, float x, float z);
void splash_Update(Emitter* e);
void splash_Draw(EmitterGroup* g);
void splash_Reset();
int splash_Init();
