// hud_art.h -- the boat racer's HUD content, computed: the seven gauge sprites (speedometer face
// and needles, boost gauge face, dial, needle and lamp), the speedometer backdrop "THWHUD_BL20",
// its lighter picture "THWHUD_BL21", the twelve digit sprites ("GHWTIME__H0".."GHWTIME__H9", colon,
// full stop), the victory flash glow "G_FGLOWSLHA" with their textures, and font 4 ("THWHUDTLA51",
// "THWHUDTLA52").
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/mkr2/r2_builder.h"

namespace hudart
{
// The sprites, digits, backdrop and glow with their textures (every texture 32-bit, alpha in
// the shape). leaveOut names entries not to write (a test's missing art).
std::vector<r2build::Entry> HudEntries(const std::vector<std::string>& leaveOut = {});
// Font 4's two textures, rendered from the given TrueType fonts; empty with error set when they
// cannot be read.
std::vector<r2build::Entry> Font4(const std::string& ttfRegular, const std::string& ttfBold,
                                  std::string* error);
// The ".tps" files of the textures among entries, keeping their alpha (translucent), by file
// name ("THWHUD_BL20.tps").
std::vector<std::pair<std::string, r2build::Bytes>> Tps(const std::vector<r2build::Entry>& entries,
                                                        std::string* error);
// A flat sprite: a quad over [x0, x1] x [y0, y1] (pixels, y up) showing the whole texture, its
// first row at the top.
r2build::Entry Quad(const std::string& name, const std::string& texture, float x0, float x1,
                    float y0, float y1);
} // namespace hudart
