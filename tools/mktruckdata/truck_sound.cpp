// truck_sound.cpp -- the sample files and their banks.
#include "tools/mktruckdata/truck_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/mkbgs/bgs_builder.h"
#include "tools/mkrecord/record_text.h"

namespace trucksound
{
namespace
{
// Turns a fixed table of sound ids into test tones, the records that describe them and the banks
// that hold them. Samples() flattens the table and derives each pitch from the id's rank; Find()
// looks ids up in a cached copy, while Add() synthesises, encodes and packs every tone. Table
// order is the shared rule: records and encoded samples are appended in the same pass, so the nth
// record of a file describes the nth sample of its bank.
struct File
{
  const char* name;
  std::vector<uint32_t> ids;
};

// The files as docs/truck-game.md lists them: 100-600 the general files the game loop loads
// (menus and buttons, race control, trucks and hits, power-ups and wrecks, ambience and arena),
// 801 the announcer, 802 the front end, 803 the music (the streamed bank), 804 the race's end,
// 900 the attract cycle.
const File FILES[] = {
    {"DG_SOUND100",
     {0x262A03B1, 0x42CF990A, 0x54F188E4, 0x55C41D57, 0x63D31E0A, 0x68946982, 0x6E67FF6F,
      0x797601FE, 0x79761E0A, 0x967EBA6E, 0x96C209FD, 0x9AAC1C9D, 0xA28DABBE, 0xCB1368E1}},
    {"DG_SOUND200",
     {0x2C8CB5C2, 0x41A8E484, 0x52AA9C9C, 0x6D65228D, 0x82CCD5DC, 0xBB1CC00E, 0xC2D1FC24,
      0xF189849E, 0xFFE89DBF}},
    {"DG_SOUND300",
     {0x1E56964D, 0x309B63B8, 0x45E0EE06, 0x52E07B19, 0x71EDF24E, 0x7B81083F, 0x8FABE8A0,
      0x9B2E9B9F, 0xBE909A16, 0xCEAE9C19, 0xF405FD39}},
    {"DG_SOUND400",
     {0x1ED06AE5, 0x370A4B38, 0x48BA5759, 0x6A1C0E41, 0x7376DFAB, 0x7C2539E5, 0x91D9CFB5,
      0xA6458A58, 0xBED0AC52, 0xDD6540C6, 0xF630D610}},
    {"DG_SOUND600",
     {0x26702C05, 0x3D9B52A7, 0x4CBE2476, 0x6B0A2E11, 0x7608683D, 0x81F4C3D2, 0x945C576D,
      0xB8981EC9, 0xC1021F27, 0xE580CDB1, 0xF72020C6}},
    {"DG_SOUND801",
     {0x052141F7, 0x0A0E94B0, 0x0B008735, 0x1924D9FD, 0x1E358C07, 0x3D41E803, 0x41F7D5A9,
      0x465EFB35, 0x472FAF4E, 0x4C12D691, 0x60277D40, 0x61604B6B, 0x63E151FA, 0x6537798C,
      0x6E7674BB, 0x73C6E1CE, 0x74B5210E, 0x7CEC6AD6, 0x7D36E788, 0x817035C5, 0x8CCF5731,
      0x9006B60D, 0xB235D536, 0xC97CC3BE, 0xCD95A1C0, 0xD0F2E66B, 0xF37EB925, 0xF548E3DE,
      // The commentary's 14 entries.
      0xB4584F2F, 0xBAC76AF3, 0xC51A41EE, 0xBD5282F6, 0xA343D860, 0xA4F7C8E9, 0x53C26B82,
      0x84347C78, 0x6DB5ADF2, 0xCEE76E40, 0xFA2A4306, 0xD61C1350, 0x61FF8776, 0xAA139279}},
    {"DG_SOUND802", {0x78BAE7F6}},
    {"DG_SOUND803", {0x63FA7B3C, 0xADC2EB2C, 0xB21B087D, 0xB272BBF0, 0xEE41F433}},
    {"DG_SOUND804", {0x09002874}},
    {"DG_SOUND900", {0x969E25BC}},
};

// Must match a FILES name exactly: this comparison alone picks the two-second length, the stream
// encoder and the stream bank.
constexpr const char* STREAMED = "DG_SOUND803";
constexpr int RATE = 24000;
// Multiplying first matters in integer arithmetic: 24000 * 2 / 5 is 9600, whereas 2 / 5 on its own
// would be 0.
constexpr int EFFECT_FRAMES = RATE * 2 / 5; // 0.4 s
constexpr int MUSIC_FRAMES = RATE * 2;      // 2 s

std::vector<int16_t> Sine(const SampleTone& t)
{
  std::vector<int16_t> pcm(static_cast<size_t>(t.frames));
  // A short fade at both ends keeps the tone's start and stop free of clicks.
  const int edge = t.rate / 100;
  for (int i = 0; i < t.frames; ++i)
  {
    // At 24000 Hz edge is 240 frames (10 ms), so the gain is 0 at frame 0, 0.5 at frame 120 and 1
    // from frame 240, mirrored at the end. Rates under 100 would make edge 0 and the division
    // invalid.
    const double fade = std::min(
        {1.0, static_cast<double>(i) / edge, static_cast<double>(t.frames - 1 - i) / edge});
    // The peak of 10000 stays well inside the 16-bit range, so the narrowing cannot overflow.
    pcm[static_cast<size_t>(i)] = static_cast<int16_t>(
        std::lround(10000.0 * fade * std::sin(2.0 * M_PI * t.hertz * i / t.rate)));
  }
  return pcm;
}
} // namespace

std::vector<SampleTone> Samples()
{
  std::vector<uint32_t> all;
  for (const File& f : FILES)
    all.insert(all.end(), f.ids.begin(), f.ids.end());
  // Sorted because lower_bound needs it; the index found is the pitch step. Index 0 gives 220 Hz,
  // 24 gives 440 Hz, and the last of the 106 ids about 4565 Hz, below half the rate. A new id
  // raises the pitch of every larger one.
  std::sort(all.begin(), all.end());
  std::vector<SampleTone> out;
  for (const File& f : FILES)
    for (uint32_t id : f.ids)
    {
      // Quarter-tone steps from 220 Hz in id order: no two samples share a pitch.
      const auto k = std::lower_bound(all.begin(), all.end(), id) - all.begin();
      const bool music = std::strcmp(f.name, STREAMED) == 0;
      out.push_back({id, f.name, 220.0 * std::pow(2.0, static_cast<double>(k) / 24.0),
                     music ? MUSIC_FRAMES : EFFECT_FRAMES, RATE});
    }
  return out;
}

const SampleTone* Find(uint32_t id)
{
  // Built once on the first call and never changed, so returned pointers stay valid until the
  // program ends.
  static const std::vector<SampleTone> all = Samples();
  for (const SampleTone& t : all)
    if (t.id == id)
      return &t;
  return nullptr;
}

void Add(std::vector<r2build::Entry>* world, std::vector<mkgdf::Input>* archive)
{
  const std::vector<SampleTone> all = Samples();
  for (const File& f : FILES)
  {
    const bool streamed = std::strcmp(f.name, STREAMED) == 0;
    std::string text;
    std::vector<mkbgs::Bytes> data;
    for (const SampleTone& t : all)
    {
      if (std::strcmp(t.file, f.name) != 0)
        continue;
      const std::vector<int16_t> pcm = Sine(t);
      // The encoder chosen here has to agree with the bank builder chosen below.
      data.push_back(streamed ? mkbgs::EncodeStream(pcm.data(), pcm.size(), 1)
                              : mkbgs::EncodeSample(pcm.data(), pcm.size(), 1));
      char record[400];
      // SAMPLE_SIZE counts 16-bit PCM bytes (9600 frames give 19200), while SAMPLE_LOOP_POINT
      // takes the encoded size, so the sample must already be in data.
      std::snprintf(record, sizeof(record),
                    "BEGIN_RECORD NO_KEY\nSAMPLE_FULL_PATH str d:\\sound\\SND%08X.wav\n"
                    "SAMPLE_DESCRIPTION str tone %.1f Hz\nSAMPLE_ID one 0x%08X\n"
                    "SAMPLE_SIZE one %d\nSAMPLE_RATE one %d\nSAMPLE_FLAGS one 0\n"
                    "SAMPLE_LOOP_POINT one %zu\n",
                    t.id, t.hertz, t.id, t.frames * 2, t.rate, data.back().size());
      text += record;
    }
    std::string error;
    world->push_back({f.name, mkrecord::Parse(text, &error), {}});
    if (archive)
      archive->push_back({std::string("ps2aud\\") + f.name + ".bgs",
                          streamed ? mkbgs::BuildStreamBank(data) : mkbgs::BuildSampleBank(data)});
  }
}
} // namespace trucksound
