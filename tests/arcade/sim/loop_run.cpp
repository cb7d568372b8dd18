// loop_run.cpp -- the full-throttle run on the loop.
#include "tests/arcade/sim/loop_run.h"

#include "cabinet/libc/cab_libc.h"
#include "cabinet/sim/car.h"

int LoopRunCsv(const sim::Road& road, LoopRunEmit emit, void* user)
{
  // The cars are global, so state left by an earlier run would otherwise carry into this one.
  for (sim::Car& c : sim::g_cars)
    c = sim::Car{};
  sim::Car& car = sim::g_cars[0];
  car.present = car.collide = car.human = true;
  car.start_quat[0] = 1;
  car.start_pos[1] = 800;
  car.start_pos[2] = -0.55f;
  car.in.mode = 1;
  car.in.automatic = true;
  car.in.crash_setting = 75;
  sim::car_init(car, road);
  car.in.gas = 4096;
  static const char header[] = "tick,speed,gear,rpm\n";
  // Less one, to keep the terminating null out of the CSV.
  emit(header, sizeof header - 1, user);
  for (int tick = 0; tick < 2000; tick++)
  {
    car.in.idle_hold = sim::idle_hold(car);
    car.dt = 0.005f;
    // The reciprocal of dt, 1 / 0.005; change the two together.
    car.inv_dt = 200;
    sim::car_step(car, road);
    char line[96];
    // Nine significant digits tell any two finite floats apart, so even a last-bit difference
    // shows in the bytes.
    const int n = libc::snprintf(line, sizeof line, "%d,%.9g,%d,%.9g\n", tick, double(car.speed),
                                 car.gear, double(car.rpm));
    emit(line, size_t(n), user);
  }
  return car.gear;
}
