// pacing.h -- the drones paced against the human players every race frame: the cars ranked,
// each human given drone escorts, and for every drone driven here a speed scale A (of its
// target speeds) and a time factor B (of its simulation step), moved 0.01 a frame towards the
// targets that its place, its gaps and its escort give.
#pragma once

#include <cstdint>

namespace sim
{
constexpr int32_t PACE_CARS = 8;

struct PaceCar
{
  bool present, human, driven_here;
  int32_t place;  // 0 first
  float distance; // along the race: larger is further
  float pos[3];
};

struct PaceInput
{
  int32_t count; // cars 0..count-1
  PaceCar car[PACE_CARS];
  uint32_t switches; // the developer switch word
  bool demo;
  int32_t race_ms; // of PLAYGAME
  bool free_game;
  int32_t free_difficulty; // 0 Easy .. 3 Real Hard
  int32_t track;
  bool out_of_time, end_lock, final_lap;
};

struct PaceState
{
  float a[PACE_CARS], b[PACE_CARS];               // the factors, kept between frames
  float a_target[PACE_CARS], b_target[PACE_CARS]; // this frame's targets
  float gap[PACE_CARS];
  int32_t case_of[PACE_CARS]; // the rule that gave the targets (-1 none)
  int16_t escort[PACE_CARS];  // the human a drone paces; its own number when none
  uint8_t escort_place[PACE_CARS];
  int16_t drone_rank[PACE_CARS];
  int16_t mark[PACE_CARS];
  // The ranking: every car, the humans and the drones, each in place order.
  int32_t order[PACE_CARS], humans[PACE_CARS], drones[PACE_CARS];
  int32_t car_count, human_count, drone_count;
};

constexpr uint32_t PACE_SHOW_SETS = 0x20000; // A held at 1, the sets shown
constexpr uint32_t PACE_SHOW_LINES = 0x40000;

// Every factor neutral.
void pace_reset(PaceState& s);
// L((x0, y0), (x1, y1), x): the line through the two points, held beyond either end.
float pace_line(float x0, float y0, float x1, float y1, float x);
// The cars ranked by place (the rank of each drone set).
void pace_rank(const PaceInput& in, PaceState& s);
// One frame's pacing.
void pace_step(const PaceInput& in, PaceState& s);
} // namespace sim
