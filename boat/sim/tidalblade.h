// tidalblade.h -- the Zizav Adado (boat 1): a scripted booster that moves the vertices of two
// rail meshes (private copies) and slides four side parts, an engine that shakes with the
// throttle, eight small exhaust flames that follow the throttle at all times, and the booster
// fire with a pilot flame (its ignition lights the engine light in colour mode 5).
#pragma once

#include <cstdint>

#include "boat/engine/worldlight.h"

struct PoolParticle;
struct RacerRecord;
struct WorldOb;

struct TidalbladeState
{
  int32_t propAngle;
  uint16_t boosterState; // 0 off, 1 deploying, 2 deployed, 3 stowing
  uint16_t boosterCount; // frame of the deploy or stow script
  float railShift;       // 0 to -1.757: rail heights and the side parts' sideways offset
  float flapShift;       // 0 to -3: the lower side parts along z
  float scriptProgress;
  uint32_t railA, railB; // private copies of the two rails (player kind)
  uint8_t pipeFrame[8];  // engine-flame frame 0..6 of each exhaust pipe
  int32_t shakeAngle;
  float shakeOffset;
  float exhaustLevel; // 0..1, following the throttle
  uint32_t flameMesh; // private copy of the exhaust flame
  uint8_t exhaustOn;
  int8_t fireOn;
  int8_t pilotOn;
  uint8_t fireState; // 0..10
  uint16_t fireCount;
  uint16_t flicker;
  uint32_t flickerDown;
  float fireIntensity;
  WorldLight engineLight;
  uint32_t hulls[3];
};

constexpr int TIDALBLADE_DEPLOY_FRAMES = 53;
constexpr int TIDALBLADE_STOW_FRAMES = 50;

void tidalblade_Load(int kind, int slot, RacerRecord* racer, int wantLight);
void tidalblade_Update(WorldOb* ob);
void tidalblade_Draw(WorldOb* ob);
void tidalblade_DrawEffects(PoolParticle* particle);
int tidalblade_Init();

// One frame of the booster sequence, and of the exhaust.
void tidalblade_UpdateBooster(RacerRecord* racer, TidalbladeState* s);
void tidalblade_UpdateExhaust(const RacerRecord* racer, TidalbladeState* s);
// The rail vertices' loaded heights (rail 0 or 1, vertex index 0..8 of the moved vertices).
float tidalblade_RailBase(int rail, int i);
// The height of moved vertex i (0..8) in a loaded rail mesh, or 0.
float tidalblade_RailHeight(uint32_t rail, int i);
