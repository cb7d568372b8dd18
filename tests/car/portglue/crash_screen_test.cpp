// crash_screen_test.cpp -- the crash screen's map read from the disc, in pieces and to its
// end, and the lines when the map or the backtrace is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "car/portglue/crash_screen.h"
#include "console/hw/disc.h"

namespace
{
namespace fs = std::filesystem;

std::string Line(uint32_t start, uint32_t size, const char* name)
{
  char line[128];
  std::snprintf(line, sizeof line, "  %08x   %08x .text %s\r\n", start, size, name);
  return line;
}

class CrashScreenMap : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_dir = fs::temp_directory_path() / ("crash-screen-" + std::to_string(getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override
  {
    console::hw::SetCurrentDisc(nullptr);
    fs::remove_all(m_dir);
  }
  void InsertWithMap(const std::string& map, const char* name = "KESH.XMA")
  {
    std::ofstream(m_dir / name, std::ios::binary) << map;
    std::string error;
    std::shared_ptr<console::hw::Disc> disc = console::hw::Disc::Open(m_dir.string(), &error);
    ASSERT_TRUE(disc) << error;
    console::hw::SetCurrentDisc(disc);
  }
  fs::path m_dir;
};

TEST_F(CrashScreenMap, IsReadInPiecesToItsEnd)
{
  // 127,000 bytes before the code lines: four pieces of 32,768 bytes, the lines in the last
  // part under 4,096 bytes.
  const std::string map = std::string(126998, 'x') + "\r\n# .main\r\n" +
                          Line(0x100000, 0x100, "a (a.o)") + Line(0x100100, 0x100, "b (b.o)");
  InsertWithMap(map);
  std::string result;
  crash_BacktraceFromDisc("00100010 00100104 ", &result);
  EXPECT_EQ(result, "100104 b (b.o)\n100010 a (a.o)\n");
}

TEST_F(CrashScreenMap, AMissingMapGivesItsLine)
{
  InsertWithMap(Line(0x100000, 0x100, "a (a.o)"), "OTHER.XMA");
  std::string result;
  crash_BacktraceFromDisc("00100010 ", &result);
  EXPECT_EQ(result, "Can't open xMap file, cdrom0:\\KESH.XMA.\n");
  result.clear();
  crash_BacktraceFromDisc("", &result);
  EXPECT_EQ(result, "backtrace error\n");
}
} // namespace
