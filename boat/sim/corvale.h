// corvale.h -- the Corvale (boat 8): three exhaust stacks that puff engine flames in turn while
// the booster button is held with an active pickup (a private flame mesh stretched by the
// exhaust level, spray puffs from the stacks), and two outboard engines that unfold through a
// recorded animation, steer while deployed and swing back to the centre before folding.
#pragma once

#include <cstdint>

#include "boat/sim/anim.h"

struct PoolParticle;
struct RacerRecord;
struct WorldOb;

struct CorvaleState
{
  int32_t phase; // slot x 4
  int32_t propAngle;
  int32_t enginePropAngle; // 12345 at set-up
  int32_t engineYaw;       // kept in 0..65535
  AnimState deployAnim;    // "ABBCRVLPUP0"
  int16_t boosterCount;
  uint16_t boosterState;
  uint8_t stackFrame[3]; // engine-flame texture 0..6 per stack
  uint8_t exhaustOn;
  float exhaustLevel;                 // 0..1
  console::ee::Ptr32<void> flameMesh; // this racer's copy of "GBFCRVLFLP1"
  float flameScale;                   // 0: no flame this frame
  int32_t stack;                      // the stack that puffs, 0..2
  uint32_t hulls[3];
};

void corvale_Load(int kind, int slot, RacerRecord* racer, int wantLight);
void corvale_Update(WorldOb* ob);
void corvale_Draw(WorldOb* ob);
void corvale_DrawEffects(PoolParticle* particle);
// Start-up entry: the three stack transforms. Returns 1.
int corvale_Init();
void corvale_UpdateBooster(RacerRecord* racer, CorvaleState* s);
void corvale_UpdateExhaust(RacerRecord* racer, CorvaleState* s);
extern PoolParticle corvale_FireTemplate;
// The stacks' positions on the boat.
extern const float corvale_StackPos[3][3];
