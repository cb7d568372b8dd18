// objects.h -- the course's track objects instanced for the race.
#pragma once

namespace boatsim
{
// The track number set for the objects' handlers, the ambient craft allowed, the tripwire reset,
// the object-id counts reset, then every track object record of the set-up course instanced
// through the object-id dispatch (pickups, buoys, floating and breakaway objects, craft).
void LoadTrackObjects(int track);
} // namespace boatsim
