// ghud.h -- the race HUD's rules: the speed in its units and its digits, the time left with its
// last seconds' beeps, the race time, the place and its lamp, the gear, the wrong-way warning,
// the notices' fading, the gauge's needle and the markers' order; drawn as the "MARKERS" and
// "CDPLAYER" blit sets.
//
// Serves the race (hud_frame with what it knows of the viewed car) and the game flow
// (hud_lap_time, hud_extended, hud_final_lap, hud_tune and hud_markers_place from glater.h).
#pragma once

#include <cstdint>

namespace game
{
// The speed shown: the mph truncated, x 1.61 in Km/h (units 1).
int32_t hud_speed(float mph, int units);
// Hundreds, tens and units of |speed|.
void hud_speed_digits(int32_t speed, uint8_t out[3]);
// The place shown: place + 1 clamped to 1-8.
int32_t hud_place(int32_t place);
// Going the wrong way: half the heading error beyond 3 pi / 8.
bool hud_wrong_way(float heading_error);
// The wrong-way element `ms` after it was shown: its scale and y (still for 3 s, then over
// 500 ms to half size 224 lower).
struct WrongWayLook
{
  float scale, y;
};
WrongWayLook hud_wrong_way_look(int32_t ms);
// A notice's transparency `left` ms before its end: 0 until its last second, then rising to
// 255 (`span` 1000 for the lap time, 3000 for the extended notice).
int32_t hud_notice_fade(int32_t left, int32_t span);
// The gauge's needle at angle `a`: on a circle of 60 around (244, -26).
void hud_needle(float a, float& x, float& y);
// The gear element: AUTOSHIFT's state (1, 2 while REVERSE is held) or the shifter's gear.
int32_t hud_gear_state(bool automatic, bool reverse_held, bool countdown, int32_t gear);

// The track map's mapping: map x = world x x 40 x sx + ox (z the same), from the road's
// rectangle (road units: min x, min z, max x, max z) onto a map `w` x `h` at (x, y), seen
// from above (x to the right, z up).
struct MapMapping
{
  float sx, ox, sz, oz;
};
MapMapping hud_map_mapping(const float rect[4], float x, float y, float w, float h);
// The radar's place of a car `dx`, `dz` feet from the viewed car heading (fx, fz): the
// viewed car at the centre (33.5, 103) of the radar, ahead up, 1600 ft from top to bottom.
void hud_radar(float dx, float dz, float fx, float fz, float& x, float& y);

// The markers' draw order of `n` cars (`depth` from the camera): the drones, then the other
// humans, each farthest first, and the viewed car last.
void hud_marker_order(const float* depth, const bool* human, int n, int32_t viewed, int8_t* out);

// What the race gives the HUD of the viewed car each frame, and where every car is.
struct HudView
{
  float mph;
  float gauge; // the needle's angle, radians
  float heading_error;
  bool automatic, reverse_held;
  int32_t gear;
  const float (*pos)[3]; // each race car's position in feet (none: no map dots or radar)
  float forward[2];      // the viewed car's heading, x and z
};
// One frame of the HUD (PLAYGAME, and demos with the race displays).
void hud_frame(const HudView& view);
// The HUD's sets gone (the race's end).
void hud_clear();
} // namespace game
