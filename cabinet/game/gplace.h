// gplace.h -- the checkpoints fitted onto the track's road path at every race load: the
// built-in tables (by alternate x 4 + track), each checkpoint moved to its nearest road
// point, the way the track is driven and each checkpoint's orientation from the road around
// it, with the developers' path checks.
//
// Serves the race load (place_checkpoints), the race clock and the cameras (road_point,
// road_step).
#pragma once

#include <cstdint>

#include "cabinet/game/gcheck.h"
#include "cabinet/sim/road.h"

namespace game
{
// A checkpoint as the image holds it: seconds, not yet on the road.
struct CheckSource
{
  float pos[3];
  int32_t radius_sq;
  int16_t field; // -1 ends the list
  float bonus_first_s, bonus_later_s;
};
struct TrackSource
{
  float start_s[8], extra_s[8]; // by difficulty A to H
  int16_t loop_start, finish, last_before_finish;
  const CheckSource* checks;
};
// By alternate x 4 + track.
extern const TrackSource* const g_track_sources[8];

// Road point `index` in the engine's axes, whole feet (the file's 1/40 ft divided).
void road_point(const sim::Road& road, int32_t index, float out[3]);
// The point one on in `direction` (+1 or -1), kept inside the loop: past its end back to the
// loop's start, before its start to its end.
int32_t road_step(const sim::Road& road, int32_t index, int32_t direction);

// The race's road (prepared from its "roaddat.rom") and its checkpoints on it.
extern sim::Road g_race_road;
extern TrackData g_track;

// The track's record in ms and its checkpoints on the road, their count and direction.
void place_checkpoints(const TrackSource& source, const sim::Road& road, int32_t track,
                       TrackData& out);
} // namespace game
