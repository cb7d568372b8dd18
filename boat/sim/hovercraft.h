// hovercraft.h -- the Hovercraft (boat 11): two air-fan housings at the stern that swing with
// the steering and unfold through a recorded animation while the booster deploys, a lift fan,
// translucent fan blades that blur with the throttle (drawn with the fire through the one-frame
// particle, which is therefore spawned every frame), and the nine-state booster fire from the
// housings. Never a computer boat.
#pragma once

#include <cstdint>

#include "boat/engine/worldlight.h"
#include "boat/engine/xform.h"
#include "boat/sim/anim.h"

struct PoolParticle;
struct RacerRecord;
struct WorldOb;

struct HovercraftState
{
  int32_t phase; // slot x 3
  uint32_t unused;
  AnimState housingAnim; // "ABBHOVRENP0"
  uint16_t boosterState;
  int16_t boosterCount;   // the housing animation's frame while deploying or stowing
  uint16_t boosterFrames; // the animation's frame count
  uint16_t liftFanAngle;
  float fanSpeed; // propulsion fans' angle step per frame
  int32_t fanAngle;
  float housingYaw; // angle units held in a float
  uint8_t fireOn;
  uint8_t fireState;
  uint8_t fireCount;
  uint16_t flicker;
  uint16_t flickerDown;
  float fireIntensity;
  WorldLight engineLight;
  Xform leftHousing, rightHousing; // rebuilt by every draw, read by the effects draw
  uint32_t hulls[3];
};

void hovercraft_Load(int kind, int slot, RacerRecord* racer, int wantLight);
void hovercraft_Update(WorldOb* ob);
void hovercraft_Draw(WorldOb* ob);
void hovercraft_DrawEffects(PoolParticle* particle);
// Start-up entry: the nozzle on each housing. Returns 1.
int hovercraft_Init();
void hovercraft_UpdateBooster(RacerRecord* racer, HovercraftState* s);
void hovercraft_UpdateFire(RacerRecord* racer, HovercraftState* s);
// The blade meshes' alphas at a dead-zoned throttle: the slow blades' and the blurred blades'
// (0 where the mesh is not drawn).
void hovercraft_BladeAlphas(float throttle, float* slow, float* blurred);
extern PoolParticle hovercraft_FireTemplate;
