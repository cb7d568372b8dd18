// audiodrv_client_test.cpp -- the boat build's sound-client helpers against the stand-in port
// server: the disk image's file-id query and the voice stream's hold and continue.
#include <gtest/gtest.h>

#include "boat/game/audiodrv.h"
#include "boat/game/llstream.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/port/rpc/fake_server.h"

// The port layer's argument parser is linked with the client; its linear-load calls are not
// taken here.
void llSetMode(int) {}
void llEndShortReplay(int32_t, int32_t) {}

namespace
{
class SoundClientHelpers : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    fake_server::Start();
    eeRpcInit(0);
    diInit();
    ASSERT_GE(diOpenImage("host0:ZELVO.IMG"), 0);
    fake_server::AddFile("ps2data\\music\\cdda022.mtt", fake_server::Bytes(64, 1), false);
    fake_server::AddFile("ps2data\\music\\cdda350.mtt", fake_server::Bytes(64, 2), false);
  }
  void SetUp() override
  {
    eeRpcFlushBatch();
    fake_server::ClearLog();
  }
};

TEST_F(SoundClientHelpers, FileIdOfANameInTheImageOrNegative)
{
  const int32_t a = diGetFileId("ps2data\\music\\cdda022.mtt");
  const int32_t b = diGetFileId("ps2data\\music\\cdda350.mtt");
  EXPECT_GE(a, 0);
  EXPECT_GE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_LT(diGetFileId("ps2data\\music\\cdda023.mtt"), 0);
  const auto finds = fake_server::Commands(DI_CMD_FIND);
  ASSERT_EQ(finds.size(), 3u);
  EXPECT_FALSE(finds[0].batched);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(finds[2].args.data())),
            "ps2data\\music\\cdda023.mtt");
}

TEST_F(SoundClientHelpers, VoiceStreamHoldAndContinueAreSentAtOnce)
{
  sndPauseVoiceStream();
  sndResumeVoiceStream();
  const auto holds = fake_server::Commands(SND_CMD_VOICE_STREAM_HOLD);
  const auto continues = fake_server::Commands(SND_CMD_VOICE_STREAM_CONTINUE);
  ASSERT_EQ(holds.size(), 1u);
  ASSERT_EQ(continues.size(), 1u);
  EXPECT_FALSE(holds[0].batched);
  EXPECT_TRUE(holds[0].args.empty());
  EXPECT_LT(holds[0].batch, continues[0].batch);
}
} // namespace
