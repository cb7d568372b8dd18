// road_fuzz.cpp -- "roaddat.rom" through the preparation and, when it is taken, a car's
// ground search over it for 100 ticks along the tree's diagonal and at the file's own
// vertices, then a car placed on the path's first section (or the first vertex) and driven
// over it at full throttle for 200 ticks, crashes recovered. The file sits between two pages
// that fault on any access, so an index that leaves it crashes the run; every walk must end.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <unistd.h>

#include "cabinet/sim/road.h"
#include "cabinet/sim/simtick.h"
#include "tests/support/fuzz_target.h"

namespace
{
// The bytes end where the guard page starts (kept 4-byte aligned, as the game keeps them).
const uint8_t* Guarded(const uint8_t* data, size_t size)
{
  static uint8_t* region = nullptr;
  static size_t region_bytes = 0;
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t body = (size + 3 + page - 1) / page * page;
  if (region)
    munmap(region, region_bytes);
  region_bytes = body + 2 * page;
  region = static_cast<uint8_t*>(
      mmap(nullptr, region_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  mprotect(region + page, body, PROT_READ | PROT_WRITE);
  uint8_t* at = region + page + body - ((size + 3) & ~size_t(3));
  if (size)
    std::memcpy(at, data, size);
  return at;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const uint8_t* bytes = Guarded(data, size);
  sim::Road road{};
  const char* why = nullptr;
  if (!sim::road_prepare(road, bytes, size, &why))
    return 0;
  sim::GroundCar car{};
  for (int i = 0; i < 3; i++)
    car.orient[i][i] = 1;
  car.mass = 100;
  car.weight = 3220;
  car.dt = 0.005f;
  car.inv_dt = 200;
  sim::corner_offsets(int(size & 7), car.corner_off);
  const sim::RoadNode& root = road.nodes[0];
  for (int tick = 0; tick < 200; tick++)
  {
    float at[3];
    if (tick < 100 || road.vert_count == 0)
    {
      const float f = float(tick % 100) / 99.0f;
      at[0] = (float(root.xmin) + (float(root.xmax) - float(root.xmin)) * f) / 40.0f;
      at[1] = (float(root.ymin) + (float(root.ymax) - float(root.ymin)) * f) / 40.0f;
      at[2] = 0.5f;
    }
    else
    {
      const sim::RoadVertex& v = road.verts[tick % road.vert_count];
      at[0] = float(v.x) / 40.0f;
      at[1] = float(v.y) / 40.0f;
      at[2] = float(v.z) / 40.0f;
    }
    for (int w = 0; w < 4; w++)
      for (int i = 0; i < 3; i++)
      {
        car.contact[w][i] = at[i] + (i == 0 ? 4.0f * float(w) : 0.0f);
        car.corner[w][i] = car.contact[w][i] + car.corner_off[w][i];
      }
    sim::road_ground(road, car);
  }
  sim::Car& driven = sim::g_cars[0];
  driven = sim::Car{};
  driven.present = driven.collide = driven.human = true;
  driven.start_quat[0] = 1;
  if (road.section_count > 0)
    for (int i = 0; i < 3; i++)
      driven.start_pos[i] = road.sections[road.path_start].origin[i];
  else if (road.vert_count > 0)
  {
    driven.start_pos[0] = float(road.verts[0].x) / 40.0f;
    driven.start_pos[1] = float(road.verts[0].y) / 40.0f;
    driven.start_pos[2] = float(road.verts[0].z) / 40.0f - 0.55f;
  }
  driven.in.mode = 1;
  driven.in.automatic = true;
  driven.in.gas = 4096;
  driven.in.steer = int32_t(size % 2000) - 1000;
  driven.in.crash_setting = 75;
  sim::car_init(driven, road);
  for (uint32_t tick = 0; tick < 200; tick++)
  {
    driven.in.idle_hold = sim::idle_hold(driven);
    sim::step_car(driven, road, 1000 + 5 * tick);
  }
  return 0;
}
