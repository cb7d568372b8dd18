// truck_assets.h -- the trucks' own entries of the demo world: the turning tables whose presence
// makes a truck a drone (every truck but two), the flame frames of one truck's template, the
// racer tags and the carried items' frames.
#pragma once

#include <string>
#include <vector>

#include "tools/mkgdf/gdf_builder.h"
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
// The racer tag textures (game mode 0; the others) and the carried items' frame templates:
// the flag's last character asks for twelve frames, the bomb's for one.
constexpr const char* TAG_TEXTURES[2] = {"TGTAGTEAM20", "TW_RTAG_A20"};
constexpr const char* FLAG_TEMPLATE = "GGF_FLAG_HB";
constexpr const char* BOMB_TEMPLATE = "GGTBOMBERH0";
constexpr int FLAG_FRAMES = 12;
// Frame k of a carried item: the template with its last character the k-th base-36 digit.
std::string CarriedFrame(const char* base, int k);
// A truck's turning table object, as tools/mkturntables recorded it from the truck's physics
// (tools/mkturntables/turn_recorder.h: 3 degrees a sample, four levels, four speed classes, block
// c x 4 + j for class c at level j); empty outside 0-15.
r2build::Bytes TurningTable(int truck);
// The entries, added to the world.
void Add(std::vector<r2build::Entry>* world, std::vector<mkgdf::Input>* pictures);
} // namespace truckassets
