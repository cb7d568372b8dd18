// seadog.h -- the Dor Eze (boat 9): a bow figure that turns toward a rival close ahead (and
// calls its sound when it starts watching one), a wagging tail, a figure posed by the steering
// and one with a periodic gesture; an outboard engine deployed in two recorded stages that
// steers with the boat and carries the booster fire's one nozzle. Never a computer boat.
#pragma once

#include <cstdint>

#include "boat/engine/tws.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/xform.h"
#include "boat/sim/anim.h"

struct PoolParticle;
struct RacerRecord;
struct WorldOb;

struct SeadogState
{
  int32_t phase; // slot x 15
  int32_t propAngle;
  uint8_t boosterState;
  uint8_t deployStage; // 0 stowed, 1 first animation, 2 second, 3 deployed
  int16_t stageFrame;
  AnimState deployAnim1, deployAnim2; // "ABBSEADPUP1", "ABBSEADPUP2"
  uint16_t deployFrames1, deployFrames2;
  int32_t engineYaw; // kept in 0..65535
  AnimState bowAnim; // "ABBSEADDHP0" (player kind)
  float bowYaw;
  uint16_t bowFrame;
  uint16_t tailFrame;
  console::ee::Ptr32<TwsRecord> ownCircle;
  console::ee::Ptr32<TwsRecord> target; // the watched boat's circle, or null
  AnimState tailAnim, steerAnim, gestureAnim;
  uint8_t steerFrame; // 0..20, 10 straight
  uint8_t gestureFrame;
  uint8_t gestureCount;
  uint8_t gestureWait; // 155 at set-up
  uint8_t fireOn;
  uint8_t fireState;
  uint8_t fireCount;
  uint16_t flicker;
  uint16_t flickerDown;
  float fireIntensity;
  WorldLight engineLight;
  Xform engineXform; // rebuilt by every draw, read by the effects draw
  uint32_t hulls[3];
};

// cos 70 degrees: the bow figure's (and the RE Ravi mast's) cone.
constexpr float BOAT_WATCH_CONE = 0.34202015f;
// The sound the bow figure calls when it starts watching a rival.
constexpr int SEADOG_WATCH_SOUND = 505;

void seadog_Load(int kind, int slot, RacerRecord* racer, int wantLight);
void seadog_Update(WorldOb* ob);
void seadog_Draw(WorldOb* ob);
void seadog_DrawEffects(PoolParticle* particle);
// Start-up entry: the nozzle on the engine. Returns 1.
int seadog_Init();
void seadog_UpdateBooster(RacerRecord* racer, SeadogState* s);
// The player kind's figures: steering pose, gesture, tail and the bow figure's watch.
void seadog_UpdateFigures(RacerRecord* racer, SeadogState* s);
extern PoolParticle seadog_FireTemplate;
