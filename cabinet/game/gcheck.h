// gcheck.h -- checkpoints, laps and the race clock: the track's checkpoint table, the race
// set-up that scales the time bonuses to the difficulty, detection, laps with their
// announcements, the shared time extension and the finish.
//
// Serves the race (its step calls check_frame each frame) and the race load (race_setup).
#pragma once

#include <cstdint>

#include "cabinet/sim/road.h"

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

// One track's checkpoints on its road (gplace.cpp): its record, the checkpoints (ended by
// field -1) and the way the road is driven.
struct TrackData
{
  TrackRecord record;
  Checkpoint checks[MAX_CHECKPOINTS + 1];
  int32_t direction; // +1 or -1 along the road's points
};

struct RaceCar
{
  uint8_t laps;
  int16_t prev, next;
  int16_t passed; // checkpoints passed in the race
  bool human, reset;
  uint8_t result; // 0 racing, 1 finished, 0xFF out
  uint32_t finish_ms;
  uint8_t place;    // 0 first
  int32_t distance; // along the race, for the places (any monotonic measure)
  bool final_lap;   // between the last checkpoint before the finish and it, on the last lap
  bool driven_here; // this cabinet simulates it (its own car and the drones it owns)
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
  int32_t last_lap_ms; // the viewed car's last lap, for the HUD
  int32_t lead_ms;     // when the viewed car took the lead (-1 not leading)
  int32_t behind_ms;   // when a leading viewed car fell behind (-1 not behind)
  bool lead_second;    // the lead's second announcement played
};
extern RaceClock g_race;
// The race's cars by slot (the local car is slot 0 until the link gives slots).
constexpr int RACE_CARS = 8;
extern RaceCar g_cars[RACE_CARS];
extern int32_t g_race_car_count;
// The local car's slot, and the car the cameras, the HUD and the sounds follow (a developer
// may view another).
constexpr int32_t LOCAL_CAR = 0;
extern int32_t g_viewed_car;
// The car a developer views while debug switch 0x20000 is held.
extern int32_t g_debug_car;

// The road points from the start checkpoint's on round the loop with their distance from it
// (1 ft units, held to 16 bits), and each checkpoint's entry.
constexpr int ROAD_TABLE_MAX = 4096;
struct RoadDistance
{
  int32_t count;
  int16_t point[ROAD_TABLE_MAX];
  int16_t dist[ROAD_TABLE_MAX];
  int16_t check_entry[MAX_CHECKPOINTS];
};
extern RoadDistance g_road_distance;
// Walks the road from checkpoint 0's point in `direction` until the loop's start has been
// passed twice, or twice the path's points have been walked (a loop start never reached).
void road_distance_build(const sim::Road& road, const Checkpoint* checks, int32_t count,
                         int32_t direction, RoadDistance& out);
// The distance of road point `point` in the table, -1 when the walk never reached it.
int32_t road_distance_of(const RoadDistance& table, int32_t point);
// A lap's length in the table's units (the entry where the walk came back to its start).
int32_t road_lap_length(const RoadDistance& table);

// The laps-left marker: armed at a checkpoint (its screen place taken then), shown, erased.
enum : int32_t
{
  MARKER_ARM = 0,
  MARKER_SHOW = 2,
  MARKER_ERASE = 5,
};
void laps_marker(int32_t mode, int32_t value);
// The shown count (0: none), its text cell.
int32_t laps_marker_shown();

// Places: finished cars keep theirs; the others follow by distance, the largest first. The
// viewed car's lead is announced once (0x8088, 3 s later 0x8089); a lead lost for under a
// second is the same lead.
void places_update(RaceCar* cars, int32_t n);
// The finish event (0x10A) as every cabinet handles it, this one's own too: flag 0 a car
// home at `ms`, non-zero the race over.
void race_finish_event(int32_t slot, uint32_t ms, int32_t flag);
// The race's own events to the other cabinets of a linked race (none in a demo or alone):
// race car `car`'s checkpoint (0x109) or finish (0x10A, `flag_tag` 11 a car home, 9 the race
// over).
void race_send_checkpoint(int32_t car, uint32_t packed, int32_t forced);
void race_send_finish(int32_t car, uint32_t ms, uint32_t flag_tag, int32_t flag);
// The checkpoint event (0x109) from another cabinet; a forced one ends the race for all.
void race_checkpoint_event(int32_t slot, uint32_t packed, int32_t forced);

// The race's laps: a tournament's for the track when it sets them (above 0), else the option;
// one more on track 4 (index 3).
int32_t race_laps(int32_t track, int32_t laps_option, int32_t tournament_laps = 0);
// Scales every checkpoint's bonuses by Target / S_awarded for `laps` laps at `difficulty`.
// Target is clamped at 0 and nothing is scaled when there is no bonus to award. Returns
// Target.
uint32_t bonus_scale(const TrackRecord& rec, Checkpoint* checks, int32_t count, int32_t laps,
                     int32_t difficulty);
// At every race load: the table copied and scaled, the cursor and `cars` cars set (the local
// one human and driven here), the marker armed at the finish; with a road, its distance table.
void race_setup(const TrackData& track, int32_t track_index, int32_t laps_option,
                int32_t difficulty, const sim::Road* road = nullptr, int32_t cars = 1);
// At the race's start.
void race_clock_start();
// Pushes the extension cursor on for every car ahead of it; the ms added to the state
// timer (0x8085 when any).
uint32_t time_extend(const RaceCar* cars, int32_t n);
// One car through its next checkpoint: its lap, and for the local car the announcements and
// the laps left; for the viewed car the HUD's lap time; the finish. `forced` is the
// developers' key (the race ends for everybody).
void checkpoint_pass(int32_t slot, bool forced);
// Detection for every car driven here at its position (pos[slot]), then the extension and
// the places.
void check_frame(const float (*pos)[3]);
bool check_local_finished();
// The developers' keys of a race frame: a forced checkpoint for the viewed car, and the next
// car in place order to view.
constexpr uint32_t DEBUG_FORCE_CHECKPOINT = 0x10000000;
constexpr uint32_t DEBUG_VIEW_HOLD = 0x20000, DEBUG_VIEW_NEXT = 0x80000;
void check_debug_keys();
// The next car in place order after `slot` (wrapping after the last).
int32_t next_car_in_place(int32_t slot);
} // namespace game
