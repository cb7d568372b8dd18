// hiscore_content.h -- the high-score scene's content for the world file "zq.r2": the mode's
// sprites that the selection screens do not already carry (a flat quad per name over a picture
// with its label), a title plate per track, the table's boat models (the craft's player hulls
// under the model names), the floating font's 47 letter meshes (slabs lying on the water, the
// glyph on top, all from one atlas texture), the scene's water (an open lake round the
// alphabet and the table) and track 3's water textures.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/mkloaderdata/canvas.h"
#include "tools/mkr2/r2_builder.h"

namespace zelvohiscore
{
// The letter slabs' size at scale 1 (x across, z from the glyph's foot to its head).
constexpr float LETTER_WIDTH = 18.0f, LETTER_DEPTH = 22.0f, LETTER_HEIGHT = 3.0f;
// The slab's underside over the mesh's origin.
constexpr float LETTER_KEEL = 5.0f;
// The atlas: 8 x 8 cells of 32 pixels, cell i the glyph of letter mesh i, the last one plain.
constexpr int ATLAS_CELLS = 8, ATLAS_CELL = 32;
inline constexpr const char* LETTER_ATLAS = "TWWHISCFNT0";

// craft: the craft's entries (boatassets::Entries()), whose player hulls the boat models copy.
// leaveOut names objects not to write.
std::vector<r2build::Entry> Entries(loaderdata::Fonts& fonts,
                                    const std::vector<r2build::Entry>& craft,
                                    const std::vector<std::string>& leaveOut = {});
// The letter mesh of character c (a row of the floating font).
r2build::Mesh LetterMesh(int index);
} // namespace zelvohiscore
