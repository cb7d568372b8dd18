// mktarn.cpp -- the polygon driving game's ROM set, made at build time from the assembled program:
//
//   mktarn TARN.BIN FOLDER
//
// writes into FOLDER the program ROM (the program padded to 1 MB), the data ROM and the DSP data
// ROM (fixed patterns of their own), the NVRAM image with its default settings and score boards
// (check words valid, in the image's stored byte order: every 16-bit word swapped), and one tone
// per sample file the sound table names: headerless 16-bit mono PCM at 22,050 Hz, 2 s for music
// and 0.5 s for effects, each at a frequency of its own. Same inputs, same bytes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "voruzid/Tarnvelo_Unit/include/SimDspRoadGen.h"
#include "voruzid/Tarnvelo_Unit/include/TarnveloSound.h"

namespace
{
constexpr int RATE = 22050;
constexpr size_t TARN_ROAD_ADDRESS = 0x0E0000;  // ROAD in tarn.s
constexpr int TARN_ROAD_RECORDS = 96;           // header included

bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void PutBe16(std::vector<uint8_t>& v, int at, uint32_t x)
{
  v[at] = static_cast<uint8_t>(x >> 8);
  v[at + 1] = static_cast<uint8_t>(x);
}
void PutBe32(std::vector<uint8_t>& v, int at, uint32_t x)
{
  PutBe16(v, at, x >> 16);
  PutBe16(v, at + 2, x & 0xFFFF);
}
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
                                  "GRID", "LAP", "PITS", "FLAG", "DUST"};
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

// A sine tone, little-endian 16-bit samples, faded in and out over 5 ms.
std::vector<uint8_t> Tone(double hertz, int samples)
{
  std::vector<uint8_t> v(2 * static_cast<size_t>(samples));
  const int fade = RATE / 200;
  for (int i = 0; i < samples; i++)
  {
    double gain = 1.0;
    if (i < fade)
      gain = double(i) / fade;
    else if (samples - i < fade)
      gain = double(samples - i) / fade;
    const long s = std::lround(8000.0 * gain * std::sin(2.0 * M_PI * hertz * i / RATE));
    v[2 * i] = static_cast<uint8_t>(s & 0xFF);
    v[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
  }
  return v;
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
    std::fprintf(stderr, "mktarn: %s is no program that ends below the road table at 0xE0000\n", argv[1]);
    return 1;
  }
  rom.resize(0x100000, 0);
  // The simulation DSP's road table, which the program uploads at its start: the word count,
  // then the words, high byte first.
  const std::vector<uint16_t> road = tarn_road::Words(TARN_ROAD_RECORDS);
  size_t at = TARN_ROAD_ADDRESS;
  const auto put = [&](uint16_t w) {
    rom[at++] = static_cast<uint8_t>(w >> 8);
    rom[at++] = static_cast<uint8_t>(w);
  };
  put(static_cast<uint16_t>(road.size()));
  for (uint16_t w : road)
    put(w);
  std::vector<uint8_t> dsk(0x20000), dsp(0x40000);
  for (size_t i = 0; i < dsk.size(); i++)
    dsk[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  for (size_t i = 0; i < dsp.size(); i += 2)
  {
    const long s = std::lround(16384.0 * std::sin(2.0 * M_PI * double(i / 2) / 1024.0));
    dsp[i] = static_cast<uint8_t>(s & 0xFF);
    dsp[i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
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
