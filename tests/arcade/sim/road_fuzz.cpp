// road_fuzz.cpp -- "roaddat.rom" through the preparation and, when it is taken, a car's
// ground search over it for 200 ticks: along the tree's diagonal, then where the file's own
// vertices lie. The file sits between two pages that fault on any access, so an index that
// leaves it crashes the run; every walk must end.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <unistd.h>

#include "cabinet/sim/road.h"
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
  return 0;
}
