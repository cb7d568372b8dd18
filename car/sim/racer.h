// racer.h -- the racer records: one a car slot, what the displays, cameras, HUD, effects and
// sounds read of a car once a frame, with the words the race flow and the car step share
// (RacerFlow, race_Racer gives them) and the blocks the later simulation keeps in it.
#pragma once

#include <cstdint>

#include "car/core/math.h"
#include "car/core/race.h"
#include "car/sim/carstate.h"
#include "car/visuals/attach.h"

// The computer driver's block: where the car is on its line's segment, what it aims at, and the
// line and node it follows (the cameras and the respawn read them too).
struct DroneState
{
  float along;   // from the segment's first node
  float lateral; // signed, from the segment's line
  float bend;    // the node after next's offset from the segment
  float segmentLength;
  float targetSpeed;
  Vec3 steerTarget; // a world point from the look-ahead, then a vector in the car's axes
  float nodeTime;
  int16_t node;
  int16_t marker; // -1, or a node after a respawn: the node timer restarts
  int16_t line;
  int16_t preferredLine;
};

struct CarRacer
{
  RacerFlow flow;
  int32_t tick;
  float time;
  Vec3 position, velocity, acceleration; // world, of the display snapshot
  Matrix33 orientation;
  Matrix33 displayOrientation; // with the body's pitch and roll
  Vec3 wheelPositions[4];
  Vec3 bodyVelocity;
  Vec3 wheelOffsets[4];
  float bodyPitch, bodyRoll;
  uint32_t effectFlags;
  uint8_t displayFlag;
  uint8_t racePosition;
  float finishTime;
  int32_t bodyInstance; // the shown car body, -1 none
  // The car's effects (brake lights, sparks, wheels, shadow, body, wings, weapon mount), run once
  // a displayed frame; not on the attachment pool's lists.
  EffectAttachment effectSlots[EFFECT_SLOT_COUNT];
  // The car's looks: its lit colour of the last two frames (0xffff until the first), the sheen's
  // alpha, and non-zero while the car is drawn as another object.
  uint32_t tint, tintPrevious;
  uint8_t sheenFade, altBody;
  // The light under each wheel (the top five bits index the track's light table) and non-zero
  // while the car stands in a covered area; taken from the track's areas each frame.
  uint16_t groundLight[4];
  uint8_t inTunnel;
  // Non-zero while the physics wants the wings out (zero until it does); the wings' sound, -1
  // none.
  int16_t wingsOut;
  int32_t wingSound;
  // Car type 2's thruster flames' last scales (the three flames: extra, flame2, flame3).
  float flameScale[3];
  int16_t speedometer;
  int16_t path, node, mainNode;
  float progress, bestProgress, odometer;
  float respawnTime;
  uint8_t solid, solidEstablished;
  float unsolidSince;
  int8_t blink[2];
  DroneState drone;
  float noProgressTimer;
  uint16_t wheelSurfaces[4];
  uint32_t effectWords[2];
  uint16_t dronePlace;
  int8_t cameraMode, savedCameraMode;
  uint32_t effectWord;
  float lostHeading;
  Vec3 rotationSum;
  Vec3 effectVector;
  int16_t lastDamage;
  uint32_t battleFlags; // the guard flags: bit 0 cloak, bit 1 shield on, bit 2 shield full
  // The weapons' own words (the kind, charges and health are the flow's), zero until the weapons
  // land; the mount's effect attachment waits for the effects.
  float cloakTimer, shieldStepTimer, shieldScale;
  int8_t muzzleFlash;
  uint8_t alpha;
  int8_t cloakState;
  int32_t mineState;
  float cloakFadeTime, refireTimer;
  float aimPitch, aimYaw;
  Vec3 pickupVector;
  uint8_t weaponBytes[3];
  int32_t weaponWord;
  float pickupValue;
  float weaponValues[2];
};

extern CarRacer g_carRacers[CAR_SLOTS];
// The race clock: ticks negative during the countdown, the time always tick x seconds a tick.
extern int32_t g_raceTick;
extern float g_raceTime;

// Once a frame: every car still in the race into its racer record, with the body's lean, the
// majority surface, the effect flags and the wheel effects.
void race_SyncRacers();
void race_UpdateWheelEffects(int16_t slot);
