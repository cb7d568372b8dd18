// file_test.cpp -- whole-file reads: the disk image of the stand-in port server, the host root,
// preloads, heap buffer sizes, and files that are missing or larger than their buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "car/core/file.h"
#include "car/core/heap.h"
#include "console/base/settings.h"
#include "console/ee/heap.h"
#include "port/di_rpc_ee.h"
#include "port/rpc_ee.h"
#include "tests/port/rpc/fake_server.h"
#include "tests/support/car/car_fakes.h"
#include "tests/support/car/port_disc.h"

namespace
{
fake_server::Bytes Pattern(size_t n, uint8_t salt)
{
  fake_server::Bytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>(i * 7 + salt);
  return b;
}

// The heap pointer is checked first, so a second call does not set up the main heap again over
// blocks already handed out.
void MakeMainHeap()
{
  console::ee::InitHeap();
  if (!g_mainHeap)
    heap_Init(500, 250);
}

class CarFileImage : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    car_test::StartPortDisc();
    // The sizes sit on the edges under test: 5119 and 5120 either side of the preload limit, 32
    // and 33 around a multiple of 32, and 70000 well beyond the 4096-byte buffer. The element type
    // comes from the first entry, which is why only that one spells out std::pair.
    for (const auto& [name, size] : {std::pair{"small.bin", 5119},
                                     {"edge.bin", 5120},
                                     {"t32.bin", 32},
                                     {"t33.bin", 33},
                                     {"big.bin", 70000}})
      fake_server::AddFile(std::string("ps2all\\") + name, Pattern(size, 3), false);
    ASSERT_GE(diOpenImage("host0:KESH.IMG"), 0);
  }
  void SetUp() override
  {
    car_fakes::Reset();
    fake_server::ClearLog();
  }
};

TEST_F(CarFileImage, FilesBelow5120BytesArePreloaded)
{
  struct Case
  {
    const char* name;
    int preload;
    bool preloaded;
  };
  // The third case reads the small file again with preload 0, which shows that size alone does not
  // cause a preload.
  const Case cases[] = {{"small.bin", 1, true}, {"edge.bin", 1, false}, {"small.bin", 0, false}};
  for (const Case& c : cases)
  {
    // Cleared for each case so that the command count below belongs to one read; the list checked
    // after the loop spans all three.
    fake_server::ClearLog();
    uint32_t size = 0;
    void* data = file_Read(c.name, nullptr, &size, c.preload);
    ASSERT_NE(data, nullptr) << c.name;
    EXPECT_EQ(fake_server::Commands(DI_CMD_CACHE_FILE).size(), c.preloaded ? 1u : 0u)
        << c.name << " preload " << c.preload;
    EXPECT_EQ(std::memcmp(data, Pattern(size, 3).data(), size), 0);
    heap_Free(data);
  }
  EXPECT_EQ(car_fakes::Preloads(), (std::vector<std::string>{"ps2all\\small.bin"}));
}

TEST_F(CarFileImage, HeapBuffersHoldTheFileAndSixteenMore)
{
  for (const char* name : {"t32.bin", "t33.bin"})
  {
    uint32_t size = 0;
    void* data = file_Load(name, nullptr, &size, 1, 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(heap_GetSize(data), 64u) << name << ": 48 bytes asked, 64 taken";
    EXPECT_EQ(std::memcmp(data, Pattern(size, 3).data(), size), 0);
    heap_Free(data);
  }
  // The name kept is that of the last load, without its extension.
  EXPECT_STREQ(g_lastBaseName, "t33");
}

TEST_F(CarFileImage, ALargerFileOrAMissingOneIsNotRead)
{
  static uint8_t buffer[4096];
  // The fill differs from the pattern's first byte, 0 * 7 + 3 = 3, so a read into the buffer would
  // show.
  std::memset(buffer, 0xEE, sizeof buffer);
  // The size goes both ways: the buffer's capacity on the way in, the file's size on the way out.
  uint32_t size = sizeof buffer;
  testing::internal::CaptureStdout();
  EXPECT_EQ(file_Read("big.bin", buffer, &size, 1), nullptr);
  EXPECT_EQ(size, 70000u) << "the file's size is still told";
  EXPECT_EQ(buffer[0], 0xEE) << "nothing read";
  // Starts non-zero so that the 0 expected below must have been written by the call.
  size = 100;
  EXPECT_EQ(file_Read("absent.bin", nullptr, &size, 1), nullptr);
  EXPECT_EQ(size, 0u);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("big.bin is 70000 bytes, its buffer holds 4096"), std::string::npos) << out;
  EXPECT_NE(out.find("ps2all\\absent.bin is missing"), std::string::npos) << out;
  // Has to come before the read of t33.bin, which does succeed.
  EXPECT_TRUE(fake_server::Get().reads.empty()) << "no read reached the server";
  // Set again because the missing file left it at 0, and it is the capacity the next call goes by.
  size = sizeof buffer;
  EXPECT_EQ(file_Read("t33.bin", buffer, &size, 1), buffer) << "a buffer that holds it";
  EXPECT_EQ(size, 33u);
  EXPECT_EQ(buffer[33], 0xEE) << "nothing beyond the file's end is written";
}

class CarFileHost : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    fake_server::Start();
    MakeMainHeap();
    const auto root = std::filesystem::temp_directory_path() / "car_core_file_test";
    std::filesystem::create_directories(root / "ps2all");
    // The stream is a temporary, closed at the end of this statement, so the 14 bytes are in the
    // file before a test reads it.
    std::ofstream(root / "ps2all" / "track1.lzs", std::ios::binary) << "track one data";
    console::SetSetting("CONSOLE_HOST_ROOT", root.string());
  }
};

TEST_F(CarFileHost, WithoutAnImageTheHostRootIsRead)
{
  // With an image open the read below would not show that the host folder was used, so the test
  // stops here.
  ASSERT_FALSE(diIsImageOpen());
  uint32_t size = 0;
  void* data = file_Read("track1.lzs", nullptr, &size, 1);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(std::memcmp(data, "track one data", 14), 0);
  EXPECT_STREQ(g_lastBaseName, "track1");
  EXPECT_TRUE(car_fakes::Preloads().empty()) << "the host has no read cache to fill";
  heap_Free(data);
  testing::internal::CaptureStdout();
  // The size still holds 14 from the first read, so the 0 below shows that a missing file resets
  // it.
  EXPECT_EQ(file_Read("track2.lzs", nullptr, &size, 1), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("host0:ps2all\\track2.lzs is missing"),
            std::string::npos);
}
} // namespace
