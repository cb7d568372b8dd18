// mkplov.cpp -- the tube racer's ROM set, made at build time from the assembled program:
//
//   mkplov PLOV.BIN FOLDER
//
// writes into FOLDER the program ROM "plov.rom" (the program padded to 0xC0000 bytes, the
// display list's palette at 0xB0000 as palette-command words), the pipeline ROM "plovdsp.rom"
// (the generated model directory, models and projection factors), the zero-power RAM image
// "plovzpr.dat" (six score boards with valid 0xBAD0 sums, every word stored low byte first, as
// the file holds it) and one tone per sample file the sound table names: headerless 16-bit mono
// PCM at 22,050 Hz, 2 s for music and 0.5 s for effects. Same inputs, same bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "voruzid/ClassicBoard/content/content_util.h"
#include "voruzid/Plovzek_Unit/include/PlovzekSceneGen.h"
#include "voruzid/Plovzek_Unit/include/PlovzekSound.h"

namespace
{
constexpr int RATE = classic_content::TONE_RATE;
constexpr size_t ROM_BYTES = 0xC0000;
constexpr size_t PALETTE_ADDRESS = 0xB0000; // PALETTE in plov.s

using classic_content::PutBe16;
using classic_content::PutBe32;
using classic_content::Tone;
using classic_content::Write;

struct Rgb
{
  int r, g, b;
};
Rgb Ramp(Rgb dark, Rgb light, int k, int n)
{
  const auto mix = [&](int a, int b) { return a + (b - a) * k / (n - 1); };
  return {mix(dark.r, light.r), mix(dark.g, light.g), mix(dark.b, light.b)};
}

// The 256 colours: text and far colours at the bottom, then a 32-step ramp for each shaded
// colour value the models use (the pipeline's colour word is 16 v + 16 + shade).
std::vector<Rgb> Palette()
{
  std::vector<Rgb> p(256);
  for (int i = 0; i < 256; i++)
    p[i] = {i, i, i};
  p[0] = {0, 0, 0};
  p[1] = {255, 255, 255};
  p[2] = {255, 220, 0};
  p[3] = {255, 40, 40};
  p[5] = {20, 30, 100};
  p[6] = {50, 20, 90};
  p[8] = {150, 70, 10};
  p[9] = {190, 90, 20};
  p[10] = {120, 50, 10};
  const Rgb ramps[5][2] = {{{5, 10, 40}, {90, 170, 255}},
                           {{25, 5, 40}, {230, 120, 255}},
                           {{50, 20, 0}, {255, 170, 60}},
                           {{50, 5, 5}, {255, 90, 70}},
                           {{40, 40, 0}, {255, 255, 120}}};
  for (int k = 0; k < 5; k++)
    for (int s = 0; s < 32; s++)
      p[32 + 32 * k + s] = Ramp(ramps[k][0], ramps[k][1], s, 32);
  return p;
}

// The palette command's words for entries 0..255: pairs in three words (colour, blue of the
// first with the second's red, the second's blue and green).
std::vector<uint16_t> PaletteWords()
{
  const std::vector<Rgb> p = Palette();
  std::vector<uint16_t> w;
  for (int i = 0; i < 256; i += 2)
  {
    const Rgb &a = p[i], &b = p[i + 1];
    w.push_back(static_cast<uint16_t>(a.r << 8 | a.g));
    w.push_back(static_cast<uint16_t>(a.b << 8 | b.r));
    w.push_back(static_cast<uint16_t>(b.g << 8 | b.b));
  }
  return w;
}

uint16_t Be16(const std::vector<uint8_t>& v, size_t at)
{
  return static_cast<uint16_t>(v[at] << 8 | v[at + 1]);
}
void Sum(std::vector<uint8_t>& v, int first, int end)
{
  uint32_t sum = 0;
  for (int i = first; i < end; i += 2)
    sum += Be16(v, static_cast<size_t>(i));
  PutBe16(v, static_cast<size_t>(end), (0xBAD0u - sum) & 0xFFFF);
}
void Name(std::vector<uint8_t>& v, int at, const char* name)
{
  std::memcpy(&v[static_cast<size_t>(at)], name, std::strlen(name) + 1);
}

// The image in the 68010's order, then every word swapped into the file's.
std::vector<uint8_t> Zpr()
{
  std::vector<uint8_t> v(0x1000, 0);
  const char* names[10] = {"ACE", "BEX", "CAL", "DOT", "EVE", "FLO", "GUS", "HAL", "IVY", "JAY"};
  for (int k = 0; k < 10; k++)
  {
    PutBe32(v, static_cast<size_t>(1038 + 24 * k), static_cast<uint32_t>(5000 - 450 * k));
    Name(v, 1042 + 24 * k, names[k]);
  }
  Sum(v, 1038, 1318);
  for (int k = 0; k < 5; k++)
  {
    PutBe32(v, static_cast<size_t>(1320 + 28 * k), static_cast<uint32_t>(3000 - 400 * k));
    PutBe32(v, static_cast<size_t>(1324 + 28 * k), static_cast<uint32_t>(2000 - 300 * k));
    Name(v, 1328 + 28 * k, names[k]);
  }
  Sum(v, 1320, 1460);
  const int small[3] = {1462, 1574, 1686};
  for (int b = 0; b < 3; b++)
  {
    for (int k = 0; k < 5; k++)
    {
      PutBe16(v, static_cast<size_t>(small[b] + 22 * k),
              static_cast<uint32_t>(900 - 100 * k - 10 * b));
      Name(v, small[b] + 2 + 22 * k, names[5 + k]);
    }
    Sum(v, small[b], small[b] + 110);
  }
  for (size_t i = 0; i < v.size(); i += 2)
    std::swap(v[i], v[i + 1]);
  return v;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: mkplov PLOV.BIN FOLDER\n");
    return 2;
  }
  const std::string dir = argv[2];
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> rom((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (rom.empty() || rom.size() > PALETTE_ADDRESS)
  {
    std::fprintf(stderr, "mkplov: %s is no program that ends below the palette at 0xB0000\n",
                 argv[1]);
    return 1;
  }
  rom.resize(ROM_BYTES, 0);
  size_t at = PALETTE_ADDRESS;
  for (uint16_t w : PaletteWords())
  {
    PutBe16(rom, at, w);
    at += 2;
  }
  const std::vector<uint16_t> scene = plov_scene::Rom();
  std::vector<uint8_t> dsp(2 * scene.size());
  for (size_t i = 0; i < scene.size(); i++)
  {
    dsp[2 * i] = static_cast<uint8_t>(scene[i]);
    dsp[2 * i + 1] = static_cast<uint8_t>(scene[i] >> 8);
  }
  bool ok = Write(dir + "/plov.rom", rom) && Write(dir + "/plovdsp.rom", dsp) &&
            Write(dir + "/plovzpr.dat", Zpr());
  std::set<std::string> written;
  for (const MC::SoundCallRecord& r : g_plovzekSoundTable)
  {
    if (r.call == MC::SOUND_TABLE_END || r.file == 0)
      continue;
    const std::string name = reinterpret_cast<const char*>(r.file);
    if (!written.insert(name).second)
      continue;
    const bool music = r.action == MC::SC_MUSIC_ONCE;
    const double hertz = music ? 220.0 * std::pow(2.0, (r.call - 16) / 12.0) : 300.0 + 5.0 * r.call;
    ok = ok && Write(dir + "/" + name, Tone(hertz, music ? 2 * RATE : RATE / 2));
  }
  if (!ok)
  {
    std::fprintf(stderr, "mkplov: cannot write into %s\n", dir.c_str());
    return 1;
  }
  std::printf("mkplov: %zu samples\n", written.size());
  return 0;
}
