// truck_world.h -- the truck racer's world files on the R2 builder: "gd3.r2" (directory and
// records, the eleven patched entries at their original sizes), each entry's own file
// ("r2piece\NAME", or "r2tex\NAME" for textures and materials; a patched entry's piece file
// holds it whole, enlarged), the textures' ".tps" pictures under "ps2data\textures\", and the
// demo world that holds every kind of entry and reference the loader handles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkgdf/gdf_builder.h"
#include "tools/mkr2/r2_builder.h"

namespace truckworld
{
using r2build::Bytes;
using r2build::Entry;

// A texture or material entry: the 36-byte descriptor (palette words at 4, format at 12, width
// at 16, height at 20), the palette when paletteWords is not 0; its picture into pictures.
Entry TextureEntry(const std::string& name, uint32_t width, uint32_t height, uint32_t paletteWords,
                   uint32_t seed, std::vector<mkgdf::Input>* pictures);
// The same, its pixels speckled in the browns of wet earth (the trucks' mud overlay).
Entry EarthTextureEntry(const std::string& name, uint32_t width, uint32_t height, uint32_t seed,
                        std::vector<mkgdf::Input>* pictures);
// An object of size data bytes whose first word is first (a repeatable pattern behind it).
Entry DataEntry(const std::string& name, uint32_t size, std::vector<r2build::Reference> refs,
                uint32_t first = 0, uint32_t seed = 1);
// The bytes a patched entry's piece file adds to its size (0 for other names).
uint32_t PatchedBytes(const std::string& name);
// The check value the reader computes (patched sizes).
uint32_t CheckValue(const std::vector<Entry>& entries);
// Every file of the world, for the archive: gd3.r2 and the entries' files (patched entries'
// data as given, the world file holding them shorter by PatchedBytes).
bool Files(const std::vector<Entry>& entries, std::vector<mkgdf::Input>* out, std::string* error);
// The demo track the engine probe flies round: track 0's object, one of the patched entries.
constexpr const char* DEMO_TRACK = "HMTTUNNELH0";
// A generic animation's data object: a directory entry naming each animated part (tag k for
// track k), then the tracks, each a header, its translation keys and its rotation keys (angles
// about x, y and z in 16-bit units).
struct AnimKeyT
{
  int16_t first, end;
  std::array<float, 3> value, change;
};
struct AnimKeyR
{
  int16_t frame, next;
  std::array<float, 3> angles;
};
struct AnimTrack
{
  uint32_t part;
  std::vector<AnimKeyT> moves;
  std::vector<AnimKeyR> turns;
};
Bytes AnimData(const std::vector<AnimTrack>& tracks);
// The demo world's entries, and into pictures the archive's other files (pictures, sample banks).
std::vector<Entry> DemoWorld(std::vector<mkgdf::Input>* pictures);
// The pictures main loads at start-up (the white texture, the menu bar, the controller layouts,
// the pause panel) as ".tps" files.
void MainPictures(std::vector<mkgdf::Input>* pictures);
// The options menu's and the bonus viewer's pictures (panel, arrow, the 31 background frames,
// the viewer's parts, the gallery's thumbnails and tiles) and the card's save icon.
void OptionPictures(std::vector<mkgdf::Input>* pictures);
// The loading screens' ".x16" pictures, plain files of the disc beside the archive (the picture
// loader reads them whole from the disc): "ps2data\\loading\\" and the name.
std::vector<mkgdf::Input> LoadingPictures();
// The whole archive's inputs for the demo world.
std::vector<mkgdf::Input> DemoArchive(std::string* error);
} // namespace truckworld
