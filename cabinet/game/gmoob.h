// gmoob.h -- the race's positional sound emitters (moobs): up to 20 placed during a race and
// the track's static ones, each starting its sound when the listener comes within its
// radius (two at most at once) and stopping it when the listener leaves, the race pauses or
// ends, or the player has finished.
#pragma once

#include <cstdint>

namespace game
{
constexpr int32_t MOOBS = 20, STATIC_MOOBS = 5, MOOBS_SOUNDING = 2;

struct Moob
{
  uint16_t start; // the sound started
  int32_t pos[3]; // world units
  int32_t radius2;
  bool playing;
};

struct StaticMoob
{
  uint16_t start, stop;
  int32_t track; // -1 none
  int32_t pos[3];
  int32_t radius2;
};
extern const StaticMoob g_static_moobs[STATIC_MOOBS];

struct Moobs
{
  Moob dyn[MOOBS];
  int32_t count;
  bool static_playing[STATIC_MOOBS];
  int32_t sounding;
  void (*play)(uint16_t command); // the sound layer's
};
extern Moobs g_moobs;

// The race's start: no moobs placed, none sounding.
void moob_race_start(Moobs& m);
// Places one: false (and the message at row 20) when 20 are placed.
bool moob_add(Moobs& m, uint16_t start, const float pos[3], float radius);
// One update with the listener at `listener` (world units x 128); `quiet` stops them all
// (paused, over, or the player home).
void moob_update(Moobs& m, int32_t track, const int32_t listener[3], bool quiet);
} // namespace game
