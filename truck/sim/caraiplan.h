// caraiplan.h -- the corridor planner's turning tables: per truck type, trajectories recorded at
// full lock fractions over a few speeds, which the planner traces through the path ahead.
#pragma once

#include <cstdint>

// The header of a turning-table object; its samples follow.
struct TurnTable
{
  uint32_t degreesPerSample; // g: a block holds 180 / g samples
  uint32_t levels;           // steering levels: level j is (j + 1) / levels of full lock
  uint32_t classes;          // speed classes
  uint32_t spare;
};
static_assert(sizeof(TurnTable) == 16);

// One sample: where the truck is (x toward the turn, z forward) after its heading has turned by
// (n + 1) x g degrees, and the frames it took.
struct TurnSample
{
  float x, z, t;
};
static_assert(sizeof(TurnSample) == 12);

// The order of the blocks: each class's blocks in level order, the classes one after another, so
// class c at level j is block c x levels + j (the class's speed is its level-0 block's) and a
// table holds classes x levels blocks of 180 / g samples each.
inline uint32_t caraiplan_Block(const TurnTable* t, uint32_t c, uint32_t j)
{
  return c * t->levels + j;
}

// The table of an object's bytes, or null with a message: g of 0 or above 180, no levels or
// classes, or blocks past its end.
const TurnTable* caraiplan_CheckTable(const void* object, uint32_t size, const char* name);
// The named table of the world data (loaded when needed and checked), or null.
const TurnTable* caraiplan_LoadTable(const char* name);

// A trace through the corridor: the quad reached and how the trajectory left it (-1 it stayed
// inside; 0 across the bend's outer side, 1 its inner side, 2 through the last quad's near edge,
// 3 back through a far edge, 4 no crossing found).
struct CarAITrace
{
  int quad, side;
};

// The sample at heading change theta of a block and the count of whole samples before it: 0
// (the first sample scaled), -k (sample k, none interpolated beyond), k + 2 (sample k + 1 whole)
// or -(k + 1) (between samples k and k + 1); 10000 when theta gives none.
int carAI_GetTurnSample(const TurnTable* table, uint32_t block, float theta, TurnSample* out);
void carAI_BlendSamples(const TurnSample* a, const TurnSample* b, TurnSample* out, int n, float w);
// quads: count corridor quads of four (x, z) corners each (far at lateral 0, far at 1, near at
// 1, near at 0); the trace starts from `from` (the origin when null) in quad startQuad.
CarAITrace carAI_TraceCorridor(const void* quads, int count, const TurnSample* samples, int n,
                               int phi, const float* from, int startQuad);
// The steering amount for the bend whose exit line runs through exitPoint with normal, over the
// first count quads; below -1 a failure (-1001 not found, -1000 under 5 degrees, -2000 from 180,
// -101, -103, -104, -105 no bracket or refinement).
float carAI_SolveTurn(const float* normal, const float* exitPoint, const void* quads, int count,
                      const TurnTable* table, uint32_t speedClass, int found, float theta,
                      float invLevels, int phi, float sigma, float hint);
