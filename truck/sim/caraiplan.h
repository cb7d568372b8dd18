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

// The order of the blocks: class c at level j is block c + j, so neighbouring classes share
// blocks (the class's speed is its first block's) and a table holds classes + levels - 1 blocks
// of 180 / g samples each.
inline uint32_t caraiplan_Block(uint32_t c, uint32_t j)
{
  return c + j;
}

// The table of an object's bytes, or null with a message: g of 0 or above 180, no levels or
// classes, or blocks past its end.
const TurnTable* caraiplan_CheckTable(const void* object, uint32_t size, const char* name);
// The named table of the world data (loaded when needed and checked), or null.
const TurnTable* caraiplan_LoadTable(const char* name);
