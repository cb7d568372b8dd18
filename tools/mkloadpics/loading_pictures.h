// loading_pictures.h -- the boat racer's loading-screen pictures, computed: the default boot
// picture "zelvo_default", the studio logo "vxlogo00" (with alpha), "pressstart", the thirteen
// track strips "track_%d", the thirteen boat strips "boat_%d" and the five hints, as ".x16"
// files (a 64-byte header, then 16-bit pixels: red in bits 0-4, green 5-9, blue 10-14, alpha 15).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loadpics
{
struct Picture
{
  std::string name; // without folder and extension
  std::vector<uint8_t> bytes;
};

constexpr int TRACKS = 13;
constexpr int BOATS = 13;
extern const char* const HINTS[5];

// A ".x16" file of w x h pixels (row-major, top row first); flags bit 0: the picture has alpha.
std::vector<uint8_t> X16(int width, int height, uint8_t flags, const std::vector<uint16_t>& pixels);
// A 16-bit pixel from 8-bit channels (alpha set when `opaque`).
uint16_t Pixel(int red, int green, int blue, bool opaque = true);

// Every loading picture, the same bytes on every run.
std::vector<Picture> LoadingPictures();
// One of them by name; empty bytes for a name not among them.
Picture LoadingPicture(const std::string& name);
} // namespace loadpics
