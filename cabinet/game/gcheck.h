// gcheck.h -- checkpoints, laps and the race clock: the track's checkpoint table, the race
// set-up that scales the time bonuses to the difficulty, detection, laps with their
// announcements, the shared time extension and the finish.
//
// Serves the race (its step calls check_frame each frame) and the race load (race_setup).
// The tables come from tools/mkcabtrack, compiled into the image beside the track's road.
#pragma once

#include <cstdint>

namespace game
{
constexpr int MAX_CHECKPOINTS = 20;

struct TrackRecord
{
  float start_ms[8]; // by difficulty A to H
  float extra_ms[8];
  int16_t loop_start, finish, last_before_finish, laps;
};

struct Checkpoint
{
  float pos[3];
  float orient[3][3]; // the third row is the way through
  int32_t radius_sq;
  int16_t road_point;
  int16_t field;                  // -1 ends the list
  float bonus_first, bonus_later; // ms
};

// One track as the generator writes it: its record, checkpoints (ended by field -1) and the
// road's centre points in the engine's axes (y up).
struct TrackData
{
  TrackRecord record;
  Checkpoint checks[MAX_CHECKPOINTS + 1];
  const float (*points)[3];
  int32_t point_count;
};
extern const TrackData g_loop_track;

struct RaceCar
{
  uint8_t laps;
  int16_t prev, next;
  bool human, reset;
  uint8_t result; // 0 racing, 1 finished, 0xFF out
  uint32_t finish_ms;
};

struct RaceClock
{
  TrackRecord record;
  Checkpoint checks[MAX_CHECKPOINTS];
  int32_t count;
  uint32_t owed, bonus_total;
  int16_t cursor_cp;
  uint8_t cursor_lap;
  bool end_lock;
  int32_t lap_start;
};
extern RaceClock g_race;
extern RaceCar g_cars[1];

// The race's laps: the option, one more on track 4 (index 3).
int32_t race_laps(int32_t track, int32_t laps_option);
// Scales every checkpoint's bonuses by Target / S_awarded for `laps` laps at `difficulty`.
// Target is clamped at 0 and nothing is scaled when there is no bonus to award. Returns
// Target.
uint32_t bonus_scale(const TrackRecord& rec, Checkpoint* checks, int32_t count, int32_t laps,
                     int32_t difficulty);
// At every race load: the table copied and scaled, the cursor and the cars set.
void race_setup(const TrackData& track, int32_t track_index, int32_t laps_option,
                int32_t difficulty);
// At the race's start.
void race_clock_start();
// Pushes the extension cursor on for every car ahead of it; the ms added to the state
// timer (0x8085 when any).
uint32_t time_extend(const RaceCar* cars, int32_t n);
// Detection for the local car at `pos`, its laps, sounds and finish, then the extension.
void check_frame(const float pos[3]);
bool check_local_finished();
} // namespace game
