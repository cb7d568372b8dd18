// finale.h -- the temple course's finale: a giant figure that rears, looks about and swings six
// limbs, the final stretch's water darkening, a pulsing red scene tint, a storm and two eye
// beams sweeping across the water ahead of the viewed human racer.
#pragma once

#include <cstdint>

#include "boat/sim/anim.h"

struct WorldOb;
struct TrackRecord;
struct Sector;

constexpr int FINALE_STRETCH_MAX = 50;
constexpr uint32_t FINALE_STRETCH_START = 198;
constexpr uint32_t FINALE_STRETCH_END = 199;

struct FinaleState
{
  WorldOb* body;
  WorldOb* head;
  WorldOb* limbs[6];
  float rest[8][12]; // body pose, then head and limbs relative to the body (rotation, position)
  AnimState limbAnim[6];
  int32_t swing[6];
  int32_t go[6];
  int32_t enabled;
  float a1, a1Target, a2, a2Target; // body pitch and lift
  float b1, b1Target, b2, b2Target; // head roll and pitch
  uint32_t nextLook;
  int32_t running;
  int32_t step;
  int32_t nextLimb;
  Sector* stretch[FINALE_STRETCH_MAX];
  int32_t stretchCount;
  float waterLevel;
  int32_t waterFade;
  int32_t tintFade;
  float tint;
  float c1[3], c2[3];
  int32_t lights;
  int32_t beam;
  float beamT, beamSpeed, beamOffset;
  uint32_t nextShot;
  float target[3];
  uint32_t strikeEnd;
};
extern FinaleState finale_State;

// The beam's end: a module-owned object (sphere of 250 at its origin) carrying a water-spray
// emitter, active only while a beam is on.
extern WorldOb finale_Marker;
constexpr float FINALE_BEAM_DEPTH = 16777000.0f;

// The storm's switch (forward 1 on, 0 off): the storm's tripwire with argument 0; a test may
// put a recorder in, null leaves the finale without a storm.
extern void (*finale_Storm)(int forward);

constexpr int32_t FINALE_LIMB_STEPS[6] = {60, 85, 95, 100, 105, 115};
constexpr int32_t FINALE_SWING_STEPS[6] = {400, 500, 600, 700, 800, 900};
extern const float FINALE_EYES[2][3];

// Fills `out` (at most FINALE_STRETCH_MAX) with the sectors between the first link carrying
// 198 and the link carrying 199; 0 sectors when there is no complete stretch. The walk takes
// at most the track's sector count of steps.
int finale_FindStretch(const TrackRecord* track, Sector** out);

int finale_OnObject(WorldOb* ob, int instance);
void finale_UpdateFigure(WorldOb* body);
void finale_Start();
void finale_Update();
// The beams (while one is on) in the current view: target, two red screen lines, the marker.
void finale_Draw();
void finale_DrawLimb(WorldOb* limb);
void finale_Reset();
void finale_ResetAll();
int finale_Init();

// Tripwires 200, 203, 204 and 205.
void finale_OnStartTripwire(WorldOb* crosser, int argument, int forward);
void finale_OnResetTripwire(WorldOb* crosser, int argument, int forward);
void finale_OnStormTripwire(WorldOb* crosser, int argument, int forward);
void finale_OnStrikeTripwire(WorldOb* crosser, int argument, int forward);
