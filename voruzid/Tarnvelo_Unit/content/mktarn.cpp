// mktarn.cpp -- the polygon driving game's ROM set, made at build time from the assembled program:
//
//   mktarn TARN.BIN FOLDER
//
// writes into FOLDER the program ROM (the program padded to 1 MB, with the road table, the
// scene's palette, the sign's image, the panel's pictures, the race's skyline and attract's
// two-plane badge in its banked part), the data ROM
// (the other cars' table on a fixed pattern), the road loop's objects with trees along it,
// the DSP data ROM (the scene's object headers, models and projection factors), the NVRAM image
// with its default settings and score boards (check words valid, in the image's stored byte order:
// every 16-bit word swapped), and one tone per sample file the sound table names: headerless 16-bit
// mono PCM at 22,050 Hz, 2 s for music and 0.5 s for effects, each at a frequency of its own. Same
// inputs, same bytes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "voruzid/ClassicBoard/content/content_util.h"
#include "voruzid/ClassicBoard/include/AdspSceneGen.h"
#include "voruzid/Tarnvelo_Unit/include/SimDspRoadGen.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloSound.h"

namespace
{
constexpr int RATE = classic_content::TONE_RATE;
constexpr size_t TARN_ROAD_ADDRESS = 0x0E0000;    // ROAD in tarn.s
constexpr int TARN_ROAD_RECORDS = 96;             // header included
constexpr size_t TARN_PALETTE_ADDRESS = 0x0E4000; // SCENEPAL in tarn.s
constexpr size_t TARN_IMAGE_ADDRESS = 0x0E5000;   // SIGNIMAGE in tarn.s
constexpr int TARN_IMAGE_SIZE = 16;
// LOOP in tarn.s: the road loop's objects, the window's bank 1 (more than the 4 KB bank 0 has left)
constexpr size_t TARN_LOOP_ADDRESS = 0x0E8000;
constexpr size_t TARN_GAUGE_ADDRESS = 0x0E2000; // GAUGEIMAGE in tarn.s: the dials' face
constexpr int TARN_GAUGE_SIZE = 64;
// BEZEL in tarn.s (the window's bank 2) and PICTURES (bank 3): the small dials' face, the two
// mode pictures and the mirror, 0x800 bytes apart.
constexpr size_t TARN_BEZEL_ADDRESS = 0x0F0000;
constexpr int TARN_BEZEL_WIDTH = 512, TARN_BEZEL_ROWS = 20;
constexpr size_t TARN_PICTURES_ADDRESS = 0x0F8000;
constexpr int TARN_SMALL_DIAL_SIZE = 32;
// After them in bank 3: the race's skyline (SKYLINE in tarn.s) and attract's badge (BADGE).
constexpr size_t TARN_SKYLINE_ADDRESS = TARN_PICTURES_ADDRESS + 0x2800;
constexpr int TARN_SKYLINE_WIDTH = 512, TARN_SKYLINE_ROWS = 24;
constexpr size_t TARN_BADGE_ADDRESS = TARN_PICTURES_ADDRESS + 0x5C00;
constexpr int TARN_BADGE_WIDTH = 32, TARN_BADGE_ROWS = 16;
constexpr int TARN_DSK_CHECK = 0xFFE; // the data ROM's first 4 KB end with their check word

using classic_content::PutBe16;
using classic_content::PutBe32;
using classic_content::Tone;
using classic_content::Write;
void CheckWord(std::vector<uint8_t>& v, int start, int end)
{
  uint32_t sum = 0;
  for (int i = start; i < end; i += 2)
    sum += static_cast<uint32_t>(v[i] << 8 | v[i + 1]);
  PutBe16(v, end, (12345u - sum) & 0xFFFF);
}
void PutName(std::vector<uint8_t>& v, int at, const std::string& name)
{
  std::memset(&v[at], 0, 20);
  std::memcpy(&v[at], name.data(), std::min<size_t>(name.size(), 20));
}

std::vector<uint8_t> Nvram()
{
  std::vector<uint8_t> v(4096, 0);
  v[31] = v[91] = 0x40;
  v[33] = v[93] = 0x80;
  const uint8_t settings[8] = {0x41, 0x12, 0x55, 0x55, 0x99, 0x99, 0x55, 0x55};
  std::memcpy(&v[1078], settings, sizeof settings);
  CheckWord(v, 1078, 1086);
  static const char* NAMES[10] = {"TARN", "VELO", "ROAD", "KERB", "APEX",
                                  "GRID", "LAP",  "PITS", "FLAG", "DUST"};
  for (int b = 0; b < 3; b++)
    for (int k = 0; k < 10; k++)
    {
      const int at = 1096 + 240 * b + 24 * k;
      PutBe32(v, at, static_cast<uint32_t>(5000 - 450 * k - 100 * b));
      PutName(v, at + 4, NAMES[k]);
    }
  CheckWord(v, 1088, 1818);
  for (int k = 0; k < 3; k++)
  {
    PutBe32(v, 1820 + 24 * k, static_cast<uint32_t>(20000 - 1000 * k));
    PutName(v, 1824 + 24 * k, NAMES[k]);
  }
  CheckWord(v, 1820, 1902);
  for (size_t i = 0; i < v.size(); i += 2)
    std::swap(v[i], v[i + 1]);
  return v;
}

// The scene's palette entries: the count, then (entry, red << 8 | green, blue) each. Flat
// colours 20-27, and ramps of 18 shades from 32, 64 and 96 for the shaded colour values 1, 3, 5.
std::vector<uint16_t> ScenePalette()
{
  std::vector<uint16_t> v = {0};
  const auto add = [&](int entry, int r, int g, int b)
  {
    v.push_back(static_cast<uint16_t>(entry));
    v.push_back(static_cast<uint16_t>(r << 8 | g));
    v.push_back(static_cast<uint16_t>(b));
    v[0]++;
  };
  const int flat[8][3] = {{40, 170, 60}, {30, 120, 200}, {200, 200, 210}, {230, 140, 30},
                          {180, 90, 20}, {120, 60, 10},  {90, 90, 100},   {120, 120, 130}};
  for (int i = 0; i < 8; i++)
    add(20 + i, flat[i][0], flat[i][1], flat[i][2]);
  const int hue[3][3] = {{60, 200, 255}, {255, 120, 200}, {150, 255, 120}};
  for (int h = 0; h < 3; h++)
    for (int k = 0; k < 18; k++)
    {
      const double light = 0.25 + 0.75 * k / 17.0;
      add(32 * (h + 1) + k, static_cast<int>(hue[h][0] * light),
          static_cast<int>(hue[h][1] * light), static_cast<int>(hue[h][2] * light));
    }
  return v;
}

// An 8-bit image as the graphics program reads it: height, width, four unused words, then the
// pixels, two a word (the left one low), from `pixel` (x, y).
template <typename F> std::vector<uint16_t> Image(int w, int h, F pixel)
{
  std::vector<uint16_t> v = {static_cast<uint16_t>(h), static_cast<uint16_t>(w), 0, 0, 0, 0};
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x += 2)
      v.push_back(static_cast<uint16_t>((pixel(x, y) & 0xFF) | (pixel(x + 1, y) & 0xFF) << 8));
  return v;
}

// The sign's 16 x 16 image: a checkerboard of two palette entries with a frame.
std::vector<uint16_t> SignImage()
{
  constexpr int N = TARN_IMAGE_SIZE;
  return Image(N, N,
               [](int x, int y)
               {
                 const bool edge = x == 0 || y == 0 || x == N - 1 || y == N - 1;
                 return edge ? 0xF1 : ((x / 4 + y / 4) & 1 ? 22 : 23);
               });
}

// A dial's face, n x n: a disc of the boxes' grey (0x0D) on the panel area's black (0), its rim
// and nine ticks from lower left round to lower right in white (0xFF), where the needles sweep.
std::vector<uint16_t> DialImage(int n)
{
  const double mid = (n - 1) / 2.0, rim = n / 2.0 - 0.5;
  return Image(n, n,
               [=](int x, int y)
               {
                 const double dx = x - mid, dy = mid - y;
                 const double r = std::sqrt(dx * dx + dy * dy);
                 const int c = r > rim ? 0x00 : r > rim - 2 ? 0xFF : 0x0D;
                 if (c == 0x0D && r > rim - n / 8)
                 {
                   // 225 degrees (lower left) down to -45 (lower right) in eight steps.
                   double deg = std::atan2(dy, dx) * 180.0 / M_PI;
                   if (deg < -90)
                     deg += 360;
                   const double step = (225.0 - deg) / 33.75;
                   if (step > -0.1 && step < 8.1 && std::abs(step - std::lround(step)) < 0.1)
                     return 0xFF;
                 }
                 return c;
               });
}

// The 5 x 7 glyphs the panel's pictures are lettered in.
bool GlyphBit(char c, int x, int y)
{
  static const struct
  {
    char c;
    const char* rows[7];
  } GLYPHS[] = {
      {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
      {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
      {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
      {'2', {".###.", "#...#", "....#", "..##.", ".#...", "#....", "#####"}},
      {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
      {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
  };
  if (x < 0 || x >= 5 || y < 0 || y >= 7)
    return false;
  for (const auto& g : GLYPHS)
    if (g.c == c)
      return g.rows[y][x] == '#';
  return false;
}

// Text in 6-pixel steps from (x0, y0): whether (x, y) is one of its glyphs' pixels.
bool TextBit(const char* text, int x0, int y0, int x, int y)
{
  const int i = (x - x0) / 6;
  return x >= x0 && i < static_cast<int>(std::strlen(text)) &&
         GlyphBit(text[i], (x - x0) % 6, y - y0);
}

// The panel's bezel across its shown width, TARN_BEZEL_ROWS high (drawn with 0 transparent, so
// every pixel is non-zero): on the lamp block's base grey (entry 48) under a light edge (61),
// six warning lamps of 28 x 12, lamp k's face entry 49 + k inside a rim of entry 55 + k; then
// the gear lamps R N 1 2 3 4, each a 20 x 14 box in the gear block's entry 32 + a with its letter
// in 32 + b, (a, b) the pair the gear value selects.
std::vector<uint16_t> BezelImage()
{
  static const struct
  {
    char letter;
    int a, b;
  } GEARS[] = {{'R', 2, 8}, {'N', 5, 11}, {'1', 3, 9}, {'2', 6, 12}, {'3', 4, 10}, {'4', 7, 13}};
  return Image(TARN_BEZEL_WIDTH, TARN_BEZEL_ROWS,
               [](int x, int y)
               {
                 if (y == 0 || y == TARN_BEZEL_ROWS - 1)
                   return 61;
                 for (int k = 0; k < 6; k++)
                 {
                   const int lx = x - (12 + 34 * k), ly = y - 4;
                   if (lx >= 0 && lx < 28 && ly >= 0 && ly < 12)
                     return lx < 2 || lx >= 26 || ly < 2 || ly >= 10 ? 55 + k : 49 + k;
                 }
                 for (int i = 0; i < 6; i++)
                 {
                   const int gx = x - (300 + 26 * i), gy = y - 3;
                   if (gx >= 0 && gx < 20 && gy >= 0 && gy < 14)
                     return GlyphBit(GEARS[i].letter, gx - 8, gy - 4) ? 32 + GEARS[i].b
                                                                      : 32 + GEARS[i].a;
                 }
                 return 48;
               });
}

// A mode picture, 48 x 12: its word in white on the boxes' grey in a white frame.
std::vector<uint16_t> ModeImage(const char* word)
{
  const int x0 = (48 - 6 * static_cast<int>(std::strlen(word)) + 1) / 2;
  return Image(48, 12,
               [=](int x, int y)
               {
                 if (x == 0 || y == 0 || x == 47 || y == 11)
                   return 0xFF;
                 return TextBit(word, x0, 3, x, y) ? 0xFF : 0x0D;
               });
}

// The overlay drawn into the game picture: a rear-view mirror, 128 x 20, in a pale frame: the
// sky, a strip of grass and the road behind (bank 0's entries the program loads).
std::vector<uint16_t> MirrorImage()
{
  return Image(128, 20,
               [](int x, int y)
               {
                 if (x < 2 || y < 2 || x >= 126 || y >= 18)
                   return 0xF2;
                 return y < 9 ? 0x1C : y < 11 ? 20 : 26;
               });
}

// The skyline behind the race, one strip TARN_SKYLINE_ROWS high round which the view turns (the
// graphics program draws it side by side with itself): the sky's entry (0x1C, the background)
// above far grey hills with pale tops and a band of green ones in front, 512 columns that join
// end to start.
std::vector<uint16_t> SkylineImage()
{
  constexpr int W = TARN_SKYLINE_WIDTH, H = TARN_SKYLINE_ROWS;
  return Image(
      W, H,
      [](int x, int y)
      {
        const double t = 2 * M_PI * x / W;
        const int far =
            H - 4 -
            static_cast<int>(std::lround(8 + 6 * std::sin(3 * t) + 4 * std::sin(7 * t + 1)));
        const int near = H - 4 - static_cast<int>(std::lround(3 + 2 * std::sin(5 * t + 2)));
        if (y >= near)
          return 20;
        if (y >= far)
          return y < far + 2 ? 22 : 26;
        return 0x1C;
      });
}

// The badge in attract's corner as a two-plane image of TARN_BADGE_WIDTH x TARN_BADGE_ROWS
// one-bit masks (each plane's header: red, green, blue, its colour or 0xFFFF for the palette's
// nearest): a frame in 0xF2 and "TV" in the built-in palette's entry nearest (255, 150, 80), 0xF1,
// which the program's palette shows yellow.
std::vector<uint16_t> BadgeImage()
{
  constexpr int W = TARN_BADGE_WIDTH, H = TARN_BADGE_ROWS, BITS = W * H;
  std::vector<uint16_t> v = {H, W, BITS & 0xFFFF, BITS >> 16, 2, 0};
  const auto plane = [&](uint16_t r, uint16_t g, uint16_t b, uint16_t colour, auto bit)
  {
    for (uint16_t w : {r, g, b, colour})
      v.push_back(w);
    for (int i = 0; i < BITS; i += 16)
    {
      uint16_t w = 0;
      for (int k = 0; k < 16; k++)
        w = static_cast<uint16_t>(w | (bit((i + k) % W, (i + k) / W) ? 1 << k : 0));
      v.push_back(w);
    }
  };
  plane(0, 0, 0, 0xF2, [](int x, int y) { return x < 2 || y < 2 || x >= W - 2 || y >= H - 2; });
  plane(255, 150, 80, 0xFFFF,
        [](int x, int y) { return TextBit("T", 9, 4, x, y) || TextBit("V", 18, 4, x, y); });
  return v;
}

struct RoadsideTree
{
  int32_t position[3]; // the pipeline's axes
};

// Beside a loop record, `across` units toward the loop's middle (negative: away from it), in the
// pipeline's axes (x the model's y, y up = minus its z, z its x).
RoadsideTree TreeBeside(const SimDspRoadRecord& r, int across)
{
  const auto shift = [&](int a)
  { return static_cast<int32_t>(std::lround(across * r.m[3 * a + 1] / 16384.0)); };
  return {{r.origin[1] + shift(1), -r.origin[2], r.origin[0] + shift(0)}};
}

std::vector<RoadsideTree> RoadsideTrees(const std::vector<SimDspRoadRecord>& records)
{
  constexpr int CLEAR = tarn_road::WIDTH / 2 + 500; // past the kerb, and past a wall's 200
  std::set<size_t> walled;
  for (const SimDspRoadRecord& r : records)
    if (SimDspInsideCode(r) == 5 && r.link[3] > 0)
      walled.insert(static_cast<size_t>(r.link[3]));
  std::vector<RoadsideTree> trees;
  for (size_t i = 1; i < records.size(); i++)
  {
    if (SimDspInsideCode(records[i]) == 5)
      continue;
    if (i % 2 == 0)
      trees.push_back(TreeBeside(records[i], -CLEAR));
    if (i % 4 == 1 && !walled.count(i))
      trees.push_back(TreeBeside(records[i], CLEAR));
  }
  return trees;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: mktarn TARN.BIN FOLDER\n");
    return 2;
  }
  const std::string dir = argv[2];
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> rom((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && !in.good())
    return 1;
  if (rom.empty() || rom.size() > TARN_ROAD_ADDRESS)
  {
    std::fprintf(stderr, "mktarn: %s is no program that ends below the road table at 0xE0000\n",
                 argv[1]);
    return 1;
  }
  rom.resize(0x100000, 0);
  // The simulation DSP's road table, which the program uploads at its start: the word count,
  // then the words, high byte first.
  const std::vector<uint16_t> road = tarn_road::Words(TARN_ROAD_RECORDS);
  size_t at = TARN_ROAD_ADDRESS;
  const auto put = [&](uint16_t w)
  {
    rom[at++] = static_cast<uint8_t>(w >> 8);
    rom[at++] = static_cast<uint8_t>(w);
  };
  put(static_cast<uint16_t>(road.size()));
  for (uint16_t w : road)
    put(w);
  at = TARN_PALETTE_ADDRESS;
  for (uint16_t w : ScenePalette())
    put(w);
  at = TARN_IMAGE_ADDRESS;
  for (uint16_t w : SignImage())
    put(w);
  at = TARN_GAUGE_ADDRESS;
  for (uint16_t w : DialImage(TARN_GAUGE_SIZE))
    put(w);
  at = TARN_BEZEL_ADDRESS;
  for (uint16_t w : BezelImage())
    put(w);
  const std::vector<uint16_t> pictures[] = {DialImage(TARN_SMALL_DIAL_SIZE), ModeImage("AUTO"),
                                            ModeImage("MAN"), MirrorImage()};
  for (size_t i = 0; i < std::size(pictures); i++)
  {
    at = TARN_PICTURES_ADDRESS + 0x800 * i;
    for (uint16_t w : pictures[i])
      put(w);
  }
  at = TARN_SKYLINE_ADDRESS;
  for (uint16_t w : SkylineImage())
    put(w);
  at = TARN_BADGE_ADDRESS;
  for (uint16_t w : BadgeImage())
    put(w);
  // The simulation's road as pipeline objects for the race's camera: their count, then per record
  // its header, its rotation and its position (longs) in the pipeline's axes (x the model's y,
  // y up = minus its z, z its x), the same 1/40-foot units.
  // Trees stand along the whole loop: outside it beside every other record, inside it beside
  // every fourth where no wall is.
  at = TARN_LOOP_ADDRESS;
  const std::vector<SimDspRoadRecord> records = tarn_road::Records(TARN_ROAD_RECORDS);
  const std::vector<RoadsideTree> trees = RoadsideTrees(records);
  put(static_cast<uint16_t>(records.size() - 1 + trees.size()));
  const auto putPosition = [&](const int32_t(&p)[3])
  {
    for (int32_t v : p)
    {
      put(static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
      put(static_cast<uint16_t>(v));
    }
  };
  for (size_t i = 1; i < records.size(); i++)
  {
    const SimDspRoadRecord& r = records[i];
    const bool wall = SimDspInsideCode(r) == 5;
    put(static_cast<uint16_t>(wall    ? tarn_scene::WALL
                              : i % 2 ? tarn_scene::LOOP_A
                                      : tarn_scene::LOOP_B));
    const int16_t* m = r.m;
    for (int w :
         {int{m[4]}, -m[5], int{m[3]}, -m[7], int{m[8]}, -m[6], int{m[1]}, -m[2], int{m[0]}})
      put(static_cast<uint16_t>(w));
    putPosition({r.origin[1], -r.origin[2], r.origin[0]});
  }
  for (const RoadsideTree& t : trees)
  {
    put(tarn_scene::TREE);
    for (int w : {16384, 0, 0, 0, 16384, 0, 0, 0, 16384})
      put(static_cast<uint16_t>(w));
    putPosition(t.position);
  }
  // The data ROM: a fixed pattern under the other cars' table (header, speed in 1/256 of a
  // record a frame, lane, the grid entry << 8; the player's entry is 11; the first car is slow
  // enough for the player to catch) and the check word of its first 4 KB, which the program's
  // self-test sums.
  std::vector<uint8_t> dsk(0x20000), dsp(0x40000);
  for (size_t i = 0; i < dsk.size(); i++)
    dsk[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  static const int16_t CARS[4][4] = {{9, 16, -400, 14 * 256},
                                     {10, 30, 400, 17 * 256},
                                     {9, 34, -250, 20 * 256},
                                     {10, 38, 250, 23 * 256}};
  for (int c = 0; c < 4; c++)
    for (int w = 0; w < 4; w++)
      PutBe16(dsk, 8 * c + 2 * w, static_cast<uint16_t>(CARS[c][w]));
  CheckWord(dsk, 0, TARN_DSK_CHECK);
  const std::vector<uint16_t> scene = tarn_scene::Rom();
  for (size_t i = 0; i < scene.size(); i++)
  {
    dsp[2 * i] = static_cast<uint8_t>(scene[i]);
    dsp[2 * i + 1] = static_cast<uint8_t>(scene[i] >> 8);
  }
  bool ok = Write(dir + "/tarn.rom", rom) && Write(dir + "/tarndsk.rom", dsk) &&
            Write(dir + "/tarndsp.rom", dsp) && Write(dir + "/tarnzpr.dat", Nvram());
  std::set<std::string> written;
  for (const MC::SoundCallRecord& r : g_tarnveloSoundTable)
  {
    if (r.call == MC::SOUND_TABLE_END || r.file == 0)
      continue;
    const std::string name = reinterpret_cast<const char*>(r.file);
    if (!written.insert(name).second)
      continue;
    const bool music = name.rfind("tarn-music", 0) == 0;
    const double hertz = music ? 220.0 * std::pow(2.0, (r.call - 16) / 12.0) : 300.0 + 5.0 * r.call;
    ok = ok && Write(dir + "/" + name, Tone(hertz, music ? 2 * RATE : RATE / 2));
  }
  if (!ok)
  {
    std::fprintf(stderr, "mktarn: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
