// debris.h -- truck-part debris: the parts a crash throws off a truck (fan blade, gear wheels,
// flywheel, shock absorbers, muffler), each a small obstruction with a sound as it flies, from a
// pool of 75 where the oldest part makes way, faded out and removed after its lifetime. Main
// thread only.
#pragma once

#include <cstdint>

#include "truck/engine/worldob.h"

struct ObstructData;
struct RacerRecord;

constexpr int DEBRIS_POOL = 75;
constexpr int DEBRIS_KINDS = 9;
// Frames a part lives, and the age its fade starts at.
constexpr uint32_t DEBRIS_LIFE = 1061;
constexpr uint32_t DEBRIS_FADE_FROM = 1000;
constexpr float DEBRIS_SCALE = 2.75f;

struct DebrisPart
{
  int live;
  uint32_t birth; // the frame counter's value at its burst
  WorldOb ob;
  float rest[3], up[3];
  Ptr32<ObstructData> obstruct; // kept over the record's lives
};

// The module reset: an empty pool, the part meshes loaded by name (a kind whose mesh is missing
// is left out of the table).
void debris_Reset();
// Up to 75 parts thrown off the racer's truck at the next upkeep, the kinds in turn; a failed
// spawn ends it. Up to 16 bursts a frame are kept.
void debris_Burst(int count, RacerRecord* racer);
// A part of table entry `kind` at the position with its velocity and spin; the oldest live part
// is recycled when the pool is empty. Null when the kind has no mesh or its collision fails.
DebrisPart* debris_SpawnPart(int kind, const float* position, const float* velocity,
                             const float* spin);
// The race process, outside the collision pass: the bursts asked for are thrown, and parts
// DEBRIS_LIFE frames old or more are removed.
void debris_Update();
// Every live part out of the world (a race set up again on the same track).
void debris_RemoveAll();
// The part's draw: its fade's alpha, then its mesh with its levels of detail.
void debris_Draw(WorldOb* ob);
// 1 up to DEBRIS_FADE_FROM frames old, then falling to 0 over 60 frames.
float debris_Alpha(uint32_t age);
int debris_LiveCount();
// The table's entries (the kinds whose meshes loaded).
int debris_KindCount();
