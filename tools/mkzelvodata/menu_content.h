// menu_content.h -- the boat racer's main menu and volume screen scenes, computed: "optisel.r2"
// and "volsel.r2" (scene layout), each holding its screen's list of flat sprites with a texture
// that carries the sprite's label, and the textures' ".tps" files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/mkloaderdata/canvas.h"
#include "tools/mkr2/r2_builder.h"

namespace zelvomenu
{
// The sprite names of each screen's load list, in list order.
const std::vector<std::string>& MainMenuNames();
const std::vector<std::string>& VolumeNames();
// A screen's scene entries (sprites and their textures); leaveOut names sprites not to write.
std::vector<r2build::Entry> SceneEntries(loaderdata::Fonts& fonts,
                                         const std::vector<std::string>& names,
                                         const std::vector<std::string>& leaveOut = {});
// A scene file's bytes; empty with error set when it cannot be built.
r2build::Bytes SceneFile(const std::vector<r2build::Entry>& entries, std::string* error);
// The ".tps" files of a scene's textures, by file name.
std::vector<std::pair<std::string, r2build::Bytes>> Tps(const std::vector<r2build::Entry>& entries,
                                                        std::string* error);

// Shared with the selection screens' content: a flat sprite's quad of w x h pixels centred on the
// origin (the texture's first row at the top), a canvas as a 32-bit texture entry, and a label
// centred across a canvas.
r2build::Mesh QuadMesh(const std::string& texture, float w, float h);
r2build::Entry TextureEntry(const std::string& name, const loaderdata::Canvas& canvas);
void Label(loaderdata::Canvas& c, loaderdata::Fonts& fonts, const std::string& text, float y,
           int pixels, const loaderdata::Rgba& colour);
} // namespace zelvomenu
