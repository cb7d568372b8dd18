// alltypes.h -- the harness's race of every boat type: one racer of each of the thirteen types
// (racer i the boat i), each put on the water at the high kind as the attract demo puts its
// boats, and each given booster seconds and the fire button for a stretch of the race, so that
// every type deploys, fires and stows on the course.
#pragma once

#include <cstdint>

namespace boatsim
{
// The frames of the booster run: seconds from kBoostFrom, the fire button held until
// kBoostUntil, when the seconds run out and the button is let go.
constexpr uint32_t kBoostFrom = 60;
constexpr uint32_t kBoostUntil = 390;

// After the roster: racer i gets boat i and its driving parameters.
void AllTypesAssign();
// In place of the racers' set-up: every boat at the high kind, start offset 0.
void AllTypesAdd();
// Each frame after the controls: the booster seconds and the fire button by the frame.
void AllTypesControls(uint32_t frame);
} // namespace boatsim
