// catchup.h -- the catch-up factor of each car, a stretch of its simulated time: with
// catch-up on, the human cars trailing the leading human run faster the further behind they
// are; with it off, the cars this cabinet simulates run with the track's handicap.
#pragma once

#include <cstdint>

namespace sim
{
struct CatchupTrack
{
  float window, minimum, handicap;
};
// The track's row (tracks past the table take its last row).
const CatchupTrack& catchup_track(int32_t track);

struct CatchupCar
{
  bool active, human, here; // here: the local car or a drone driven here
  float distance;           // along the race
};

// One frame with catch-up on: each human's factor moves 3% towards 1 + how far it trails
// the leading human (by the track's window, at most 1 - its minimum).
void catchup_step(int32_t track, const CatchupCar* cars, int32_t n, float* factor);
// With catch-up off: the cars simulated here take the track's handicap, halved.
void catchup_handicap(int32_t track, const CatchupCar* cars, int32_t n, float* factor);
// The developer switch: the cars simulated here at 1.
void catchup_reset(const CatchupCar* cars, int32_t n, float* factor);
} // namespace sim
