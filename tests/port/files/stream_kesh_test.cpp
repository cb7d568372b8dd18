// stream_kesh_test.cpp -- the car racer's build of the streamed files: each channel's working
// buffer comes from the game heap at open and goes back at close, and the game's search flag
// is down again after every open, found or not; a large read goes straight into the caller's
// buffer in one request, and what follows it reads on from the right place.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <vector>

#include "car/core/file.h"
#include "car/core/heap.h"
#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "port/di_stream_ee.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"

namespace
{
TEST(StreamKesh, ChannelsTakeTheirBuffersFromTheGameHeapAtEachOpen)
{
  fake_server::Start();
  eeRpcInit(0);
  heap_Init(500, 250);
  const uint32_t before = heap_LargestFree(nullptr);
  diInit();
  EXPECT_EQ(heap_LargestFree(nullptr), before) << "no buffer is taken before an open";

  const fake_server::Bytes stored = fake_server::Mixed(40000, 3);
  const fake_server::Bytes packed = fake_server::Mixed(70000, 4);
  fake_server::AddFile("STORED.BIN", stored, false);
  fake_server::AddFile("PACKED.BIN", packed, true);
  ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);

  EXPECT_EQ(diStreamOpen("MISSING.BIN"), -1);
  EXPECT_EQ(g_diStreamSearching, 0);
  EXPECT_EQ(heap_LargestFree(nullptr), before) << "a name not found takes nothing";

  const int a = diStreamOpen("STORED.BIN");
  const int b = diStreamOpen("PACKED.BIN");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(g_diStreamSearching, 0);
  EXPECT_LT(heap_LargestFree(nullptr), before - 2 * DI_STREAM_BUFFER);
  for (const auto& [channel, want] : {std::pair{a, &stored}, std::pair{b, &packed}})
  {
    std::vector<uint8_t> out(want->size());
    EXPECT_EQ(diStreamRead(channel, out.data(), static_cast<int32_t>(out.size())),
              static_cast<int32_t>(out.size()));
    EXPECT_EQ(out, *want);
  }
  diStreamClose(a);
  diStreamClose(b);
  EXPECT_EQ(heap_LargestFree(nullptr), before) << "both buffers are back";
  // A channel opened again takes a buffer again.
  const int again = diStreamOpen("STORED.BIN");
  ASSERT_GE(again, 0);
  EXPECT_LT(heap_LargestFree(nullptr), before);
  diStreamClose(again);
  EXPECT_EQ(heap_LargestFree(nullptr), before);
}

TEST(StreamKesh, LargeReadsTakeOneRequestAndTheStreamReadsOnAfterThem)
{
  fake_server::Start();
  eeRpcInit(0);
  heap_Init(500, 250);
  diInit();
  const fake_server::Bytes file = fake_server::Mixed(300037, 5);
  fake_server::AddFile("BIG.BIN", file, false);
  ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
  const int32_t n = static_cast<int32_t>(file.size());
  struct Case
  {
    const char* what;
    std::vector<int32_t> reads; // 0: the rest of the file
    size_t misalign;            // of the destination
    bool mainMemory;            // else the host's heap, which the server cannot write
    bool oneRequest;            // the largest read costs one request to the server
  } cases[] = {
      {"a count, then the rest (a texture set's data)", {4, 0}, 0, true, true},
      {"the whole file at once", {0}, 0, true, true},
      {"a large read that leaves a tail, then small reads", {100, 200000, 7, 3, 0}, 0, true, true},
      {"a read inside what the ring holds, then a large one", {65000, 150000, 0}, 0, true, true},
      {"an odd destination goes through the ring", {4, 0}, 1, true, false},
      {"a destination outside main memory goes through the ring", {4, 0}, 0, false, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const int ch = diStreamOpen("BIG.BIN");
    ASSERT_GE(ch, 0);
    std::vector<uint8_t> host(file.size() + 64);
    auto* base = c.mainMemory
                     ? static_cast<uint8_t*>(console::ee::HeapAllocAligned(64, file.size() + 64))
                     : host.data();
    ASSERT_NE(base, nullptr);
    uint8_t* dst = base + ((16 - reinterpret_cast<uintptr_t>(base) % 16) % 16) + c.misalign;
    int32_t at = 0;
    size_t mostReads = 0;
    for (int32_t want : c.reads)
    {
      const int32_t count = want ? want : n - at;
      const size_t before = fake_server::Get().reads.size();
      ASSERT_EQ(diStreamRead(ch, dst + at, count), count) << "at " << at;
      mostReads = std::max(mostReads, fake_server::Get().reads.size() - before);
      at += count;
    }
    EXPECT_EQ(diStreamRead(ch, dst + at, 16), 0) << "nothing past the end";
    EXPECT_TRUE(std::equal(file.begin(), file.end(), dst));
    EXPECT_EQ(diStreamGetError(ch), 0);
    if (c.oneRequest)
      EXPECT_LE(mostReads, 4u) << "one request, its tail and the restart after it";
    else
      EXPECT_GT(mostReads, 4u);
    diStreamClose(ch);
    if (c.mainMemory)
      console::ee::HeapFree(base);
  }
}
} // namespace
