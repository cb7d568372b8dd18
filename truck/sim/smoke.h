// smoke.h -- damage smoke: every racer's truck carries two or three smoke points of its type, each
// a particle of type 82 riding on the truck (or on its wreck) that puffs smoke while the truck's
// damage lies in the point's range, the puffs longer and the gaps shorter the heavier it is;
// the wreck's point lights one flame (type 83) once the wreck is placed. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

struct Particle;
struct RacerRecord;

constexpr uint32_t SMOKE_POINT_TYPE = 82, SMOKE_FLAME_TYPE = 83;
constexpr int SMOKE_TRUCK_TYPES = 16;
constexpr int16_t SMOKE_PUFF_LIFE = 36;

// A smoke point in its frame: the truck's (mode 0 or more) or the wreck's (negative); |mode|
// 2 or 3 its puffs' motion rule.
struct SmokePoint
{
  int32_t kind, mode;
  float position[3], direction[3], pivot[3];
  float low, high;
  float rule[3];   // rule 3: minimum reach, scale, power; rule 2: angle, two values
  float limits[4]; // rule 2: the lowest and highest height over the point, the side limits
  float spare[4];
};
static_assert(sizeof(SmokePoint) == 96);

// The smoke kinds: the puffs' frame delay and emission chance (of 64), size, size change, speed,
// spread, alpha, gravity (ft/s/s), alpha fall, the type word (unused), the least reach and the
// reach over a puff's life, and the colour.
struct SmokeKind
{
  int32_t frameDelay, chance;
  float size, sizeDelta, speed, spread, alpha, gravity, alphaFall, typeWord, minReach, reach;
  float colour[3];
};
constexpr int SMOKE_KINDS = 8;
extern const SmokeKind smoke_Kinds[SMOKE_KINDS];

// One point's state, from the level heap: its racer, the phase countdown (positive: frames to
// the next phase, negative: frames of this one), the point's index and its active mark, the grey
// level with its target and step, and the highest damage seen.
struct SmokeState
{
  Ptr32<RacerRecord> racer;
  int16_t countdown;
  uint8_t point, active;
  float grey, target, step, highest;
};
static_assert(sizeof(SmokeState) == 24);

// The module reset: the smoke-point table built, the last race's points and puffs killed.
void smoke_Reset();
// The points of a truck type (0 and a count of 0 for 16 and above).
const SmokePoint* smoke_Points(int truckType, int* count);
// The racer's points as type-82 particles; its damage cleared. -1 without type 82 (with a
// message), 0 otherwise (nothing for truck types 16 and above).
int smoke_InitRacer(RacerRecord* racer);
// The callbacks: a point's update, a puff's motion, the flame's keeper.
uint32_t smoke_Update(Particle* p);
uint32_t smoke_Motion(Particle* p);
uint32_t smoke_FlameKeeper(Particle* p);
// The phase that follows a countdown reaching 0, in frames (negative: the next is a gap or a
// smoking phase stored as a count up to 0), for damage x over the range's low end within
// `span`, and r in [0, 1).
int smoke_NextPhase(bool fromGap, float x, float span, float r);
// Live puffs of every point and live wreck flames (for the harness and the tests).
int smoke_PuffCount();
int smoke_FlameCount();
