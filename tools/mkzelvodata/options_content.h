// options_content.h -- the port options menu's pictures, computed: its panel and arrow, the 31
// frames of its animated background ("op\back0000" to "op\back0030"), and the bonus viewer's
// panels, tabs, frame, scroll parts, hint bar and its two gallery pictures with their tiles.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/mkloaderdata/canvas.h"

namespace zelvooptions
{
// Each picture by its texture name ("\" in a name is a folder of ps2data\textures).
std::vector<std::pair<std::string, loaderdata::Canvas>> Pictures(loaderdata::Fonts& fonts);
} // namespace zelvooptions
