// track_fakes.cpp -- the knobs of the game flow's side of the track table: the stand-ins of the
// race clock, the player count, the finishing place, the menu unlock and the tuning loader are
// flow/hud.cpp, flow/menu.cpp, flow/race.cpp and flow/tuning.cpp.
#include "tests/support/boat/track_fakes.h"

#include "boat/engine/flow.h"
#include "tests/support/boat/flow_knobs.h"

namespace boat_fakes::knobs
{
uint32_t place = 1;
uint32_t menuUnlocks;
std::string dataDirectory = "host0:.";
} // namespace boat_fakes::knobs

namespace boat_fakes
{
void ResetTrackFlow()
{
  game_TwoPlayer = 0;
  hud_TimeLeft = 0;
  hud_TimeElapsed = 0;
  knobs::place = 1;
  knobs::menuUnlocks = 0;
  knobs::dataDirectory = "host0:.";
}

void SetLocalPlace(uint32_t place)
{
  knobs::place = place;
}

void SetDataDirectory(const std::string& directory)
{
  knobs::dataDirectory = directory;
}

uint32_t MenuUnlocks()
{
  return knobs::menuUnlocks;
}
} // namespace boat_fakes
