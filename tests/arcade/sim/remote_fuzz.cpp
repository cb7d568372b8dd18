// remote_fuzz.cpp -- car-state packets as the link delivers them, through the check and into
// the followed cars: each record is a 2-byte time step (ms), a byte naming the drones driven
// here, then a 180-byte packet; after it every car ticks. Whatever is taken, what a car
// shows stays finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cabinet/sim/remote.h"
#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_seeds.h"
#include "tests/support/fuzz_target.h"
#include "cabinet/sim/car.h"

namespace
{
void Seeds()
{
  // A car driving along x, its packets every 100 ms; the same with one fudge out of range.
  std::vector<uint8_t> seed, bad;
  sim::Car car{};
  car.number = 3;
  car.fudge = 1;
  for (int i = 0; i < 3; i++)
    car.g.orient[i][i] = 1;
  car.g.velocity[0] = 80;
  for (int k = 0; k < 20; k++)
  {
    car.pos[0] = 8.0f * float(k);
    uint8_t p[sim::CARSTATE_BYTES];
    sim::carstate_pack(car, 1000 + 100 * uint32_t(k), p);
    const uint8_t head[3] = {100, 0, 0};
    seed.insert(seed.end(), head, head + 3);
    seed.insert(seed.end(), p, p + sizeof p);
    if (k == 7)
    {
      const float f = 2.5f;
      std::memcpy(p + 116, &f, 4);
    }
    bad.insert(bad.end(), head, head + 3);
    bad.insert(bad.end(), p, p + sizeof p);
  }
  fuzz_seeds::Write("drive", seed);
  fuzz_seeds::Write("bad_fudge", bad);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static sim::RemoteCar cars[sim::CAR_COUNT];
  for (sim::RemoteCar& r : cars)
    r = sim::RemoteCar{};
  fuzz_bytes::Reader in{data, size};
  uint32_t now = 1000;
  while (in.Left() >= 3 + sim::CARSTATE_BYTES)
  {
    now += in.Word16();
    const uint8_t here_bits = in.Byte();
    bool here[sim::CAR_COUNT];
    for (int c = 0; c < sim::CAR_COUNT; c++)
      here[c] = here_bits >> c & 1;
    char why[64];
    sim::remote_receive(cars, sim::CAR_COUNT, in.Take(sim::CARSTATE_BYTES), sim::CARSTATE_BYTES,
                        here, why, sizeof why);
    for (sim::RemoteCar& r : cars)
    {
      sim::remote_tick(r, now);
      for (float v : r.pos)
        if (!std::isfinite(v))
          std::abort();
      for (float v : r.wheel)
        if (!std::isfinite(v))
          std::abort();
    }
  }
  return 0;
}
