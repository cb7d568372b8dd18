// music_kesh_test.cpp -- the car racer's build of the music player against the stand-in server:
// its streams by index with their rates and read-ahead, the requests it drops, and the volume
// from the game's music level, sent again on its changed mark.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/ee/kernel.h"
#include "port/audio_music.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/port/rpc/fake_server.h"

namespace
{
MusicLevelSource g_level{1.0f, 0};

uint32_t Word(const fake_server::Bytes& b, size_t at)
{
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

class KeshMusic : public testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    fake_server::Start();
    eeRpcInit(0);
    musicSetLevelSource([] { return g_level; });
  }
  void SetUp() override
  {
    fake_server::Get().statusPollsUntilReady = 2;
    fake_server::ClearLog();
    GSettings.bNoStream = 0;
    g_level = {1.0f, 0};
    musicInit();
  }
  static void Steps(int n)
  {
    for (int i = 0; i < n; ++i)
      musicUpdate();
  }
};

TEST_F(KeshMusic, OpensEachStreamByItsNameAndRate)
{
  struct Case
  {
    int index;
    const char* name;
    uint32_t rate, preload;
  };
  const Case cases[] = {{0, "ps2sound\\Bassy.mtt", 44100, 0},
                        {17, "ps2sound\\Wingey.mtt", 44100, 0},
                        {18, "ps2sound\\HighScore.mtt", 36000, 1},
                        {19, "ps2sound\\Select.mtt", 36000, 1}};
  for (const Case& c : cases)
  {
    SetUp();
    musicPlay(c.index, 1);
    const auto opens = fake_server::Commands(SND_CMD_STREAM_OPEN);
    ASSERT_EQ(opens.size(), 1u) << c.index;
    const std::string name(reinterpret_cast<const char*>(opens[0].args.data()));
    EXPECT_EQ(name, c.name);
    const size_t words = name.size() + 1;
    EXPECT_EQ(Word(opens[0].args, words), c.rate) << c.name;
    EXPECT_EQ(Word(opens[0].args, words + 4), 1u) << "looping";
    EXPECT_EQ(Word(opens[0].args, words + 8), c.preload) << c.name;
    EXPECT_TRUE(musicIsPlaying(c.index));
  }
}

TEST_F(KeshMusic, DropsRequestsWhileStreamsAreOffAndOutsideTheTable)
{
  GSettings.bNoStream = 1;
  musicPlay(3, 1);
  GSettings.bNoStream = 0;
  musicPlay(MUSIC_STREAMS, 1);
  musicPlay(-1, 1);
  EXPECT_TRUE(fake_server::Commands(SND_CMD_STREAM_OPEN).empty());
  EXPECT_TRUE(musicIsIdle());
}

TEST_F(KeshMusic, PlaysAtTheMusicLevelAndResendsItWhenMarkedChanged)
{
  g_level = {0.5f, 0};
  musicPlay(7, 1);
  Steps(3);
  ASSERT_EQ(musicGetState().state, MUSIC_PLAYING);
  const auto starts = fake_server::Commands(SND_CMD_STREAM_START);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(Word(starts[0].args, 0), 8191u);
  EXPECT_TRUE(fake_server::Commands(SND_CMD_MUSIC_VOLUME).empty()) << "an unchanged level";
  g_level = {0.25f, 1};
  Steps(2);
  const auto volumes = fake_server::Commands(SND_CMD_MUSIC_VOLUME);
  ASSERT_EQ(volumes.size(), 2u) << "once a step while the mark is set";
  EXPECT_EQ(Word(volumes[0].args, 0), 4095u);
}
} // namespace
