// detail.h -- the race's detail governor: a running sum of the last 16 frame times sets a
// scenery detail level (8-2048, 64 at the start), lowered by a sixteenth while the frames are
// slow and raised by one while they are fast, and from it a scale for each of six scenery
// classes.
#pragma once

#include <cstdint>

namespace sim
{
constexpr int DETAIL_CLASSES = 6;
constexpr int32_t DETAIL_START = 64, DETAIL_MIN = 8, DETAIL_MAX = 2048;
// Frame times in 1/256 ms: a sum (16 frames) above SLOW lowers the level, below FAST raises it.
// A 60 Hz frame is some 0x10AB, so a steady 60 or 30 Hz holds the level; frames over 48 ms
// lower it, frames under 16 ms raise it.
constexpr uint32_t DETAIL_SLOW = 0x30000, DETAIL_FAST = 0x10000;

struct DetailGovernor
{
  uint32_t sum;
  int32_t samples;
  int32_t level;
  int32_t scale[DETAIL_CLASSES]; // 0x10000 / the class's share of the level
};
extern DetailGovernor g_detail;

// Mode 0 resets (the level 64 and its scales); 1 adds a frame of `frame_time` (1/256 ms).
void detail_governor(DetailGovernor& g, int32_t mode, uint32_t frame_time);
} // namespace sim
