// select_content.h -- the track and boat selection screens' content for the world file "zq.r2":
// a flat sprite per name of the two screens' load lists over a picture that carries its label,
// the ten flame frames, the boat scene's track (open water round the boats' circle) and its
// water textures, and the pictures the screens load by file: the three lock pictures and the
// class-1 plate's.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/mkloaderdata/canvas.h"
#include "tools/mkr2/r2_builder.h"

namespace zelvoselect
{
// Every distinct name of the two load lists, first appearance first.
std::vector<std::string> ListNames();
// The sprites, their textures, the flame frames and the scene track; leaveOut names objects not
// to write.
std::vector<r2build::Entry> Entries(loaderdata::Fonts& fonts,
                                    const std::vector<std::string>& leaveOut = {});
// The ".tps" files of the entries' textures (drawn through their alpha) and of the pictures
// loaded by file ("twwico__b20_2.tps", "twwico__a20_2.tps", "twwkeysic21_2.tps",
// "twwboas_z20.tps"), by file name.
// The ".tps" files of the entries' 32-bit textures alone (drawn through their alpha).
std::vector<std::pair<std::string, r2build::Bytes>>
TextureTps(const std::vector<r2build::Entry>& entries, std::string* error);
std::vector<std::pair<std::string, r2build::Bytes>>
Tps(loaderdata::Fonts& fonts, const std::vector<r2build::Entry>& entries, std::string* error);
} // namespace zelvoselect
