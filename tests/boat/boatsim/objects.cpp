// objects.cpp -- the course's track objects.
#include "tests/boat/boatsim/objects.h"

#include "boat/engine/track.h"
#include "boat/game/race_world.h"

namespace boatsim
{
void LoadTrackObjects(int track)
{
  // The track the objects' handlers read, the ambient craft allowed, the tripwire reset of the
  // race start (the storm's lights set up for the track).
  track_Current = track;
  track_AmbientCraftSwitch = 1;
  race_ResetWorld();
  race_LoadTrackWorld();
}
} // namespace boatsim
