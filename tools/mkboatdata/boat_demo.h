// boat_demo.h -- the boat racer's demo content: a loop of 60 sectors as track 9's track object,
// its terrain banks, the meshes of its track objects and every texture it names, the water
// frames, wave, spray and splash textures, all computed, so that every build writes the same
// bytes. mkboatdata writes it as "zq.r2" with the ".tps" pictures; tests and the fuzz target
// take the entries directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkr2/r2_track.h"

namespace boatdemo
{
// The demo track takes track 9's table name: no sector of track 9 carries a patch code.
constexpr const char* TRACK_NAME = "HLTLOSATRH0";
constexpr int TRACK_NUMBER = 9;
constexpr int SECTORS = 60;
constexpr int MESHES_PER_SECTOR = 2; // inner and outer bank
// Mirrored sectors: [MIRROR_FIRST, MIRROR_LAST]; fogged edges: [FOG_FIRST, FOG_LAST].
constexpr int MIRROR_FIRST = 10, MIRROR_LAST = 29;
constexpr int FOG_FIRST = 31, FOG_LAST = 37;
constexpr int STARTS = 3;

// Centre radius and half width of the water at a track angle (radians), and the edge
// direction's angle of edge k.
float CentreRadius(double angle);
float HalfWidth(double angle);
double EdgeAngle(int edge);

// The track record: edges, sectors, links with tripwires 1-6 and 9, colours, lights, fog,
// walls, starts, objects, one waterfall, two effects, and the terrain mesh.
r2build::Track Track();
// Every entry of "zq.r2": the track, the object meshes and the textures.
std::vector<r2build::Entry> Entries();
// The water textures' names for track 9's letters: 32 frames, then the four wave textures.
std::vector<std::string> WaterTextureNames();
} // namespace boatdemo
