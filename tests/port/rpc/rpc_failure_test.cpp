// rpc_failure_test.cpp -- a call the platform fails (the server went with a reboot of the I/O
// processor) is an error, never an earlier reply passed off as this one's.
#include <gtest/gtest.h>

#include "console/ee/sif.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/iop/iop_fixture.h"
#include "tests/port/rpc/fake_server.h"

namespace
{
TEST(RpcFailureTest, FailedCallsSurfaceAsErrors)
{
  fake_server::Start();
  eeRpcInit(0);
  diInit();
  fake_server::AddFile("data\\a.bin", fake_server::Mixed(100, 1), false);
  ASSERT_GE(diSearchFile("data\\a.bin", nullptr, nullptr, nullptr, nullptr), 0);
  eeRpcFlushBatch();
  const uint32_t clock = eeRpcGetStatus().clockMs;
  EXPECT_EQ(eeRpcGetError(), 0);

  iop_test::RebootWithImage();
  testing::internal::CaptureStdout();
  EXPECT_EQ(eeRpcSendCommand(DI_CMD_SEARCH, "data\\a.bin"), nullptr);
  EXPECT_EQ(eeRpcGetError(), SIF_RPCE_STALE);
  EXPECT_EQ(diSearchFile("data\\a.bin", nullptr, nullptr, nullptr, nullptr), -1)
      << "the earlier reply's file id must not come back";
  const int c = diOpenAsyncRead(0);
  alignas(64) static uint8_t dst[64];
  EXPECT_EQ(diStartAsyncRead(c, dst, 0, 64, 0), 0);
  diCloseAsyncRead(c, 0);
  // The game's reader takes a short count as a missing file: a read that never landed is 0.
  for (const int32_t size : {64, 40, 100})
    EXPECT_EQ(diReadSync(0, dst, 0, size), 0) << size;
  const SndVoiceKeyOff k{0, 5};
  eeRpcSendCommand(SND_CMD_KEY_OFF | RPC_CMD_BATCH, &k);
  eeRpcFlushBatch();
  EXPECT_EQ(eeRpcBatchBytes(), 0) << "a failed flush does not keep the batch for ever";
  EXPECT_EQ(eeRpcGetStatus().clockMs, clock) << "the status block keeps the last good reply";
  EXPECT_NE(eeRpcGetError(), 0);
  EXPECT_EQ(sndStreamAtEnd(), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("rpc call failed"), std::string::npos) << out;
  EXPECT_GE(eeRpcGetFailureCount(), 5u);
}
} // namespace
