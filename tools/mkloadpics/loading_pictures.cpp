// loading_pictures.cpp -- the loading-screen pictures (see loading_pictures.h).
#include "tools/mkloadpics/loading_pictures.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace loadpics
{
// The position of a name matters: LoadingPictures passes it to Hint, which derives the colour and
// the lower bar's length from it. The loop there runs to a literal 5, so a longer list needs that
// changed too.
const char* const HINTS[5] = {"finish_easy", "finish_mid", "finish_hard", "finish_next",
                              "all_tracks_unlocked"};

namespace
{
using Shade = std::function<uint16_t(int x, int y)>;

// Calls shade once per pixel, row by row from the top, so a painter needs only its own coordinates
// and no state.
std::vector<uint8_t> Make(int w, int h, uint8_t flags, const Shade& shade)
{
  std::vector<uint16_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * w + x] = shade(x, y);
  return X16(w, h, flags, pixels);
}

// A colour of the wheel for an index: distinct neighbours.
void Hue(int index, int* r, int* g, int* b)
{
  // The smallest channel is 40, exactly what the second round subtracts, so no result goes
  // negative. Index 9 takes entry 1, {240, 180, 40}, and gives 200, 140, 0.
  static const int wheel[8][3] = {{230, 70, 40},  {240, 180, 40}, {120, 210, 60}, {40, 190, 170},
                                  {50, 120, 230}, {140, 80, 220}, {220, 70, 160}, {200, 200, 200}};
  const int* c = wheel[index % 8];
  const int shade = index >= 8 ? 40 : 0;
  *r = c[0] - shade;
  *g = c[1] - shade;
  *b = c[2] - shade;
}

uint16_t Boot(int x, int y)
{
  // Sky above the horizon at row 180, water below with wave bands.
  if (y < 180)
    return Pixel(40 + y / 4, 90 + y / 3, 170 + y / 6);
  const int wave = static_cast<int>(12.0 * std::sin((x + 3 * y) * 0.05) + 6.0 * std::sin(y * 0.3));
  return Pixel(10, 60 + wave + (y - 180) / 8, 120 + wave);
}

uint16_t Logo(int x, int y)
{
  // A diamond with a hole in a 160 x 64 frame; outside it transparent (0).
  const int dx = std::abs(x - 80), dy = std::abs(y - 32);
  // Halving dx makes the diamond twice as wide as high: d stays within 30 up to 61 pixels sideways
  // but only 30 up or down.
  const int d = dx / 2 + dy;
  if (d > 30 || d < 12)
    return 0;
  return Pixel(250, 220 - d * 3, 60);
}

uint16_t Press(int x, int y)
{
  // Letter-like blocks on a dark band.
  const bool block = (x / 12) % 2 == 0 && y > 6 && y < 26 && x > 16 && x < 240;
  return block ? Pixel(255, 255, 255) : Pixel(20, 20, 30);
}

uint16_t Track(int index, int x, int y)
{
  int r, g, b;
  Hue(index, &r, &g, &b);
  // index + 1 light bars across, so the strip tells its track.
  const int bars = index + 1;
  const bool bar = y > 20 && y < 90 && x < bars * 36 && x % 36 < 24;
  if (bar)
    return Pixel(255, 255, 255);
  // Multiplying before dividing keeps the integer fade alive; (110 - y / 2) / 110 alone would be 0
  // from row 2 on. The bottom row, 109, keeps 56/110 of the colour.
  return Pixel(r * (110 - y / 2) / 110, g * (110 - y / 2) / 110, b * (110 - y / 2) / 110);
}

uint16_t Boat(int index, int x, int y)
{
  int r, g, b;
  Hue(index + 3, &r, &g, &b);
  // A hull: a wedge on a water line, longer for the higher numbers.
  const int length = 200 + index * 20;
  // Keeps the hull centred in the 512-pixel picture: boat 0 is 200 long and starts at 156, and
  // each further number adds 10 pixels per side.
  const int left = 256 - length / 2;
  // The 110 - y term slants the left end, from 49 pixels in at row 61 to 1 at row 109.
  const bool hull = y > 60 && y < 110 && x > left + (110 - y) && x < left + length;
  const bool cabin = y > 35 && y <= 60 && x > left + length / 3 && x < left + length / 2 + 20;
  if (hull)
    return Pixel(r, g, b);
  if (cabin)
    return Pixel(230, 230, 230);
  return y >= 110 ? Pixel(20, 60 + (y - 110), 120) : Pixel(60, 110, 180);
}

uint16_t Hint(int index, int x, int y)
{
  int r, g, b;
  Hue(index * 2 + 1, &r, &g, &b);
  const bool line = (y > 30 && y < 50) || (y > 70 && y < 90 && x < 300 + index * 40);
  return line ? Pixel(r, g, b) : Pixel(15, 15, 25);
}
} // namespace

// Little-endian layout: width at 0, height at 2, pixel byte count at 4, flags at 8, zeros up to
// 64, then the pixels. The count comes from the vector and is not checked against width x height.
// A 160 x 64 picture stores 20480 and fills 20544 bytes.
std::vector<uint8_t> X16(int width, int height, uint8_t flags, const std::vector<uint16_t>& pixels)
{
  std::vector<uint8_t> out(64 + pixels.size() * 2, 0);
  const auto w = static_cast<uint16_t>(width), h = static_cast<uint16_t>(height);
  const auto bytes = static_cast<uint32_t>(pixels.size() * 2);
  out[0] = static_cast<uint8_t>(w);
  out[1] = static_cast<uint8_t>(w >> 8);
  out[2] = static_cast<uint8_t>(h);
  out[3] = static_cast<uint8_t>(h >> 8);
  for (int i = 0; i < 4; ++i)
    out[4 + i] = static_cast<uint8_t>(bytes >> (8 * i));
  out[8] = flags;
  for (size_t i = 0; i < pixels.size(); ++i)
  {
    out[64 + 2 * i] = static_cast<uint8_t>(pixels[i]);
    out[64 + 2 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
  }
  return out;
}

uint16_t Pixel(int red, int green, int blue, bool opaque)
{
  // Clamping comes first because a larger value would spill into the next channel's five bits.
  // Opaque (250, 184, 60) becomes 31, 23, 7 and packs to 0x9EFF.
  auto c = [](int v) { return static_cast<uint16_t>((v < 0 ? 0 : v > 255 ? 255 : v) >> 3); };
  return static_cast<uint16_t>(c(red) | c(green) << 5 | c(blue) << 10 | (opaque ? 0x8000 : 0));
}

std::vector<Picture> LoadingPictures()
{
  std::vector<Picture> out;
  out.push_back({"zelvo_default", Make(640, 448, 0, Boot)});
  out.push_back({"vxlogo00", Make(160, 64, 1, Logo)});
  out.push_back({"pressstart", Make(256, 32, 0, Press)});
  for (int t = 0; t < TRACKS; ++t)
    out.push_back({"track_" + std::to_string(t),
                   Make(512, 110, 0, [t](int x, int y) { return Track(t, x, y); })});
  for (int b = 0; b < BOATS; ++b)
    out.push_back({"boat_" + std::to_string(b),
                   Make(512, 155, 0, [b](int x, int y) { return Boat(b, x, y); })});
  for (int i = 0; i < 5; ++i)
    out.push_back({HINTS[i], Make(512, 135, 0, [i](int x, int y) { return Hint(i, x, y); })});
  return out;
}

// Draws the whole set on each call and copies out the match. An unknown name comes back with empty
// data, which is the only sign of failure.
Picture LoadingPicture(const std::string& name)
{
  for (Picture& p : LoadingPictures())
    if (p.name == name)
      return p;
  return {name, {}};
}
} // namespace loadpics
