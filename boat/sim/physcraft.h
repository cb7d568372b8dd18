// physcraft.h -- the ambient physics craft: non-racing boats stepped by the boat physics that
// wait on the course until a human comes up behind them, escort that racer for a stretch of
// course and then stop driving. Their hull picks a craft kind (craftkind.h) whose hooks run
// the lights, sirens, voice calls and flags. Also the animated parts the circling craft share.
#pragma once

#include <cstdint>

#include "boat/engine/rbody.h"
#include "boat/sim/anim.h"
#include "boat/sim/physboat.h"
#include "boat/sim/racer.h"
#include "console/ee/memory.h"

struct Mesh3dObject;
struct WorldOb;

// The hull animation, the mast and up to five further parts of a craft, by names derived from
// its hull mesh's.
struct CraftParts
{
  console::ee::Ptr32<AnimState> hullAnim;
  console::ee::Ptr32<Mesh3dObject> mastMesh;
  console::ee::Ptr32<AnimState> mastAnim;
  uint32_t partCount; // 0..5
  console::ee::Ptr32<Mesh3dObject> partMesh[5];
  console::ee::Ptr32<AnimState> partAnim[5];
};

constexpr uint32_t PHYSCRAFT_HIT = 0x1;         // an ordinary contact with a human boat
constexpr uint32_t PHYSCRAFT_KNOCKED_OFF = 0x2; // a mighty-hull charge of a human boat

constexpr uint32_t PHYSCRAFT_WAITING = 0;
constexpr uint32_t PHYSCRAFT_ESCORTING = 1;
constexpr uint32_t PHYSCRAFT_FINISHED = 2;

// One ambient craft (the WorldOb's behaviour record, from the level heap's high end).
struct Physicscraft
{
  console::ee::Ptr32<WorldOb> worldOb;
  uint32_t hitFlags;
  uint32_t hitCount;
  uint32_t chaseState;
  uint32_t caughtMask; // bit n: the racer in slot n knocked this craft off
  float homeX, homeZ;
  float chaseStartDistance;
  DroneControl droneControl; // its last word holds the escorted racer's PhysBoat
  PhysBoat physBoat;
  RigidBody body;
  CraftParts parts;
  int32_t kind; // 0..7, -1 for a hull of no kind
  console::ee::Ptr32<void> kindState;
};

// The escort rule of each subtype: when it starts (gap behind the craft), how far it runs and
// the controller that drives it. Subtypes 0 and 7 and above never escort.
using CraftController = void (*)(const PathTracker* ref, PathTracker* own, DroneControl* dc,
                                 float* steer, float* throttle);
struct EscortRule
{
  float startGap; // the racer must be behind by less than this
  float length;   // course covered before the escort ends
  CraftController lead;
};
// The rule of a subtype on the current track, or null when that subtype never escorts.
const EscortRule* physcraft_EscortRule(int subtype, int track);

// The class-14 handler: always 1 (the handler adds the object itself, or leaves it out).
int physcraft_Create(WorldOb* ob, int instance);
int physcraft_OnObject(WorldOb* ob, int instance); // the registry's name for it
void physcraft_Update(WorldOb* ob);
void physcraft_Draw(WorldOb* ob);
// 1 with the slot and gap of the nearest human behind the craft not in caughtMask, else 0.
int physcraft_FindTarget(uint32_t caughtMask, float craftDistance, uint32_t* slot, float* gap);
// From the collision responses; by is the human's record (may be null).
void physcraft_OnHit(WorldOb* craft, int knockedOff, RacerRecord* by);
// The craft's record, or null when the object is not a created ambient craft.
Physicscraft* physcraft_Get(WorldOb* ob);
// The escorted racer's PhysBoat, or null.
PhysBoat* physcraft_Target(const Physicscraft* craft);

// Derived names: a copy of an 11-character asset name with character 0 and, when part is not
// null, characters 7-8 replaced. out holds 12 characters.
void physcraft_DeriveName(char* out, const char* meshName, char type, const char* part);
// Loads the parts of a hull (hull animation, "MA" and its animation, "P1".."P5" up to the first
// missing mesh) and its "SE" spray emitters for the owner.
void physcraft_LoadParts(CraftParts* parts, const char* meshName, WorldOb* owner);
// One frame of every part animation.
void physcraft_StepParts(CraftParts* parts);
// The hull (at its animation's frame or by its levels of detail) and the parts.
void physcraft_DrawParts(Mesh3dObject* hull, CraftParts* parts);
