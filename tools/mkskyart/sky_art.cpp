// sky_art.cpp -- sky panoramas from integer hashes and float gradients only: a sky gradient
// tinted per letter, clouds and a mountain skyline on the horizon at the rows' seam. A night sky
// for the tracks whose upper row the game draws flat black.
#include "tools/mkskyart/sky_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace skyart
{
namespace
{
constexpr uint32_t kTile = 64;           // texels a side
constexpr float kTexel = 256.0f / kTile; // panorama texels per tile texel

uint32_t Hash(uint32_t x)
{
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Smooth value noise over the panorama, wrapping at 768 texels.
float Noise(float x, float y, uint32_t seed, float cell)
{
  const int cells = static_cast<int>(768.0f / cell);
  const float fx = x / cell, fy = y / cell;
  const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  const float tx = fx - static_cast<float>(ix), ty = fy - static_cast<float>(iy);
  auto at = [&](int cx, int cy)
  {
    const uint32_t wx = static_cast<uint32_t>(((cx % cells) + cells) % cells);
    return static_cast<float>(Hash(wx * 7919U + static_cast<uint32_t>(cy) * 104729U + seed) &
                              0xFFFF) /
           65535.0f;
  };
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
  const float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
  return a + (b - a) * sy;
}

uint8_t Byte(float v)
{
  return static_cast<uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255));
}

// The game draws the upper row of a set that reuses its textures as the lower row mirrored, so
// the panorama's row seam (y = 256) is the horizon and the lower row reads as the sky's
// reflection: both rows take their colour from the height above the horizon, |y - 256|. Sets
// with six tiles of their own are laid out the same way, so every track's sky looks alike.
float Height(float y)
{
  return std::fabs(y - 256.0f);
}

// The height of the skyline's ridges at panorama column x.
float Ridge(float x, uint32_t seed)
{
  return 12.0f + 26.0f * Noise(x, 0.0f, seed + 2, 96.0f) + 10.0f * Noise(x, 0.0f, seed + 3, 24.0f);
}

// The night panorama's colour at texel (x, y): only its lower row is seen, below the horizon,
// since the game draws the upper row flat black: a black skyline at the horizon and a blue glow
// over it fading into the black of the sky above (no stars: the sky above has none to mirror).
void NightColour(uint32_t seed, float x, float y, float* r, float* g, float* b)
{
  const float e = Height(y);
  const float t = std::clamp(1.0f - e / 190.0f, 0.0f, 1.0f);
  const float glow = t * t;
  *r = 6 + 28 * glow;
  *g = 10 + 40 * glow;
  *b = 24 + 96 * glow;
  if (e < Ridge(x, seed))
  {
    *r = 8;
    *g = 12;
    *b = 18;
  }
}

// The panorama's colour at texel (x, y), y down, 0..512.
void Colour(char letter, int set, bool night, float x, float y, uint8_t out[4])
{
  const uint32_t seed = Hash(static_cast<uint32_t>(letter) * 31U + static_cast<uint32_t>(set));
  if (night)
  {
    float r, g, b;
    NightColour(seed, x, y, &r, &g, &b);
    out[0] = Byte(r);
    out[1] = Byte(g);
    out[2] = Byte(b);
    out[3] = 255;
    return;
  }
  const float hue = static_cast<float>(seed % 360U) * 0.017453292f;
  const float e = Height(y);
  // Zenith to horizon: deep to pale, tinted by the letter; set B is the evening.
  const float t = std::clamp(1.0f - e / 256.0f, 0.0f, 1.0f);
  float r = 40 + 150 * t + 30 * std::cos(hue);
  float g = 70 + 130 * t + 30 * std::cos(hue + 2.1f);
  float b = 170 + 70 * t + 20 * std::cos(hue + 4.2f);
  if (set == 1)
  {
    r = r * 0.9f + 60 * t;
    g *= 0.6f;
    b *= 0.7f;
  }
  // Clouds over the same heights in both rows, thinning toward the horizon.
  const float cy = 256.0f - e;
  const float cloud = Noise(x, cy, seed, 48.0f) * 0.6f + Noise(x, cy, seed + 1, 16.0f) * 0.4f;
  const float cover = std::clamp((cloud - 0.55f) * 4.0f, 0.0f, 1.0f) * (1.0f - t * 0.6f);
  r += (245 - r) * cover;
  g += (245 - g) * cover;
  b += (250 - b) * cover;
  // The skyline: distant ridges on the horizon in the haze's blue-grey, darker at their foot.
  const float ridge = Ridge(x, seed);
  if (e < ridge)
  {
    const float d = std::clamp(e / ridge, 0.0f, 1.0f);
    r = 70 + 30 * d + 15 * std::cos(hue + 1.0f);
    g = 85 + 30 * d;
    b = 100 + 30 * d;
  }
  out[0] = Byte(r);
  out[1] = Byte(g);
  out[2] = Byte(b);
  out[3] = 255;
}

r2build::Entry Tile(char letter, int set, bool night, int tile, const std::string& name)
{
  r2build::Texture t;
  t.bytesPerPixel = 4;
  t.width = kTile;
  t.height = kTile;
  const float x0 = static_cast<float>(tile % 3) * 256.0f;
  const float y0 = tile >= 3 ? 0.0f : 256.0f;
  for (uint32_t y = 0; y < kTile; ++y)
    for (uint32_t x = 0; x < kTile; ++x)
    {
      uint8_t c[4];
      Colour(letter, set, night, x0 + (static_cast<float>(x) + 0.5f) * kTexel,
             y0 + (static_cast<float>(y) + 0.5f) * kTexel, c);
      t.pixels.insert(t.pixels.end(), c, c + 4);
    }
  r2build::Entry e;
  e.name = name;
  e.data = r2build::TextureData(t);
  return e;
}
} // namespace

std::vector<r2build::Entry> SetEntries(char letter, int set, bool reuse, bool night)
{
  std::vector<r2build::Entry> out;
  for (int tile = 0; tile < (reuse ? 3 : 6); ++tile)
  {
    std::string name = "T.TSKY__.1.";
    name[1] = letter;
    name[8] = set == 0 ? 'A' : 'B';
    name[10] = static_cast<char>('1' + tile);
    out.push_back(Tile(letter, set, night, tile, name));
  }
  return out;
}

std::vector<r2build::Entry> AllEntries()
{
  // Track letters 0..12 with the game's sky records: two sets on tracks 0, 3 and 5 (both reused),
  // set A reused on every track but 9, and drawn with a flat black upper row on tracks 2, 10
  // and 11, whose lower rows are therefore night skies.
  const char letters[] = "GJVPANYRCLXZM";
  std::vector<r2build::Entry> out;
  for (int t = 0; t < 13; ++t)
  {
    for (r2build::Entry& e : SetEntries(letters[t], 0, t != 9, t == 2 || t == 10 || t == 11))
      out.push_back(std::move(e));
    if (t == 0 || t == 3 || t == 5)
      for (r2build::Entry& e : SetEntries(letters[t], 1, true, false))
        out.push_back(std::move(e));
  }
  return out;
}
} // namespace skyart
