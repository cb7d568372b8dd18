// boot_test.cpp -- the simulation harness's disc booted on the console: a scripted human and five
// computer cars on track 0's generated ring until the computer cars have finished their three
// laps, every car checked every frame, the field's hashes against the values every build gives;
// and a race run twice in one process giving the same hash every frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/boot_run.h"

namespace
{
// Pad 0: the gearbox up into first, the throttle (R1) pressed for 25 fields of every 60, the
// stick a little to the right.
std::string HumanScript()
{
  std::string s = "230 0 press TRIANGLE\n236 0 release TRIANGLE\n240 0 stick left 0xa4 0x80\n";
  for (int t = 220; t < 20000; t += 60)
    s += std::to_string(t) + " 0 press R1\n" + std::to_string(t + 25) + " 0 release R1\n";
  return s;
}

// The laps the harness printed for car c.
double Laps(const std::string& out, int c)
{
  const std::string key = "carsim: car " + std::to_string(c) + " (";
  const size_t at = out.find(key);
  if (at == std::string::npos)
    return -1;
  const size_t colon = out.find("): ", at);
  return colon == std::string::npos ? -1 : std::atof(out.c_str() + colon + 3);
}

TEST(CarsimBoot, FiveComputerCarsLapTheRingThreeTimesOnTheRoad)
{
  const bootrun::Result r = bootrun::Run({.disc = "carsim",
                                          .args = "--frames 19200 --hash-every 2400 --catch-up 5",
                                          .script = HumanScript(),
                                          .frames = 100000});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find(">>>"), std::string::npos) << r.out;
  // At catch-up level 5 (the computer cars do not wait for the slow human): their laps (slots
  // 1-5) as the race timing counts them at the start gate, slot 1 first and slot 5 last each
  // time; the third finishes them and they roll to a stop.
  bootrun::ExpectInOrder(r.out,
                         {"carsim: track 0, game type 0, 1 humans, 5 drones, 19200 frames\n",
                          "carsim: frame 2400 tick 2401 hash 372f5b9f\n", "kesh: lap:1,90.07\n",
                          "kesh: lap:5,102.99\n", "carsim: frame 9600 tick 9601 hash f2ff1baf\n",
                          "kesh: lap:1,182.83\n", "kesh: lap:5,204.65\n", "kesh: lap:1,279.81\n",
                          "kesh: lap:5,306.30\n", "carsim: frame 19200 tick 19201 hash d38b8be9\n",
                          "carsim: checks: 0 under the ground, 0 not finite, 0 off the road\n",
                          "carsim: race hash 608bcb67 over 19200 frames\n", "carsim: done\n"});
  for (int c = 1; c <= 5; c++)
    EXPECT_GE(Laps(r.out, c), 3.0) << "computer car " << c << "\n" << r.out;
}

TEST(CarsimBoot, ARaceRunTwiceInOneProcessHashesTheSameEveryFrame)
{
  const bootrun::Result r = bootrun::Run(
      {.disc = "carsim", .args = "--frames 900 --hash-every 300 --twice", .frames = 100000});
  ASSERT_EQ(r.status, 0) << r.out;
  bootrun::ExpectInOrder(r.out,
                         {"carsim: frame 300 tick 301 hash 183fe694\n",
                          "carsim: frame 900 tick 901 hash 4d30aa15\n",
                          "carsim: checks: 0 under the ground, 0 not finite, 0 off the road\n",
                          "carsim: second race: every frame's hash agreed\n", "carsim: done\n"});
}
} // namespace
