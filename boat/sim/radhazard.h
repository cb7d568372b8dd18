// radhazard.h -- the Dov Erezov (boat 2): one state machine for the booster and its fire (the
// hull unfolds through a recorded animation, then the button fires), two glowing parts with
// scrolling textures in private copies, and a glow drawn through the one-frame particle for as
// long as the booster runs. No engine light, no propeller.
#pragma once

#include <cstdint>

#include "boat/sim/anim.h"

struct PoolParticle;
struct RacerRecord;
struct WorldOb;

struct RadHazardState
{
  int32_t phase; // slot x 9
  uint16_t boosterState;
  int16_t boosterCount;
  AnimState deployAnim;                          // "ABBRADHPUP0"
  console::ee::Ptr32<void> glowPartA, glowPartB; // this racer's copies (player kind)
  float scrollA;
  uint8_t frameA, showA, frameB, showB;
  float scrollB;
  int32_t fireOn;
  int16_t fireFrame; // -1 out, 0..5 ignition, 6..15 burning
  uint16_t flicker;
  uint32_t hulls[3];
};

constexpr int RADHAZARD_FIRE_TEXTURES = 16;

void radhazard_Load(int kind, int slot, RacerRecord* racer, int wantLight);
void radhazard_Update(WorldOb* ob);
void radhazard_Draw(WorldOb* ob);
void radhazard_DrawEffects(PoolParticle* particle);
// Start-up entry: nothing to compute. Returns 1.
int radhazard_Init();
void radhazard_UpdateBooster(RacerRecord* racer, RadHazardState* s);
const char* radhazard_FireTextureName(int entry);
extern PoolParticle radhazard_FireTemplate;
