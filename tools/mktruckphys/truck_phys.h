// truck_phys.h -- the trucks' physics data objects ("DVP" + truck code + "P0", one record each)
// from a text table, and the surface type tables ("D_TSURFACE0" and a track's own) with every
// kind of field and spawner case their reader handles.
//
// The table: one line a truck, "INDEX CODE KEY=VALUE ...", a value a float or a comma-separated
// vector; '#' starts a comment. Every object carries TRUCK_ID (index, 1, 0) before its keys.
#pragma once

#include <string>
#include <vector>

#include "tools/mkr2/r2_builder.h"

namespace truckphys
{
// The built-in table of the 16 trucks.
const std::string& Table();
// The record text of each truck's object, by index; empty with the reason in error.
std::vector<std::pair<std::string, std::string>> PhysicsTexts(const std::string& table,
                                                              std::string* error);
// The test ground's data character: its surface table is "D_TSURFACE0" with this second.
constexpr char GROUND_CHAR = 'G';
// Surface numbers of the generated tables (the track's count from 20).
enum Surface
{
  TARMAC = 0,
  DIRT = 1,
  MUD = 2,
  ICE = 3,
  BOOSTER = 4,
  WALL = 5,
  SILENT_WALL = 6,
  HAZARD = 7,
  SPLASH = 8,
  LOW_WALL = 9,
  FLIP_HAZARD = 10,
  TRACK_GRAVEL = 20,
  TRACK_BOOSTER = 21,
};
std::string SurfaceText(bool track);
// The 16 physics objects and both surface tables.
std::vector<r2build::Entry> Entries();
} // namespace truckphys
