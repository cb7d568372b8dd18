// stream_buffers_test.cpp -- the boat racer's build of the streamed files takes each channel's
// working buffer from the game's allocator, and a stream read through one gives the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "port/di_stream_ee.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"

namespace
{
std::vector<uint32_t> g_allocs;
} // namespace

void llSetMode(int) {}
void* mem_Alloc(uint32_t size)
{
  g_allocs.push_back(size);
  return console::ee::HeapAllocAligned(64, size);
}

namespace
{
TEST(StreamBuffers, TheBoatRacersChannelsTakeTheirBuffersFromTheGameAllocator)
{
  fake_server::Start();
  eeRpcInit(0);
  g_allocs.clear();
  diInit(); // sets the four channels up
  ASSERT_GE(g_allocs.size(), 4u);
  for (uint32_t size : g_allocs)
    EXPECT_EQ(size, static_cast<uint32_t>(DI_STREAM_BUFFER + 63));
  const size_t taken = g_allocs.size();

  fake_server::Bytes bytes(50000);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  fake_server::AddFile("STREAMED.BIN", bytes, true);
  ASSERT_GE(diOpenImage("host0:LOADER.IMG"), 0);
  const int channel = diStreamOpen("STREAMED.BIN");
  ASSERT_GE(channel, 0);
  EXPECT_EQ(g_allocs.size(), taken); // an open keeps the channel's buffer
  std::vector<uint8_t> out(bytes.size());
  EXPECT_EQ(diStreamRead(channel, out.data(), static_cast<int32_t>(out.size())),
            static_cast<int32_t>(out.size()));
  EXPECT_EQ(out, bytes);
  diStreamClose(channel);
}
} // namespace
