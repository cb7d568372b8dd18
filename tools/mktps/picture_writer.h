// picture_writer.h -- builds the port layer's picture files from RGBA pixels: ".tps" textures
// (header plus palette and image blocks as ready GS upload packets) and ".x16" 16-bit pictures;
// also reads PNG files for the command-line tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictools
{
// RGBA pixels, 0xAABBGGRR per pixel (the GS's 32-bit order), row after row.
struct Picture
{
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;
};

// A ".tps": 32-bit colour, or with palette8 8-bit indices into a 256-colour palette (at most
// 256 distinct colours, else false). Alpha is halved to the GS's 0-128 scale. swap stores the
// picture transposed with the swap word set; translucent sets the translucent word.
bool MakeTps(const Picture& picture, bool palette8, bool swap, bool translucent,
             std::vector<uint8_t>* out, std::string* error);

// The storage of a ".tps" image: 32-bit colour, 8-bit indices (PSMT8), or 8-bit indices in the
// high byte of 32-bit words (PSMT8H, format 27), both with a 256-colour 32-bit palette.
enum class TpsFormat
{
  Colour32,
  Index8,
  Index8High,
};
bool MakeTps(const Picture& picture, TpsFormat format, bool swap, bool translucent,
             std::vector<uint8_t>* out, std::string* error);

// A ".x16": 64-byte header then 5:5:5:1 pixels (alpha bit set where alpha >= 128).
std::vector<uint8_t> MakeX16(const Picture& picture, bool alpha);

bool ReadPngFile(const std::string& path, Picture* picture, std::string* error);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
} // namespace pictools
