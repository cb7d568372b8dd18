// stream_buffers_test.cpp -- the boat racer's build of the streamed files takes each channel's
// working buffer from the game's allocator, and a stream read through one gives the file; its
// unpacked files are read in halves of the whole buffer, and whole at open when they fit it.
#include <gtest/gtest.h>

#include <algorithm>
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

// Stored and packed files of every size class read back byte for byte, in a few large requests:
// one for a file the working buffer holds, 32 KB halves beyond that; packed files keep their
// 16 KB blocks.
TEST(StreamBuffers, UnpackedFilesAreReadWholeOrInHalvesOfTheBuffer)
{
  fake_server::Start();
  eeRpcInit(0);
  diInit();
  struct Case
  {
    size_t size;
    bool packed;
    size_t requests; // read requests of the whole file
    int32_t largest; // bytes of the largest request
  };
  const Case cases[] = {
      {0, false, 0, 0},         {1, false, 1, 64},        {16385, false, 1, 16448},
      {65536, false, 1, 65536}, {65537, false, 3, 32768}, {262300, false, 9, 32768},
      {30000, true, 1, 0},      {200000, true, 0, 16384},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.size << (c.packed ? " packed" : " stored"));
    const fake_server::Bytes bytes = fake_server::Mixed(c.size, static_cast<uint32_t>(c.size));
    fake_server::AddFile("SIZED.BIN", bytes, c.packed);
    ASSERT_GE(diOpenImage("host0:LOADER.IMG"), 0);
    fake_server::Get().reads.clear();
    const int channel = diStreamOpen("SIZED.BIN");
    ASSERT_GE(channel, 0);
    std::vector<uint8_t> out(bytes.size() + 1);
    EXPECT_EQ(diStreamRead(channel, out.data(), static_cast<int32_t>(out.size())),
              static_cast<int32_t>(bytes.size()));
    out.pop_back();
    EXPECT_EQ(out, bytes);
    diStreamClose(channel);
    const auto& reads = fake_server::Get().reads;
    int32_t largest = 0;
    for (const fake_server::Read& r : reads)
      largest = std::max(largest, r.size);
    if (!c.packed)
    {
      EXPECT_EQ(reads.size(), c.requests);
      EXPECT_EQ(largest, c.largest);
    }
    else if (c.requests)
    {
      EXPECT_EQ(reads.size(), c.requests) << "a packed file the reader's 32 KB holds";
    }
    else
    {
      EXPECT_EQ(largest, c.largest) << "packed blocks stay 16 KB reads";
    }
  }
}
} // namespace
