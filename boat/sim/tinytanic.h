// tinytanic.h -- the Vode Davar (boat 12): a recorded booster animation, two counter-rotating
// propellers, the nine-state booster fire at one nozzle and a horn at random intervals. Never a
// computer boat.
#pragma once

#include <cstdint>

#include "boat/engine/worldlight.h"
#include "boat/sim/anim.h"

struct PoolParticle;
struct RacerRecord;
struct WorldOb;

struct TinytanicState
{
  int32_t phase; // slot x 6
  int32_t propAngle;
  uint16_t boosterState; // 0 off, 1 deploying, 2 deployed, 3 stowing
  int16_t boosterCount;  // the booster animation's frame shown
  AnimState deployAnim;
  uint8_t fireOn;
  uint8_t fireState; // 0..8
  uint8_t fireCount;
  uint16_t flicker;
  uint16_t flickerDown;
  float fireIntensity;
  int32_t hornTimer; // frames to the next horn
  WorldLight engineLight;
  uint32_t hulls[3];
};

void tinytanic_Load(int kind, int slot, RacerRecord* racer, int wantLight);
void tinytanic_Update(WorldOb* ob);
void tinytanic_Draw(WorldOb* ob);
void tinytanic_DrawEffects(PoolParticle* particle);
int tinytanic_Init();
