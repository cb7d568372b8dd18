// sky_art.h -- the boat racer's sky tiles, computed: per track letter and set, the six (or,
// where the set reuses its lower row, three) tiles of a 768 x 512 panorama, named
// "T<letter>TSKY__<set>1<digit>". Every tile is 64 x 64 texels: the game addresses a tile in
// 256-texel units whatever its size. The same bytes on every build.
#pragma once

#include <vector>

#include "tools/mkr2/r2_builder.h"

namespace skyart
{
// One set's tiles: set 0 (A) or 1 (B); with reuse only tiles '1' to '3' (the lower row); night:
// a sky that is black at its top, for a set whose upper row the game draws flat black.
std::vector<r2build::Entry> SetEntries(char letter, int set, bool reuse, bool night);
// Every track's tiles as the game's sky records ask for them (tracks 0 to 12).
std::vector<r2build::Entry> AllEntries();
} // namespace skyart
