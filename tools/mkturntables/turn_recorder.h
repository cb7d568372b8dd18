// turn_recorder.h -- the drones' turning tables recorded from the trucks' own physics: each
// truck type driven on a flat tarmac pad, brought to each speed class's speed straight ahead and
// then held at each steering level while its heading turns through 180 degrees.
//
// A table: the words g (degrees a sample), levels, classes and a spare 0, then classes x levels
// blocks of 180 / g samples {x toward the turn, z forward, frames} in the truck's ground frame at
// the turn's start, sample n where the heading has turned by (n + 1) g. Block c x levels + j is
// class c at level j (level 0 the gentlest, steering (j + 1) / levels), the order the planner
// reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace turnrec
{
constexpr uint32_t DEGREES = 3, LEVELS = 4, CLASSES = 4;
constexpr uint32_t SAMPLES = 180 / DEGREES;
// The speeds the classes are driven at (ft/s).
constexpr float CLASS_SPEEDS[CLASSES] = {80.0f, 200.0f, 320.0f, 440.0f};

struct Recorder
{
  // The pad loaded and the physics and surface data read from the generated tables; false with
  // the reason in `error`.
  bool Start(std::string* error);
  // Truck type `truck`'s table (the object's bytes); empty with the reason in `error` when a
  // turn could not be recorded.
  std::vector<uint8_t> Table(int truck, std::string* error);
};
} // namespace turnrec
