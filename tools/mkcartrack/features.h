// features.h -- where the race tracks' (0-5) road leaves its walls: a dead end, a walled bay off
// the outer side that a car drives into and cannot leave forward, and a gap in the outer wall
// over nothing, where a car that leaves the road falls. Shared with the test harness that drives
// into them.
#pragma once

#include <cstdint>

namespace cartrack
{
// The bay opens off the outer wall over segments DEAD_END_SEGMENT and the next, walled on its
// three other sides, its floor level with the road's edge out to DEAD_END_DEPTH.
constexpr int DEAD_END_SEGMENT = 44;
constexpr float DEAD_END_DEPTH = 70.0f; // feet right of the centre line
// No outer wall over segments GAP_SEGMENT and the next, and no ground beyond the road's edge.
constexpr int GAP_SEGMENT = 60;
constexpr int FEATURE_SEGMENTS = 2;
// Every course runs under cover over segments ECHO_SEGMENT and the two after it: that road's
// surface word carries ECHO_SURFACE, the bit the first player's reverb follows (track 0's tube
// carries it too).
constexpr int ECHO_SEGMENT = 24;
constexpr int ECHO_SEGMENTS = 3;
constexpr uint16_t ECHO_SURFACE = 0x0100;
} // namespace cartrack
