// simtick.h -- the simulation tick (a kernel timer's action every 5 ms): the local car takes
// the cabinet's controls and steps, then the drones step in round robin, as many a tick as
// the drone-load level's pattern says; each car's step covers the time since its own last, and
// after it the car's snapshot is taken when one is due.
#pragma once

#include <cstdint>

#include "cabinet/sim/car.h"

namespace sim
{
struct TickSetup
{
  int32_t local;             // the local car, -1 none
  int32_t drones[CAR_COUNT]; // the drones driven here, in round-robin order
  int32_t drone_count;
  int32_t load_level; // 0-4
  float catch_up;     // the catch-up factor of the step time
  bool racing;        // race, linked or attract: cars step
  void (*drone_controls)(Car& car, uint32_t now_ms);
  bool countdown; // the race's countdown: snapshots at most every 125 ms
  // The link's send of a car-state packet; none in a solo race.
  void (*send)(const uint8_t* packet, size_t n);
  // While set, the local car's step: the developers' fly mode carries it.
  void (*fly)(Car& car, uint32_t now_ms);
};

struct TickState
{
  int32_t pattern_pos, next_drone;
  uint32_t ticks;
};

extern TickSetup g_tick;
extern TickState g_tick_state;

// The drone steps of this tick by load level and place in the pattern.
int drone_steps(int level, int pos);
// One car: its recovery while it resets (a crashed car starts one), else its step.
void step_car(Car& car, const Road& road, uint32_t now_ms);
// The tick, with the local car's controls for this tick.
void sim_tick(const Road& road, uint32_t now_ms, const Controls& local);
} // namespace sim
