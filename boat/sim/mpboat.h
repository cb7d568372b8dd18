// mpboat.h -- the RE Ravi (boat 10), the police boat: four roof lights flashing in a fixed
// rhythm, a searchlight mast that sweeps, swings onto another machine's or a computer racer's
// boat close ahead and sounds the siren, a beacon that flashes with the siren, and a booster
// that raises mast and engine; the nine-state booster fire. Never a computer boat.
#pragma once

#include <cstdint>

#include "boat/engine/tws.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/xform.h"

struct PoolParticle;
struct RacerRecord;
struct WorldOb;

struct MpBoatState
{
  int32_t phase; // slot x 8
  int32_t propAngle;
  console::ee::Ptr32<void> roofGlow; // "G_FGLOWRDHA", 0 when it did not load
  uint8_t roofPhase[4];              // steps of the 24-step rhythm: 4, 8, 16, 19
  int8_t sirenOn;
  int8_t sirenBlink;
  uint16_t mastMode; // 0 start, 1 sweeping, 2 tracking, 3 siren
  uint16_t mastTimer;
  float mastAngle;
  float sweepAngle;
  console::ee::Ptr32<TwsRecord> mastTarget;
  Xform mastXform; // written by the draw, read by the effects draw
  uint16_t boosterState;
  uint16_t boosterCount;
  float raise;
  float raiseHeight; // raise x 4
  int8_t fireOn;
  uint8_t fireState;
  uint8_t fireCount;
  uint16_t flicker;
  uint16_t flickerDown;
  float fireIntensity;
  WorldLight engineLight;
  uint32_t hulls[3];
};

constexpr int MPBOAT_SIREN_SOUND = 433;
constexpr int32_t MPBOAT_STATE_RACE = 5;

void mpboat_Load(int kind, int slot, RacerRecord* racer, int wantLight);
void mpboat_Update(WorldOb* ob);
void mpboat_Draw(WorldOb* ob);
void mpboat_DrawEffects(PoolParticle* particle);
// Start-up entry: the roof lights, the beacon and the nozzle. Returns 1.
int mpboat_Init();
void mpboat_UpdateBooster(RacerRecord* racer, MpBoatState* s);
void mpboat_UpdateMast(RacerRecord* racer, MpBoatState* s);
// The mast's aim for a direction d from a forward b (both unit x,z): 0 at the cone's edge,
// 12740 straight along b, negative to the other side.
float mpboat_Aim(const float* b, const float* d);
// The roof rhythm's brightness at a step.
float mpboat_Rhythm(int step);
extern PoolParticle mpboat_FireTemplate;
