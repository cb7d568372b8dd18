// boats.h -- the racers' boat objects: the fixed table of the sixteen boat world objects and
// their rigid bodies, putting a racer's boat on the water and taking it out, and the small
// services every boat type uses (player-number markers, propeller step, the save and restore of
// animated colours 17 and 18, the headlight tripwires, the boat selection sound, the private
// record and the hull bounds copy of a boat's set-up).
#pragma once

#include <cstdint>

#include "boat/engine/mesh3d.h"
#include "boat/engine/rbody.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"

struct RacerRecord;

constexpr int BOATS_SLOTS = 16;
// Hull points a boat's set-up keeps of a hull bounds block.
constexpr int BOATS_HULL_POINTS = 9;

extern WorldOb boats_Slots[BOATS_SLOTS];
extern RigidBody boats_Bodies[BOATS_SLOTS];

// The six markers: four players by slot 0..3, the computer racers, the radar's craft.
constexpr int BOATS_MARKER_CPU = 4;
constexpr int BOATS_MARKER_CHASE = 5;
constexpr int BOATS_MARKERS = 6;
struct BoatsMarkerState
{
  uint32_t loaded;
  uint32_t shown;
  Mesh3dObject* markers[BOATS_MARKERS];
  Xform lift[2]; // up 5 and up 7.5
};
extern BoatsMarkerState boats_Markers;

// Start-up entry: markers neither loaded nor shown, the sixteen slots cleared. Returns 1.
int boats_Init();
// Puts the racer's boat of the boat type `boat` at detail kind `kind` into the world at its
// grid position plus `startOffset`: world object, boat set-up, physics and collision. A boat
// whose set-up loads no hull stays out of the world with a message.
void boats_AddRacer(int boat, int kind, int slot, RacerRecord* racer, int startOffset);
void boats_RemoveRacer(RacerRecord* racer);
// 1 for the boats whose selection plays the other sound (0, 2, 5 and 11).
int boats_UsesAltSelectSound(int boat);
// 0 saves animated colours 17 and 18, non-zero puts the saved ones back.
void boats_ExchangeLightColors(int restore);
// This frame's propeller angle step for an engine speed; 0 while the game is paused.
int32_t boats_PropellerStep(float engineSpeed);
void boats_LoadTrackingNumbers();
void boats_ShowTrackingNumbers(int on);
// Once per player view, after the world and the collision flashes.
void boats_DrawTrackingNumbers();
// The marker of a racer: the player marker of its slot for a human in slots 0..3, else the
// computer racers' (a human in a higher slot has no player marker of its own).
Mesh3dObject* boats_MarkerFor(const RacerRecord* racer);
// The scale of a human's world marker at squared x,z distance q from the viewed boat.
float boats_MarkerScale(float q);
// Tripwire ids 30 (argument 1) and 31 (argument 0) for the local racers' boats.
void boats_HeadlightTripwire(WorldOb* ob, int on, int forward);

// A boat set-up's private record of `bytes`, cleared, from the level heap, stored in the racer.
// When the heap cannot hold it the boat counts as not loaded: loadStatus 0, no boatObject, a
// message, and null.
void* boats_AllocState(RacerRecord* racer, uint32_t bytes, const char* boatName);
// A hull bounds block kept over a temporary hull's release.
struct BoatHullBounds
{
  float center[3];
  float radius;
  uint32_t count; // at most BOATS_HULL_POINTS and never more than the source holds
  float points[BOATS_HULL_POINTS][3];
};
void boats_SaveHullBounds(BoatHullBounds* out, const MeshBounds* src);
void boats_RestoreHullBounds(MeshBounds* dst, const BoatHullBounds* saved);
