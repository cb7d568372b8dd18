// objects.cpp -- the course's track objects.
#include "tests/boat/boatsim/objects.h"

#include "boat/engine/objectid.h"
#include "boat/engine/track.h"

namespace boatsim
{
void LoadTrackObjects()
{
  objectid_ResetAll();
  track_LoadObjects(objectid_Dispatch);
}
} // namespace boatsim
