// music_test.cpp -- the race music over the stand-in port server: the stream a race asks for by
// the music options and its track (the track's own, a chosen one, none, a backward track's),
// the level set before it, a stream already playing kept, and the pause and resume commands.
#include <gtest/gtest.h>

#include "car/core/race.h"
#include "car/frontend/gameopt.h"
#include "car/sound/music.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/car/sound_asks.h"

namespace
{
class RaceMusic : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    fake_server::Start();
    eeRpcInit(0);
    // The sound system asks the music player; with streams off it opens nothing.
    GSettings.bNoStream = 1;
  }
  void SetUp() override
  {
    soundasks::StartWithoutBanks();
    soundasks::Reset();
    fake_server::ClearLog();
  }
};

TEST_F(RaceMusic, TheOptionsAndTheTrackChooseTheStreamAndItsLevel)
{
  const struct
  {
    int volume, choice, track;
    int stream;  // -1 none asked for
    float level; // -1 no level set
  } cases[] = {
      {10, 18, 5, 13, 1.0f},  // "TheQuarn", the track's own
      {6, 18, 4, 2, 0.6f},    // tracks 4 and 11 share "Garage"
      {6, 18, 11, 2, 0.6f},   //
      {3, 18, 6, 4, 0.3f},    // tracks 6 and 13 share "High"
      {3, 18, 13, 4, 0.3f},   //
      {10, 18, 18, 3, 1.0f},  // the last track of the table
      {10, 18, 24, 13, 1.0f}, // track 5 driven backward plays track 5's
      {10, 7, 5, 7, 1.0f},    // a stream chosen for every race
      {10, 0, 2, 0, 1.0f},    //
      {10, 19, 5, -1, 1.0f},  // no race music: the level is set all the same
      {0, 18, 5, -1, -1.0f},  // music off: nothing at all
      {0, 19, 5, -1, -1.0f},  //
      {12, 18, 5, 13, 1.0f},  // out of range: the options' defaults (10, the track's own)
      {10, -4, 5, 13, 1.0f},  //
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message()
                 << "volume " << c.volume << ", choice " << c.choice << ", track " << c.track);
    soundasks::Reset();
    OptionValues[OPT_MUSIC_VOLUME] = static_cast<int8_t>(c.volume);
    OptionValues[OPT_MUSIC_CHOICE] = static_cast<int8_t>(c.choice);
    g_trackIndex = c.track;
    music_PlayForTrack();
    EXPECT_EQ(soundasks::MusicStream(), c.stream);
    if (c.level < 0)
      EXPECT_EQ(sndint::g_seq.music.fadeTarget, -1.0f) << "no level asked for";
    else
      EXPECT_TRUE(soundasks::MusicFade(c.level, 0.05f)) << sndint::g_seq.music.fadeTarget;
  }
  OptionValues[OPT_MUSIC_VOLUME] = 10;
  OptionValues[OPT_MUSIC_CHOICE] = 18;
}

TEST_F(RaceMusic, AStreamPlayingStaysAndOnlyItsLevelFollows)
{
  OptionValues[OPT_MUSIC_VOLUME] = 10;
  OptionValues[OPT_MUSIC_CHOICE] = 18;
  g_trackIndex = 0;
  music_PlayForTrack();
  ASSERT_EQ(soundasks::MusicStream(), 5);
  OptionValues[OPT_MUSIC_VOLUME] = 4;
  g_trackIndex = 5;
  music_PlayForTrack();
  EXPECT_EQ(soundasks::MusicStream(), 5) << "a play request waits for a stop";
  EXPECT_TRUE(soundasks::MusicFade(0.4f, 0.05f));
  OptionValues[OPT_MUSIC_VOLUME] = 10;
}

TEST_F(RaceMusic, PauseAndResumeAreTheServersHoldAndContinue)
{
  music_Pause();
  EXPECT_EQ(fake_server::Commands(SND_CMD_STREAM_HOLD).size(), 1u);
  EXPECT_TRUE(fake_server::Commands(SND_CMD_STREAM_CONTINUE).empty());
  music_Resume();
  EXPECT_EQ(fake_server::Commands(SND_CMD_STREAM_CONTINUE).size(), 1u);
  for (const auto& c : fake_server::Get().log)
    EXPECT_FALSE(c.batched) << std::hex << c.word << " waits for the server";
}
} // namespace
