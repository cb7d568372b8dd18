// stream_kesh_test.cpp -- the car racer's build of the streamed files: each channel's working
// buffer comes from the game heap at open and goes back at close, and the game's search flag
// is down again after every open, found or not.
#include <gtest/gtest.h>

#include <cstdint>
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
} // namespace
