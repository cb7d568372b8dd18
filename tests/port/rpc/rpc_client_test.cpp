// rpc_client_test.cpp -- the RPC client and the disk-image client against the stand-in
// server: batches in order and flushed before they overflow, words with both mode bits,
// empty flushes, the status block, the effect-settings entry's length, channel limits,
// waits for a previous read and synchronous reads through the bounce buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"
#include "port/sound_rpc_ee.h"
#include "tests/port/rpc/fake_server.h"

namespace
{
using fake_server::Bytes;

uint32_t Word(const Bytes& b, size_t i)
{
  uint32_t v;
  std::memcpy(&v, b.data() + 4 * i, 4);
  return v;
}

class RpcClientTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    fake_server::Start();
    eeRpcInit(0);
    diInit();
    ASSERT_GE(diOpenImage("host0:LOADER.IMG"), 0);
  }
  void SetUp() override
  {
    eeRpcFlushBatch();
    fake_server::ClearLog();
  }
};

TEST_F(RpcClientTest, InitBindsAndSendsTheInitCommandOnce)
{
  EXPECT_EQ(eeRpcIsBound(), 1);
  eeRpcInit(1);
  EXPECT_TRUE(fake_server::Commands(RPC_CMD_INIT).empty()) << "a second init must not send";
}

TEST_F(RpcClientTest, EmptyFlushSendsOnlyTheStatusCommand)
{
  eeRpcFlushBatch();
  const auto& log = fake_server::Get().log;
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].word, RPC_CMD_STATUS);
  EXPECT_FALSE(log[0].batched);
  EXPECT_GT(eeRpcGetStatus().freeMemory, 0u);
  EXPECT_GE(eeRpcGetStatus().largestFree, 1024u);
}

TEST_F(RpcClientTest, BatchedCommandsArriveInOrderAtTheNextFlush)
{
  for (uint32_t v = 0; v < 5; ++v)
  {
    const SndVoiceKeyOff r{1, v};
    EXPECT_EQ(eeRpcSendCommand(SND_CMD_KEY_OFF | RPC_CMD_BATCH, &r), nullptr);
  }
  EXPECT_TRUE(fake_server::Get().log.empty()) << "nothing is sent before the flush";
  EXPECT_EQ(eeRpcBatchBytes(), 5 * 12);
  eeRpcFlushBatch();
  EXPECT_EQ(eeRpcBatchBytes(), 0);
  const auto offs = fake_server::Commands(SND_CMD_KEY_OFF);
  ASSERT_EQ(offs.size(), 5u);
  for (uint32_t v = 0; v < 5; ++v)
  {
    EXPECT_TRUE(offs[v].batched);
    EXPECT_EQ(Word(offs[v].args, 0), 1u);
    EXPECT_EQ(Word(offs[v].args, 1), v);
  }
  const auto& log = fake_server::Get().log;
  EXPECT_EQ(log.back().word, RPC_CMD_STATUS) << "the status block follows the batch";
}

TEST_F(RpcClientTest, BatchThatWouldOverflowIsFlushedBeforeTheCommand)
{
  // Play entries are 4 + 28 bytes: 127 fit with the terminator, the 128th would not.
  constexpr uint32_t COUNT = 300;
  for (uint32_t i = 0; i < COUNT; ++i)
  {
    const SndVoicePlay r{i & 1, i % 24, 0x9100 + 16 * i, 0x1000, i, i, 0};
    eeRpcSendCommand(SND_CMD_PLAY | RPC_CMD_BATCH, &r);
    ASSERT_LE(eeRpcBatchBytes() + 4, RPC_BUFFER_BYTES);
  }
  eeRpcFlushBatch();
  const auto plays = fake_server::Commands(SND_CMD_PLAY);
  ASSERT_EQ(plays.size(), COUNT);
  for (uint32_t i = 0; i < COUNT; ++i)
    ASSERT_EQ(Word(plays[i].args, 4), i) << "entry " << i << " damaged or out of order";
  EXPECT_EQ(plays[126].batch, plays[0].batch);
  EXPECT_NE(plays[127].batch, plays[0].batch) << "the 128th entry starts a new batch";
  EXPECT_EQ(plays[253].batch, plays[127].batch);
  EXPECT_NE(plays[254].batch, plays[253].batch);
}

TEST_F(RpcClientTest, EffectSettingsEntryIsThreeWordsSoTheNextEntryStaysAligned)
{
  const SndEffectSettings e{2, 0x1000, 0x2000};
  eeRpcSendCommand(SND_CMD_EFFECT | RPC_CMD_BATCH, &e);
  const SndVoiceKeyOff k{1, 7};
  eeRpcSendCommand(SND_CMD_KEY_OFF | RPC_CMD_BATCH, &k);
  EXPECT_EQ(eeRpcBatchBytes(), 16 + 12);
  eeRpcFlushBatch();
  const auto effect = fake_server::Commands(SND_CMD_EFFECT);
  ASSERT_EQ(effect.size(), 1u);
  EXPECT_EQ(Word(effect[0].args, 0), 2u);
  EXPECT_EQ(Word(effect[0].args, 2), 0x2000u);
  const auto off = fake_server::Commands(SND_CMD_KEY_OFF);
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(Word(off[0].args, 1), 7u);
}

TEST_F(RpcClientTest, BothModeBitsSendAtOnce)
{
  testing::internal::CaptureStdout();
  const void* reply = eeRpcSendCommand(SND_CMD_STREAM_STATUS | RPC_CMD_BATCH);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(reply, nullptr);
  EXPECT_NE(out.find("marked as sync, batch flag is discarded!"), std::string::npos) << out;
  const auto sent = fake_server::Commands(SND_CMD_STREAM_STATUS);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].batched);
  EXPECT_EQ(eeRpcBatchBytes(), 0);
}

TEST_F(RpcClientTest, SynchronousCommandWithoutReplyStillReturnsTheReplyBuffer)
{
  EXPECT_NE(eeRpcSendCommand(RPC_CMD_TICK_ON), nullptr);
  EXPECT_NE(eeRpcSendCommand(SND_CMD_UNMUTE), nullptr);
}

TEST_F(RpcClientTest, StringArgumentsAreFollowedUnalignedByTheirWords)
{
  sndStreamOpen("loader\\noon.mtt", 44100, 1, 0);
  const auto open = fake_server::Commands(SND_CMD_STREAM_OPEN);
  ASSERT_EQ(open.size(), 1u);
  const Bytes& a = open[0].args;
  ASSERT_EQ(a.size(), 16u + 12u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data())), "loader\\noon.mtt");
  uint32_t rate, loop;
  std::memcpy(&rate, a.data() + 16, 4);
  std::memcpy(&loop, a.data() + 20, 4);
  EXPECT_EQ(rate, 44100u);
  EXPECT_EQ(loop, 1u);
  sndStreamStop();
}

// ---------------------------------------------------------------------------------------------
// Disk-image channels
// ---------------------------------------------------------------------------------------------
TEST_F(RpcClientTest, SearchAnswersAttributesOrNotFound)
{
  fake_server::AddFile("data\\a.bin", fake_server::Mixed(5000, 1), false);
  int32_t size = 0, offset = 0, stored = 0;
  uint32_t flags = 9;
  const int32_t id = diSearchFile("DATA/A.BIN", &size, &offset, &stored, &flags);
  EXPECT_GE(id, 0);
  EXPECT_EQ(size, 5000);
  EXPECT_EQ(stored, 5000);
  EXPECT_EQ(flags, 0u);
  testing::internal::CaptureStdout();
  EXPECT_EQ(diSearchFile("data\\missing.bin", &size, nullptr, nullptr, nullptr), -1);
  EXPECT_NE(
      testing::internal::GetCapturedStdout().find("diSearchFile: data\\missing.bin is not found!"),
      std::string::npos);
}

TEST_F(RpcClientTest, NameLongerThanTheSendBufferIsCutNotOverrun)
{
  const std::string name(5000, 'x');
  testing::internal::CaptureStdout();
  EXPECT_EQ(diSearchFile(name.c_str(), nullptr, nullptr, nullptr, nullptr), -1);
  testing::internal::GetCapturedStdout();
  const auto sent = fake_server::Commands(DI_CMD_SEARCH);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].args.size(), 4096u);
}

TEST_F(RpcClientTest, ElevenOpensInARowTheEleventhFails)
{
  int taken[DI_ASYNC_CHANNELS];
  for (int i = 0; i < DI_ASYNC_CHANNELS; ++i)
  {
    taken[i] = diOpenAsyncRead(3);
    EXPECT_EQ(taken[i], i);
  }
  EXPECT_EQ(diOpenAsyncRead(-1), -1);
  for (int i = 0; i < DI_ASYNC_CHANNELS; ++i)
    diCloseAsyncRead(taken[i], 1);
  for (int i = 0; i < DI_ASYNC_CHANNELS; ++i)
  {
    EXPECT_EQ(diGetAsyncChannels()[i].inUse, 0u);
    EXPECT_EQ(diGetAsyncChannels()[i].file, -1);
  }
}

TEST_F(RpcClientTest, PollWithoutAReadIsDoneWithNoBytes)
{
  const int c = diOpenAsyncRead(0);
  int32_t bytes = 77;
  EXPECT_EQ(diPollAsyncRead(c, &bytes), 1);
  EXPECT_EQ(bytes, 0);
  EXPECT_EQ(diPollAsyncRead(-1, &bytes), 1);
  diCloseAsyncRead(c, 0);
}

TEST_F(RpcClientTest, ReadIsPolledToCompletionAndASecondStartWaitsForTheFirst)
{
  const Bytes data = fake_server::Mixed(40000, 2);
  fake_server::AddFile("data\\b.bin", data, false);
  const int32_t id = diSearchFile("data\\b.bin", nullptr, nullptr, nullptr, nullptr);
  auto* dst = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 32768));
  const int c = diOpenAsyncRead(id);
  ASSERT_EQ(diStartAsyncRead(c, dst, 0, 16384, 5), 1);
  int32_t bytes = 0;
  EXPECT_EQ(diPollAsyncRead(c, &bytes), 0) << "the stand-in lands a read at its second poll";
  EXPECT_EQ(diPollAsyncRead(c, &bytes), 1);
  EXPECT_EQ(bytes, 16384);
  EXPECT_EQ(std::memcmp(dst, data.data(), 16384), 0);

  ASSERT_EQ(diStartAsyncRead(c, dst, 16384, 16384, 5), 1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(diStartAsyncRead(c, dst + 16384, 32768, 7232, 5), 1);
  EXPECT_NE(
      testing::internal::GetCapturedStdout().find("diStartAsyncRead: wait on previous loading"),
      std::string::npos);
  EXPECT_EQ(std::memcmp(dst, data.data() + 16384, 16384), 0) << "the first read landed first";
  const auto releases = fake_server::Commands(DI_CMD_RELEASE);
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(Word(releases[0].args, 1), 1u) << "released with wait";
  diCloseAsyncRead(c, 1);
  EXPECT_EQ(std::memcmp(dst + 16384, data.data() + 32768, 7232), 0);
  console::ee::HeapFree(dst);
}

TEST_F(RpcClientTest, CloseWithoutWaitDropsTheReadAndFreesTheChannel)
{
  fake_server::AddFile("data\\d.bin", fake_server::Mixed(4096, 4), false);
  const int32_t id = diSearchFile("data\\d.bin", nullptr, nullptr, nullptr, nullptr);
  auto* dst = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 4096));
  std::memset(dst, 0x5A, 4096);
  const int c = diOpenAsyncRead(id);
  ASSERT_EQ(diStartAsyncRead(c, dst, 0, 4096, 0), 1);
  EXPECT_EQ(diCloseAsyncRead(c, 0), 1);
  const auto releases = fake_server::Commands(DI_CMD_RELEASE);
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(Word(releases[0].args, 1), 0u) << "released without waiting";
  EXPECT_EQ(dst[0], 0x5A) << "the stand-in drops a read released before it landed";
  EXPECT_EQ(diGetAsyncChannels()[c].inUse, 0u);
  EXPECT_EQ(diGetAsyncChannels()[c].request, -1);
  console::ee::HeapFree(dst);
}

TEST_F(RpcClientTest, ReadSyncTakesTheTailThroughTheBounceBuffer)
{
  const Bytes data = fake_server::Mixed(10000, 3);
  fake_server::AddFile("data\\c.bin", data, false);
  const int32_t id = diSearchFile("data\\c.bin", nullptr, nullptr, nullptr, nullptr);
  auto* block = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 4096 + 64));
  for (const auto& [dstShift, offset, size] : std::initializer_list<std::tuple<int, int, int>>{
           {0, 0, 4000}, {0, 4, 129}, {0, 64, 64}, {3, 8, 1000}, {0, 9996, 4}})
  {
    SCOPED_TRACE(testing::Message() << dstShift << " " << offset << " " << size);
    std::memset(block, 0xEE, 4096 + 64);
    EXPECT_EQ(diReadSync(id, block + dstShift, offset, size), size);
    EXPECT_EQ(std::memcmp(block + dstShift, data.data() + offset, static_cast<size_t>(size)), 0);
    EXPECT_EQ(block[dstShift + size], 0xEE) << "nothing past the destination changes";
  }
  for (int i = 0; i < DI_ASYNC_CHANNELS; ++i)
    EXPECT_EQ(diGetAsyncChannels()[i].inUse, 0u) << "the channel is given back";
  console::ee::HeapFree(block);
}

TEST_F(RpcClientTest, ReadSyncOfAFileNotFoundReadsNothingAndSaysSo)
{
  alignas(64) uint8_t block[128];
  std::memset(block, 0xEE, sizeof block);
  EXPECT_EQ(diReadSync(-1, block, 0, 100), 0);
  EXPECT_EQ(block[0], 0xEE);
  EXPECT_TRUE(fake_server::Get().log.empty()) << "nothing is asked of the server";
}

// With room for the size rounded up to 64 the tail comes in the one request; with less, or an
// unaligned destination, it goes through the bounce buffer. Either way nothing past the size
// changes.
TEST_F(RpcClientTest, ReadSyncIntoARoomyBufferTakesTheTailInTheSameRequest)
{
  const Bytes data = fake_server::Mixed(10000, 5);
  fake_server::AddFile("data\e.bin", data, false);
  const int32_t id = diSearchFile("data\e.bin", nullptr, nullptr, nullptr, nullptr);
  auto* block = static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, 4096 + 64));
  struct Case
  {
    int dstShift, offset, size, room;
    size_t reads;
  };
  for (const Case& c : std::initializer_list<Case>{{0, 0, 4000, 4032, 1},
                                                   {0, 9996, 4, 64, 1},
                                                   {0, 0, 4000, 4031, 2},
                                                   {3, 8, 1000, 2048, 16},
                                                   {0, 64, 64, 64, 1}})
  {
    SCOPED_TRACE(testing::Message()
                 << c.dstShift << " " << c.offset << " " << c.size << " " << c.room);
    std::memset(block, 0xEE, 4096 + 64);
    fake_server::ClearLog();
    EXPECT_EQ(diReadSyncInto(id, block + c.dstShift, c.room, c.offset, c.size), c.size);
    EXPECT_EQ(std::memcmp(block + c.dstShift, data.data() + c.offset, static_cast<size_t>(c.size)),
              0);
    EXPECT_EQ(fake_server::Get().reads.size(), c.reads);
    for (int i = c.size; i < c.room + 1; ++i)
      ASSERT_EQ(block[c.dstShift + i], 0xEE) << "changed past the size at " << i;
  }
  console::ee::HeapFree(block);
}
} // namespace
