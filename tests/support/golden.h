// golden.h -- goldens: files a test compares with what the code makes. With UPDATE_GOLDEN set,
// a test writes its golden instead of comparing it (look at every changed one before committing
// it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace golden
{
// PNG I/O (8-bit RGBA, 0xAABBGGRR). Read returns false when the file is missing or unreadable.
bool ReadPng(const std::string& path, uint32_t& w, uint32_t& h, std::vector<uint32_t>& pixels);
bool WritePng(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels);

bool UpdatingGoldens();
// The w x h picture at half its size, each pixel the mean of a 2 x 2 block (an odd last row or
// column dropped): a whole screen's golden at a quarter of the file.
std::vector<uint32_t> Halved(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels);
// How pixels are compared: with or without their alpha bits, and how far a colour channel may be
// off (a picture through the display's filters).
struct PixelMatch
{
  bool alpha = true;
  int tolerance = 0;
  size_t allowance = 0; // pixels that may differ
};
// "" when the w x h pixels match the golden PNG at path (or it was written), else what differs:
// a missing golden, its size, or the differing pixels' count and the first of them.
std::string MatchGoldenPng(const std::string& path, uint32_t w, uint32_t h,
                           const std::vector<uint32_t>& pixels, PixelMatch match = {});
// "" when the text equals the golden file at path (or it was written), else the first line that
// differs.
std::string MatchGoldenText(const std::string& path, const std::string& text);
} // namespace golden
