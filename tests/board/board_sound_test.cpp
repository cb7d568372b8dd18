// board_sound_test.cpp -- the sound processor through cab_io.h as the image drives it, on a
// fresh board each, on the virtual clock: the loader and its lists, the port's exchanges, the
// faults it survives, and what the voices play.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/sound/sound_proc.h"
#include "console/base/settings.h"
#include "tests/support/board_fresh.h"
#include "tests/support/board_sound.h"

namespace
{
using namespace board;

constexpr uint32_t CONTROL = 0xB7F00000, PREAMBLE = 0xB600000C;
constexpr uint32_t PORT_RESET = 0xB6000020, PORT_WRITE = 0xB6000024, PORT_STATUS = 0xB6000028,
                   PORT_READ = 0xB600002C;

class SoundTest : public ::testing::Test
{
protected:
  void SetUp() override { Fresh(""); }
  void TearDown() override { SetCurrent(nullptr); }
  static void Fresh(const std::string& mode)
  {
    console::SetSetting("BOARD_SOUND", mode.empty() ? "normal" : mode);
    boardfresh::Make("virtual", [] { ADD_FAILURE() << "the board reset"; });
    cab_cp0_w(CAB_CP0_STATUS, 0);
  }
  static SoundProcessor& Sound() { return Current().sound(); }

  static int Boot(const std::vector<uint32_t>& block = SoundBlock())
  {
    return boardsound::Boot(block);
  }
  static void PortReset()
  {
    cab_io_w32(PORT_RESET, 0);
    cab_io_w32(PORT_RESET, 1);
  }
  static bool Send(uint16_t word)
  {
    for (int i = 0; i < 10000; i++)
    {
      if (cab_io_r32(PORT_STATUS) & SND_CAN_WRITE)
      {
        cab_io_w32(PORT_WRITE, word);
        return true;
      }
      CabIdle();
    }
    return false;
  }
  // The next reply, or -1 after 50 ms without one.
  static int Receive()
  {
    const uint32_t until = cab_cp0_r(CAB_CP0_COUNT) + 50 * 50000;
    while (int32_t(cab_cp0_r(CAB_CP0_COUNT) - until) < 0)
    {
      if (cab_io_r32(PORT_STATUS) & SND_WORD_WAITING)
        return int(cab_io_r32(PORT_READ) & 0xFFFF);
      CabIdle();
    }
    return -1;
  }
  static std::vector<int> Query(uint16_t word)
  {
    EXPECT_TRUE(Send(word));
    std::vector<int> got;
    for (int w; (w = Receive()) >= 0;)
      got.push_back(w);
    return got;
  }
  static void Ready()
  {
    ASSERT_EQ(Boot(), 0);
    PortReset();
    ASSERT_EQ(Receive(), SND_HELLO);
  }
  // Mixed sound: left channel of `frames` frames.
  static std::vector<int16_t> Play(size_t frames)
  {
    std::vector<int16_t> stereo(frames * 2);
    Sound().Mix(stereo.data(), frames);
    std::vector<int16_t> left(frames);
    for (size_t i = 0; i < frames; i++)
      left[i] = stereo[2 * i];
    return left;
  }
  static double Loudness(const std::vector<int16_t>& s)
  {
    double sum = 0;
    for (int16_t v : s)
      sum += std::abs(int(v));
    return sum / double(s.size());
  }
  // Frequency by rising zero crossings.
  static double Frequency(const std::vector<int16_t>& s)
  {
    int crossings = 0;
    for (size_t i = 1; i < s.size(); i++)
      crossings += s[i - 1] < 0 && s[i] >= 0;
    return crossings * double(SND_RATE) / double(s.size());
  }
};

TEST_F(SoundTest, BootsOnItsListsAndAnswersTheQueries)
{
  Ready();
  EXPECT_EQ(Query(0x8008), std::vector<int>{0x0107});
  EXPECT_EQ(Query(0x8004), std::vector<int>{0x0107});
  EXPECT_EQ(Query(0x8009), std::vector<int>{0x0001});
  EXPECT_EQ(Query(0x8005), std::vector<int>{0x0001});
  const std::vector<int> sums = Query(0x800D);
  ASSERT_EQ(sums.size(), 16u);
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(sums[size_t(i)], 0) << "ROM " << i;
  // Every port reset says hello again.
  PortReset();
  EXPECT_EQ(Receive(), SND_HELLO);
}

TEST_F(SoundTest, OldSoftwareReportsItsVersion)
{
  Fresh("old");
  Ready();
  EXPECT_EQ(Query(0x8008), std::vector<int>{0x0106});
}

TEST_F(SoundTest, WrongListsOrAMuteProcessorLeaveItMute)
{
  std::vector<uint32_t> block = SoundBlock();
  block[100] ^= 1;
  EXPECT_EQ(Boot(block), 1) << "no handshake";
  PortReset();
  EXPECT_EQ(Receive(), -1);
  EXPECT_FALSE(cab_io_r32(PORT_STATUS) & SND_CAN_WRITE);
  Fresh("mute");
  EXPECT_EQ(Boot(), 1) << "never ready";
  // Held in reset again, the loader takes the right lists.
  Fresh("");
  cab_io_w32(CONTROL, 0x0A);
  cab_io_w32(PREAMBLE, 0); // before it is ready: not taken, and the lists are spoiled
  EXPECT_EQ(Boot(), 0) << "a reset restarts the loader";
}

TEST_F(SoundTest, ErrorLogHoldsTheFaultsInPairsUntilCleared)
{
  Ready();
  cab_io_w32(PORT_WRITE, 0x0123); // a parameter with no command
  // A word written while the port cannot take one is dropped.
  ASSERT_TRUE(Send(0x8006));
  cab_io_w32(PORT_WRITE, 0x0040);
  ASSERT_TRUE(Send(0x8006));
  ASSERT_TRUE(Send(0x0400)); // master volume above 255: clamped
  ASSERT_TRUE(Send(0x9000)); // no entry
  ASSERT_TRUE(Send(0x8000));
  const std::vector<int> log = Query(0x800C);
  EXPECT_EQ(log, (std::vector<int>{0x0004, 0x0123, 0x0001, 0x0040, 0x0003, 0x8006, 0x0002, 0x9000,
                                   SND_LOG_END}));
  ASSERT_TRUE(Send(0x800B));
  EXPECT_EQ(Query(0x800C), std::vector<int>{SND_LOG_END});
}

TEST_F(SoundTest, SlowProcessorTakesWordsSlowly)
{
  Fresh("slow");
  Ready();
  ASSERT_TRUE(Send(0x8008));
  EXPECT_FALSE(cab_io_r32(PORT_STATUS) & SND_CAN_WRITE);
  const uint32_t start = cab_cp0_r(CAB_CP0_COUNT);
  ASSERT_TRUE(Send(0x8004));
  EXPECT_GE(cab_cp0_r(CAB_CP0_COUNT) - start, 4u * 50000) << "about 5 ms a word";
}

TEST_F(SoundTest, TuneLoopsFromItsStartUntilItsStop)
{
  Ready();
  EXPECT_EQ(Loudness(Play(4800)), 0.0);
  Sound().Take(0x8050);
  const auto first = Play(SND_RATE * 3); // 3 s: the 16-note loop (2.4 s) and its repeat
  EXPECT_GT(Loudness(first), 1000.0);
  // It loops: the notes of 2.4 s later are the ones it started with.
  const std::vector<int16_t> a(first.begin(), first.begin() + 4800),
      b(first.begin() + 115200, first.begin() + 120000);
  EXPECT_NEAR(Frequency(a), Frequency(b), 15.0);
  Sound().Take(0x8051);
  EXPECT_EQ(Loudness(Play(4800)), 0.0);
}

TEST_F(SoundTest, EffectsAreToldApartAndStopAllSilences)
{
  Ready();
  // An effect takes up to two parameters: the next command word starts it without them.
  Sound().Take(0x8040);
  Sound().Take(0x800A);
  const double low = Frequency(Play(4800));
  Sound().Take(0x8000);
  Sound().Take(0x8080);
  Sound().Take(0x800A);
  const double high = Frequency(Play(4800));
  EXPECT_GT(high, low * 1.5);
  EXPECT_NEAR(low, 150 + 0x40 * 9, 20);
  Sound().Take(0x8080);
  Sound().Take(0x806F);
  Sound().Take(0x0080);
  Sound().Take(0x0200);
  Sound().Take(0x0080);
  Sound().Take(0x8050);
  EXPECT_EQ(Sound().BusyVoices(), 4);
  Sound().Take(0x8000);
  EXPECT_EQ(Sound().BusyVoices(), 0);
  EXPECT_EQ(Loudness(Play(4800)), 0.0);
}

TEST_F(SoundTest, EnginePitchFollowsItsRpmAndChannelsStopOnTheirWord)
{
  Ready();
  double last = 0;
  for (const uint16_t rpm : {1000, 3000, 6000})
  {
    for (uint16_t w : {uint16_t(0x8033), rpm, uint16_t(0x00C0)})
      Sound().Take(w);
    const double f = Frequency(Play(SND_RATE));
    EXPECT_NEAR(f, 20 + rpm / 16.0, 3) << rpm;
    EXPECT_GT(f, last);
    last = f;
  }
  EXPECT_EQ(Sound().BusyVoices(), 1) << "the same engine voice follows";
  for (uint16_t w : {0x8070, 0x0100, 0x0300, 0x0090})
    Sound().Take(uint16_t(w));
  EXPECT_EQ(Sound().BusyVoices(), 2);
  Sound().Take(0x801B);
  Sound().Take(0x0100);
  EXPECT_EQ(Sound().BusyVoices(), 1);
}

TEST_F(SoundTest, AFullPoolGivesTheOldestEffectVoice)
{
  Ready();
  for (uint16_t n = 0; n < SND_VOICES; n++)
    for (uint16_t w : {uint16_t(0x8084 + n), uint16_t(0x100), uint16_t(0x80)})
      Sound().Take(w);
  ASSERT_EQ(Sound().BusyVoices(), SND_VOICES);
  Sound().Take(0x8033);
  Sound().Take(2000);
  Sound().Take(0x80);
  EXPECT_EQ(Sound().BusyVoices(), SND_VOICES);
  // The engine took the first effect's voice: a tune still finds one among the effects.
  Sound().Take(0x8052);
  EXPECT_EQ(Sound().BusyVoices(), SND_VOICES);
}
} // namespace
