// resfile_test.cpp -- resource archives built by mksr, read back from the host and from a disc,
// synchronously and asynchronously; lookups, handles, seeks and damaged directories.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "console/hw/disc.h"
#include "framework/source/fwmem.h"
#include "framework/source/platfile.h"
#include "framework/source/resfile.h"

namespace
{
namespace fs = std::filesystem;

std::vector<char> Bytes(size_t n, unsigned seed)
{
  std::vector<char> v(n);
  for (size_t i = 0; i < n; i++)
    v[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return v;
}

void WriteFile(const fs::path& p, const std::vector<char>& data)
{
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

void WriteText(const fs::path& p, const std::string& s)
{
  WriteFile(p, std::vector<char>(s.begin(), s.end()));
}

// A folder of entries turned into an archive by mksr, on the host (classic/) and on a disc
// (CLASSIC/), with the entries kept for comparison.
class ResFileTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    console::ee::InitKernel();
    m_root = fs::temp_directory_path() / ("resfile-test-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    m_entries = {{"prog", Bytes(10, 1)},
                 {"prog.bin", Bytes(5000, 2)},
                 {"Sample.raw", Bytes(4096, 3)},
                 {"big.rom", Bytes(70000, 4)},
                 {"empty.dat", {}}};
    for (const auto& [name, data] : m_entries)
      WriteFile(m_root / "in" / name, data);
    const std::string cmd = std::string(MKSR_BIN) + " --info Sample.raw=2,48000,16 " +
                            (m_root / "host/classic/test.sr").string() + " " +
                            (m_root / "in").string();
    fs::create_directories(m_root / "host/classic");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    fs::create_directories(m_root / "disc/CLASSIC");
    fs::copy_file(m_root / "host/classic/test.sr", m_root / "disc/CLASSIC/TEST.SR");
    console::SetSetting("CONSOLE_HOST_ROOT", (m_root / "host").string());
    std::string error;
    m_disc = console::hw::Disc::Open((m_root / "disc").string(), &error);
    ASSERT_TRUE(m_disc) << error;
    console::hw::SetCurrentDisc(m_disc);
    m_buffer = static_cast<char*>(FwAlloc(80000, 64));
  }
  void TearDown() override
  {
    UnloadResFile();
    ResFileSetAsync(0);
    FwFree(m_buffer);
    console::hw::SetCurrentDisc(nullptr);
    fs::remove_all(m_root);
  }

  std::vector<char> ReadEntry(const char* name, int chunk)
  {
    const int h = ResFileOpen(name);
    EXPECT_GE(h, 0) << name;
    std::vector<char> out;
    for (;;)
    {
      const int n = ResFileRead(h, m_buffer, chunk);
      EXPECT_GE(n, 0);
      if (n <= 0)
        break;
      out.insert(out.end(), m_buffer, m_buffer + n);
    }
    ResFileClose(h);
    return out;
  }

  fs::path m_root;
  std::vector<std::pair<std::string, std::vector<char>>> m_entries;
  std::shared_ptr<console::hw::Disc> m_disc;
  char* m_buffer = nullptr;
};

TEST_F(ResFileTest, RoundTripOnEveryMediumSyncAndAsync)
{
  for (int media : {MEDIA_HOST, MEDIA_DVD, MEDIA_CD})
    for (int async : {0, 1})
      for (int chunk : {100000, 777})
      {
        SCOPED_TRACE("media " + std::to_string(media) + " async " + std::to_string(async) +
                     " chunk " + std::to_string(chunk));
        SetMediaMode(media);
        ASSERT_EQ(LoadResFile("test.sr"), 5);
        ResFileSetAsync(async);
        for (const auto& [name, data] : m_entries)
          EXPECT_EQ(ReadEntry(name.c_str(), chunk), data) << name;
        ResFileSetAsync(0);
      }
  SetMediaMode(MEDIA_DVD);
}

TEST_F(ResFileTest, ExactNameWinsOverAnEarlierPrefix)
{
  SetMediaMode(MEDIA_HOST);
  ASSERT_EQ(LoadResFile("test.sr"), 5);
  // "prog" comes before "prog.bin" in the directory and is a prefix of it.
  int h = ResFileOpen("PROG.BIN");
  EXPECT_EQ(ResFileSize(h), 5000);
  ResFileClose(h);
  h = ResFileOpen("data\\sub/Prog");
  EXPECT_EQ(ResFileSize(h), 10);
  ResFileClose(h);
  // No exact match: the first entry that is a prefix of the name, in directory order.
  h = ResFileOpen("prog.binary");
  EXPECT_EQ(ResFileSize(h), 10);
  ResFileClose(h);
  EXPECT_EQ(ResFileOpen("missing"), -1);
  int ch = 0, rate = 0, bits = 0;
  h = ResFileOpen("sample.RAW");
  EXPECT_EQ(ResFileGetInfo(h, &ch, &rate, &bits), 1);
  EXPECT_EQ(ch, 2);
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(ResFileGetInfo(-1, &ch, &rate, &bits), 0);
  ResFileClose(h);
}

TEST_F(ResFileTest, ReadsSeeksAndHandles)
{
  SetMediaMode(MEDIA_DVD);
  ASSERT_EQ(LoadResFile("test.sr"), 5);
  const int h = ResFileOpen("prog.bin");
  EXPECT_EQ(ResFileSeek(h, 4990, 1), 4990);
  EXPECT_EQ(ResFileRead(h, m_buffer, 100), 10);
  EXPECT_EQ(std::memcmp(m_buffer, m_entries[1].second.data() + 4990, 10), 0);
  EXPECT_EQ(ResFileRead(h, m_buffer, 100), 0);
  EXPECT_EQ(ResFileSeek(h, 2, 1), 2);
  EXPECT_EQ(ResFileSeek(h, -5, 0), 0);
  EXPECT_EQ(ResFileSeek(h, 5009, 1), 5000);
  EXPECT_EQ(ResFileRead(-1, m_buffer, 10), 0);
  EXPECT_EQ(ResFileSize(-1), 0);
  ResFileClose(h);

  std::vector<int> handles;
  for (int i = 0; i < RES_MAX_HANDLES; i++)
    handles.push_back(ResFileOpen("big.rom"));
  EXPECT_EQ(handles.back(), RES_MAX_HANDLES - 1);
  EXPECT_EQ(ResFileOpen("big.rom"), -1);
  ResFileClose(handles[7]);
  EXPECT_EQ(ResFileOpen("big.rom"), 7);

  EXPECT_EQ(LoadResFile("no-such-file"), -1);
  EXPECT_EQ(ResFileOpen("big.rom"), -1);
  EXPECT_EQ(platfileOpenCount(), 0);
}

TEST_F(ResFileTest, RefusedDiscReadsAreRetriedThenFail)
{
  SetMediaMode(MEDIA_DVD);
  ASSERT_EQ(LoadResFile("test.sr"), 5);
  for (int async : {0, 1})
  {
    ResFileSetAsync(async);
    // Two refusals: the retries get the data.
    m_disc->InjectReadError(0x30, 2);
    int h = ResFileOpen("big.rom");
    ASSERT_EQ(ResFileRead(h, m_buffer, 70000), 70000);
    EXPECT_EQ(std::memcmp(m_buffer, m_entries[3].second.data(), 70000), 0);
    ResFileClose(h);
    // A drive that keeps refusing: the read fails instead of handing back zeros.
    m_disc->InjectReadError(0x30, 1000);
    h = ResFileOpen("big.rom");
    EXPECT_EQ(ResFileRead(h, m_buffer, 4096), -1) << "async " << async;
    ResFileClose(h);
    m_disc->ClearFaults();
  }
}

TEST_F(ResFileTest, BadDirectoriesAreRefused)
{
  SetMediaMode(MEDIA_HOST);
  const std::string rec = "         0          4  0      0  0 abcdefghijk      \n"; // 53 bytes
  struct Case
  {
    const char* what;
    std::string text;
    int expected;
  };
  const std::vector<Case> cases = {
      {"good", "1 53 4096\n" + rec, 1},
      {"header without the separator", "1 53 4096", -1},
      {"no digits", "x 53 4096\n" + rec, -1},
      {"record too small for the entry", "1 20 4096\n" + rec.substr(0, 20), -1},
      {"directory shorter than its count", "3 53 4096\n" + rec, -1},
      {"name before byte 24", "1 30 0\n1 2 3 4 5 name          \n", -1},
      {"name without its ending blank", "1 53 0\n" + rec.substr(0, 36) + std::string(17, 'z'), -1},
      {"number past 32 bits", "1 53 99999999999\n" + rec, -1},
      {"offset past 4 GiB from the base", "1 53 4294967295\n         1" + rec.substr(10), -1},
      {"header beyond 256 bytes", std::string(300, ' ') + "1 53 0\n" + rec, -1},
  };
  for (const Case& c : cases)
  {
    WriteText(m_root / "host/classic/bad.sr", c.text);
    EXPECT_EQ(LoadResFile("bad.sr"), c.expected) << c.what;
    if (c.expected > 0)
    {
      const int h = ResFileOpen("abcdefghijk");
      EXPECT_EQ(ResFileSize(h), 4);
      ResFileClose(h);
    }
  }
  EXPECT_EQ(LoadResFile("absent.sr"), -1);
  EXPECT_EQ(platfileOpenCount(), 0);
}

// A record size that is not a multiple of 4 puts records at odd addresses: each is still read
// whole, with its sound details.
TEST_F(ResFileTest, RecordsOfAnOddSizeAreReadWhereverTheyStart)
{
  SetMediaMode(MEDIA_HOST);
  auto record = [](unsigned offset, unsigned size, unsigned channels, const char* name)
  {
    char text[64];
    std::snprintf(text, sizeof text, "%10u %10u %2u %6u %2u %s ", offset, size, channels,
                  22050 * channels, 8 * channels, name);
    std::string r = text;
    r.resize(52, ' ');
    return r + "\n";
  };
  WriteText(m_root / "host/classic/odd.sr", "3 53 0\n" + record(0, 7, 1, "one") +
                                                record(3, 9, 2, "two") + record(5, 11, 3, "three"));
  ASSERT_EQ(LoadResFile("odd.sr"), 3);
  for (unsigned k = 1; k <= 3; k++)
  {
    const char* names[] = {"one", "two", "three"};
    const int h = ResFileOpen(names[k - 1]);
    ASSERT_GE(h, 0) << names[k - 1];
    EXPECT_EQ(ResFileSize(h), static_cast<int>(5 + 2 * k));
    int channels = 0, rate = 0, bits = 0;
    ASSERT_EQ(ResFileGetInfo(h, &channels, &rate, &bits), 1);
    EXPECT_EQ(channels, static_cast<int>(k));
    EXPECT_EQ(rate, static_cast<int>(22050 * k));
    EXPECT_EQ(bits, static_cast<int>(8 * k));
    ResFileClose(h);
  }
}

TEST(ResParse, HeaderOnOneLine)
{
  ResDirectoryHeader h{};
  ASSERT_TRUE(ResParseHeader("3 64 4096\nxx", 12, &h));
  EXPECT_EQ(h.count, 3);
  EXPECT_EQ(h.record_size, 64);
  EXPECT_EQ(h.data_base, 4096u);
  EXPECT_EQ(h.directory_offset, 10u);
}
} // namespace
