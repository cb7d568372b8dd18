// music_test.cpp -- streamed music through the port server and the sound processor: a looping
// file plays for several loops without a gap in its output, hold gives silence and continue
// the music again, a one-shot file ends and is reported ended, a file that is not in the image
// answers "failed", and the I/O-processor buffer of a 48 kHz stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "console/hw/spu2.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "console/iop/thbase.h"
#include "console/iop/vblank.h"
#include "iop/portserver/player_iop.h"
#include "iop/portserver/rpc_iop.h"
#include "iop/portserver/strm_iop.h"
#include "tests/iop/iop_fixture.h"
#include "tests/portserver/di_support.h"
#include "tests/portserver/server_support.h"
#include "tools/mkmtt/mtt_builder.h"

namespace
{
using namespace ps_test;
namespace iop = console::iop;

constexpr int FIELD = 800; // frames per vertical blank at 48 kHz (60 Hz)

// A 750 Hz tone, frames a multiple of 28 (whole ADPCM blocks).
di_test::Bytes Tone(size_t frames)
{
  std::vector<int16_t> pcm(frames * 2);
  for (size_t i = 0; i < frames; ++i)
  {
    const double v = 8000.0 * std::sin(2.0 * M_PI * 750.0 * static_cast<double>(i) / 48000.0);
    pcm[2 * i] = static_cast<int16_t>(v);
    pcm[2 * i + 1] = static_cast<int16_t>(-v);
  }
  return mkmtt::BuildMttFromPcm(pcm.data(), frames, 2048);
}

class MusicTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    StartServer(false);
    WriteHostFile("MUSIC.IMG",
                  di_test::BuildImage({di_test::File("loader/loop.mtt", Tone(24024)),
                                       di_test::File("loader/once.mtt", Tone(28 * 1000)),
                                       di_test::File("loader/empty.mtt", {})}));
    ASSERT_NE(Call(0x80010002, Args().S("host:MUSIC.IMG"), 4)[0], 0xFFFFFFFFu);
    Call(RPC_CMD_TICK_ON);
    // The sound processor takes key switches at its next frame: let the set-up's key-off pass.
    RunFields(1);
  }

  // Opens, primes and starts a stream.
  void Play(const std::string& name, bool loop, uint32_t preload = 0)
  {
    Call(0x8003000B, Args().S(name).W(48000).W(loop ? 1 : 0).W(preload));
    uint32_t status = 0;
    for (int i = 0; i < 10000 && status == 0; ++i)
      status = Call(0x8003000C, {}, 4)[0];
    ASSERT_EQ(status, 1u);
    Call(0x8003000D, Args().W(0x3FFF));
  }

  // Runs fields vertical blanks, each followed by a status request as the client sends one
  // every frame (its commit reads the voices' end flags); the left channel of the output.
  static std::vector<int16_t> PlayFields(int fields)
  {
    std::vector<int16_t> all;
    for (int f = 0; f < fields; ++f)
    {
      const std::vector<int16_t> one = RunFields(1);
      all.insert(all.end(), one.begin(), one.end());
      Call(RPC_CMD_STATUS, {}, 56);
    }
    return all;
  }
  static void Stop()
  {
    Call(0x8003000E);
    RunFields(1); // the key-off reaches the voices before anything else starts
  }

  // Runs fields vertical blanks, mixing each field's output; the left channel.
  static std::vector<int16_t> RunFields(int fields)
  {
    std::vector<int16_t> out(static_cast<size_t>(fields) * FIELD * 2);
    iop_test::RunOnIop(
        [&]
        {
          for (int f = 0; f < fields; ++f)
          {
            iop::OnVBlankStart();
            iop::DelayThread(2000);
            Spu().Mix(out.data() + static_cast<size_t>(f) * FIELD * 2, FIELD);
          }
        },
        100);
    std::vector<int16_t> left(out.size() / 2);
    for (size_t i = 0; i < left.size(); ++i)
      left[i] = out[2 * i];
    return left;
  }

  // RMS of each 10 ms window.
  static std::vector<double> Windows(const std::vector<int16_t>& s)
  {
    std::vector<double> w;
    for (size_t at = 0; at + 480 <= s.size(); at += 480)
    {
      double sum = 0;
      for (size_t i = at; i < at + 480; ++i)
        sum += static_cast<double>(s[i]) * s[i];
      w.push_back(std::sqrt(sum / 480));
    }
    return w;
  }
};

TEST_F(MusicTest, ALoopingFileStreamsWithoutGaps)
{
  iop::CaptureOutput(true);
  Play("loader\\loop.mtt", true);
  const std::vector<double> w = Windows(RunFields(300)); // 5 s: ten loops, rings refilled twice
  std::vector<double> sorted(w.begin() + 5, w.end());
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  ASSERT_GT(median, 300.0);
  for (size_t i = 5; i < w.size(); ++i)
    ASSERT_GT(w[i], median / 3) << "gap at " << i * 10 << " ms";
  EXPECT_EQ(Call(0x80030012, {}, 4)[0], 0u);
  Stop();
  EXPECT_EQ(Call(0x80030012, {}, 4)[0], 1u);
  int loops = 0, skips = 0;
  for (const std::string& line : iop::TakeCapturedLines())
  {
    loops += line.find("looping") != std::string::npos;
    skips += line.find("skip!") != std::string::npos;
  }
  iop::CaptureOutput(false);
  EXPECT_GE(loops, 8);
  EXPECT_EQ(skips, 0);
}

TEST_F(MusicTest, HoldFeedsSilenceAndContinueBringsTheMusicBack)
{
  Play("loader\\loop.mtt", true);
  PlayFields(30);
  Call(0x8003000F);
  // The halves already in sound memory still play; those refilled after the hold are silent.
  const std::vector<double> held = Windows(PlayFields(60)); // 1 s: 100 windows
  ASSERT_EQ(held.size(), 100u);
  EXPECT_GT(held[0], 300.0);
  for (size_t i = 60; i < held.size(); ++i)
    ASSERT_LT(held[i], 1.0) << "sound " << i * 10 << " ms after the hold";
  Call(0x80030010);
  const std::vector<double> back = Windows(PlayFields(40));
  EXPECT_GT(back.back(), 300.0);
  Stop();
}

TEST_F(MusicTest, AOneShotFileEndsAndIsReportedEnded)
{
  for (uint32_t preload : {0u, 1u})
  {
    Play("loader\\once.mtt", false, preload); // 28,000 frames: 0.58 s
    const std::vector<double> w = Windows(PlayFields(90));
    EXPECT_GT(w[20], 300.0) << preload;
    EXPECT_LT(w.back(), 1.0) << "still sounding after its end";
    EXPECT_EQ(Call(0x80030012, {}, 4)[0], 1u) << preload;
    Stop();
  }
}

TEST_F(MusicTest, AFileNotInTheImageAnswersFailedAndStopsAtOnce)
{
  Call(0x8003000B, Args().S("loader\\none.mtt").W(48000).W(1).W(0));
  EXPECT_EQ(Call(0x8003000C, {}, 4)[0], PLAYER_STATUS_FAILED);
  EXPECT_EQ(Call(0x80030012, {}, 4)[0], 1u);
  Stop();
  // And the next stream opens normally.
  Play("loader\\loop.mtt", true);
  Stop();
}

// A looping file with nothing in it is read once, not round and round for ever (the reader
// then held the I/O processor and no call was answered again).
TEST_F(MusicTest, AnEmptyLoopingFileIsReadOnceNotForEver)
{
  iop::CaptureOutput(true);
  Call(0x8003000B, Args().S("loader\\empty.mtt").W(48000).W(1).W(0));
  uint32_t status = 0;
  for (int i = 0; i < 100 && status == 0; ++i)
    status = Call(0x8003000C, {}, 4)[0];
  EXPECT_EQ(status, 1u) << "primed with the nothing there is";
  Call(0x8003000D, Args().W(0x3FFF));
  PlayFields(10);
  Stop();
  int loops = 0, ends = 0;
  for (const std::string& line : iop::TakeCapturedLines())
  {
    loops += line.find("looping") != std::string::npos;
    ends += line.find("total=0, end") != std::string::npos;
  }
  iop::CaptureOutput(false);
  EXPECT_EQ(loops, 0);
  EXPECT_EQ(ends, 1);
  Play("loader\\loop.mtt", true);
  Stop();
}

TEST(StreamSizes, A48kHzStreamNeedsItsRingsAndStaging)
{
  EXPECT_EQ(strmBufferIopSize(48000, false, 8192), 102400u);
  EXPECT_EQ(strmBufferIopSize(48000, true, 8192), 36864u);
}
} // namespace
