// obstruct.h -- obstructions: loose track objects with a rigid body of their own (cones,
// barrels, hay bales) that trucks knock about, and that slide with friction, turn back onto a
// face they can rest on, and fall asleep there until something touches them. Debris and a
// wreck's body are made obstructions too. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

struct ObjColl;
struct R2Instance;
struct WorldOb;

constexpr int OBSTRUCT_TYPES = 7;
// The largest mass and scale an obstruction's body takes.
constexpr float OBSTRUCT_MAX_MASS = 1e6f;
constexpr float OBSTRUCT_MAX_SCALE = 1000.0f;
// The object flag of an obstruction asleep.
constexpr uint32_t OBSTRUCT_ASLEEP = 0x10;
// Data flags: touching the ground this frame, resting on a nearly level surface.
constexpr uint32_t OBSTRUCT_GROUND = 0x1;
constexpr uint32_t OBSTRUCT_RESTING = 0x2;

// A type: spin damping, ground friction, the six faces' factors (+x, -x, +y, -y, +z, -z: 0 one
// it cannot rest on, the sign the way its axis points, the size the righting's strength), the
// inertia's shape, the righting strength in the contact frame, and the angular damping while the
// righting turns with the spin and against it.
struct ObstructType
{
  float spinDamping;
  float friction;
  float faces[6];
  float inertiaScale[3];
  float righting[3];
  float dampingWith[3];
  float dampingAgainst[3];
};
static_assert(sizeof(ObstructType) == 80);

// An obstruction's physics data, the world object's class record.
struct ObstructData
{
  uint32_t flags; // OBSTRUCT_GROUND, OBSTRUCT_RESTING
  uint8_t face;   // 2a: +axis a, 2a + 1: -axis a
  uint8_t pad[3];
  float groundNormal[3];
  float contact[3]; // body coordinates
  float dv[3];      // the last step's velocity change
  float frame[9];   // rows: side, normal, along the travel
  Ptr32<const ObstructType> type;
  Ptr32<WorldOb> ignored; // never collides with it
};

const ObstructType* obstruct_GetType(int index);
// New physics data (and a rigid body when the object has none) from the level heap, or null
// with its message: a type of 7 or more, a mass or scale not above 0 (or past the largest), or
// too little room. The caller keeps the data.
ObstructData* Obstruct_Create(WorldOb* ob, int type, float mass, float gravity);
// A new type for an obstruction that has its data and body: the body made again to match.
void obstruct_SetPhysicsInfo(WorldOb* ob, int type, float mass, float gravity);
// The class's init: the argument word's low byte the type, the instance's mass, gravity 300.
void obstruct_Init(WorldOb* ob, R2Instance* instance);
// The class's update: the ground response, sleeping, and the body's step.
void obstruct_Work(WorldOb* ob);
// Debris and wrecks: their update made obstruct_Work, and awake.
void obstruct_Start(WorldOb* ob);
// 1 when it put the object to sleep.
int obstruct_SetAwake(WorldOb* ob, int awake);
// The previous one.
WorldOb* obstruct_SetIgnored(WorldOb* ob, WorldOb* ignored);
// The collide callback of its collision record (other null: the world).
int obstruct_Collide(ObjColl* own, ObjColl* other, const float* point, const float* normal,
                     const float* push, uint32_t value);
