// kesh_movie.cpp -- the intro movie (see kesh_movie.h): a road at dusk running toward the
// viewer under a low sun, a car riding it, the game's bands sweeping in; faded in and out.
#include "tools/mkkeshdata/kesh_movie.h"

#include <algorithm>
#include <cmath>

namespace kesh_movie
{
namespace
{
constexpr double PI = 3.141592653589793;
constexpr int SOUND_RATE = 48000;

struct Rgb
{
  double r, g, b;
};
Rgb Mix(Rgb a, Rgb b, double t)
{
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void Put(std::vector<uint8_t>& px, int width, int x, int y, Rgb c, double fade)
{
  uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 3];
  p[0] = uint8_t(std::clamp(c.r * fade, 0.0, 255.0));
  p[1] = uint8_t(std::clamp(c.g * fade, 0.0, 255.0));
  p[2] = uint8_t(std::clamp(c.b * fade, 0.0, 255.0));
}

void Word(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    out.push_back(uint8_t(v >> (8 * i)));
}
} // namespace

const std::vector<Cut>& Cuts()
{
  static const std::vector<Cut> cuts = {{"kesh7316.pss", 640, 448, 30000, 1001, 60},
                                        {"kesh7316_pal.pss", 512, 512, 25, 1, 50}};
  return cuts;
}

const Cut* FindCut(const std::string& name)
{
  for (const Cut& c : Cuts())
    if (name == c.name)
      return &c;
  return nullptr;
}

std::vector<uint8_t> Picture(const Cut& cut, int n)
{
  const int w = cut.width, h = cut.height;
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
  const double t = double(n) / double(cut.pictures); // 0 .. 1 over the movie
  const int edge = std::max(1, cut.pictures / 6);
  const double fade = std::min({1.0, double(n + 1) / edge, double(cut.pictures - n) / edge});
  const double horizon = h * 0.42;
  const Rgb skyTop{20, 24, 70}, skyLow{240, 120, 50}, ground{24, 52, 30}, road{58, 58, 64};
  const double sunX = w * 0.5, sunY = horizon - h * 0.02, sunR = h * 0.09;
  // The car sways across the road as it drives.
  const double carX = w * (0.5 + 0.08 * std::sin(2 * PI * t * 1.5));
  const double carY = h * 0.80, carW = w * 0.16, carH = h * 0.09;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      Rgb c;
      if (y < horizon)
      {
        c = Mix(skyTop, skyLow, std::pow(double(y) / horizon, 1.6));
        const double d = std::hypot(x - sunX, y - sunY);
        if (d < sunR)
          c = Mix(c, Rgb{255, 220, 120}, std::min(1.0, (sunR - d) / 3.0));
      }
      else
      {
        const double below = (y - horizon) / (h - horizon); // 0 at the horizon, 1 at the bottom
        const double depth = 1.0 / std::max(below, 1e-3);
        c = Mix(Rgb{90, 60, 50}, ground, std::min(1.0, below * 4));
        const double half = w * 0.45 * below + w * 0.01;
        const double dx = std::fabs(x - w * 0.5);
        if (dx < half)
        {
          c = road;
          // Dashes down the middle and the road's edge lines, running toward the viewer.
          const bool dash = std::fmod(depth * 2.0 + t * 24.0, 2.0) < 1.0;
          if ((dx < half * 0.03 && dash) || (dx > half * 0.92 && dx < half * 0.96))
            c = Rgb{230, 230, 210};
        }
        c = Mix(c, Rgb{120, 70, 60}, std::max(0.0, 0.5 - below * 3));
      }
      // The car: a red body over a dark cabin and four black wheels.
      const double cx = x - carX, cy = y - carY;
      if (std::fabs(cx) < carW / 2 && cy > -carH / 2 && cy < carH / 2)
        c = cy < -carH / 6 && std::fabs(cx) < carW * 0.32 ? Rgb{30, 30, 40} : Rgb{200, 30, 30};
      if (cy > carH / 3 && cy < carH * 0.7 && std::fabs(std::fabs(cx) - carW * 0.36) < carW * 0.09)
        c = Rgb{12, 12, 12};
      // The bands sweep in from the left over the top of the picture.
      const double reach = w * std::min(1.0, t * 1.6);
      if (x < reach && ((y > h * 0.08 && y < h * 0.12) || (y > h * 0.14 && y < h * 0.16)))
        c = y < h * 0.13 ? Rgb{250, 200, 40} : Rgb{40, 140, 250};
      Put(px, w, x, y, c, fade);
    }
  return px;
}

std::vector<uint8_t> SoundWav(const Cut& cut)
{
  const size_t frames =
      size_t(std::llround(double(cut.pictures) * cut.fpsDen / cut.fpsNum * SOUND_RATE));
  std::vector<uint8_t> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  Word(out, uint32_t(36 + frames * 4), 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Word(out, 16, 4);
  Word(out, 1, 2); // PCM
  Word(out, 2, 2);
  Word(out, SOUND_RATE, 4);
  Word(out, SOUND_RATE * 4, 4);
  Word(out, 4, 2);
  Word(out, 16, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Word(out, uint32_t(frames * 4), 4);
  // An engine's rising note under a steady chord.
  for (size_t i = 0; i < frames; ++i)
  {
    const double s = double(i) / SOUND_RATE, u = double(i) / double(frames);
    const double engine = std::sin(2 * PI * (70.0 * s + 60.0 * u * s));
    const double chord = std::sin(2 * PI * 220.0 * s) + std::sin(2 * PI * 277.2 * s);
    const double env = std::min({1.0, u * 8, (1 - u) * 8});
    const auto left = int16_t(std::lround(env * (5000 * engine + 2500 * chord)));
    const auto right = int16_t(std::lround(env * (5000 * engine - 2500 * chord)));
    Word(out, uint16_t(left), 2);
    Word(out, uint16_t(right), 2);
  }
  return out;
}
} // namespace kesh_movie
