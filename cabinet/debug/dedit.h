// dedit.h -- the maxpath editor's work on one path set: the point cursor and its two
// markers, straight lines, copies, inserts and deletes of the marked range, hints, the loop,
// the priority, and the curve and move modes that shift the marked points by an offset
// worked from the pedals and the wheel.
//
// Serves the editor's menus (dtree.cpp) and the tests. Every range is taken in order (the
// smaller marker first) and refused when it leaves the set.
#pragma once

#include <cstdint>

#include "cabinet/sim/maxpath.h"

namespace game
{
enum : int32_t
{
  EDIT_NONE = 0,
  EDIT_CURVE = 1,
  EDIT_MOVE = 2,
};

struct MpEditor
{
  int32_t set; // 0 the base set, 1-7
  int32_t point, mark_a, mark_b;
  int32_t mode;
  float bend;      // the curve's lean towards either marker, -1..1
  float offset;    // ft, from the pedals
  float turn;      // radians the offset's way is turned by the wheel
  int32_t hint;    // the hint being applied
  int32_t drone;   // whose weights are edited
  int32_t weight;  // 0-5: distance, direction, speed, own path, priority, good hint
  sim::MpSet work; // the set as it was when the mode began (Cancl)
};

// The marked range in order, false when it leaves the set's points.
bool edit_range(const sim::MpSet& s, int32_t a, int32_t b, int32_t* lo, int32_t* hi);
// The cursor one point on (not past the last) or back (not below 0).
void edit_forward(MpEditor& e, const sim::MpSet& s);
void edit_backward(MpEditor& e);
// The points strictly between the markers on the straight line between them (x and y; z
// kept). Nothing when they are one point apart or less.
bool edit_line(sim::MpSet& s, int32_t a, int32_t b);
// The marked points copied to `at` on, over what is there (the count grows when they run
// past it), or inserted there (the points from `at` on moved up). Refused when the set has
// no room or `at` is past its end.
bool edit_copy(sim::MpSet& s, int32_t a, int32_t b, int32_t at);
bool edit_insert(sim::MpSet& s, int32_t a, int32_t b, int32_t at);
// The marked points removed, the later ones moved down.
bool edit_delete(sim::MpSet& s, int32_t a, int32_t b);
// The hint of one point, or of every marked one.
bool edit_hint(sim::MpSet& s, int32_t point, int32_t hint);
bool edit_hint_range(sim::MpSet& s, int32_t a, int32_t b, int32_t hint);
// The loop from the smaller marker to the larger.
bool edit_loop(sim::MpSet& s, int32_t a, int32_t b);
// The priority one up (after 10 comes 0) or down (below 0 comes 10).
void edit_priority(sim::MpSet& s, int32_t step);
// The set's points and header from another set (the whole room of the set).
void edit_copy_set(sim::MpSet& to, const sim::MpSet& from);

// Curve and move: the first call keeps the set in the working copy and enters the mode, the
// second leaves it with the changes; a call for the other mode while one is on is refused.
bool edit_mode_toggle(MpEditor& e, const sim::MpSet& s, int32_t mode);
// Cancl: the working copy back, the mode left.
void edit_cancel(MpEditor& e, sim::MpSet& s);
// One frame of a mode: `dt` s, the gas and brake (0-4096), the wheel (-2048..2047), the
// shifter's gear (0-4, 0 counting as 1). The marked points are set from the working copy
// shifted across the path by the offset, evenly (move) or by a sine across the range
// (curve).
void edit_mode_frame(MpEditor& e, sim::MpSet& s, float dt, int32_t gas, int32_t brake,
                     int32_t wheel, int32_t gear);
// One weight's edit: 0 adds `dir` (-1, 0, +1), 1 adds it x 0.1, 2 sets 0, 3 sets 1.
void edit_weight(sim::DroneWeights& w, int32_t weight, int32_t how, int32_t dir);
float& edit_weight_ref(sim::DroneWeights& w, int32_t weight);
} // namespace game
