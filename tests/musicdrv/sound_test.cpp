// sound_test.cpp -- the driver module's sound rows heard through the sound processor: a bank
// sample plays at the row's pitch for its length, a streamed row plays and goes round its
// stream without a gap, pause and resume hold the voice where it was, and packets with bad
// rows, records, sizes and counts are refused with -1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "console/base/scheduler.h"
#include "console/ee/kernel.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "console/iop/stdio.h"
#include "port/bgm_rpc_ee.h"
#include "tests/musicdrv/musicdrv_support.h"
#include "tools/mkbgs/bgs_builder.h"

namespace
{
using namespace musicdrv_test;
using musicdrv::BgmPacket;
namespace sd = console::iop::sd;
namespace sched = console::sched;

constexpr double PI = 3.14159265358979323846;
constexpr int RATE = 48000;
constexpr uint32_t PITCH = RATE * 4096 / 50000; // the driver's pitch for a 48 kHz record
constexpr size_t STREAM_FRAMES = 28672;         // two whole refill pieces of ADPCM
constexpr int STREAM_PERIOD = 64;               // samples: whole periods in the stream

std::vector<int16_t> Sine(double period, size_t count, double amplitude = 12000.0)
{
  std::vector<int16_t> pcm(count);
  for (size_t i = 0; i < count; ++i)
    pcm[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * PI * i / period)));
  return pcm;
}

// The sound processor, mixed every 10 ms of console time into a capture buffer.
struct Mixer
{
  console::hw::spu2::Spu2 device;
  std::mutex lock;
  std::vector<int16_t> out; // stereo
  bool running = true;

  void Tick(uint64_t at)
  {
    int16_t buf[480 * 2];
    device.Mix(buf, 480);
    {
      std::lock_guard g(lock);
      if (!running)
        return;
      out.insert(out.end(), buf, buf + 960);
    }
    sched::Clock::Get().Schedule(at + 10000000, [this, at] { Tick(at + 10000000); });
  }
  size_t Frames()
  {
    std::lock_guard g(lock);
    return out.size() / 2;
  }
  std::vector<int16_t> Left(size_t from, size_t to)
  {
    std::lock_guard g(lock);
    std::vector<int16_t> l;
    for (size_t i = from; i < to && i < out.size() / 2; ++i)
      l.push_back(out[2 * i]);
    return l;
  }
};

Mixer* g_mixer = nullptr;
Bytes* g_tone = nullptr;
Bytes* g_stream = nullptr;

int32_t Call(int command, std::initializer_list<uint32_t> words, const char* name = nullptr,
             uint32_t name_at = 0)
{
  BgmPacket p{};
  size_t i = 0;
  for (uint32_t w : words)
    p.w[i++] = w;
  if (name)
    std::strncpy(reinterpret_cast<char*>(p.w) + name_at, name, 63 - name_at);
  return eeBgmCall(command, &p);
}

void WaitMs(uint32_t ms)
{
  console::ee::DelayThread(ms * 1000);
}

// Frames with sound, and rising zero crossings, of the left channel.
size_t SoundFrames(const std::vector<int16_t>& l)
{
  return static_cast<size_t>(
      std::count_if(l.begin(), l.end(), [](int16_t s) { return std::abs(s) > 200; }));
}
std::vector<size_t> Crossings(const std::vector<int16_t>& l)
{
  std::vector<size_t> at;
  for (size_t i = 1; i < l.size(); ++i)
    if (l[i - 1] < 0 && l[i] >= 0)
      at.push_back(i);
  return at;
}

class SoundTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    InitEe();
    g_mixer = new Mixer;
    sd::Attach(&g_mixer->device);
    // A 250 ms tone of 1 kHz at 48 kHz, and a stream of whole periods.
    const auto tone = Sine(48.0, RATE / 4);
    g_tone = new Bytes(mkbgs::EncodeSample(tone.data(), tone.size(), 1));
    const auto stream = Sine(STREAM_PERIOD, STREAM_FRAMES);
    g_stream = new Bytes(mkbgs::EncodeStream(stream.data(), stream.size(), 1));
    ASSERT_EQ(g_stream->size(), 16384u);
    const Bytes bank = mkbgs::BuildSampleBank({*g_tone, *g_tone});
    const Bytes streams = mkbgs::BuildStreamBank({*g_stream, *g_stream});
    const Bytes archive =
        mkgdf::Build({{"ps2aud\\tone.bgs", bank}, {"ps2aud\\music.bgs", streams}});
    MakeDriverDisc("sound", MUSICDRV_IRX, "MUSICDRV", "VXGDF/VTQUARN.GDF", archive);
    ASSERT_TRUE(BootDriver("MUSICDRV"));
    ASSERT_EQ(eeGdfInit(64, 64), 1);
    const uint64_t now = sched::Clock::Get().NowNanos();
    sched::Clock::Get().Schedule(now + 10000000, [now] { g_mixer->Tick(now + 10000000); });
    eeBgmCall(musicdrv::BGM_SPU2_INIT, nullptr);
    eeBgmCall(musicdrv::BGM_START_SYSTEM, nullptr);
    Call(musicdrv::BGM_BANK_LOAD, {1000, 0}, "tone", 8);
    Call(musicdrv::BGM_BANK_LOAD, {2000, 1}, "music", 8);
    // Key-offs and key-ons written between two mixing slices apply together (the voice ends
    // released): let the start-up's key-off reach the device first.
    WaitMs(20);
  }
  static void TearDownTestSuite()
  {
    std::lock_guard g(g_mixer->lock);
    g_mixer->running = false;
  }
};

TEST_F(SoundTest, BankSamplePlaysAtTheRowPitchForItsLength)
{
  const uint32_t size = static_cast<uint32_t>(g_tone->size());
  ASSERT_EQ(Call(musicdrv::BGM_SAMPLE_CREATE, {0, size, 0, RATE, 250000}, "tone", 20), 0);
  ASSERT_EQ(Call(musicdrv::BGM_ROW_SETUP, {0, 3}), 0);
  const size_t from = g_mixer->Frames();
  Call(musicdrv::BGM_ROW_START, {3, 1});
  WaitMs(60);
  EXPECT_EQ(Call(musicdrv::BGM_ROW_ACTIVE, {3}), 1);
  WaitMs(440);
  EXPECT_EQ(Call(musicdrv::BGM_ROW_ACTIVE, {3}), 0) << "one play, then the row ends";
  const auto l = g_mixer->Left(from, g_mixer->Frames());
  // 12,000 samples at pitch 3,932: about 12,500 frames of a 960 Hz tone.
  const double expect_frames = RATE / 4.0 * 4096 / PITCH;
  EXPECT_NEAR(static_cast<double>(SoundFrames(l)), expect_frames * 0.97, expect_frames * 0.06);
  const auto x = Crossings(l);
  ASSERT_GT(x.size(), 100u);
  const double period =
      static_cast<double>(x[x.size() - 2] - x[1]) / static_cast<double>(x.size() - 3);
  EXPECT_NEAR(period, 48.0 * 4096 / PITCH, 0.3);
}

TEST_F(SoundTest, StreamedRowGoesRoundItsStreamWithoutAGap)
{
  ASSERT_EQ(Call(musicdrv::BGM_STREAM_REGISTER, {10, 16384, 0, RATE, 597333}, "music", 20), 0);
  ASSERT_EQ(Call(musicdrv::BGM_STREAM_SETUP, {10, 5, 0}), 0);
  const size_t from = g_mixer->Frames();
  Call(musicdrv::BGM_ROW_START, {5, 3}); // three plays
  WaitMs(2300);
  EXPECT_EQ(Call(musicdrv::BGM_ROW_ACTIVE, {5}), 0);
  const auto l = g_mixer->Left(from, g_mixer->Frames());
  const auto x = Crossings(l);
  ASSERT_GT(x.size(), 1000u);
  // Every period between the first and the last crossing is as long as the others: the ring
  // is refilled ahead of the voice and the stream's end leads straight into its start.
  const double period = STREAM_PERIOD * 4096.0 / PITCH;
  for (size_t i = 1; i < x.size(); ++i)
    ASSERT_NEAR(static_cast<double>(x[i] - x[i - 1]), period, 2.0) << "crossing " << i;
  const double played = static_cast<double>(x.back() - x.front());
  EXPECT_NEAR(played, 3 * STREAM_FRAMES * 4096.0 / PITCH, 3 * period);
  Call(musicdrv::BGM_STREAM_STOP, {5});
}

TEST_F(SoundTest, PauseAndResumeHoldThePosition)
{
  ASSERT_EQ(Call(musicdrv::BGM_STREAM_REGISTER, {11, 16384, 0, RATE, 597333}, "music", 20), 0);
  ASSERT_EQ(Call(musicdrv::BGM_STREAM_SETUP, {11, 6, 0}), 0);
  Call(musicdrv::BGM_ROW_START, {6, 0x7FFE});
  WaitMs(300);
  Call(musicdrv::BGM_PAUSE, {5, 5});
  WaitMs(30);
  const uint32_t held = sd::GetAddr(sd::VoiceEntry(1, 6, sd::NAX));
  const size_t quiet_from = g_mixer->Frames();
  WaitMs(400);
  EXPECT_EQ(sd::GetAddr(sd::VoiceEntry(1, 6, sd::NAX)), held) << "the paused voice moved";
  EXPECT_EQ(SoundFrames(g_mixer->Left(quiet_from, g_mixer->Frames())), 0u) << "heard while paused";
  EXPECT_EQ(Call(musicdrv::BGM_STREAM_PLAYING, {6}), 1);
  Call(musicdrv::BGM_RESUME, {5, 5});
  const size_t from = g_mixer->Frames();
  WaitMs(300);
  EXPECT_NE(sd::GetAddr(sd::VoiceEntry(1, 6, sd::NAX)), held);
  const auto l = g_mixer->Left(from, g_mixer->Frames());
  EXPECT_GT(SoundFrames(l), l.size() / 2) << "silent after resume";
  Call(musicdrv::BGM_STREAM_STOP, {6});
  EXPECT_EQ(Call(musicdrv::BGM_ROW_ACTIVE, {6}), 0);
}

TEST_F(SoundTest, BadRowsRecordsSizesAndCountsAreRefused)
{
  const uint32_t size = static_cast<uint32_t>(g_tone->size());
  struct Case
  {
    int command;
    std::vector<uint32_t> words;
  } cases[] = {
      {musicdrv::BGM_SAMPLE_CREATE, {128, size, 0, RATE, 1000}}, // record past the table
      {musicdrv::BGM_SAMPLE_CREATE, {0xFFFFFFFF, size, 0, RATE, 1000}},
      {musicdrv::BGM_SAMPLE_CREATE, {1, 800000, 0, RATE, 1000}}, // larger than the bank buffer
      {musicdrv::BGM_SAMPLE_CREATE, {1, 0, 0, RATE, 1000}},
      {musicdrv::BGM_SAMPLE_CREATE, {1, 17, 0, RATE, 1000}}, // not whole blocks
      {musicdrv::BGM_ROW_SETUP, {0, 22}},                    // row past the 22
      {musicdrv::BGM_ROW_SETUP, {5000, 1}},
      {musicdrv::BGM_ROW_SETUP, {77, 1}}, // a record never made
      {musicdrv::BGM_STREAM_SETUP, {10, 0x80000000, 0}},
      {musicdrv::BGM_STREAM_SETUP, {3, 1, 0}}, // not a stream
      {musicdrv::BGM_ROW_ACTIVE, {22}},
      {musicdrv::BGM_STREAM_PLAYING, {1000}},
      {musicdrv::BGM_STREAM_REGISTER, {20, 1u << 30, 0, RATE, 1000}}, // past the streamed bank
  };
  for (const Case& c : cases)
  {
    BgmPacket p{};
    std::copy(c.words.begin(), c.words.end(), p.w);
    EXPECT_EQ(eeBgmCall(c.command, &p), -1) << std::hex << c.command << " word0 " << c.words[0];
  }
  // A name that fills the packet is cut to the record's 12 bytes; the sample is still made.
  BgmPacket p{};
  p.w[0] = 2;
  p.w[1] = size;
  p.w[3] = RATE;
  p.w[4] = 1000;
  std::memset(reinterpret_cast<char*>(p.w) + 20, 'n', 44);
  EXPECT_EQ(eeBgmCall(musicdrv::BGM_SAMPLE_CREATE, &p), 0);
  // Stops and rate changes of bad rows change nothing and keep the driver serving.
  Call(musicdrv::BGM_ROW_STOP, {99});
  Call(musicdrv::BGM_RATE_VOLUME, {40, 0, 1000, 0x1000});
  EXPECT_EQ(Call(musicdrv::BGM_ROW_ACTIVE, {0}), 0);
}

TEST_F(SoundTest, StopOfRow25MutesUntilTheNextStartAndMinusOneKeepsRateAndVolume)
{
  const uint32_t size = static_cast<uint32_t>(g_tone->size());
  Call(musicdrv::BGM_BANK_LOAD, {1000, 0}, "tone", 8); // a fresh copy of the bank
  ASSERT_EQ(Call(musicdrv::BGM_SAMPLE_CREATE, {4, size, 0, RATE, 250000}, "tone", 20), 0);
  ASSERT_EQ(Call(musicdrv::BGM_ROW_SETUP, {4, 8}), 0);
  Call(musicdrv::BGM_ROW_START, {8, 0x7FFE});
  WaitMs(30);
  Call(musicdrv::BGM_RATE_VOLUME, {8, 0, 24000, 0x10002000});
  WaitMs(30);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(1, 8, sd::PITCH)), 24000 * 4096 / 50000);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(1, 8, sd::VOLL)), 0x1000);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(1, 8, sd::VOLR)), 0x2000);
  Call(musicdrv::BGM_RATE_VOLUME, {8, 0, 0xFFFFFFFF, 0x05000600});
  WaitMs(30);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(1, 8, sd::PITCH)), 24000 * 4096 / 50000) << "rate -1 keeps";
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(1, 8, sd::VOLL)), 0x0500);
  Call(musicdrv::BGM_RATE_VOLUME, {8, 0, 48000, 0xFFFFFFFF});
  WaitMs(30);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(1, 8, sd::PITCH)), PITCH);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(1, 8, sd::VOLR)), 0x0600) << "volume -1 keeps";

  Call(musicdrv::BGM_ROW_STOP, {25});
  EXPECT_EQ(sd::GetParam(sd::CoreEntry(1, sd::MVOLL)), 0);
  EXPECT_EQ(sd::GetParam(sd::CoreEntry(0, sd::MVOLR)), 0);
  EXPECT_EQ(Call(musicdrv::BGM_ROW_ACTIVE, {8}), 1) << "stopped rows stay set up";
  EXPECT_EQ(Call(musicdrv::BGM_ROW_SETUP, {4, 8}), 0);
  Call(musicdrv::BGM_ROW_START, {8, 1});
  EXPECT_EQ(sd::GetParam(sd::CoreEntry(1, sd::MVOLL)), 0x3FFF) << "master volume back with a start";
  WaitMs(400);
  EXPECT_EQ(Call(musicdrv::BGM_ROW_ACTIVE, {8}), 0);
  Call(musicdrv::BGM_BANK_UNLOAD, {1000}, "tone", 4);
}

TEST_F(SoundTest, EleventhStreamAndNinthBankAreRefused)
{
  int ok = 0;
  for (uint32_t r = 30; r < 45; ++r)
    ok += Call(musicdrv::BGM_STREAM_REGISTER, {r, 16, 0, RATE, 1000}, "s", 20) == 0;
  EXPECT_LE(ok, 10);
  EXPECT_EQ(Call(musicdrv::BGM_STREAM_REGISTER, {50, 16, 0, RATE, 1000}, "s", 20), -1);
  // Bank slots: two are taken; the same bank loads again into each free slot, the ninth fails.
  for (int i = 0; i < 6; ++i)
    Call(musicdrv::BGM_BANK_LOAD, {1000, 0}, "tone", 8);
  console::iop::CaptureOutput(true);
  Call(musicdrv::BGM_BANK_LOAD, {1000, 0}, "tone", 8);
  Call(musicdrv::BGM_ROW_ACTIVE, {0}); // a reply: the load before it has been served
  const auto lines = console::iop::TakeCapturedLines();
  console::iop::CaptureOutput(false);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& s)
                          { return s.find("no bank slot") != std::string::npos; }),
            1);
}
} // namespace
