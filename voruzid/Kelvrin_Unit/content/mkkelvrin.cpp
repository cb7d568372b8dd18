// mkkelvrin -- makes the off-road board's images for one variant from the two assembled
// programs: cpu1.rom (master code, its settings and the palette in bank set 2), cpu2.rom
// (slave code, its settings and the overlay picture in its first bank set), the three tile
// planes, the tile-map PROM and the battery RAM. Everything is computed, nothing is read but
// the two programs; the same arguments always give the same bytes.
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

Bytes BatteryRam(int variant)
{
  Bytes nv(0x4000);
  const std::string tag = variant == 0 ? "KELVRIN NV 0001" : "KELVRINT NV 002";
  for (size_t i = 0; i < nv.size(); ++i)
    nv[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(variant) * 13) & 0xFF);
  for (size_t i = 0; i < tag.size(); ++i)
    nv[i] = static_cast<uint8_t>(tag[i]);
  return nv;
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
  // Scroll Y (low, high), scroll X step, render control, first game state.
  const uint8_t masterConfig[2][5] = {{0x00, 0x01, 8, 0x00, 0x01}, {0x00, 0x02, 16, 0x08, 0x02}};
  std::copy(masterConfig[variant], masterConfig[variant] + 5, cpu1.begin() + kMasterConfig);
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
  if (!ok)
  {
    std::fprintf(stderr, "mkkelvrin: cannot write into %s\n", out.c_str());
    return 1;
  }
  return 0;
}
