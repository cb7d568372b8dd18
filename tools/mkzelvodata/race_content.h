// race_content.h -- the boat racer's race content for its data image: every track of the track
// table with its timing lines (a point-to-point course's checkpoints 1-5 and finish line 6, a
// loop's lap line 9), the music zone lines (100 steps the track's music list on, 101 back) and
// the radar's interference lines (34 static zone, 37 clear zone, 33 burst). Tracks 1, 3 and 5
// are the simulation's fixed courses, 4 and 10 the first two layouts (a point-to-point course
// and a loop, the loop dressed as the generated ones are), the others generated each to its own
// shape and length with shores baked per sector, walls, lights, fog, mirrored shores, falls,
// plumes, pickups, buoys, camera points and their share of the catalogue's objects; with every
// mesh, animation and texture those load and the craft of every boat type.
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
// Attract mode's demo course of stage track 3 or 4 under its own name: a course of its own,
// fitted to the stage track's radar map.
boattrack::Course DemoCourse(const char* name, int stage);
// An integer hash for the generated pictures (the same bytes on every build).
inline uint32_t Hash(uint32_t x)
{
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
// The tripwire ids of the music zone and radar lines.
constexpr uint32_t kZoneMusicOn = 100, kZoneMusicBack = 101;
constexpr uint32_t kRadarBurst = 33, kRadarStaticZone = 34, kRadarClearZone = 37;
// An empty string, or the first of the game's limits a track breaks, named (the data image is
// then not written).
std::string CheckRaceContent();
// The craft, the thirteen track entries and each track's water set (32 frames and the four
// waterfall textures under its water letters).
std::vector<r2build::Entry> RaceEntries();
} // namespace zelvodata
