// dfly.h -- fly mode: a free camera that carries the cabinet's own car, turned by the wheel,
// driven along its heading by the pedals and raised or lowered on the shifter, for looking
// round a track; letting it go puts the car back on the road below.
//
// Serves the game step (fly_step 0 on the switch's press, 5 on its release) and the
// simulation tick (the local car's step while flying).
#pragma once

#include <cstdint>

#include "cabinet/sim/car.h"

namespace game
{
constexpr uint32_t DBG_FLY = 0x2000000; // the developers' switch
constexpr int FLY_ROW = 4, FLY_COLUMN = 28;

struct FlyState
{
  bool on;
  float orient[3][3]; // the simulation's axes, body to world
  float pos[3];       // the engine's axes: x, y up, z
  float yaw_rate, speed;
  uint32_t last_ms;
};
extern FlyState g_fly;

// Mode 0 enters with `car` (the clock at `now_ms`), 5 leaves; any other is one step of the
// car on the controls: the wheel (-2048..2047), the gas and brake (0-4096) and the shifter's
// position bits (0x100-0x800).
void fly_step(int32_t mode, sim::Car& car, uint32_t now_ms, int32_t wheel, int32_t gas,
              int32_t brake, uint32_t shifter);
// The game step's share: the switch pressed enters with the cabinet's own car (when it is a
// car of the race) and hands the tick its step; let go, it leaves.
void fly_frame();
} // namespace game
