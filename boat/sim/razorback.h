// razorback.h -- the Zazazevav (boat 6): a scripted transformation (three deck hatches swing
// open in turn, three stern engines flip up, swing out and steer, the hatches close; stowing
// runs the scripts backwards), engines that vibrate while deployed, three exhausts that burst
// into flame while the booster button is held with an active pickup (spray on ignition, a
// private flame mesh), and three hull propellers. It flashes without a phase.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

struct PoolParticle;
struct RacerRecord;
struct WorldOb;

struct RazorbackState
{
  int32_t propAngle;
  int32_t enginePropAngle;
  uint16_t boosterState;
  int16_t boosterCount;
  int32_t hatchAngle[3];  // about X; 0 closed, drawn untransformed
  int32_t enginePitch[3]; // 0 stowed, drawn untransformed
  float hatchProgress[3];
  float engineProgress[3];
  float leftShift;  // engine 0 outward, 0 to -0.2
  float rightShift; // engine 2 outward, 0 to 0.2
  int32_t engineYaw;
  float jitter[3];
  uint8_t exhaustFrame[3];            // engine-flame texture 0..6
  uint8_t exhaustState[3];            // 0..4
  float exhaustSize[3];               // 0: none
  float exhaustPos[3][3];             // object space
  uint32_t burstFrames;               // frames since the button was pressed, counting to 2
  float glow;                         // animated colour 17's factor
  console::ee::Ptr32<void> flameMesh; // this racer's copy of "GBFRAZRFLP1"
  uint32_t hulls[3];
};

void razorback_Load(int kind, int slot, RacerRecord* racer, int wantLight);
void razorback_Update(WorldOb* ob);
void razorback_Draw(WorldOb* ob);
void razorback_DrawEffects(PoolParticle* particle);
// Start-up entry: the translations from each hinge back to the origin. Returns 1.
int razorback_Init();
void razorback_UpdateBooster(RacerRecord* racer, RazorbackState* s);
void razorback_UpdateExhaust(RacerRecord* racer, RazorbackState* s);
// One frame of a hatch's or an engine's script (frames outside the script do nothing).
void razorback_HatchScript(RazorbackState* s, int hatch, int frame);
void razorback_EngineScript(RazorbackState* s, int engine, int frame, int up);
extern PoolParticle razorback_FireTemplate;
