// particle.h -- smoke, fire and splash particles: one pool of 200 shared by the cars, emitted
// per car from eight emitter slots (wheels 0-3: tyre smoke, dust or a splash; 4 the car's smoke;
// 5 a wreck's flames; 6 and 7 the wing jets), each a 3D instance whose model steps through a
// short sequence every 1/30 s and which moves, grows, fades and ends by the race frame's time,
// so that particles freeze with the race clock.
//
// Main thread, inside the race frame: fire_Init at each track load, fire_EmitForCar from the
// car effects, fire_Update once a race frame.
#pragma once

#include <cstdint>

#include "car/core/inst.h"
#include "car/core/math.h"

constexpr int FIRE_PARTICLES = 200;

struct FireParticle
{
  uint32_t link; // the pool's
  Transform transform;
  int32_t instance;
  float life;     // seconds left; a wreck flame's target scale
  float timer;    // to the next model frame
  Vec3 velocity;  // ft/s; a splash's or wreck flame's offset instead
  uint32_t flags; // FIRE_FORWARD, FIRE_SPLASH, the emitter slot << 17
  int16_t car;
  int16_t frame; // -1: a wreck flame still growing
};

constexpr uint32_t FIRE_FORWARD = 0x1, FIRE_SPLASH = 0x10;

// Per car: direction toggles, the smoke's one-in-three counter and shade, running splashes and
// the wing jets' last points.
extern uint32_t g_fireCarFlags[6];
extern uint8_t g_fireSmokeShade[6];
extern Vec3 g_wingJetLastPoint[6][2];
extern uint16_t g_firePictures[6];
// The cars' wing kind (0-2, another value: no tint) by racer + 1 and car type, the car
// selection's.
extern uint8_t g_carWingKind[5][13];

void fire_Init();
// Particles of `car` from emitter `slot`; splash with wheel slots in water; wingOffset the
// wing's mount offset in car axes for slots 6 and 7, null otherwise. An empty pool, a missing
// model or a full instance table ends the emission.
void fire_EmitForCar(int16_t car, int16_t slot, int splash, const Vec3* wingOffset);
void fire_EmitSplash(int16_t car, int16_t wheel);
void fire_Update();
// Ends a wing jet's burst (which 0: jet 6, else jet 7): its next puff starts a new trail.
void fire_ClearCarFlag(int16_t car, int which);
// The next car-smoke particle starts light again.
void fire_ClearBurstFlag(int car);
// The particles in use, for tests and the benchmark.
int fire_CountInUse();
