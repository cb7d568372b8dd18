// drone.h -- the drones' controls: each drone driven here follows a maxpath set, tracking
// where it is along it, aiming at a point ahead, slowing for cars in front and for the line's
// hints, and turning the errors into the steering, throttle and brake a player would give.
#pragma once

#include <cstdint>

#include "cabinet/sim/car.h"
#include "cabinet/sim/maxpath.h"

namespace sim
{
struct DronePath
{
  int32_t index;
  float along, lateral, next_lateral, seg_len, target_speed;
  float target[3]; // the look-ahead point
  uint32_t advance_ms;
  int32_t pending; // a base-set index to jump to, -1 none
  int16_t set, default_set;
};

struct DroneCtl
{
  int32_t throttle, brake; // the accumulators, 0..4096
  int32_t steer;
  float aim[3];            // the last point aimed at
  float rel[CAR_COUNT][3]; // the other cars in this drone's frame
  float lat_target;        // the stored sideways part of the aim (the drone's frame)
  bool lat_stored;         // a lateral target is stored
  float parallel;          // the offset held beside the line on the parallel hints
  bool may_overtake;
  bool wrong_way;
  int32_t last_case; // the avoidance step that decided (1-4), for the tables
};

// What the drones share: the race's sets, the drones-off switch, the tuning values, the
// turn of the set choice and the pacing's speed scale per car (its A, 1.0 neutral).
struct DroneWorld
{
  Maxpaths* mp;
  bool off;
  float speed_scale; // the tuning's scale of every point speed
  float look_ahead;  // ft beyond the car's place on its segment
  int32_t track;     // for the weight table's row
  uint32_t switches; // the developer switch word
  int32_t player;    // the player's car: with 0x20000 held, 0x200000 picks its set by test
  // The race's drones in grid order, by car number; the turn of the set choice (-1 none).
  int32_t drones[CAR_COUNT], drone_count;
  int32_t turn;
  uint32_t turn_ms;
  bool active[CAR_COUNT]; // a car taking part in the race
  float pace[CAR_COUNT];  // the pacing's drone speed scale A
  // The text layer, for "Corrupt Zezavev Data" (none: not shown).
  void (*text)(int32_t row, int32_t column, uint32_t colour, const char* line);
};

constexpr uint32_t DRONE_ALL_SETS = 0x4000000; // the developer switch that deals every set
constexpr uint32_t DRONE_TEST_HOLD = 0x20000, DRONE_TEST_PICK = 0x200000;

extern DroneWorld g_drone_world;
extern DronePath g_drone_path[CAR_COUNT];
extern DroneCtl g_drone_ctl[CAR_COUNT];

// The race's start: every drone's path and controller cleared (index 0, set `set_of[car]`,
// its default the same), the set choice's turn reset.
void drone_race_start(DroneWorld& w, const int16_t* set_of, uint32_t now_ms);

// The controls of drone `car` (the tick's drone_controls): its set changes, track position,
// target and speed, avoidance and hints, pedals and steering into car.in, the wrong-way flag.
void drone_controls(Car& car, uint32_t now_ms);

// Pieces, for the tables that check them.
float drone_lateral_factor(float lateral);
void drone_track_position(const MpSet& s, DronePath& p, const float pos[3], uint32_t now_ms);
float drone_target_speed(const MpSet& s, const DronePath& p, float scale);
void drone_look_ahead(const DroneWorld& w, const MpSet& s, DronePath& p);
void drone_pedals(DroneCtl& c, float target, float speed, bool front_locked, Controls& in);
int32_t drone_steering(float forward, float lateral);
// The speed factor of a car at (along, across) in the drone's frame: 1 none.
float drone_follow_factor(float along, float across);
void drone_choose_set(Car& car, DronePath& p, uint32_t now_ms);
} // namespace sim
