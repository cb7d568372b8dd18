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

// Digits 0-9 in 5 x 7 dots, one row a byte (bit 4 leftmost), then a blank.
constexpr uint8_t kDigits[11][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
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
  // Playfield: 0x2000 tiles. 0 grass (pens 2 and 3 in a check), 1 road (pen 5 with a pen 6
  // speckle), 2 the centre stripe (pen 9: in front of plain objects), the rest a pattern by
  // number so every code draws something; 0x30-0x39 the digits and 0x41-0x5A the letters (pen
  // 15 on pen 1) and 0x3A the blank of the program's status row.
  std::vector<uint8_t> pf(0x2000 * 64);
  for (uint32_t t = 0; t < 0x2000; ++t)
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x)
      {
        uint32_t pen;
        if (t == 0)
          pen = ((x >> 2) ^ (y >> 2)) & 1 ? 2 : 3;
        else if (t == 1)
          pen = (x * 3 + y * 5) % 7 == 0 ? 6 : 5;
        else if (t == 2)
          pen = x >= 2 && x < 6 ? 9 : 5;
        else if (t >= 0x30 && t <= 0x3A)
          pen = x >= 1 && x < 6 && y < 7 && (kDigits[t - 0x30][y] >> (5 - x) & 1) ? 15 : 1;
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
  for (int c : calls)
    if (!Write(out + "/scorvale-" + std::to_string(c) + ".wav", Tone(200.0 + 20.0 * c)))
      return 1;
  return 0;
}
