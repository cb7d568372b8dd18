// lava.h -- the erupting lava vent (class 6, subtype 11): the shaking vent with its flowing
// texture, a burning stone hurled every twelve frames to one of twenty landing points, and two
// emitters throwing lava drops in bursts. Choices linked machines must share come from the
// race's synchronised random values.
#pragma once

#include <cstdint>

#include "boat/engine/particle.h"
#include "boat/engine/worldob.h"

constexpr int LAVA_STONES = 20;
constexpr int LAVA_LAUNCH_EVERY = 12;

struct LavaStone
{
  float velocity[3];
  int32_t spinSpeed;
  int32_t spinAngle;
};

struct LavaVent
{
  int32_t launchCounter;
  float shake;
  WorldOb stones[LAVA_STONES];
  LavaStone states[LAVA_STONES];
  void* stoneMesh;
};

struct LavaEmitterState
{
  int32_t burstCounter;
  int32_t base; // first index of the emitter's synchronised values
};

// The landing point of each stone slot (x, z).
extern const float lava_Landing[LAVA_STONES][2];
// The last vent loaded: its centre.
extern float lava_Centre[3];

// The object-id handler: the vent's record, stones and emitters; the object stays plain when
// the record or the stone mesh cannot be had. Always 0.
int lava_Create(WorldOb* ob, int instance);
void lava_UpdateVent(WorldOb* ob);
void lava_DrawVent(WorldOb* ob);
// Launches up to n inactive stones from a synchronised start slot; the number launched.
int lava_LaunchStones(WorldOb* ob, LavaVent* vent, int n);
// The flight time (frames) to water at height h from a vent at y0 with upward speed v; the
// root's argument is held at 0 for water more than v^2 / 64 above the vent.
float lava_FlightTime(float v, float h, float y0);
void lava_UpdateStone(WorldOb* stone);
void lava_UpdateEmitter(Emitter* emitter);
void lava_DrawEmitter(EmitterGroup* group);
// The drops a burst of this frame wants (0, 2 or 9) for a counter and a synchronised value;
// advances the counter.
int lava_BurstSize(int32_t* counter, float q);
