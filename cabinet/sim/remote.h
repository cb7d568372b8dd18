// remote.h -- the cars this cabinet follows rather than simulates: each received car-state
// packet checked and stored, applied on the next tick (the first packet directly, later ones
// with the wheels blended over 30 ticks) and carried on by dead reckoning between packets,
// frozen when none came for 2 s. Until the link carries them, the packets of the cars this
// cabinet drives loop back into a second set of these records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cabinet/sim/carstate.h"

namespace sim
{
constexpr int32_t BLEND_TICKS = 30;
constexpr float FREEZE_S = 2.0f, FROZEN_SETTLE = 200.0f;

struct RemoteCar
{
  bool fresh;   // a checked packet waits for the tick
  bool started; // the first packet was applied
  CarState rx;  // the last packet taken
  CarState now; // what was applied of it
  float pos[3], vel[3], quat[4], orient[3][3];
  float wheel[4], wheel_step[4]; // the suspension values and their blend
  int32_t blend_left;
  float shadow[4];
  float speed, settle;
  bool frozen;
  int32_t gear, lap_state;
  bool on_road, finished;
  uint8_t surface[4];
  uint32_t taken, dropped;
};

// The class-1 handler: the packet checked; stored as car `number`'s new state unless the
// check failed (-2, `why` says which field) or `ignore` (a drone driven here).
int remote_receive(RemoteCar* cars, int32_t count, const uint8_t* packet, size_t n,
                   const bool* ignore, char* why, size_t why_size);
// One tick of a followed car: its new packet applied, then its place reckoned for `now_ms`.
void remote_tick(RemoteCar& r, uint32_t now_ms);
} // namespace sim
