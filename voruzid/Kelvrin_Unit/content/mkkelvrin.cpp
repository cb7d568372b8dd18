// mkkelvrin -- makes the off-road board's images for one variant from the two assembled
// programs: cpu1.rom (master code and settings; behind its bank window each track's surface,
// lanes and grid, the heading table, the cars' speeds, the text colours and the font; the
// palette in bank set 2), cpu2.rom (slave code, the cars' pictures, its settings and the flag
// picture in its first bank set), the three tile planes, the tile-map PROM with the tracks and
// the battery RAM. Everything is computed, nothing is read but the two programs; the same
// arguments always give the same bytes. The sound calls' samples ("20xx.wav", 16-bit mono at
// 22,050 samples/s without a header: the archive's directory carries the format) are the
// game's engine, effects and tune, and tones of their own pitch for the other calls.
//
//   mkkelvrin MASTER.bin SLAVE.bin VARIANT OUTDIR     (VARIANT 0 base game, 1 track pack)
#include <algorithm>
#include <cmath>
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
// The master's data behind its bank window (selections 0 and 1 show file 0x2000-0x9FFF):
// a track's block (surface map, waypoint count, lanes, grid), the direction table, the car
// speeds, the text colour tables and the font.
constexpr uint32_t kTrackBlock = 0x2000;
constexpr uint32_t kTrackBlockSize = 0x800;
constexpr uint32_t kTrackInfo = 0x4B0;
constexpr uint32_t kTrackLanes = 0x500;
constexpr uint32_t kTrackGrid = 0x600;
constexpr uint32_t kDirections = 0x3000;
constexpr uint32_t kSpeeds = 0x3040;
constexpr uint32_t kTextColours = 0x3100;
constexpr uint32_t kFont = 0x3200;
// The slave's car pictures: four colours of eight headings, 8 x 8 pixels (32 bytes) each.
constexpr uint32_t kSprites = 0x1000;

constexpr int kCols = 40, kRows = 30;
// Map rows 32 and up are the PROM's first quarter: the screen's rows start there.
constexpr int kMapRow0 = 32;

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

// The map's colour groups (bits 5-7 of a map byte) and what a car meets on each.
enum Group
{
  kBlack = 0, // the score band
  kGrass = 1,
  kRoad = 2,
  kKerb = 3,
  kStart = 4,
  kTree = 5,
  kBarrier = 6,
  kWater = 7,
};
enum Surface : uint8_t
{
  kDrive = 0,
  kSlow = 1,
  kBlocked = 2,
};

// The overlay's colours (its nibbles 1-15 cover the playfield with one colour each).
enum Ink
{
  kRed = 1,
  kBlue = 2,
  kYellowCar = 3,
  kGreen = 4,
  kTyre = 8,
  kGlass = 9,
  kYellowText = 13,
  kPanel = 14,
  kWhite = 15,
};

// Index overlay x 64 + colour group x 8 + tile pixel: overlay 0 is the playfield's own look,
// the other overlay values are solid inks.
Bytes Palette(int variant)
{
  // Eight shades of each group, darkest first: {r, g, b} per pixel value.
  struct Shade
  {
    int r, g, b;
  };
  auto groupShade = [variant](int group, int pixel) -> Shade
  {
    const bool desert = variant == 1;
    switch (group)
    {
    case kBlack:
      return {0, 0, pixel == 7 ? 1 : 0};
    case kGrass:
      return desert ? Shade{3 + pixel / 4, 3 + pixel / 3, 0} : Shade{0, 2 + pixel * 5 / 8, 0};
    case kRoad:
      return desert ? Shade{5 + pixel / 4, 4 + pixel / 4, 1}
                    : Shade{2 + pixel / 3, 1 + pixel / 3, 0};
    case kKerb:
      return pixel < 4 ? Shade{7, 0, 0} : Shade{7, 7, 3};
    case kStart:
      return pixel < 4 ? Shade{0, 0, 0} : Shade{7, 7, 3};
    case kTree:
      return desert ? Shade{2 + pixel / 3, 1 + pixel / 4, 0} : Shade{0, 1 + pixel / 2, 0};
    case kBarrier:
      return pixel < 4 ? Shade{1, 1, 1} : Shade{6, 6, 2};
    default:
      return {0, 1 + pixel / 3, 2 + pixel / 4};
    }
  };
  static const Shade kInks[16] = {{0, 0, 0}, {7, 0, 0}, {1, 2, 3}, {7, 6, 0}, {0, 6, 0}, {4, 4, 2},
                                  {5, 2, 0}, {3, 3, 1}, {1, 1, 0}, {4, 6, 3}, {6, 6, 2}, {7, 3, 0},
                                  {2, 2, 1}, {7, 7, 0}, {0, 0, 0}, {7, 7, 3}};
  Bytes pal(1024);
  for (int overlay = 0; overlay < 16; ++overlay)
    for (int group = 0; group < 8; ++group)
      for (int pixel = 0; pixel < 8; ++pixel)
      {
        const Shade s = overlay == 0 ? groupShade(group, pixel) : kInks[overlay];
        pal[overlay * 64 + group * 8 + pixel] = Colour(s.r, s.g, s.b);
      }
  return pal;
}

// Pixel value 0-7 of row r, column c of a tile: its map byte's group and shape (bits 0-4).
int TilePixel(int t, int r, int c)
{
  const int group = (t >> 5) & 7, shape = t & 0x1F;
  const int grain = ((r * 5 + c * 3 + shape * 7) ^ (r * c + shape)) & 7;
  switch (group)
  {
  case kBlack:
    return 0;
  case kGrass:
    return 3 + (grain & 3) - ((grain >> 2) & 1);
  case kRoad:
    return 3 + ((grain & 3) == 0 ? 2 : 0) + ((r + c + shape) % 5 == 0 ? -2 : 0);
  case kKerb:
    // Shape 0 runs along a row, shape 1 down a column: stripes across the kerb.
    return (((shape ? r : c) / 4) & 1) ? 7 : 1;
  case kStart:
    return (((r / 4) + (c / 4)) & 1) ? 7 : 0;
  case kTree:
  {
    const int dx = c * 2 - 7, dy = r * 2 - 7;
    const int d2 = dx * dx + dy * dy;
    if (d2 > 52)
      return 2 + (grain & 1);
    return d2 < 12 ? 7 : 4 + (grain & 1) + (d2 < 30 ? 1 : 0);
  }
  case kBarrier:
    return (((r / 2) + c / 4) & 1) ? 6 : 1;
  default:
    return 2 + ((r + c + shape) & 3) + (((r * c) >> 3) & 1);
  }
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
        const int v = std::clamp(TilePixel(t & 0xFF, r, c), 0, 7);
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

// A track: the corners of its centre line in tiles, driven in this order from the start line
// at corner 0 (the first stretch leads away from it), and its number of laps.
struct Track
{
  std::vector<std::pair<int, int>> corners;
  int laps;
};

const Track kTracks[3] = {
    // The base game: a loop with a bend cut into its upper left.
    {{{20, 6}, {35, 6}, {35, 26}, {4, 26}, {4, 15}, {14, 15}, {14, 6}}, 10},
    // The track pack's two: a loop with a bay pushed into its top ...
    {{{20, 26}, {4, 26}, {4, 6}, {12, 6}, {12, 16}, {25, 16}, {25, 6}, {35, 6}, {35, 26}}, 9},
    // ... and a zigzag.
    {{{8, 6}, {35, 6}, {35, 16}, {20, 16}, {20, 26}, {4, 26}, {4, 6}}, 9},
};

// What a track's map cells are: group and shape per cell, and the surface under it.
struct TrackMap
{
  uint8_t map[kRows][kCols];
  uint8_t surface[kRows][kCols];
};

TrackMap MakeTrackMap(const Track& track, int salt)
{
  TrackMap m{};
  bool road[kRows][kCols] = {};
  const size_t n = track.corners.size();
  for (size_t i = 0; i < n; ++i)
  {
    const auto [x0, y0] = track.corners[i];
    const auto [x1, y1] = track.corners[(i + 1) % n];
    // The centre line lies on tile edges: the road is the two tiles either side of it.
    for (int y = std::min(y0, y1) - 2; y < std::max(y0, y1) + 2; ++y)
      for (int x = std::min(x0, x1) - 2; x < std::max(x0, x1) + 2; ++x)
        if (y >= 0 && y < kRows && x >= 0 && x < kCols)
          road[y][x] = true;
  }
  const auto [sx, sy] = track.corners[0];
  const bool startAcross = track.corners[1].second == sy; // a horizontal first stretch
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x)
    {
      uint8_t group, shape = static_cast<uint8_t>((x * 7 + y * 13 + salt) & 3);
      uint8_t surface = kDrive;
      bool nearRoad = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
          const int yy = y + dy, xx = x + dx;
          nearRoad = nearRoad || (yy >= 0 && yy < kRows && xx >= 0 && xx < kCols && road[yy][xx]);
        }
      if (y < 3)
      {
        group = kBlack;
        shape = 0;
        surface = kBlocked;
      }
      else if (y == 3 || y == kRows - 1 || x == 0 || x == kCols - 1)
      {
        group = kBarrier;
        surface = kBlocked;
      }
      else if (road[y][x])
      {
        group = kRoad;
        const bool onLine = startAcross ? (x == sx - 1 || x == sx) && std::abs(y - sy) <= 2
                                        : (y == sy - 1 || y == sy) && std::abs(x - sx) <= 2;
        if (onLine)
        {
          group = kStart;
          shape = 0;
        }
      }
      else if (nearRoad)
      {
        group = kKerb;
        const bool roadBeside = (x > 0 && road[y][x - 1]) || (x + 1 < kCols && road[y][x + 1]);
        shape = roadBeside ? 1 : 0;
      }
      else if (((x * 11 + y * 17 + salt * 5) % 9) == 0)
      {
        group = kTree;
        surface = kBlocked;
      }
      else if (((x / 3 + y / 2 + salt) % 11) == 0 && x > 6 && x < 33)
      {
        group = kWater;
        surface = kSlow;
      }
      else
      {
        group = kGrass;
        surface = kSlow;
      }
      m.map[y][x] = static_cast<uint8_t>(group << 5 | shape);
      m.surface[y][x] = surface;
    }
  return m;
}

// The PROM: four 16 KB quarters, each two 8 KB halves of 32 map rows of 256 columns; a map
// byte is a tile number whose bits 5-7 are its colour group. The screen shows map rows 32-61
// (the first quarter) from column 0; render control bit 3 picks the half, so each half holds
// one of the variant's tracks. The rest of the map is grass.
Bytes Prom(int variant)
{
  Bytes prom(0x10000);
  for (size_t i = 0; i < prom.size(); ++i)
    prom[i] = static_cast<uint8_t>(kGrass << 5 | (i * 7 & 3));
  for (int half = 0; half < 2; ++half)
  {
    const int track = variant == 0 ? 0 : 1 + half;
    const TrackMap m = MakeTrackMap(kTracks[track], track);
    for (int row = 0; row < kRows; ++row)
      for (int mx = 0; mx < kCols; ++mx)
        prom[half * 0x2000 + row * 256 + mx] = m.map[row][mx];
  }
  return prom;
}

// A track's block for the master: the surface map (40 x 30), the waypoint count and render
// bit, the four lanes' waypoints in pixels (x low, x high, y, 0), and the starting grid (x and
// y in sixteenths of a pixel, heading, first waypoint, two spare bytes) of the four cars.
// Lane 0 (the player's reference) is the centre line, the computer's cars keep to lanes 1-3.
Bytes TrackBlock(int track, uint8_t renderBit)
{
  const Track& t = kTracks[track];
  const TrackMap m = MakeTrackMap(t, track);
  Bytes b(kTrackBlockSize);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kCols; ++x)
      b[y * kCols + x] = m.surface[y][x];
  const int n = static_cast<int>(t.corners.size());
  b[kTrackInfo] = static_cast<uint8_t>(n);
  b[kTrackInfo + 1] = renderBit;
  b[kTrackInfo + 2] = static_cast<uint8_t>(t.laps);
  // The loop runs clockwise on screen: its right-hand side (y down) is the inside.
  static const int kLaneOffset[4] = {0, 9, -9, 0};
  auto dir = [&](int i)
  {
    const auto [x0, y0] = t.corners[(i + n) % n];
    const auto [x1, y1] = t.corners[(i + 1 + n) % n];
    return std::pair<int, int>{(x1 > x0) - (x1 < x0), (y1 > y0) - (y1 < y0)};
  };
  for (int lane = 0; lane < 4; ++lane)
    for (int i = 0; i < n; ++i)
    {
      // A corner moves by the offset along the right-hand normals of both stretches (of one,
      // where the line runs straight on through it).
      const auto [ax, ay] = dir(i - 1);
      auto [bx, by] = dir(i);
      if (ax == bx && ay == by)
        bx = by = 0;
      const int off = kLaneOffset[lane];
      const int px = t.corners[i].first * 8 + off * (-ay - by);
      const int py = t.corners[i].second * 8 + off * (ax + bx);
      uint8_t* w = &b[kTrackLanes + lane * 0x40 + i * 4];
      w[0] = static_cast<uint8_t>(px & 0xFF);
      w[1] = static_cast<uint8_t>(px >> 8);
      w[2] = static_cast<uint8_t>(py);
      w[3] = 0;
    }
  // The grid: two rows behind the line, the cars on either side of the centre.
  const auto [dx, dy] = dir(0);
  const int heading = dx > 0 ? 0 : dx < 0 ? 128 : dy > 0 ? 64 : 192;
  for (int car = 0; car < 4; ++car)
  {
    const int back = 14 + 16 * (car / 2);
    const int side = car % 2 ? 9 : -9;
    const int px = t.corners[0].first * 8 - dx * back - dy * side;
    const int py = t.corners[0].second * 8 - dy * back + dx * side;
    uint8_t* g = &b[kTrackGrid + car * 8];
    const int x16 = px * 16, y16 = py * 16;
    g[0] = static_cast<uint8_t>(x16 & 0xFF);
    g[1] = static_cast<uint8_t>(x16 >> 8);
    g[2] = static_cast<uint8_t>(y16 & 0xFF);
    g[3] = static_cast<uint8_t>(y16 >> 8);
    g[4] = static_cast<uint8_t>(heading);
    g[5] = 0;
  }
  return b;
}

// 32 headings (0 east, clockwise on screen): cosine and sine x 64, signed bytes.
Bytes Directions()
{
  Bytes d(64);
  for (int h = 0; h < 32; ++h)
  {
    const double a = h * 2.0 * 3.14159265358979323846 / 32.0;
    d[h * 2] = static_cast<uint8_t>(static_cast<int8_t>(std::lround(64.0 * std::cos(a))));
    d[h * 2 + 1] = static_cast<uint8_t>(static_cast<int8_t>(std::lround(64.0 * std::sin(a))));
  }
  return d;
}

// For each four bits of a font row, the two overlay bytes (left pixel in the high nibble),
// ink where the bit is set and the background elsewhere: white and yellow on the panel's
// black, then both on nibble 0 (the playfield shows through).
Bytes TextColours()
{
  Bytes t(0x80);
  const int inks[4][2] = {{kWhite, kPanel}, {kYellowText, kPanel}, {kWhite, 0}, {kYellowText, 0}};
  for (int set = 0; set < 4; ++set)
    for (int bits = 0; bits < 16; ++bits)
      for (int k = 0; k < 2; ++k)
      {
        const int left = (bits >> (3 - 2 * k)) & 1, right = (bits >> (2 - 2 * k)) & 1;
        const int ink = inks[set][0], back = inks[set][1];
        t[set * 32 + bits * 2 + k] =
            static_cast<uint8_t>((left ? ink : back) << 4 | (right ? ink : back));
      }
  return t;
}

// The font: characters 0x20-0x5F, 8 x 8, a row a byte (bit 7 leftmost), drawn from 5 x 7
// patterns.
Bytes Font()
{
  static const char* const kGlyphs[64] = {
      "     |     |     |     |     |     |     ", // space
      "  #  |  #  |  #  |  #  |  #  |     |  #  ", "# #  |# #  |     |     |     |     |     ",
      " # # | # # |#####| # # |#####| # # | # # ", " ### |# #  | ### |  # #| ### |  #  |     ",
      "##  #|##  #|   # |  #  | #   |#  ##|#  ##", " #   |# #  | #   |# # #|#  # |#  # | ## #",
      "  #  |  #  |     |     |     |     |     ", "   # |  #  | #   | #   | #   |  #  |   # ",
      " #   |  #  |   # |   # |   # |  #  | #   ", "     | # # |  #  |#####|  #  | # # |     ",
      "     |  #  |  #  |#####|  #  |  #  |     ", "     |     |     |     |  ## |  #  | #   ",
      "     |     |     |#####|     |     |     ", "     |     |     |     |     | ##  | ##  ",
      "    #|   # |   # |  #  | #   | #   |#    ", " ### |#   #|#  ##|# # #|##  #|#   #| ### ",
      "  #  | ##  |  #  |  #  |  #  |  #  | ### ", " ### |#   #|    #|  ## | #   |#    |#####",
      " ### |#   #|    #|  ## |    #|#   #| ### ", "   # |  ## | # # |#  # |#####|   # |   # ",
      "#####|#    |#### |    #|    #|#   #| ### ", "  ## | #   |#    |#### |#   #|#   #| ### ",
      "#####|    #|   # |  #  | #   | #   | #   ", " ### |#   #|#   #| ### |#   #|#   #| ### ",
      " ### |#   #|#   #| ####|    #|   # | ##  ", "     | ##  | ##  |     | ##  | ##  |     ",
      "     | ##  | ##  |     | ##  |  #  | #   ", "   # |  #  | #   |#    | #   |  #  |   # ",
      "     |     |#####|     |#####|     |     ", " #   |  #  |   # |    #|   # |  #  | #   ",
      " ### |#   #|    #|   # |  #  |     |  #  ", " ### |#   #|# ###|# # #|# ###|#    | ####",
      " ### |#   #|#   #|#####|#   #|#   #|#   #", "#### |#   #|#   #|#### |#   #|#   #|#### ",
      " ### |#   #|#    |#    |#    |#   #| ### ", "#### |#   #|#   #|#   #|#   #|#   #|#### ",
      "#####|#    |#    |#### |#    |#    |#####", "#####|#    |#    |#### |#    |#    |#    ",
      " ### |#   #|#    |# ###|#   #|#   #| ####", "#   #|#   #|#   #|#####|#   #|#   #|#   #",
      " ### |  #  |  #  |  #  |  #  |  #  | ### ", "  ###|   # |   # |   # |   # |#  # | ##  ",
      "#   #|#  # |# #  |##   |# #  |#  # |#   #", "#    |#    |#    |#    |#    |#    |#####",
      "#   #|## ##|# # #|# # #|#   #|#   #|#   #", "#   #|##  #|# # #|#  ##|#   #|#   #|#   #",
      " ### |#   #|#   #|#   #|#   #|#   #| ### ", "#### |#   #|#   #|#### |#    |#    |#    ",
      " ### |#   #|#   #|#   #|# # #|#  # | ## #", "#### |#   #|#   #|#### |# #  |#  # |#   #",
      " ####|#    |#    | ### |    #|    #|#### ", "#####|  #  |  #  |  #  |  #  |  #  |  #  ",
      "#   #|#   #|#   #|#   #|#   #|#   #| ### ", "#   #|#   #|#   #|#   #|#   #| # # |  #  ",
      "#   #|#   #|#   #|# # #|# # #|# # #| # # ", "#   #|#   #| # # |  #  | # # |#   #|#   #",
      "#   #|#   #| # # |  #  |  #  |  #  |  #  ", "#####|    #|   # |  #  | #   |#    |#####",
      " ### | #   | #   | #   | #   | #   | ### ", "#    | #   | #   |  #  |   # |   # |    #",
      " ### |   # |   # |   # |   # |   # | ### ", "  #  | # # |#   #|     |     |     |     ",
      "     |     |     |     |     |     |#####"};
  Bytes f(64 * 8);
  for (int ch = 0; ch < 64; ++ch)
  {
    const char* g = kGlyphs[ch];
    for (int row = 0; row < 7; ++row)
    {
      uint8_t bits = 0;
      for (int col = 0; col < 5; ++col)
        if (g[row * 6 + col] == '#')
          bits = static_cast<uint8_t>(bits | (0x40 >> col));
      f[ch * 8 + row] = bits;
    }
  }
  return f;
}

// The cars seen from above, eight headings (0 east, clockwise) in four colours: a body of the
// car's ink, a windscreen towards the front and four tyres, 8 x 8 pixels, two a byte.
Bytes Sprites()
{
  static const int kColours[4] = {kRed, kBlue, kYellowCar, kGreen};
  Bytes s(4 * 8 * 32);
  for (int colour = 0; colour < 4; ++colour)
    for (int heading = 0; heading < 8; ++heading)
    {
      const double a = heading * 3.14159265358979323846 / 4.0;
      const double c = std::cos(a), sn = std::sin(a);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
          // Into the car's frame: u along its heading, v across it.
          const double px = x - 3.5, py = y - 3.5;
          const double u = px * c + py * sn, v = -px * sn + py * c;
          int ink = 0;
          if (std::fabs(u) <= 3.6 && std::fabs(v) <= 2.2)
          {
            ink = kColours[colour];
            if (std::fabs(v) > 1.4 && std::fabs(std::fabs(u) - 2.2) < 0.9)
              ink = kTyre;
            else if (u > 0.6 && u < 2.0 && std::fabs(v) < 1.3)
              ink = kGlass;
          }
          uint8_t& byte = s[(colour * 8 + heading) * 32 + y * 4 + x / 2];
          byte = static_cast<uint8_t>(byte | (x % 2 == 0 ? ink << 4 : ink));
        }
    }
  return s;
}

// The overlay picture the slave draws on the high-score page: column and row of its top left
// corner (in pairs of bytes, rows), its width in pairs and its height, then four pixels a
// pair, row by row; 0 is transparent. A chequered flag on its pole.
Bytes Picture(int variant)
{
  const int column = 58, row = 64;
  const int width = 8, height = 24;
  Bytes pic = {static_cast<uint8_t>(column), static_cast<uint8_t>(row), static_cast<uint8_t>(width),
               static_cast<uint8_t>(height)};
  for (int y = 0; y < height; ++y)
    for (int pair = 0; pair < width; ++pair)
    {
      uint8_t bytes[2] = {0, 0};
      for (int k = 0; k < 4; ++k)
      {
        const int x = pair * 4 + k;
        int v = 0;
        if (x < 2)
          v = 7; // the pole
        else if (y < 16 && x < 30)
        {
          const int wave = (x / 6) % 2;
          const int yy = y - wave;
          if (yy >= 0)
            v = (((x - 2) / 4 + yy / 4) & 1) ? kWhite : (variant == 0 ? kPanel : kRed);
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
constexpr uint8_t kSoundCalls[] = {0x04, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13,
                                   0x15, 0x20, 0x21, 0x22, 0x23, 0x24, 0x28, 0x29, 0x2A, 0x2B, 0x2C,
                                   0x2D, 0x2E, 0x2F, 0x50, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
                                   0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x63, 0x64,
                                   0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B};

constexpr uint32_t kRate = 22050;

// Little-endian 16-bit samples of a function of the sample's time in seconds (-1..1).
template <typename F> Bytes Samples(double seconds, F&& f)
{
  const uint32_t count = static_cast<uint32_t>(seconds * kRate);
  Bytes pcm(count * 2);
  for (uint32_t i = 0; i < count; ++i)
  {
    const double v = std::clamp(f(static_cast<double>(i) / kRate), -1.0, 1.0);
    const int16_t s = static_cast<int16_t>(std::lround(v * 12000.0));
    pcm[2 * i] = static_cast<uint8_t>(s & 0xFF);
    pcm[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
  }
  return pcm;
}

double Triangle(double t, double hertz)
{
  const double p = t * hertz - std::floor(t * hertz);
  return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
}

double Square(double t, double hertz)
{
  return (t * hertz - std::floor(t * hertz)) < 0.5 ? 0.6 : -0.6;
}

// A repeatable noise: the same samples on every run.
struct Noise
{
  uint32_t state = 0x2545F491;
  double operator()()
  {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

// The sample of sound call n. The calls the game makes have sounds of their kind (the
// engine's loop, crash, skid, beeps, chimes, fanfare, the title's tune); every other call is a
// triangle tone of its own pitch (300 + 10 n Hz, a fifth of a second, half a second from 0x50).
Bytes Sound(int call)
{
  const double pi = 3.14159265358979323846;
  Noise noise;
  double low = 0;
  switch (call)
  {
  case 0x15: // the engine: a 90 Hz pulse beating at 15 Hz, whole cycles in its second
    return Samples(1.0,
                   [&](double t)
                   {
                     const double pulse = (t * 90 - std::floor(t * 90)) < 0.3 ? 0.7 : -0.3;
                     return pulse * (0.75 + 0.25 * std::sin(2 * pi * 15 * t)) +
                            0.2 * Triangle(t, 180);
                   });
  case 0x0B: // a crash: noise dying away
    return Samples(0.45, [&](double t) { return noise() * std::exp(-7 * t); });
  case 0x0C: // a skid: dull noise under a squeal
    return Samples(0.3,
                   [&](double t)
                   {
                     low += (noise() - low) * 0.15;
                     return (1.5 * low + 0.25 * Triangle(t, 1250)) * (1 - t / 0.3);
                   });
  case 0x0D: // a lap: two rising notes
    return Samples(0.3, [&](double t) { return Triangle(t, t < 0.15 ? 660 : 880) * 0.8; });
  case 0x10: // the last lap: three
    return Samples(0.45,
                   [&](double t) {
                     return Triangle(t, t < 0.15 ? 660 : t < 0.3 ? 880 : 1100);
                   });
  case 0x0E: // a countdown beep
    return Samples(0.15, [&](double t) { return Square(t, 440); });
  case 0x0F: // the start
    return Samples(0.5, [&](double t) { return Square(t, 880) * (1 - t); });
  case 0x0A: // the finish: an arpeggio
  {
    static const double kNotes[4] = {523.25, 659.25, 783.99, 1046.5};
    return Samples(1.0, [&](double t)
                   { return Triangle(t, kNotes[std::min(3, static_cast<int>(t * 5))]) * 0.9; });
  }
  case 0x11: // a letter changes
    return Samples(0.04, [&](double t) { return Square(t, 1200); });
  case 0x12: // a letter is entered
    return Samples(0.1, [&](double t) { return Triangle(t, 700); });
  case 0x13: // the last seconds
    return Samples(0.1, [&](double t) { return Square(t, 1000) * 0.8; });
  case 0x50: // the title's tune, four seconds
  {
    static const double kTune[16] = {392, 440, 494, 587, 494, 440, 392, 330,
                                     349, 392, 440, 523, 440, 392, 349, 294};
    return Samples(4.0,
                   [&](double t)
                   {
                     const int n = std::min(15, static_cast<int>(t * 4));
                     const double in = t * 4 - n;
                     return Triangle(t, kTune[n]) * 0.6 * (in < 0.85 ? 1.0 : (1 - in) / 0.15) +
                            0.25 * Triangle(t, kTune[n] / 2);
                   });
  }
  default:
    break;
  }
  const double hertz = 300 + 10 * call;
  return Samples(call >= 0x50 ? 0.5 : 0.2, [&](double t) { return Triangle(t, hertz) * 0.68; });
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
  // Scroll Y (low, high), spare, render control, first game state, spare, the initials a
  // race's entry starts from, the number of tracks, the race's seconds, the variant.
  const uint8_t masterConfig[2][12] = {{0x00, 0x01, 0, 0x00, 0x01, 0, 'Y', 'O', 'U', 1, 99, 0},
                                       {0x00, 0x01, 0, 0x00, 0x01, 0, 'A', 'C', 'E', 2, 99, 1}};
  std::copy(masterConfig[variant], masterConfig[variant] + 12, cpu1.begin() + kMasterConfig);
  for (int half = 0; half < (variant == 0 ? 1 : 2); ++half)
  {
    const Bytes block = TrackBlock(variant == 0 ? 0 : 1 + half, static_cast<uint8_t>(half * 8));
    std::copy(block.begin(), block.end(), cpu1.begin() + kTrackBlock + half * kTrackBlockSize);
  }
  const Bytes directions = Directions();
  std::copy(directions.begin(), directions.end(), cpu1.begin() + kDirections);
  // The computer's three cars, then the player's top speed on the road and off it, in
  // sixteenths of a pixel a frame.
  const uint8_t speeds[5] = {34, 36, 38, 40, 14};
  std::copy(speeds, speeds + 5, cpu1.begin() + kSpeeds);
  const Bytes colours = TextColours();
  std::copy(colours.begin(), colours.end(), cpu1.begin() + kTextColours);
  const Bytes font = Font();
  std::copy(font.begin(), font.end(), cpu1.begin() + kFont);
  const Bytes pal = Palette(variant);
  std::copy(pal.begin(), pal.end(), cpu1.begin() + kPaletteOffset);

  Bytes cpu2(0xA000);
  if (!Place(cpu2, 0, slave, kSprites, "slave"))
    return 1;
  const Bytes sprites = Sprites();
  std::copy(sprites.begin(), sprites.end(), cpu2.begin() + kSprites);
  // The slave's bank value (its images start at set 2 + 4 in the base game, set 2 in the
  // track pack).
  cpu2[kSlaveConfig] = variant == 0 ? 4 : 0;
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
    sounds = sounds && WriteFile(out + name, Sound(call));
  }
  if (!ok || !sounds)
  {
    std::fprintf(stderr, "mkkelvrin: cannot write into %s\n", out.c_str());
    return 1;
  }
  return 0;
}
