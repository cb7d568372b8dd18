// sound_test.cpp -- sound banks, effects at their pitch on the sound processor, and the menu
// music's state machine and fade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "console/ee/kernel.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "port/audio_music.h"
#include "port/di_rpc_ee.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/iop/iop_fixture.h"
#include "tests/port/rpc/fake_server.h"
#include "tools/mkmtt/mtt_builder.h"
#include "tools/mksndbank/sndbank_builder.h"

namespace
{
namespace sd = console::iop::sd;
using fake_server::Bytes;
constexpr double PI = 3.14159265358979323846;
constexpr int BANK = 5;

mksndbank::Pcm Sine(uint32_t rate, double hz, double seconds, int channels = 1)
{
  mksndbank::Pcm p;
  p.rate = rate;
  p.channels = channels;
  const auto frames = static_cast<size_t>(rate * seconds);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      p.samples.push_back(
          static_cast<int16_t>(std::lround(12000 * std::sin(2 * PI * hz * (c + 1) * i / rate))));
  return p;
}

uint32_t Word(const Bytes& b, size_t i)
{
  uint32_t v;
  std::memcpy(&v, b.data() + 4 * i, 4);
  return v;
}

console::hw::spu2::Spu2* g_spu = nullptr;

class SoundTest : public ::testing::Test
{
protected:
  // Shared with MusicTest, whose suite set-up runs it again: once per process.
  static void SetUpTestSuite()
  {
    if (g_spu)
      return;
    fake_server::Start();
    g_spu = new console::hw::spu2::Spu2;
    sd::Attach(g_spu);
    iop_test::RunOnIop([] { sd::Init(0); });
    fake_server::Get().spu = g_spu;
    eeRpcInit(0);
    diInit();
    ASSERT_GE(diOpenImage("host0:LOADER.IMG"), 0);
    ps2FileInit();
    sndInit();
    musicInit();
    console::ee::AddIntcHandler(console::ee::INTC_VBLANK_START, ps2VBlankHandler, -1);
    console::ee::EnableIntc(console::ee::INTC_VBLANK_START);

    // Sound 0: 1 kHz at 22,050 Hz; 1: an effect sound at 32,000 Hz; 2-4: a stereo pair.
    const mksndbank::Bank bank = mksndbank::BuildBank(BANK,
                                                      {{Sine(22050, 1000, 0.5), 0},
                                                       {Sine(32000, 500, 0.2), SND_FLAG_EFFECT},
                                                       {Sine(44100, 300, 0.2, 2), 0}},
                                                      Sine(48000, 100, 0.1));
    fake_server::AddFile("loader\\bnk_05.sh", bank.sh, true);
    fake_server::AddFile("loader\\bnk_05.sb", bank.sb, false);
    fake_server::AddFile("loader\\bnk_05.ss", bank.ss, false);
    ASSERT_EQ(sndLoadBank(BANK, -1, 0), 1);
  }
  void SetUp() override
  {
    sndStopCurrent();
    fake_server::ClearLog();
  }
  // Mixes the sound processor for n frames; the left channel.
  static std::vector<int16_t> Mix(size_t frames)
  {
    std::vector<int16_t> stereo(frames * 2);
    g_spu->Mix(stereo.data(), frames);
    std::vector<int16_t> left(frames);
    for (size_t i = 0; i < frames; ++i)
      left[i] = stereo[2 * i];
    return left;
  }
};

TEST_F(SoundTest, BankLoadsOnceAndItsSampleDataGoesToTheAllocationPointer)
{
  const SoundBankSlot& s = sndGetSlots()[0];
  EXPECT_EQ(s.bank, BANK);
  EXPECT_EQ(s.soundCount, 5);
  EXPECT_EQ(s.spuAddress, SND_SPU_BASE);
  EXPECT_GE(s.streamOffset, 0) << "the .ss file is found in the image";
  EXPECT_GT(sndGetSpuAllocation(), SND_SPU_BASE);
  const uint32_t next = sndGetSpuAllocation();
  EXPECT_EQ(sndLoadBank(BANK, -1, 0), 1);
  EXPECT_TRUE(fake_server::Commands(SND_CMD_LOAD_BANK).empty()) << "loaded banks send nothing";
  EXPECT_EQ(sndGetSpuAllocation(), next);
  EXPECT_EQ(sndLoadBank(9, -1, 0), 0) << "a bank without a header";
}

TEST_F(SoundTest, EffectPlaysAtTheComputedPitch)
{
  // (22,050 * 4,096 / 44,100) * 3,763 / 4,096 in integers.
  const uint32_t pitch = (22050u * 4096 / 44100) * 3763 / 4096;
  EXPECT_EQ(pitch, 1881u);
  EXPECT_EQ(sndPitchOf(22050), pitch);
  sndPlay(BANK << 16 | 0, 1, 0, 1.0f);
  EXPECT_TRUE(fake_server::Commands(SND_CMD_PLAY).empty()) << "voice commands wait for the frame";
  sndFrame();
  const auto plays = fake_server::Commands(SND_CMD_PLAY);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_TRUE(plays[0].batched);
  const uint32_t core = Word(plays[0].args, 0), voice = Word(plays[0].args, 1);
  EXPECT_EQ(core, 0u);
  EXPECT_EQ(voice, 4u) << "voices 0-3 are reserved";
  EXPECT_EQ(Word(plays[0].args, 2), SND_SPU_BASE);
  EXPECT_EQ(Word(plays[0].args, 4), 16383u);
  EXPECT_EQ(sd::GetParam(sd::VoiceEntry(0, 4, sd::PITCH)), pitch) << "the voice's pitch register";

  // Heard: the 1 kHz tone comes out at 1,000 * (pitch / 4,096 * 48,000) / 22,050 Hz.
  const std::vector<int16_t> left = Mix(48000 * 3 / 10);
  std::vector<size_t> rising;
  for (size_t i = 2400; i < left.size(); ++i)
    if (left[i - 1] < 0 && left[i] >= 0)
      rising.push_back(i);
  ASSERT_GT(rising.size(), 100u) << "the voice is silent";
  const double measured = 48000.0 * static_cast<double>(rising.size() - 1) /
                          static_cast<double>(rising.back() - rising.front());
  const double expected = 1000.0 * (pitch / 4096.0 * 48000.0) / 22050.0;
  EXPECT_NEAR(measured, expected, expected * 0.002);
}

TEST_F(SoundTest, EffectSoundsPreferCoreOneAndPairsTakeTwoVoicesInOneCommand)
{
  sndPlay(BANK << 16 | 1, 1, 0, 0.5f);
  sndFrame();
  auto plays = fake_server::Commands(SND_CMD_PLAY);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(Word(plays[0].args, 0), 1u);
  EXPECT_EQ(Word(plays[0].args, 6), 1u) << "sent to the effect";
  EXPECT_EQ(Word(plays[0].args, 4), 8191u);

  sndPlay(BANK << 16 | 4, 1, 0, 1.0f);
  sndFrame();
  const auto offs = fake_server::Commands(SND_CMD_KEY_OFF);
  ASSERT_EQ(offs.size(), 1u) << "the previous effect is stopped first";
  const auto pairs = fake_server::Commands(SND_CMD_PAIR_PLAY);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_NE(Word(pairs[0].args, 2), Word(pairs[0].args, 3));
  EXPECT_EQ(Word(pairs[0].args, 6), sndPitchOf(44100));
  EXPECT_NE(Word(pairs[0].args, 4), Word(pairs[0].args, 5)) << "each side its own sample";
  sndStopCurrent();
  EXPECT_EQ(fake_server::Commands(SND_CMD_PAIR_KEY_OFF).size(), 1u);
}

TEST_F(SoundTest, BusyForAtLeastTheDurationAndAHundredMilliseconds)
{
  sndFrame();
  const uint32_t start = eeRpcGetStatus().clockMs;
  sndPlay(BANK << 16 | 1, 1, 0, 1.0f); // 200 ms
  for (int field = 0; field < 600 && sndIsBusy(); ++field)
  {
    console::ee::WaitVBlankStart();
    Mix(800);
  }
  const uint32_t end = eeRpcGetStatus().clockMs;
  EXPECT_FALSE(sndIsBusy());
  EXPECT_GE(end - start, 300u);
  EXPECT_LT(end - start, 1000u) << "the end flag ends the wait";
}

// ---------------------------------------------------------------------------------------------
// Menu music
// ---------------------------------------------------------------------------------------------
class MusicTest : public SoundTest
{
protected:
  void SetUp() override
  {
    SoundTest::SetUp();
    fake_server::Server& s = fake_server::Get();
    s.statusPollsUntilReady = 3;
    s.atEnd = 0;
    s.volumes.clear();
  }
  static void Frames(int n)
  {
    for (int i = 0; i < n; ++i)
    {
      console::ee::WaitVBlankStart();
      musicUpdate();
    }
  }
};

TEST_F(MusicTest, LoopingTrackPlaysOnAndFadesOutOverOneSecond)
{
  EXPECT_EQ(musicVolume(1.0f), 10485);
  musicPlay(1, 1);
  EXPECT_EQ(musicGetState().state, MUSIC_OPENING);
  const auto opens = fake_server::Commands(SND_CMD_STREAM_OPEN);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(opens[0].args.data())), "loader\\noon.mtt");
  Frames(5);
  EXPECT_EQ(musicGetState().state, MUSIC_PLAYING);
  const auto starts = fake_server::Commands(SND_CMD_STREAM_START);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(Word(starts[0].args, 0), 10485u);
  fake_server::Get().atEnd = 1; // a looping track does not ask
  Frames(300);
  EXPECT_EQ(musicGetState().state, MUSIC_PLAYING) << "a looping track never ends by itself";

  fake_server::Get().volumes.clear();
  const float before = ps2GetSeconds();
  musicStopAndWait();
  const float took = ps2GetSeconds() - before;
  EXPECT_TRUE(musicIsIdle());
  EXPECT_NEAR(took, 1.0f, 0.06f);
  EXPECT_FALSE(fake_server::Get().streamOpen);
  // The volume falls from full towards zero, never rising; once stopped it is set back to full.
  auto v = fake_server::Get().volumes;
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.back().second, 10485);
  v.pop_back();
  ASSERT_GT(v.size(), 50u);
  for (size_t i = 1; i < v.size(); ++i)
    EXPECT_LE(v[i].second, v[i - 1].second) << "at " << i;
  EXPECT_GT(v.front().second, 10000);
  EXPECT_LT(v.back().second, 400);
  const double span = static_cast<double>(v.back().first - v.front().first) / 1e6;
  EXPECT_NEAR(span, 1.0, 0.06);
}

TEST_F(MusicTest, NonLoopingTrackGoesIdleAtItsEnd)
{
  musicPlay(1, 0);
  Frames(5);
  EXPECT_EQ(musicGetState().state, MUSIC_PLAYING);
  fake_server::Get().atEnd = 1;
  Frames(1);
  EXPECT_TRUE(musicIsIdle());
  EXPECT_EQ(fake_server::Commands(SND_CMD_STREAM_STOP).size(), 1u);
}

TEST_F(MusicTest, StopWhileIdleIsDroppedAndReturnsAfterOneStep)
{
  musicStopAndWait();
  EXPECT_TRUE(musicIsIdle());
  EXPECT_TRUE(fake_server::Commands(SND_CMD_STREAM_OPEN).empty());
  EXPECT_TRUE(fake_server::Commands(SND_CMD_STREAM_STOP).empty());
  EXPECT_EQ(musicGetState().request.id, MUSIC_NO_REQUEST);
}

TEST_F(MusicTest, StreamThatNeverBecomesReadyDoesNotHangStopAndWait)
{
  fake_server::Get().statusPollsUntilReady = -1;
  musicPlay(1, 1);
  Frames(10);
  EXPECT_EQ(musicGetState().state, MUSIC_OPENING);
  testing::internal::CaptureStdout();
  musicStopAndWait();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(musicIsIdle());
  EXPECT_FALSE(fake_server::Get().streamOpen) << "the stream is closed";
  EXPECT_NE(out.find("musicStopAndWait: music did not stop"), std::string::npos) << out;
}

TEST_F(MusicTest, MusicFileOfTheBuilderIsOpenedByName)
{
  const mksndbank::Pcm pcm = Sine(48000, 440, 1.0, 2);
  const Bytes mtt = mkmtt::BuildMttFromPcm(pcm.samples.data(), pcm.samples.size() / 2, 2048);
  ASSERT_FALSE(mtt.empty());
  fake_server::AddFile("loader\\noon.mtt", mtt, false);
  musicPlay(1, 1);
  Frames(5);
  EXPECT_EQ(musicGetState().state, MUSIC_PLAYING);
  musicStopAndWait();
  EXPECT_TRUE(musicIsIdle());
}
} // namespace
