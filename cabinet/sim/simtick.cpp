// simtick.cpp -- the simulation tick.
#include "cabinet/sim/simtick.h"

#include "cabinet/sim/carcoll.h"

namespace sim
{
// Each tick steps the local car first, then a share of the drones, and makes the snapshot call for
// a car right after its step. g_tick says which cars are driven and how; g_tick_state carries the
// pattern position and the next drone from tick to tick.
TickSetup g_tick{-1, {}, 0, 0, 1.0f, false, nullptr, false, nullptr, nullptr};
TickState g_tick_state;

int drone_steps(int level, int pos)
{
  // Over four ticks the levels give 7, 3, 2 and 1 drone steps; a level outside the table, such as
  // 4, gives none.
  static const int8_t patterns[4][4] = {{2, 2, 2, 1}, {1, 1, 1, 0}, {1, 0, 1, 0}, {0, 0, 1, 0}};
  if (level < 0 || level > 3)
    return 0;
  return patterns[level][pos & 3];
}

void step_car(Car& car, const Road& road, uint32_t now_ms)
{
  step_time(car, now_ms, g_debug_switches & DEBUG_NO_COLLISION ? 1.0f : g_tick.catch_up);
  if (car.crashed && car.rec.state == RESET_NONE)
  {
    car.rec.crash_ms = now_ms;
    recover_start(car, road, now_ms);
  }
  // The state is read after the crash test, so a recovery started just above can take its first
  // step in this same tick.
  if (car.rec.state != RESET_NONE)
  {
    recover_step(car, road, now_ms);
    return;
  }
  car_step(car, road);
  impact_damage(car);
}

void sim_tick(const Road& road, uint32_t now_ms, const Controls& local)
{
  g_tick_state.ticks++;
  if (!g_tick.racing)
    return;
  if (g_tick.local >= 0 && g_tick.local < CAR_COUNT)
  {
    Car& car = g_cars[g_tick.local];
    car.in = local;
    if (g_tick.fly)
      g_tick.fly(car, now_ms);
    else
      step_car(car, road, now_ms);
    snapshot_after_step(car, car.snap, now_ms, g_tick.countdown, g_tick.send);
  }
  // Also keeps the modulo below from dividing by zero.
  if (g_tick.drone_count <= 0)
    return;
  const int steps = drone_steps(g_tick.load_level, g_tick_state.pattern_pos);
  for (int k = 0; k < steps; k++)
  {
    Car& car = g_cars[g_tick.drones[g_tick_state.next_drone] & (CAR_COUNT - 1)];
    if (g_tick.drone_controls)
      g_tick.drone_controls(car, now_ms);
    step_car(car, road, now_ms);
    snapshot_after_step(car, car.snap, now_ms, g_tick.countdown, g_tick.send);
    g_tick_state.next_drone = (g_tick_state.next_drone + 1) % g_tick.drone_count;
  }
  // The pattern and the round robin restart together.
  g_tick_state.pattern_pos = (g_tick_state.pattern_pos + 1) & 3;
  if (g_tick_state.pattern_pos == 0)
    g_tick_state.next_drone = 0;
}
} // namespace sim
