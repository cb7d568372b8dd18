// radar_content.h -- the boat racer's radar content for its data image, computed, the same bytes
// on every build: a radar map per track letter ("R" + letter + "WRADA_A90") that draws the track's
// race course (race_content.h) in the track's map frame, the mask picture "THWHUD_MP60", the
// static texture "THWHUD_SA50", the blip sprite "GHWRADAPLH0" and the frame sprite "GHWRADAFRH0".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/mkr2/r2_builder.h"

namespace zelvoradar
{
constexpr int TRACKS = 13;
constexpr float MAP_SCALE = 0.042583335f; // map pixels per world unit
// The track table's letters and the radar's map origins (map pixels of the world origin), in
// track order; the game's tables (a test keeps them equal).
extern const char LETTERS[TRACKS + 1];
extern const float ORIGINS[TRACKS][2];

// A track's map object: tiles of 32 x 32 palette indices, bottom row first, covering the
// course and the origin with a margin; tiles farther away are empty.
r2build::Entry MapEntry(int track);
// The maps of every track, the mask, the static texture and both sprites with their textures.
std::vector<r2build::Entry> Entries();
// The ".tps" files of the 32-bit textures among Entries, keeping their alpha.
std::vector<std::pair<std::string, r2build::Bytes>> Tps(std::string* error);
} // namespace zelvoradar
