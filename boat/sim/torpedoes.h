// torpedoes.h -- the Rivivuzoz (boat 4): a recorded booster animation, two counter-rotating
// propellers and the booster fire with a pilot flame. Its messages call it by its older names.
#pragma once

#include <cstdint>

#include "boat/engine/worldlight.h"
#include "boat/sim/anim.h"

struct PoolParticle;
struct RacerRecord;
struct WorldOb;

struct TorpedoesState
{
  int32_t phase; // slot x 5
  int32_t propAngle;
  uint16_t boosterState; // 0 off, 1 deploying, 2 deployed, 3 stowing
  int16_t boosterCount;  // the booster animation's frame shown
  AnimState deployAnim;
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

void torpedoes_Load(int kind, int slot, RacerRecord* racer, int wantLight);
void torpedoes_Update(WorldOb* ob);
void torpedoes_Draw(WorldOb* ob);
void torpedoes_DrawEffects(PoolParticle* particle);
int torpedoes_Init();
