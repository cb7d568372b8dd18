// banshee.h -- the Vuduror (boat 0): a recorded booster animation, two rudder fins turned by the
// steering, one propeller and the booster fire with a pilot flame.
#pragma once

#include <cstdint>

#include "boat/engine/worldlight.h"
#include "boat/sim/anim.h"

struct PoolParticle;
struct RacerRecord;
struct WorldOb;

struct BansheeState
{
  int32_t phase; // slot x 7
  int32_t propAngle;
  uint16_t boosterState; // 0 off, 1 deploying, 2 deployed, 3 stowing
  int16_t boosterCount;  // the booster animation's frame shown
  AnimState deployAnim;
  int32_t finAngle; // rudder fins, kept in 0..65535
  int8_t fireOn;
  int8_t pilotOn;
  uint8_t fireState; // 0..10
  uint8_t fireCount;
  uint16_t flicker;
  uint16_t flickerDown;
  float fireIntensity;
  WorldLight engineLight;
  uint32_t hulls[3];
};

void banshee_Load(int kind, int slot, RacerRecord* racer, int wantLight);
void banshee_Update(WorldOb* ob);
void banshee_Draw(WorldOb* ob);
void banshee_DrawEffects(PoolParticle* particle);
int banshee_Init();
