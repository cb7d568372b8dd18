// physstep.h -- what one frame of a craft's physics shares between its steps (the values the
// frame set-up derives and the water contact measures), the race-start throttle games, the
// far-boat simple step, and the sounds, pad events and force feedback the step drives.
#pragma once

#include <cstdint>

struct PhysBoat;

// The values one physics step computes once and its later steps read.
struct PhysStepValues
{
  float s, t; // shaped steering and throttle
  int32_t b;  // booster request
  float motorTop, boosterTop, motorPower, boosterPower, motorTopLane, boosterTopLane;
  float wb[3]; // angular velocity, body axes
  float v[3];
  float speed, invSpeed;
  float heading[2]; // x, z
  float travel[2];  // x, z; zero when not moving
  float horizSpeed, speedRatio, fwdSpeed, fwdRatio, planeFactor;
  float propApplyY, rudderApplyY, keelApplyY;
  float propCoordY, rudderCoordY, keelCoordY;
  float track[2];
  float trackDot;
  int32_t wetCount;
  float wetFraction, avgDepth;
  int32_t propWet; // the propeller-sound point is under water
};

// ---- the step -------------------------------------------------------------------------------

// Every boat on the physics list, head to tail, one step each; the collided-this-frame bit is
// cleared after each step.
void phys_UpdateAll();
// One frame of one craft.
void phys_StepBoat(PhysBoat* boat);
// Advances a running recovery by a frame; the direction the boat should face on the course.
void phys_StepRecovery(PhysBoat* boat);
void phys_GetPathHeading(PhysBoat* boat, float out[2]);

// The step's parts that stand on their own (in step order).
void physstep_Controls(PhysBoat* boat, PhysStepValues& v);
void physstep_Derived(PhysBoat* boat, PhysStepValues& v);
void physstep_HullPoints(PhysBoat* boat, PhysStepValues& v);
void physstep_Contact(PhysBoat* boat, const PhysStepValues& v);
void physstep_Hop(PhysBoat* boat, const PhysStepValues& v);
void physstep_SpinEndAndStuck(PhysBoat* boat, const PhysStepValues& v);
void physstep_TravelHeading(PhysBoat* boat, const PhysStepValues& v);
void physstep_CollisionHistory(PhysBoat* boat);

// ---- race start ------------------------------------------------------------------------------

// The countdown begins: start distances, classes and the rhythm check reset on every boat.
void phys_ResetStart();
// One beat of the rhythm check: pressed (throttle above 0.9) or released (below 0.1) wanted.
void phys_CheckStartThrottle(int wantPressed, int final);
// The throttle class sampled at 2.1 s: 2 full reverse, 1 idle, 0 otherwise (humans only).
void phys_SampleStartThrottle();
// The start signal: start distances taken, the shove for a classed boat at full throttle.
void phys_ApplyStartBoost();

// ---- far boats --------------------------------------------------------------------------------

// One frame of the cheap kinematic model of a boat far from every human; velocity in feet per
// frame.
void phys_StepSimple(PhysBoat* boat, float steer, float throttle);

// ---- sounds, pad events and force feedback ---------------------------------------------------

// The sound slot and pad of a boat: 0 for the first racer record's, 1 otherwise.
int phys_SoundSlot(const PhysBoat* boat);
PhysBoat* phys_SetSoundState(PhysBoat* boat, int slot);
PhysBoat* phys_SetFeedbackBoat(PhysBoat* boat);
// Once a frame after the physics pass: the nearest other boat's engine, then no nearest boat.
void phys_UpdateEngineSound();
void phys_PlayBoosterSound(PhysBoat* boat, int event);
void phys_SetBoosterState(PhysBoat* boat, int state);
void phys_NotifyCollision(PhysBoat* boat, int hit, int kind, float jolt);

// The sound and feedback steps of the physics step.
void physstep_RefreshBoosterSound(PhysBoat* boat);
void physstep_EngineSound(PhysBoat* boat, const PhysStepValues& v);
void physstep_NearestBoat(PhysBoat* boat);
void physstep_VibrationAndLandings(PhysBoat* boat, const PhysStepValues& v);
void physstep_MotorVolume(PhysBoat* boat, const PhysStepValues& v);
void physstep_ForceFeedback(PhysBoat* boat, const PhysStepValues& v);

// A factor 0..1 as a sound level: x 255 truncated, held to 0..255 (NaN 0).
int phys_SoundLevel(float factor);
