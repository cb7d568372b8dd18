// race_content.h -- the boat racer's race content for its data image: the two generated course
// layouts with their timing lines (a point-to-point course with checkpoints 1-5 and the finish
// line 6, a loop with checkpoints 1-5 and the lap line 9) entered under every track object name
// of the track table (the single tracks share the point-to-point layout, the loops the loop),
// and the craft of every boat type.
#pragma once

#include <string>
#include <vector>

#include "tools/mkboattrack/boattrack_builder.h"
#include "tools/mkr2/r2_builder.h"

namespace zelvodata
{
struct RaceTrack
{
  const char* objectName; // the track table's track object
  bool loop;              // mode 3
};
// The track table's thirteen track objects in track order (the engine's table: a test keeps
// them equal).
const std::vector<RaceTrack>& RaceTracks();
// The layout with its timing lines under a name.
boattrack::Course RaceCourse(bool loop, const std::string& name);
// The craft and the thirteen track entries.
std::vector<r2build::Entry> RaceEntries();
} // namespace zelvodata
