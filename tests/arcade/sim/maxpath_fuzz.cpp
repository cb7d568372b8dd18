// maxpath_fuzz.cpp -- a "dpath.rom" and a "temp0.rom" as the race reads them: the attach, the
// checks, the links, the dealing of sets, then 500 steps of seven drones' controls, each car
// moved towards the point it aims at. Input: a flags byte (bit 0 the developer switch that
// deals every set, bits 1-3 the track), the 576-byte weight table, then the path area (short
// inputs leave the rest zero). Every index a drone follows must stay inside its set.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cabinet/sim/drone.h"
#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static std::vector<uint32_t> area(sim::MP_AREA_BYTES / 4);
  fuzz_bytes::Reader in{data, size};
  const uint8_t flags = in.Byte();
  uint8_t weights[sim::MP_WEIGHT_BYTES] = {};
  const size_t w = in.Left() < sizeof weights ? in.Left() : sizeof weights;
  if (w)
    std::memcpy(weights, in.Take(w), w);
  const size_t n = in.Left() < sim::MP_AREA_BYTES ? in.Left() : sim::MP_AREA_BYTES;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(area.data());
  std::memset(bytes, 0x5A, sim::MP_AREA_BYTES); // what the arena held before
  if (n)
    std::memcpy(bytes, in.Take(n), n);

  sim::Maxpaths& mp = sim::g_mp;
  sim::mp_attach(mp, bytes, uint32_t(n));
  sim::mp_weights_take(mp, weights, uint32_t(w));
  sim::mp_link(mp);
  sim::DroneWorld& world = sim::g_drone_world;
  world = sim::DroneWorld{};
  world.mp = &mp;
  world.speed_scale = 1;
  world.look_ahead = 50;
  world.track = (flags >> 1) & 7;
  world.switches = flags & 1 ? sim::DRONE_ALL_SETS : 0;
  int32_t drones[7];
  for (int k = 0; k < 7; k++)
  {
    drones[k] = world.drones[k] = k + 1;
    world.active[k + 1] = true;
  }
  world.drone_count = 7;
  int16_t set[8] = {};
  sim::mp_assign(mp, drones, 7, flags & 1, set);
  sim::drone_race_start(world, set, 0);

  const sim::MpSet& base = *mp.set[0];
  const int32_t count = base.h.count > 0 && base.h.count <= sim::MP_MAX_POINTS ? base.h.count : 0;
  for (int k = 1; k < 8; k++)
  {
    sim::Car& c = sim::g_cars[k];
    c = sim::Car{};
    c.number = k;
    c.present = true;
    c.rec.state = sim::RESET_NONE;
    for (int i = 0; i < 3; i++)
      c.g.orient[i][i] = 1;
    if (count)
    {
      const sim::MpPoint& p = base.p[(k * 7) % count];
      c.pos[0] = p.x;
      c.pos[1] = p.y;
      c.pos[2] = p.z;
    }
  }
  for (uint32_t step = 1; step <= 500; step++)
    for (int k = 1; k < 8; k++)
    {
      sim::Car& c = sim::g_cars[k];
      c.dt = step > 1 ? 0.02f : 0;
      c.speed = float(c.in.gas) / 64;
      c.g.velocity[0] = c.speed;
      sim::drone_controls(c, step * 20);
      const sim::DronePath& p = sim::g_drone_path[k];
      const sim::MpSet* s = p.set >= 0 && p.set < sim::MP_SETS ? mp.set[p.set] : nullptr;
      if (s && s->h.count >= 2 && (p.index < 0 || p.index >= s->h.count))
        __builtin_trap();
      // Towards its aim by a step's way.
      const sim::DroneCtl& ctl = sim::g_drone_ctl[k];
      for (int i = 0; i < 3; i++)
      {
        const float d = ctl.aim[i] - c.pos[i];
        if (d == d && d < 1e6f && d > -1e6f)
          c.pos[i] += d * 0.05f;
      }
    }
  return 0;
}
