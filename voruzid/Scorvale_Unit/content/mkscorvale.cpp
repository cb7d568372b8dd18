// mkscorvale -- makes the top-down racer's graphics and samples: 8 x 8 playfield tiles and
// 16 x 8 object tiles of one byte a pixel (the byte is the pen XOR 15), and one short tone for
// each sample the sound table names. Usage: mkscorvale <output folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
bool Write(const std::string& path, const std::vector<uint8_t>& data)
{
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr)
    return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

void Put16(std::vector<uint8_t>& b, uint32_t v)
{
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// 16-bit mono samples at 22,050 Hz without a header (the archive's directory carries the
// format): a fifth of a second of a tone that falls in level.
std::vector<uint8_t> Tone(double hertz)
{
  const uint32_t rate = 22050, count = rate / 5;
  std::vector<uint8_t> b;
  for (uint32_t i = 0; i < count; ++i)
  {
    const double level = 12000.0 * (1.0 - static_cast<double>(i) / count);
    const double v = level * std::sin(2.0 * 3.14159265358979 * hertz * i / rate);
    Put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
  }
  return b;
}

// The same length of noise through a falling level (the crash and the grass's rumble), from a
// fixed seed so every build makes the same bytes.
std::vector<uint8_t> Noise(double seconds, double level)
{
  const uint32_t rate = 22050, count = static_cast<uint32_t>(rate * seconds);
  std::vector<uint8_t> b;
  uint32_t seed = 0x1234567u;
  for (uint32_t i = 0; i < count; ++i)
  {
    seed = seed * 1103515245u + 12345u;
    const double v = level * (1.0 - static_cast<double>(i) / count) *
                     (static_cast<double>((seed >> 16) & 0x7FFF) / 16384.0 - 1.0);
    Put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
  }
  return b;
}

// The speckled pens of grass and road at (x, y) of a tile; `shift` moves the grass's speckle for
// its second tile, which the program lays on every other row.
uint32_t GrassPen(uint32_t x, uint32_t y, uint32_t shift)
{
  const uint32_t u = (x + shift) & 7;
  if ((u * 5 + y * 3) % 7 == 0)
    return 3;
  if ((u * 3 + y * 5 + 2) % 11 == 0)
    return 1;
  return 2;
}

uint32_t RoadPen(uint32_t x, uint32_t y)
{
  if ((x * 3 + y * 5) % 7 == 0)
    return 6;
  if ((x * 5 + y * 2) % 13 == 0)
    return 7;
  return 5;
}

// The pen of a kerb tile at (x, y): `kind` 0-5 is the left edge straight on, the right edge
// straight on, the left edge bending right, bending left, the right edge bending right,
// bending left. The road's side of the edge is road, the other grass, the kerb a band along it.
uint32_t EdgePen(int kind, int x, int y, uint32_t kerb)
{
  // Below 0 grass, 0-2 kerb, more road: the straight kerbs are x 0-2 and x 5-7; a bending edge
  // crosses the tile, its grass up and left, down and left, down and right, up and right.
  const int sides[6] = {x, 7 - x, x + y - 7, x - y - 1, 6 - x - y, y - x};
  const int side = sides[kind];
  if (side < 0)
    return GrassPen(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0);
  if (side < 3)
    return kerb;
  return RoadPen(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

// Digits 0-9 in 5 x 7 dots, one row a byte (bit 4 leftmost), then a blank.
constexpr uint8_t kDigits[11][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {},
};

// Letters A-Z in the same form.
constexpr uint8_t kLetters[26][7] = {
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11},
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},
};
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: mkscorvale <output folder>\n");
    return 2;
  }
  const std::string out = argv[1];
  // Playfield: 0x3000 tiles (a map code with bit 12 reaches 0x2FFF in bank 1). The track's, in
  // colour group 0's pens: 0 and 19 grass, 1 road, 2 the centre line's dash (pen 9: in front of
  // plain objects), 3-8 the kerbs in red and 11-16 in white (as `EdgePen`'s kinds), 17 the start
  // line's chequers, 18 a bush; 0x30-0x39 the digits and 0x41-0x5A the letters (pen 15 on pen 1)
  // and 0x3A the blank of the program's status row; 0x1000 and 0x2000 the tile bank's mark ("0"
  // and "1": the map code 0x1000 draws one or the other by the bank); the rest a pattern by
  // number so every code draws something.
  std::vector<uint8_t> pf(0x3000 * 64);
  for (uint32_t t = 0; t < 0x3000; ++t)
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x)
      {
        uint32_t pen;
        if (t == 0 || t == 19)
          pen = GrassPen(x, y, t == 0 ? 0 : 4);
        else if (t == 1)
          pen = RoadPen(x, y);
        else if (t == 2)
          pen = x >= 3 && x < 5 ? 9 : RoadPen(x, y);
        else if ((t >= 3 && t <= 8) || (t >= 11 && t <= 16))
          pen = EdgePen(static_cast<int>(t >= 11 ? t - 11 : t - 3), static_cast<int>(x),
                        static_cast<int>(y), t >= 11 ? 9 : 8);
        else if (t == 17)
          pen = ((x >> 2) ^ (y >> 2)) & 1 ? 9 : 13;
        else if (t == 18)
        {
          const int dx = 2 * static_cast<int>(x) - 7, dy = 2 * static_cast<int>(y) - 7;
          const int r2 = dx * dx + dy * dy; // four times the squared distance from the middle
          pen = r2 > 60 ? GrassPen(x, y, 0) : r2 > 30 ? 10 : dx + dy < -4 ? 12 : 11;
        }
        else if ((t >= 0x30 && t <= 0x3A) || t == 0x1000 || t == 0x2000)
        {
          const uint32_t digit = t == 0x1000 ? 0 : t == 0x2000 ? 1 : t - 0x30;
          pen = x >= 1 && x < 6 && y < 7 && (kDigits[digit][y] >> (5 - x) & 1) ? 15 : 1;
        }
        else if (t >= 0x41 && t <= 0x5A)
          pen = x >= 1 && x < 6 && y < 7 && (kLetters[t - 0x41][y] >> (5 - x) & 1) ? 15 : 1;
        else
          pen = (t + x + y) % 15 + 1;
        pf[t * 64 + y * 8 + x] = static_cast<uint8_t>(pen ^ 15);
      }
  // Objects: 0x1000 tiles of 16 x 8. Tiles 3-6 the car (its left and right halves, two tiles
  // high each), pen 0 around it.
  std::vector<uint8_t> mo(0x1000 * 128);
  for (uint32_t t = 0; t < 0x1000; ++t)
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 16; ++x)
      {
        uint32_t pen = 0;
        if (t >= 3 && t <= 6)
        {
          const uint32_t cx = (t >= 5 ? 16 : 0) + x; // 0-31 across the car
          const uint32_t cy = (t & 1 ? 0 : 8) + y;   // 0-15 down the car
          const bool body = cx >= 6 && cx < 26 && cy >= 1 && cy < 15;
          const bool wheel = (cx < 6 || cx >= 26) && ((cy >= 2 && cy < 5) || (cy >= 11 && cy < 14));
          pen = body ? (cy >= 5 && cy < 8 ? 14 : 10) : wheel ? 1 : 0;
        }
        else if (t > 6)
          pen = (t + x / 4 + y / 4) % 15 + 1;
        mo[t * 128 + y * 16 + x] = static_cast<uint8_t>(pen ^ 15);
      }
  if (!Write(out + "/scorvaleplayfield.rom", pf) || !Write(out + "/scorvalesprite.rom", mo))
    return 1;
  // The samples: 38 effects and 16 music calls, each a tone of its own pitch.
  std::vector<int> calls;
  for (int c = 32; c <= 74; ++c)
    if (c != 37 && c != 42 && c != 44 && c != 46 && c != 61)
      calls.push_back(c);
  for (int c = 10; c <= 29; ++c)
    if (c != 18 && c != 24 && c != 26 && c != 28)
      calls.push_back(c);
  // The crash (45) and the grass's rumble (34) are noise; every other call a tone.
  for (int c : calls)
  {
    const std::vector<uint8_t> sound = c == 45   ? Noise(0.6, 14000.0)
                                       : c == 34 ? Noise(0.25, 6000.0)
                                                 : Tone(200.0 + 20.0 * c);
    if (!Write(out + "/scorvale-" + std::to_string(c) + ".wav", sound))
      return 1;
  }
  return 0;
}
