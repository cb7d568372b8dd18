// showcase_track.h -- the world-object showcase: a straight course carrying one object of every
// class and subtype of the simulation's scenery behaviours (and one id nothing handles), every
// mesh, animation and texture those behaviours derive from the objects' names, and links that
// carry every tripwire id of the game's tripwire table; past the objects, water of every type,
// flumes, waterfall edges of every kind and waterfalls of the track's own records, with the
// water's and the spray's textures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkboattrack/boattrack_builder.h"
#include "tools/mkr2/r2_builder.h"

namespace showcase
{
constexpr const char* TRACK_NAME = "HSHOWCASE__";
// The first sector of the water (sectors before it are flat ordinary water).
constexpr int WATER_SECTOR = 39;
// The letters of the water's texture names (the track's water texture information).
constexpr char WATER_LETTERS[2] = {'S', 'H'};

struct Placed
{
  uint16_t obClass, obSubtype;
  std::string mesh;
};
// The objects in file order.
const std::vector<Placed>& Objects();
// The tripwire ids on the course's links, in course order.
const std::vector<uint32_t>& Tripwires();
// The course (lines 200 apart along +z, objects beside it, then the water).
boattrack::Course Course();
// An animation object of `frames` frames posing mesh id 0: frame f moves by (f, 2 f, -f) and
// turns by f x 0x400 about Y.
std::vector<uint8_t> Animation(uint16_t frames);
// Every entry of the showcase's world file: the track, then meshes, animations and textures.
std::vector<r2build::Entry> Entries();
} // namespace showcase
