// cutthroat.h -- the Der Izuriv (boat 5): a six-state booster that opens two exhaust irises of
// four petals, slides out and grows two engines and swings up a pair of top fins (and folds
// them back in reverse), two steering fins that rise with the steering, a hull drawn with a
// pulsing second colour, and the booster fire with a pilot flame.
#pragma once

#include <cstdint>

#include "boat/engine/worldlight.h"

struct PoolParticle;
struct RacerRecord;
struct WorldOb;

struct CutthroatState
{
  int32_t phase; // slot x 11
  int32_t propAngle;
  int32_t finLeft, finRight; // steering fins
  uint16_t boosterState;     // 0 off, 1 irises opening, 2 top fins opening, 3 deployed,
                             // 4 top fins closing, 5 irises closing
  uint16_t boosterCount;     // frames in the current state
  float progress;
  int32_t topFinAngle;
  int32_t irisAngle;
  float engineSlide; // 1.85 (pushed in) down to 0
  float engineScale; // 0.67 up to 1
  int8_t enginesOut;
  int8_t fireOn;
  int8_t pilotOn;
  uint8_t fireState; // 0..10
  uint16_t fireCount;
  uint16_t flicker;
  int32_t flickerDown;
  float fireIntensity;
  WorldLight engineLight;
  float pulse; // the hull's second-colour intensity
  uint32_t hulls[3];
};

void cutthroat_Load(int kind, int slot, RacerRecord* racer, int wantLight);
void cutthroat_Update(WorldOb* ob);
void cutthroat_Draw(WorldOb* ob);
void cutthroat_DrawEffects(PoolParticle* particle);
int cutthroat_Init();

// One frame of the booster sequence.
void cutthroat_UpdateBooster(RacerRecord* racer, CutthroatState* s);
