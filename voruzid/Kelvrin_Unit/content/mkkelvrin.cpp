// mkkelvrin -- makes the off-road board's images for one variant from the two assembled
// programs: cpu1.rom (master code, its settings and the palette in bank set 2), cpu2.rom
// (slave code, its settings and the overlay picture in its first bank set), the three tile
// planes, the tile-map PROM and the battery RAM. Everything is computed, nothing is read but
// the two programs; the same arguments always give the same bytes. The sound calls' samples
// ("20xx.wav", 16-bit mono at 22,050 samples/s without a header: the archive's directory
// carries the format) are tones of their own pitch each.
//
//   mkkelvrin MASTER.bin SLAVE.bin VARIANT OUTDIR     (VARIANT 0 base game, 1 track pack)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kMasterConfig = 0x1F00;
constexpr uint32_t kSlaveConfig = 0x1FF0;
// Bank set 2's first window bank after the master's rotation: the bank at 0x12000.
constexpr uint32_t kPaletteOffset = 0x12000;
// The slave's window bank 0x4000 of its first set, after two rotations, in the file.
constexpr uint32_t kPictureOffset = 0x6000;

bool ReadFile(const std::string& path, Bytes& out)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool WriteFile(const std::string& path, const Bytes& data)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

// A palette byte: bits 0-2 red, 3-5 green, 6-7 blue.
uint8_t Colour(int r, int g, int b)
{
  return static_cast<uint8_t>((r & 7) | (g & 7) << 3 | (b & 3) << 6);
}

// Index overlay x 64 + colour group x 8 + tile pixel. Overlay 0 shows the playfield as it is;
// the other overlay values tint it.
Bytes Palette(int variant)
{
  Bytes pal(1024);
  for (int overlay = 0; overlay < 16; ++overlay)
    for (int group = 0; group < 8; ++group)
      for (int pixel = 0; pixel < 8; ++pixel)
      {
        int r, g, b;
        if (variant == 0)
        {
          r = (pixel + group) & 7;
          g = (pixel / 2 + group * 3 + 2) & 7;
          b = (group + 1) & 3;
        }
        else
        {
          r = (group * 2 + 1) & 7;
          g = (pixel + 1) & 7;
          b = (pixel / 2 + group) & 3;
        }
        if (overlay != 0)
        {
          r = (r / 2 + (overlay & 7)) & 7;
          g = (g / 2 + ((overlay * 3) & 7)) & 7;
          b = (overlay >> 2) & 3;
        }
        pal[overlay * 64 + group * 8 + pixel] = Colour(r, g, b);
      }
  pal[0] = 0; // overlay 0, group 0, pixel 0 is black in both
  return pal;
}

// Pixel value 0-7 of row r, column c of tile t; the tiles of map rows 64 and up (t >= 256)
// are drawn differently, so each variant's part of the map has its own look.
int TilePixel(int t, int r, int c)
{
  const int s = t & 0x1F;
  if (t < 256)
    return (((r ^ c) & (s | 1)) + (s >> 3) + (((r + c + s) >> 2) & 1)) & 7;
  return (((r * c) >> 2) + s + ((r + (c ^ s)) & 2)) & 7;
}

Bytes Playfield()
{
  Bytes rom(0x18000);
  for (int t = 0; t < 4096; ++t)
    for (int r = 0; r < 8; ++r)
    {
      uint8_t p0 = 0, p1 = 0, p2 = 0;
      for (int c = 0; c < 8; ++c)
      {
        const int v = TilePixel(t, r, c);
        const int bit = 7 - c;
        p0 = static_cast<uint8_t>(p0 | ((v >> 2) & 1) << bit);
        p1 = static_cast<uint8_t>(p1 | ((v >> 1) & 1) << bit);
        p2 = static_cast<uint8_t>(p2 | (v & 1) << bit);
      }
      rom[t * 8 + r] = p0;
      rom[0x8000 + t * 8 + r] = p1;
      rom[0x10000 + t * 8 + r] = p2;
    }
  return rom;
}

// The PROM: four 16 KB quarters, each two 8 KB halves of 32 map rows of 256 columns; a map
// byte is a tile number whose bits 5-7 are its colour group.
Bytes Prom(int variant)
{
  Bytes prom(0x10000);
  for (int quarter = 0; quarter < 4; ++quarter)
    for (int half = 0; half < 2; ++half)
      for (int row = 0; row < 32; ++row)
        for (int mx = 0; mx < 256; ++mx)
        {
          int group, shape;
          if (row >= 12 && row < 20) // the track
          {
            group = (mx % 32 == 0) ? 4 : 2;
            shape = (mx % 32 == 0) ? 4 : ((row == 12 || row == 19) ? 2 : 0);
          }
          else
          {
            group = row < 6 ? 1 : (row < 12 ? 3 : 5 + (quarter + half + variant) % 3);
            shape = (mx * 3 + row * 5 + quarter * 7 + half * 11) & 31;
          }
          prom[quarter * 0x4000 + half * 0x2000 + row * 256 + mx] =
              static_cast<uint8_t>(group << 5 | shape);
        }
  return prom;
}

// The overlay picture: column and row of its top left corner (in pairs of bytes, rows), its
// width in pairs and its height, then four pixels a pair, row by row; 0 is transparent.
Bytes Picture(int variant)
{
  const int column = variant == 0 ? 12 : 40, row = variant == 0 ? 40 : 24;
  const int width = variant == 0 ? 32 : 28, height = variant == 0 ? 128 : 160;
  Bytes pic = {static_cast<uint8_t>(column), static_cast<uint8_t>(row), static_cast<uint8_t>(width),
               static_cast<uint8_t>(height)};
  const int w = width * 4, h = height;
  for (int y = 0; y < h; ++y)
    for (int pair = 0; pair < width; ++pair)
    {
      uint8_t bytes[2] = {0, 0};
      for (int k = 0; k < 4; ++k)
      {
        const int x = pair * 4 + k;
        int v = 0;
        if (variant == 0)
        {
          // A ring, its colour changing with the angle's quadrant.
          const int dx = x - w / 2, dy = y - h / 2;
          const int d2 = dx * dx + dy * dy;
          if (d2 < 60 * 60 && d2 > 40 * 40)
            v = 1 + ((dx >= 0) ? 0 : 2) + ((dy >= 0) ? 0 : 1) + ((x / 8 + y / 8) & 1) * 4;
        }
        else
        {
          // A cross of two bars with a border.
          const bool bar =
              (x >= w / 2 - 12 && x < w / 2 + 12) || (y >= h / 2 - 12 && y < h / 2 + 12);
          const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
          if (edge)
            v = 15;
          else if (bar)
            v = 9 + ((x + y) / 16) % 5;
        }
        bytes[k / 2] = static_cast<uint8_t>(bytes[k / 2] | (k % 2 == 0 ? v << 4 : v));
      }
      pic.push_back(bytes[0]);
      pic.push_back(bytes[1]);
    }
  return pic;
}

// The battery RAM: a tag, then the game's 165 high-score records of 99 bytes from byte 46
// (initials 0-2, score 12-13, marker 14): ten default scores, the rest free.
Bytes BatteryRam(int variant)
{
  Bytes nv(0x4000);
  const std::string tag = variant == 0 ? "KELVRIN NV 0001" : "KELVRINT NV 002";
  for (size_t i = 0; i < nv.size(); ++i)
    nv[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(variant) * 13) & 0xFF);
  for (size_t i = 0; i < tag.size(); ++i)
    nv[i] = static_cast<uint8_t>(tag[i]);
  const char* initials = variant == 0 ? "KEL" : "KVT";
  for (int r = 0; r < 165; ++r)
  {
    uint8_t* record = nv.data() + 46 + r * 99;
    record[14] = 0;
    if (r >= 10)
      continue;
    const int score = (10 - r) * 5;
    for (int k = 0; k < 3; ++k)
      record[k] = static_cast<uint8_t>(initials[k]);
    record[12] = static_cast<uint8_t>(score);
    record[13] = 0;
    record[14] = 0x40;
  }
  return nv;
}

// The sound calls that have samples (every call but 0x00, 0x03 and 0x51 of the table).
constexpr uint8_t kSoundCalls[] = {
    0x04, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x15, 0x20,
    0x21, 0x22, 0x23, 0x24, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x50,
    0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E,
    0x5F, 0x60, 0x61, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B};

// A triangle tone of call n: 300 + 10 n Hz, a fifth of a second (music and streamed calls,
// 0x50 and up, half a second), little-endian 16-bit samples.
Bytes Tone(int call)
{
  constexpr uint32_t kRate = 22050;
  const uint32_t hertz = 300 + 10 * static_cast<uint32_t>(call);
  const uint32_t count = call >= 0x50 ? kRate / 2 : kRate / 5;
  Bytes pcm(count * 2);
  uint32_t phase = 0;
  const uint32_t step = static_cast<uint32_t>((static_cast<uint64_t>(hertz) << 32) / kRate);
  for (uint32_t i = 0; i < count; ++i)
  {
    const int32_t p = static_cast<int32_t>(phase >> 16); // 0..65535
    const int32_t tri = p < 32768 ? p - 16384 : 49151 - p;  // -16384..16383
    const int16_t v = static_cast<int16_t>(tri / 2);
    pcm[2 * i] = static_cast<uint8_t>(v & 0xFF);
    pcm[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    phase += step;
  }
  return pcm;
}

bool Place(Bytes& image, uint32_t at, const Bytes& program, uint32_t limit, const char* what)
{
  if (program.size() > limit)
  {
    std::fprintf(stderr, "mkkelvrin: the %s program (%zu bytes) runs into its settings at 0x%X\n",
                 what, program.size(), limit);
    return false;
  }
  std::copy(program.begin(), program.end(), image.begin() + at);
  return true;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 5)
  {
    std::fprintf(stderr, "usage: mkkelvrin MASTER.bin SLAVE.bin VARIANT OUTDIR\n");
    return 2;
  }
  Bytes master, slave;
  if (!ReadFile(argv[1], master) || !ReadFile(argv[2], slave))
  {
    std::fprintf(stderr, "mkkelvrin: cannot read the programs\n");
    return 1;
  }
  const int variant = std::atoi(argv[3]) == 1 ? 1 : 0;
  const std::string out = argv[4];

  Bytes cpu1(0x18000);
  if (!Place(cpu1, 0, master, kMasterConfig, "master"))
    return 1;
  // Scroll Y (low, high), scroll X step, render control, first game state, race frames / 2,
  // the initials a finished race enters.
  const uint8_t masterConfig[2][9] = {{0x00, 0x01, 8, 0x00, 0x01, 60, 'Y', 'O', 'U'},
                                      {0x00, 0x02, 16, 0x08, 0x02, 75, 'A', 'C', 'E'}};
  std::copy(masterConfig[variant], masterConfig[variant] + 9, cpu1.begin() + kMasterConfig);
  const Bytes pal = Palette(variant);
  std::copy(pal.begin(), pal.end(), cpu1.begin() + kPaletteOffset);

  Bytes cpu2(0xA000);
  if (!Place(cpu2, 0, slave, kSlaveConfig, "slave"))
    return 1;
  // The slave's bank value (its images start at set 2 + 4 in the base game, set 2 in the
  // track pack) and the bar's pair of overlay bytes.
  cpu2[kSlaveConfig] = variant == 0 ? 4 : 0;
  cpu2[kSlaveConfig + 1] = variant == 0 ? 0x66 : 0xCC;
  const Bytes pic = Picture(variant);
  if (pic.size() > 0x4000)
  {
    std::fprintf(stderr, "mkkelvrin: the picture does not fit its banks\n");
    return 1;
  }
  std::copy(pic.begin(), pic.end(), cpu2.begin() + kPictureOffset);

  const bool ok =
      WriteFile(out + "/cpu1.rom", cpu1) && WriteFile(out + "/cpu2.rom", cpu2) &&
      WriteFile(out + "/kelvrinplayfield.rom", Playfield()) &&
      WriteFile(out + "/kelvrinprom.rom", Prom(variant)) &&
      WriteFile(out + (variant == 0 ? "/kelvrin.nv" : "/kelvrin_track.nv"), BatteryRam(variant));
  bool sounds = true;
  for (uint8_t call : kSoundCalls)
  {
    char name[16];
    std::snprintf(name, sizeof name, "/20%02x.wav", call);
    sounds = sounds && WriteFile(out + name, Tone(call));
  }
  if (!ok || !sounds)
  {
    std::fprintf(stderr, "mkkelvrin: cannot write into %s\n", out.c_str());
    return 1;
  }
  return 0;
}
