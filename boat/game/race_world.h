// race_world.h -- the world a race and attract mode's demos share (race_world.cpp): the resets
// of a race's start and end, the track's objects, waterfalls and effects, the physics step and
// the effects stepped every frame, with the counts of what ran.
#pragma once

#include <cstdint>

constexpr uint32_t RACE_OBJECT_CLASSES = 18;

// What the current race's world brought in and ran, for its measurements.
struct RaceWorldCounts
{
  uint32_t byClass[RACE_OBJECT_CLASSES]; // track objects handed to the registry, by class
  uint32_t objectsPlaced;                // track objects the object-id handlers kept in the world
  uint32_t waterfalls;                   // waterfall records of the track
  uint32_t effectsStarted;               // emitters the track's effect records started
  uint32_t effectFrames;                 // frames the particles and emitters were stepped
  uint32_t sprayUpdates;                 // frames the water spray was stepped
  uint32_t aliveAt[3];     // live particles (both kinds) at effect frames 100, 1000 and 3000
  uint32_t mostAlive;      // most live particles in one frame
  uint32_t stormViews;     // views drawn with the storm's lights
  uint32_t lateDraws;      // views whose late draw ran (track objects of tracks 5 and 11)
  uint32_t waterfallDraws; // views that drew the waterfalls (after the world, or in it)
  uint32_t sprayDraws;     // views that drew the water spray (after the world, or in it)
  uint32_t shadowsDrawn;   // boat shadows drawn, over every view
  uint32_t eyeUnderWater;  // views drawn from an eye below the water's surface (waves too) under it
  uint32_t sensorsLogged;  // sensor entries already logged as they happened
};
extern RaceWorldCounts race_WorldCounts;

// The per-race records emptied at a race's or a demo's start and end: particles, tripwires,
// object ids, steam, splashes and collision particles.
void race_ResetWorld();
// After the track's sectors and path: its objects through the object-id registry, its
// waterfalls and its effects (counted afresh).
void race_LoadTrackWorld();
// The collision flashes (the data image carries no splash or collision-particle textures yet:
// their emitters are not made).
void race_LoadEffects();
// Every racer's controls into its physics inputs, the physics step, and the speed and engine
// rate back into the racer record.
void race_PhysicsStep();
// Every frame: the particles and emitters, the water spray (spray set), the lights attached to
// world objects; a sensor entry since the last frame is logged with the frame's number.
void race_UpdateEffects(bool spray);
// The counts as two debug lines, each starting with `who` ("RACE: world ...").
void race_PrintWorldCounts(const char* who);
