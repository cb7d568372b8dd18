// dfly.cpp -- fly mode.
#include "cabinet/debug/dfly.h"

#include "cabinet/controls/ffeel.h"
#include "cabinet/game/game.h"
#include "cabinet/game/gcheck.h"
#include "cabinet/game/gpace.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/libc/cab_math.h"
#include "cabinet/sim/simtick.h"
#include "cabinet/sim/recover.h"
#include "cabinet/video/txt.h"

namespace game
{
FlyState g_fly;

namespace
{
constexpr uint32_t C_FLY = 0x9800, C_LEAVE = 0x1800;
constexpr float RATE = 400; // ft a second at full pedal

// The car where the fly state is: its orientation, quaternion and position (the
// simulation's axes are the engine's (z, x, -y)), standing.
void Carry(sim::Car& car)
{
  const float at[3] = {g_fly.pos[2], g_fly.pos[0], -g_fly.pos[1]};
  for (int i = 0; i < 3; i++)
  {
    for (int j = 0; j < 3; j++)
    {
      car.g.orient[i][j] = g_fly.orient[i][j];
      car.orient16[i][j] = int16_t(g_fly.orient[i][j] * 16384.0f);
    }
    car.pos[i] = car.coarse[i] = at[i];
    car.fine[i] = 0;
    car.g.velocity[i] = car.g.angular[i] = 0;
  }
  sim::mat_to_quat(g_fly.orient, car.quat);
  car.speed = 0;
}

// The local car's step in the simulation tick.
void Tick(sim::Car& car, uint32_t now_ms)
{
  fly_step(2, car, now_ms, ctl::g_ctl.value[ctl::IN_WHEEL], ctl::g_ctl.value[ctl::IN_GAS],
           ctl::g_ctl.value[ctl::IN_BRAKE], g_buttons.level & sim::SW_GEARS);
}
} // namespace

void fly_step(int32_t mode, sim::Car& car, uint32_t now_ms, int32_t wheel, int32_t gas,
              int32_t brake, uint32_t shifter)
{
  if (mode == 0)
  {
    txt_print(FLY_COLUMN, FLY_ROW, "FLY MODE", C_FLY);
    g_fly.on = true;
    g_fly.last_ms = now_ms;
    g_fly.yaw_rate = 0;
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++)
        g_fly.orient[i][j] = car.g.orient[i][j];
    g_fly.pos[0] = car.pos[1];
    g_fly.pos[1] = -car.pos[2];
    g_fly.pos[2] = car.pos[0];
    car.rec.state = 0;
    return;
  }
  if (mode == 5)
  {
    if (!g_fly.on)
      return;
    txt_print(FLY_COLUMN, FLY_ROW, "        ", C_LEAVE);
    Carry(car);
    // Its next step puts it on the road below where it was left.
    sim::recover_request(car);
    g_fly.on = false;
    return;
  }
  if (!g_fly.on)
    return;
  const float dt = float(now_ms - g_fly.last_ms) * 0.001f;
  g_fly.last_ms = now_ms;
  g_fly.yaw_rate = wheel >= -4 && wheel <= 4 ? 0 : dt * 6.283f * float(wheel) / 4096.0f;
  // About the vertical: the simulation's z points down, so a positive turn is to the right.
  const float c = libc::cosf(g_fly.yaw_rate), s = libc::sinf(g_fly.yaw_rate);
  for (int j = 0; j < 3; j++)
  {
    const float x = g_fly.orient[0][j], y = g_fly.orient[1][j];
    g_fly.orient[0][j] = c * x - s * y;
    g_fly.orient[1][j] = s * x + c * y;
  }
  const float g = float(gas) / 4096.0f;
  g_fly.speed = g > 0.01f ? dt * RATE * g : brake > 8 ? dt * -RATE * float(brake) / 4096.0f : 0;
  // The heading in the engine's axes.
  const float ahead[3] = {g_fly.orient[1][0], -g_fly.orient[2][0], g_fly.orient[0][0]};
  for (int i = 0; i < 3; i++)
    g_fly.pos[i] += ahead[i] * g_fly.speed;
  if (shifter & 0x100)
    g_fly.pos[1] += 1.0f;
  else if (shifter & 0x400)
    g_fly.pos[1] += 0.1f;
  else if (shifter & 0x200)
    g_fly.pos[1] -= 1.0f;
  else if (shifter & 0x800)
    g_fly.pos[1] -= 0.1f;
  Carry(car);
}

void fly_frame()
{
  // A new race's tick knows no fly step: the mode ended with the last race.
  if (g_fly.on && !sim::g_tick.fly)
  {
    g_fly.on = false;
    txt_print(FLY_COLUMN, FLY_ROW, "        ", C_LEAVE);
  }
  sim::Car& car = sim::g_cars[LOCAL_CAR];
  const uint32_t now = uint32_t(game_clock());
  if (g_debug.edge & DBG_FLY && !g_fly.on && race_car_simulated(LOCAL_CAR) && sim::g_tick.racing)
  {
    const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
    fly_step(0, car, now, 0, 0, 0, 0);
    sim::g_tick.fly = Tick;
    CabIntLevelSet(level);
  }
  else if (g_debug.trail & DBG_FLY && g_fly.on)
  {
    const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
    sim::g_tick.fly = nullptr;
    fly_step(5, car, now, 0, 0, 0, 0);
    CabIntLevelSet(level);
  }
}
} // namespace game
