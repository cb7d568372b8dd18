// race_content.h -- the boat racer's race content for its data image: the two generated course
// layouts with their timing lines (a point-to-point course with checkpoints 1-5 and the finish
// line 6, a loop with checkpoints 1-5 and the lap line 9), the music zone lines (100 steps the
// track's music list on, 101 back) and the radar's interference lines (34 static zone, 37 clear
// zone, 33 burst), entered under every track object name of the track table (the single tracks
// share the point-to-point layout, the loops the loop), and the craft of every boat type.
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
  const char* water;      // the track table's two water letters
  bool loop;              // mode 3
  // Where the course's first line lies in the world: inside the map frame that the radar's
  // origin table gives the track (a map holds no pixels left of or above its origin's frame).
  float originX = 0, originZ = 0;
};
// The track table's thirteen track objects in track order (the engine's table: a test keeps
// them equal).
const std::vector<RaceTrack>& RaceTracks();
// The track's layout with its timing, music and radar lines, under its object name.
boattrack::Course RaceCourse(const RaceTrack& track);
// The tripwire ids of the music zone and radar lines.
constexpr uint32_t kZoneMusicOn = 100, kZoneMusicBack = 101;
constexpr uint32_t kRadarBurst = 33, kRadarStaticZone = 34, kRadarClearZone = 37;
// The craft, the thirteen track entries and each track's water set (32 frames and the four
// waterfall textures under its water letters).
std::vector<r2build::Entry> RaceEntries();
} // namespace zelvodata
