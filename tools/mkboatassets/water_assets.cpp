// water_assets.cpp -- the water's generated textures: 32 frames of moving ripples for the water
// surface and the four waterfall textures (sheet, first edge, last edge, mist), named as the
// track's water texture loading asks for them. Integer arithmetic and a fixed table only: two
// runs build the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkboatassets/boatassets_builder.h"

namespace boatassets
{
namespace
{
// A 64-step sine table in -64..64.
int Wave(int i)
{
  static const int kQuarter[17] = {0,  6,  12, 19, 24, 30, 36, 41, 45,
                                   49, 53, 56, 59, 61, 63, 64, 64};
  i &= 63;
  if (i < 16)
    return kQuarter[i];
  if (i < 32)
    return kQuarter[32 - i];
  if (i < 48)
    return -kQuarter[i - 32];
  return -kQuarter[64 - i];
}

uint8_t Clamp(int v)
{
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

r2build::Entry TextureEntry(const std::string& name, const r2build::Texture& t)
{
  r2build::Entry e;
  e.name = name;
  e.data = r2build::TextureData(t);
  return e;
}
} // namespace

r2build::Texture WaterFrameTexture(int frame)
{
  r2build::Texture t;
  t.bytesPerPixel = 4;
  t.width = t.height = WATER_TEXTURE_SIZE;
  for (int y = 0; y < WATER_TEXTURE_SIZE; ++y)
    for (int x = 0; x < WATER_TEXTURE_SIZE; ++x)
    {
      // Two ripple trains across each other, one step a frame; the texture tiles.
      const int s = Wave(2 * x + y + 2 * frame) + Wave(x - 2 * y + 3 * frame) / 2;
      const int crest = s > 70 ? 2 * (s - 70) : 0;
      t.pixels.insert(t.pixels.end(), {Clamp(30 + s / 4 + crest), Clamp(90 + s / 3 + crest),
                                       Clamp(150 + s / 3 + crest), 255});
    }
  return t;
}

r2build::Texture WaterfallTexture(int kind)
{
  r2build::Texture t;
  t.bytesPerPixel = 4;
  t.width = t.height = WATER_TEXTURE_SIZE;
  for (int y = 0; y < WATER_TEXTURE_SIZE; ++y)
    for (int x = 0; x < WATER_TEXTURE_SIZE; ++x)
    {
      if (kind == 3)
      {
        // A soft round puff, white, fading out at its rim.
        const int dx = 2 * x - 31, dy = 2 * y - 31, r2 = dx * dx + dy * dy;
        const int a = r2 >= 1024 ? 0 : 200 * (1024 - r2) / 1024 + Wave(3 * x + 5 * y) / 8;
        t.pixels.insert(t.pixels.end(), {240, 245, 250, Clamp(a)});
        continue;
      }
      // Falling streaks: bright lines down the sheet, foamier towards the edges.
      const int streak = Wave(5 * x + Wave(y * 2) / 16) + Wave(11 * x) / 2;
      int foam = 0;
      if (kind == 1)
        foam = 4 * (WATER_TEXTURE_SIZE - 1 - x);
      else if (kind == 2)
        foam = 4 * x;
      const int v = 150 + streak / 2 + foam / 2;
      t.pixels.insert(t.pixels.end(),
                      {Clamp(v - 20), Clamp(v + 5), Clamp(v + 40), Clamp(170 + foam / 3)});
    }
  return t;
}

std::string WaterFrameName(char first, char second, int frame)
{
  std::string name = "T.TWAT1...0";
  name[1] = first;
  name[7] = static_cast<char>('0' + frame / 10);
  name[8] = static_cast<char>('0' + frame % 10);
  name[9] = second;
  return name;
}

std::string WaterfallTextureName(char first, int kind)
{
  std::string name = "T.TWATR_W..";
  name[1] = first;
  name[9] = "2220"[kind];
  name[10] = static_cast<char>('0' + kind);
  return name;
}

std::vector<r2build::Entry> WaterEntries(char first, char second)
{
  std::vector<r2build::Entry> out;
  for (int k = 0; k < WATER_FRAMES; ++k)
    out.push_back(TextureEntry(WaterFrameName(first, second, k), WaterFrameTexture(k)));
  for (int j = 0; j < 4; ++j)
    out.push_back(TextureEntry(WaterfallTextureName(first, j), WaterfallTexture(j)));
  return out;
}
} // namespace boatassets
