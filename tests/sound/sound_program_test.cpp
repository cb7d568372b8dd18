// sound_program_test.cpp -- a main-processor program playing through the remote sound library,
// booted headless: the WAV holds exactly the console's fields of sound (800.8 frames per NTSC
// field on average, 960 per PAL field), an uploaded tone at its pitch's frequency, a stream fed
// in halves from I/O-processor memory without a gap while its position moves, and bad
// addresses refused with the library's errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

struct Result
{
  int status = -1;
  std::string out;
  std::vector<int16_t> wav; // interleaved stereo
};

// Boots the sound disc with the probe's mode for `fields` fields and reads back its WAV.
Result Boot(const std::string& mode, int fields, bool pal = false)
{
  const fs::path wav =
      fs::temp_directory_path() / ("sound-test-" + std::to_string(getpid()) + mode + ".wav");
  fs::remove(wav);
  const bootrun::Result run =
      bootrun::Run({.disc = "sound",
                    .args = mode,
                    .frames = fields,
                    .env = std::string("CONSOLE_VIDEO_MODE=") + (pal ? "pal" : "ntsc"),
                    .wav = wav.string(),
                    .unset = {"CONSOLE_WAV_CONTINUE"}});
  Result r;
  r.status = run.status;
  r.out = run.out;
  std::ifstream in(wav, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(wav);
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0)
    return r;
  uint32_t data_size;
  std::memcpy(&data_size, bytes.data() + 40, 4);
  EXPECT_EQ(bytes.size(), 44u + data_size);
  r.wav.resize(data_size / 2);
  std::memcpy(r.wav.data(), bytes.data() + 44, r.wav.size() * 2);
  return r;
}

size_t Frames(const Result& r)
{
  return r.wav.size() / 2;
}

// Frame index of the first non-silent frame (Frames() when silent throughout).
size_t FirstSound(const Result& r)
{
  size_t i = 0;
  while (i < Frames(r) && r.wav[2 * i] == 0 && r.wav[2 * i + 1] == 0)
    ++i;
  return i;
}

// Frames of the tone for `fields` NTSC fields: field n starts at n * 1001/60 ms.
size_t NtscFrames(uint64_t fields)
{
  return static_cast<size_t>(fields * 48000 * 1001 / 60000);
}

// The tone: a 1 kHz loop keyed at pitch 0x0800 plays at 500 Hz from the field it was keyed in
// to the last field run, and the file holds exactly the fields run.
TEST(SoundProgram, ToneHasItsFrequencyAndTheFieldsLength)
{
  constexpr int FIELDS = 150;
  const Result r = Boot("-tone", FIELDS);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_NE(r.out.find("sound_probe: upload 1920\n"), std::string::npos) << r.out; // 120 blocks
  unsigned long long keyed = 0;
  const size_t at = r.out.find("sound_probe: tone keyed at field ");
  ASSERT_NE(at, std::string::npos) << r.out;
  std::istringstream(r.out.substr(at + 33)) >> keyed;
  ASSERT_LT(keyed, 60u);
  EXPECT_EQ(Frames(r), NtscFrames(FIELDS));

  // Sound starts within a field after the key-on, and holds to the end.
  const size_t first = FirstSound(r);
  EXPECT_GE(first + 801, NtscFrames(keyed));
  EXPECT_LE(first, NtscFrames(keyed + 1) + 801);
  std::vector<size_t> rising;
  for (size_t i = first + 1; i < Frames(r); ++i)
    if (r.wav[2 * (i - 1)] < 0 && r.wav[2 * i] >= 0)
      rising.push_back(i);
  ASSERT_GT(rising.size(), 500u);
  const double hz =
      (rising.size() - 1) * 48000.0 / static_cast<double>(rising.back() - rising.front());
  EXPECT_NEAR(hz, 500.0, 0.5);
  EXPECT_GT(rising.back(), Frames(r) - 200);
  int peak = 0;
  for (size_t i = Frames(r) - 960; i < Frames(r); ++i)
    peak = std::max(peak, std::abs(static_cast<int>(r.wav[2 * i])));
  EXPECT_GT(peak, 8000);
}

// The sample count follows the console clock in either video mode, whatever the program does:
// N NTSC fields give floor(N * 800.8) frames, N PAL fields 960 N.
TEST(SoundProgram, SampleCountFollowsTheFieldClock)
{
  struct Case
  {
    int fields;
    bool pal;
    size_t frames;
  } cases[] = {
      {5, false, 4004}, {61, false, NtscFrames(61)}, {50, true, 48000}, {73, true, 73 * 960}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.fields << (c.pal ? " PAL" : " NTSC") << " fields");
    const Result r = Boot("-tone", c.fields, c.pal);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Frames(r), c.frames);
  }
}

int16_t RampValue(long n)
{
  return static_cast<int16_t>((n * 37) % 20000 - 10000);
}

// A looping block transfer from I/O-processor memory, refilled one half at a time as the other
// plays: the ramp comes out sample after sample without a gap, and the reported position moves
// through the whole buffer in 1,024-byte steps.
TEST(SoundProgram, StreamInHalvesPlaysWithoutAGap)
{
  constexpr int FIELDS = 240;
  const Result r = Boot("-stream", FIELDS);
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_NE(r.out.find("sound_probe: stream started 0"), std::string::npos) << r.out;
  std::set<unsigned> positions;
  std::set<int> halves;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
  {
    unsigned pos;
    int half;
    if (std::sscanf(line.c_str(), "sound_probe: position %u half %d", &pos, &half) == 2)
    {
      ASSERT_LT(pos, 24576u) << line;
      EXPECT_EQ(pos % 1024, 0u) << line;
      EXPECT_EQ(half, pos >= 12288 ? 1 : 0) << line;
      positions.insert(pos);
      halves.insert(half);
    }
  }
  EXPECT_GE(positions.size(), 20u);
  EXPECT_EQ(halves.size(), 2u);

  EXPECT_EQ(Frames(r), NtscFrames(FIELDS));
  const size_t start = FirstSound(r);
  ASSERT_LT(start, Frames(r) / 2);
  const size_t frames = Frames(r) - start;
  ASSERT_GT(frames, 150000u); // over ten turns of the buffer
  for (size_t i = 0; i < frames; ++i)
  {
    ASSERT_NEAR(r.wav[2 * (start + i)], RampValue(static_cast<long>(i)), 4) << "frame " << i;
    ASSERT_NEAR(r.wav[2 * (start + i) + 1], -RampValue(static_cast<long>(i)), 4) << "frame " << i;
  }
}

// Bad addresses, sizes, channels and command words from the main processor get the library's
// errors; nothing plays and the program runs on.
TEST(SoundProgram, BadRequestsAreRefused)
{
  const Result r = Boot("-bad", 20);
  ASSERT_EQ(r.status, 0) << r.out;
  const struct
  {
    const char* line;
  } expected[] = {
      {"voice source outside IOP memory -> -104"},
      {"voice source past the end -> -104"},
      {"voice destination outside sound memory -> -104"},
      {"voice transfer unaligned -> -106"},
      {"voice transfer channel 7 -> -102"},
      {"block buffer outside IOP memory -> -104"},
      {"block size not whole blocks -> -105"},
      {"block start outside the buffer -> -104"},
      {"block mode too wide -> -107"},
      {"parameter entry too wide -> -101"},
      {"parameter of voice 24 -> -103"},
      {"unknown command -> -200"},
      {"block status 0"},
      {"done"},
  };
  for (const auto& e : expected)
    EXPECT_NE(r.out.find(std::string("sound_probe: ") + e.line + "\n"), std::string::npos)
        << e.line << "\n"
        << r.out;
  EXPECT_EQ(FirstSound(r), Frames(r));
  EXPECT_EQ(Frames(r), NtscFrames(20));
}
} // namespace
