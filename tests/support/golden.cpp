// golden.cpp -- the goldens' comparison and update, and the PNG files they are kept in.
#include "tests/support/golden.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <png.h>
#include <sstream>

namespace golden
{
// The width and height are set from the header before the pixels are decoded, so a false return
// can still leave w, h and pixels changed; callers use them only on true.
bool ReadPng(const std::string& path, uint32_t& w, uint32_t& h, std::vector<uint32_t>& pixels)
{
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str()))
    return false;
  img.format = PNG_FORMAT_RGBA;
  w = img.width;
  h = img.height;
  // One uint32_t a pixel matches the four bytes of PNG_FORMAT_RGBA. The product is taken in size_t
  // so that a large picture does not wrap at 32 bits.
  pixels.assign(static_cast<size_t>(w) * h, 0);
  const bool ok = png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

// The row stride of 0 means rows packed without gaps, so pixels must hold at least w * h values.
bool WritePng(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels)
{
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&img, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

bool UpdatingGoldens()
{
  const char* v = std::getenv("UPDATE_GOLDEN");
  // Unset, empty and exactly "0" mean compare; any other value, "no" included, means update.
  return v && *v && std::strcmp(v, "0") != 0;
}

std::vector<uint32_t> Halved(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels)
{
  std::vector<uint32_t> out(size_t{w / 2} * (h / 2));
  for (uint32_t y = 0; y < h / 2; y++)
    for (uint32_t x = 0; x < w / 2; x++)
    {
      uint32_t v = 0;
      for (int shift = 0; shift < 32; shift += 8)
      {
        uint32_t sum = 0;
        for (uint32_t dy = 0; dy < 2; dy++)
          for (uint32_t dx = 0; dx < 2; dx++)
            sum += (pixels[size_t{2 * y + dy} * w + 2 * x + dx] >> shift) & 0xFF;
        // Adding 2 rounds to nearest: channel values 1, 2, 2, 2 sum to 7 and give (7 + 2) / 4 = 2.
        // Four times 255 gives 1022 / 4 = 255, so a channel never carries into the next.
        v |= ((sum + 2) / 4) << shift;
      }
      out[size_t{y} * (w / 2) + x] = v;
    }
  return out;
}

namespace
{
bool WriteGoldenFolder(const std::string& path)
{
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty())
    std::filesystem::create_directories(folder, ec);
  // The error code decides, not the call's result, since create_directories returns false for a
  // folder that already exists.
  return !ec;
}

bool Matches(uint32_t got, uint32_t want, const PixelMatch& m)
{
  // Alpha is the top byte, so stopping at 24 leaves it out.
  for (int shift = 0; shift < (m.alpha ? 32 : 24); shift += 8)
  {
    const int a = static_cast<int>((got >> shift) & 0xFF),
              b = static_cast<int>((want >> shift) & 0xFF);
    if (a - b > m.tolerance || b - a > m.tolerance)
      return false;
  }
  return true;
}
} // namespace

std::string MatchGoldenPng(const std::string& path, uint32_t w, uint32_t h,
                           const std::vector<uint32_t>& pixels, PixelMatch match)
{
  if (UpdatingGoldens())
    return WriteGoldenFolder(path) && WritePng(path, w, h, pixels) ? "" : "cannot write " + path;
  uint32_t gw = 0, gh = 0;
  std::vector<uint32_t> want;
  if (!ReadPng(path, gw, gh, want))
    return "missing golden " + path + " (UPDATE_GOLDEN=1 makes it)";
  // Equal sizes here keep want[i] in range in the loop below.
  if (gw != w || gh != h || pixels.size() != want.size())
    return path + " is " + std::to_string(gw) + " x " + std::to_string(gh) + ", the picture " +
           std::to_string(w) + " x " + std::to_string(h);
  size_t differing = 0, first = 0;
  // The count goes up only on a mismatch, and the old count of 0 marks the first one.
  for (size_t i = 0; i < pixels.size(); i++)
    if (!Matches(pixels[i], want[i], match) && differing++ == 0)
      first = i;
  if (differing <= match.allowance)
    return "";
  char text[96];
  // Pixels are in row order: with w = 640, index 1283 is (3,2).
  std::snprintf(text, sizeof text, "; the first at (%zu,%zu) is 0x%08X, golden 0x%08X", first % w,
                first / w, pixels[first], want[first]);
  return std::to_string(differing) + " pixels differ from " + path + text;
}

std::string MatchGoldenText(const std::string& path, const std::string& text)
{
  if (UpdatingGoldens())
    return WriteGoldenFolder(path) && (std::ofstream(path) << text) ? "" : "cannot write " + path;
  std::ifstream in(path);
  if (!in)
    return "missing golden " + path + " (UPDATE_GOLDEN=1 makes it)";
  std::stringstream want;
  want << in.rdbuf();
  if (want.str() == text)
    return "";
  std::istringstream a(want.str()), b(text);
  // Both strings outlive each pass: when the texts differ only in a final newline, a getline on a
  // stream already at its end leaves its string as it was, and that difference ends the loop.
  std::string la, lb;
  for (int line = 1;; ++line)
  {
    // Both lines are read before the test, so the two streams stay in step; ga != gb catches the
    // text that ends first.
    const bool ga = static_cast<bool>(std::getline(a, la)),
               gb = static_cast<bool>(std::getline(b, lb));
    if (ga != gb || la != lb)
      return path + ":" + std::to_string(line) + ": golden \"" + (ga ? la : "(end)") +
             "\", made \"" + (gb ? lb : "(end)") + "\"";
  }
}
} // namespace golden
