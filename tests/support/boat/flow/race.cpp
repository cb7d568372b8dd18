// race.cpp -- STAND-IN of the race flow's flags and finishing place (boat/game/race.cpp) for
// programs without it (boat_fakes::ResetSim sets the flags; the place is a knob of
// track_fakes.h).
#include "boat/engine/flow.h"
#include "tests/support/boat/flow_knobs.h"

int32_t race_Type;
int32_t race_ActiveAreaMode;
int32_t race_Running;

uint32_t race_LocalPlace()
{
  return boat_fakes::knobs::place;
}
