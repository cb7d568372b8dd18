// truck_assets.h -- the trucks' own entries of the demo world: the turning tables whose presence
// makes a truck a drone (every truck but two), and the flame frames of one truck's template.
#pragma once

#include <string>
#include <vector>

#include "tools/mkr2/r2_builder.h"

namespace truckassets
{
// The trucks' body meshes, by truck number; a turning table is named after one with "XVD" for
// its first three characters.
extern const char* const BODY_MESHES[16];
// The trucks' sounds data objects, by truck number.
extern const char* const SOUNDS[16];
// A truck's sounds: game-tag headers and entries of categories 0 (three engine layers), 1 (the
// nitro), 3 (two bumps) and 4 (one), and an ignored category 2; sample ids 0x10000 + 256 x truck
// + 16 x category + index.
std::string SoundsText(int truck);
// The trucks without a turning table, so never drones.
constexpr int NO_DRONE[2] = {7, 14};
// The one flame template the world holds frames of, truck 0's: its last character 'Z' asks for
// 36 frames, twelve in each of its three groups.
constexpr const char* FLAME_TEMPLATE = "GVV_RAVFL2Z";
// Frame k's name (0-35): the template with its group (k / 12) and k itself, 0-9 then A-Z.
std::string FlameFrame(int k);
// A turning table: 10 degrees a sample (18 samples a block), four steering levels and four
// speed classes in seven blocks (block c + j for class c at level j), each a circle's arc at
// the block's speed and radius.
r2build::Bytes TurningTable(int truck);
// The entries, added to the world.
void Add(std::vector<r2build::Entry>* world);
} // namespace truckassets
