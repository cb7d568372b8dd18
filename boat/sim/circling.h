// circling.h -- circling craft: boats that cruise one of the track's circling patterns with a
// small kinematic model (not the boat physics), riding the water and pitching and banking with
// speed and steering.
#pragma once

#include <cstdint>

#include "boat/sim/path.h"
#include "boat/sim/physcraft.h"
#include "console/ee/memory.h"

struct WorldOb;

// The object's behaviour record (level heap, cleared).
struct CirclingCraft
{
  float target[2]; // world x, z of the pattern point steered to
  uint32_t pointIndex;
  float velocity[3]; // per frame: x, vertical, z
  float steer;       // -1..1
  float throttle;
  console::ee::Ptr32<const PathCircler> circler;
  CraftParts parts;
};

// The throttle of a subtype (1..6; any other 0.2).
float circling_Throttle(int subtype);
// The class-13 handler: always 0, so the loader adds the object; without a record or a circler
// on the track the object stays still.
int circling_Create(WorldOb* ob, int instance);
int circlecraft_OnObject(WorldOb* ob, int instance); // the registry's name for it
void circling_Update(WorldOb* ob);
// One frame of the kinematic model.
void circling_Move(WorldOb* ob, float* velocity, float steer, float throttle);
void circling_Draw(WorldOb* ob);
// The record of a created circling craft, or null.
CirclingCraft* circling_Get(WorldOb* ob);
// Craft set on their patterns and the frames they were stepped, for the race's measurements.
extern uint32_t circling_Created, circling_Steps;
