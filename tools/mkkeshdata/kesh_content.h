// kesh_content.h -- the car racer's generated data: one file for every row of the game file
// table, deterministic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkcarsets/object_builder.h"
#include "tools/mkcarsets/set_builder.h"

namespace kesh_content
{
using Bytes = std::vector<uint8_t>;

// The bytes of the file of a table row.
Bytes FileBytes(int fileIndex);
// The textures of a set row's ".tdd"/".tdi" pair, one for each picture name of the set; none
// for the rows of raw bytes.
std::vector<carset::Texture> SetTextures(int fileIndex);
// The objects of a set row's ".odd"/".odi" pair: for every model one object a level of detail,
// named like the model (coarser meshes at each level); none for rows without models.
carset::ObjectSet SetObjects(int fileIndex);
// The meshes of one level of car type `car`'s part model `part` (kesh_cars.cpp): its hull,
// cabin (in `glass`), belt and feature, or the part's own piece, in the car's axes.
std::vector<carset::Mesh> CarPartMeshes(int car, int part, int level, const uint8_t colour[4],
                                        const std::string& texture, const std::string& glass);
// The UI pictures under "PS2TEX\\pm\\": the names that keep normal blending and others.
std::vector<carset::Texture> UiPictures();
// The track whose four sets (track, worlds, road, path) are the largest: its track index.
constexpr int LARGEST_TRACK = 5;

// The sixteen fonts (kesh_fonts.cpp): font f's texture set is row 8 + f, its glyph file row
// 24 + f.
constexpr int FONT_FILE_COUNT = 16;
constexpr int RES_FIRST_FONT_DATA = 24;
carset::Set FontTextureSet(int font);
std::vector<carset::Texture> FontTextures(int font);
Bytes FontGlyphFile(int font);
// The message file of a language 0-5 (kesh_messages.cpp).
Bytes MessageFile(int language);
} // namespace kesh_content
