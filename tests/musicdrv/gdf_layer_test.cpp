// gdf_layer_test.cpp -- the driver's archive layer in-process on I/O-processor threads: the
// name hash and path normalisation, archives whose trailer, block table or directory do not
// fit refused at mount, reads across blocks and at the end, seeks kept inside the file, and
// the read queue's limits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "console/iop/ram.h"
#include "console/iop/stdio.h"
#include "console/iop/sysmem.h"
#include "iop/musicdrv/gdf_format.h"
#include "iop/musicdrv/gdf_local.h"
#include "iop/musicdrv/gdf_main.h"
#include "tests/iop/iop_fixture.h"
#include "tests/musicdrv/musicdrv_support.h"

namespace
{
using namespace musicdrv;
using musicdrv_test::Bytes;

std::string Normal(std::string s)
{
  cdfNormalizePath(s.data());
  return s;
}

TEST(GdfHash, NormalisedSpellingsHashAlike)
{
  EXPECT_EQ(Normal("Sub/Dir/File.BIN"), "sub\\dir\\file.bin");
  EXPECT_EQ(Normal("/a/B"), "/a\\b") << "the first character is left as it is";
  EXPECT_EQ(gdfHashName(Normal("PS2AUD/Tone.BGS").c_str()), gdfHashName("ps2aud\\tone.bgs"));
  EXPECT_NE(gdfHashName(Normal("/x/y").c_str()), gdfHashName("\\x\\y"));
  // "a\\b": high = 1 * ('a' + 'a') + 1 * 4096, low = 1 * 'b'.
  EXPECT_EQ(gdfHashName("a\\b"), 0x10C20062u);
  for (const char* name : {"abc", "", "x", "longer-name.bin"})
    EXPECT_EQ(gdfHashName(name) >> 16, 0u) << name;
  // Signed characters: a byte above 0x7F counts negative.
  EXPECT_EQ(gdfHashName("\xff"), 0u);
  EXPECT_EQ(gdfHashName("a\xff") & 0xFFFF, 0xFFFFu);
}

class GdfLayerTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    musicdrv_test::InitEe();
    iop_test::MakeDisc("gdf_layer");
  }
  void SetUp() override
  {
    iop_test::RebootWithImage();
    m_files = {{"a.bin", musicdrv_test::Noise(70000, 1)},
               {"sub\\b.bin", musicdrv_test::Noise(32768, 2)},
               {"sub\\c.bin", musicdrv_test::Noise(10, 3)},
               {"empty", {}}};
    m_archive = mkgdf::Build(m_files);
  }
  void OnIop(std::function<void()> fn, int priority = 30)
  {
    iop_test::RunOnIop(std::move(fn), priority);
  }

  std::vector<mkgdf::Input> m_files;
  Bytes m_archive;
};

TEST_F(GdfLayerTest, DamagedArchivesAreRefusedAtMount)
{
  const size_t n = m_archive.size();
  const size_t trailer = n - 48;
  const size_t dir = trailer - m_files.size() * 200;
  const size_t table = dir - (m_archive.size() > 0 ? 5 * 8 : 0); // 4 blocks + the end record
  const auto put = [](Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  struct Case
  {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"intact", [](Bytes&) {}},
      {"block size", [&](Bytes& b) { put(b, trailer + 24, 4096); }},
      {"directory size", [&](Bytes& b) { put(b, trailer + 36, 199); }},
      {"entry count", [&](Bytes& b) { put(b, trailer + 28, 5); }},
      {"table size past the file", [&](Bytes& b) { put(b, trailer + 44, 0x7FFFFFF8); }},
      {"empty table", [&](Bytes& b) { put(b, trailer + 44, 0); }},
      {"block offsets going back", [&](Bytes& b) { put(b, table + 8 + 4, 0); }},
      {"block longer than a block", [&](Bytes& b) { put(b, table + 16 + 4, 32768 * 2 + 1000); }},
      {"end past the block data", [&](Bytes& b) { put(b, table + 32 + 4, 0x00FFFFFF); }},
      {"last block past the table", [&](Bytes& b) { put(b, dir + 160, 9); }},
      {"first block after last", [&](Bytes& b) { put(b, dir + 152, 3); }},
      {"size past its blocks", [&](Bytes& b) { put(b, dir + 132, 100000); }},
      {"offset outside a block", [&](Bytes& b) { put(b, dir + 200 + 156, 40000); }},
      {"name without end", [&](Bytes& b) { std::memset(b.data() + dir + 400, 'q', 128); }},
      {"truncated", [&](Bytes& b) { b.resize(40); }},
  };
  for (const Case& c : cases)
  {
    Bytes b = m_archive;
    c.damage(b);
    int mounted = -1;
    OnIop(
        [&]
        {
          gdfReset();
          mounted = gdfMountMemory("cdrom0:", b.data(), static_cast<uint32_t>(b.size()));
          gdfDropArchives();
        });
    EXPECT_EQ(mounted, std::strcmp(c.what, "intact") == 0 ? 1 : 0) << c.what;
  }
}

// A trailer that says the directory is empty (size and count 0) describes an archive without
// files: it mounts, and no name is found in it.
TEST_F(GdfLayerTest, AnEmptyDirectoryMountsAndFindsNothing)
{
  Bytes b = m_archive;
  const size_t trailer = b.size() - 48;
  const uint32_t zero = 0;
  std::memcpy(b.data() + trailer + 28, &zero, 4);
  std::memcpy(b.data() + trailer + 36, &zero, 4);
  int mounted = -1;
  int32_t opened = 0;
  OnIop(
      [&]
      {
        gdfReset();
        mounted = gdfMountMemory("cdrom0:", b.data(), static_cast<uint32_t>(b.size()));
        opened = gdfOpen("cdrom0:a.bin", "rb");
        gdfDropArchives();
      });
  EXPECT_EQ(mounted, 1);
  EXPECT_EQ(opened, -1);
}

TEST_F(GdfLayerTest, ReadsCrossBlocksStopAtTheEndAndSeeksStayInside)
{
  OnIop(
      [&]
      {
        gdfReset();
        ASSERT_EQ(
            gdfMountMemory("cdrom0:", m_archive.data(), static_cast<uint32_t>(m_archive.size())),
            1);
        GdfHandle* h = gdfHandle(static_cast<uint32_t>(gdfOpen("cdrom0:A.BIN", "rb")));
        ASSERT_NE(h, nullptr);
        const Bytes& a = m_files[0].bytes;
        std::vector<uint8_t> got(80000, 0xEE);
        ASSERT_EQ(gdfSeek(h, 32000, GDF_SEEK_SET), 32000);
        EXPECT_EQ(gdfRead(got.data(), 1, 2000, h), 2000u) << "across the first block boundary";
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2000, a.begin() + 32000));
        EXPECT_EQ(gdfRead(got.data(), 10, 8000, h), 70000u - 34000u) << "stops at the file's end";
        EXPECT_TRUE(std::equal(a.begin() + 34000, a.end(), got.begin()));
        EXPECT_EQ(got[36000], 0xEE);
        EXPECT_EQ(gdfSeek(h, 5000, GDF_SEEK_CUR), 5000);
        EXPECT_EQ(gdfTell(h), 70000) << "kept at the end";
        EXPECT_EQ(gdfSeek(h, -100000, GDF_SEEK_CUR), -100000);
        EXPECT_EQ(gdfTell(h), 0) << "kept at the start";
        EXPECT_EQ(gdfSeek(h, 1, GDF_SEEK_END), -1);
        EXPECT_EQ(gdfSeek(h, -1, GDF_SEEK_SET), -1);
        EXPECT_EQ(gdfSeek(h, 0, 7), -1);
        EXPECT_EQ(gdfSeek(h, -10, GDF_SEEK_END), 70000)
            << "the bytes from the old position to the end";
        EXPECT_EQ(gdfRead(got.data(), 1, 100, h), 10u);
        EXPECT_EQ(gdfSeek(nullptr, 0, GDF_SEEK_SET), -1);
        EXPECT_EQ(gdfTell(nullptr), 0);
        // A file starting inside a block and one that is empty.
        GdfHandle* c = gdfHandle(static_cast<uint32_t>(gdfOpen("cdrom0:sub/C.bin", "rb")));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(gdfRead(got.data(), 1, 100, c), 10u);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10, m_files[2].bytes.begin()));
        GdfHandle* e = gdfHandle(static_cast<uint32_t>(gdfOpen("cdrom0:empty", "rb")));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(gdfRead(got.data(), 1, 100, e), 0u);
        EXPECT_EQ(gdfOpen("cdrom0:sub\\d.bin", "rb"), -1);
        EXPECT_EQ(gdfHandle(0x12345), nullptr);
        gdfDropArchives();
      });
}

TEST_F(GdfLayerTest, MissingArchiveFailsTheSetUpInsteadOfRetryingForEver)
{
  console::iop::CaptureOutput(true);
  int result = -1;
  OnIop(
      [&]
      {
        gdfReset();
        result = gdfInit(0x40, 8);
      });
  std::string text;
  for (const std::string& line : console::iop::TakeCapturedLines())
    text += line + "\n";
  console::iop::CaptureOutput(false);
  EXPECT_EQ(result, 0);
  EXPECT_NE(text.find("the file '\\VXGDF\\VTQUARN.GDF;1' is not exsit! ErrorCode:"),
            std::string::npos)
      << text;
  int32_t opened = 0;
  OnIop([&] { opened = gdfOpen("cdrom0:a.bin", "rb"); });
  EXPECT_EQ(opened, -1);
}

TEST_F(GdfLayerTest, QueueOfMoreThan256IsRefusedAndAFullQueueRefusesTheNextRead)
{
  console::iop::CaptureOutput(true);
  OnIop(
      [&]
      {
        gdfReset();
        EXPECT_EQ(gdfQueueInit(257, 0), 0);
      });

  const uint32_t entries = 256;
  uint32_t accepted = 0, refused_at = 0;
  uint8_t* dst = nullptr;
  // Queued from a thread above the FileRead thread's priority, so nothing is read meanwhile.
  OnIop(
      [&]
      {
        gdfReset();
        ASSERT_EQ(gdfQueueInit(entries, 0), 1);
        ASSERT_EQ(
            gdfMountMemory("cdrom0:", m_archive.data(), static_cast<uint32_t>(m_archive.size())),
            1);
        GdfHandle* h = gdfHandle(static_cast<uint32_t>(gdfOpen("cdrom0:a.bin", "rb")));
        ASSERT_NE(h, nullptr);
        dst = static_cast<uint8_t*>(console::iop::AllocSysMemory(0, (entries + 1) * 200, nullptr));
        ASSERT_NE(dst, nullptr);
        for (uint32_t i = 0; i <= entries; ++i)
        {
          const uint32_t r = asyfread(console::iop::AddrOf(dst + i * 200), 1, 200, h,
                                      GDF_MODE_COPY | GDF_MODE_QUEUE);
          if (r == 200)
            ++accepted;
          else if (!refused_at)
            refused_at = i + 1;
        }
      },
      10);
  EXPECT_EQ(accepted, entries);
  EXPECT_EQ(refused_at, entries + 1);
  // Both messages as the driver prints them (the first has no line end of its own).
  std::string text;
  for (const std::string& line : console::iop::TakeCapturedLines())
    text += line + "\n";
  console::iop::CaptureOutput(false);
  EXPECT_NE(text.find("***Error*** : the size of Queue is too large."), std::string::npos);
  EXPECT_NE(text.find("***ERROR*** : the Queue is overflaw!!\n"), std::string::npos);
  OnIop([&] { gdfQueueDrain(); });
  // The reads ran in queue order from the file's running position.
  const Bytes& a = m_files[0].bytes;
  EXPECT_TRUE(std::equal(dst, dst + entries * 200, a.begin()));
  OnIop(
      []
      {
        EXPECT_EQ(gdfQueueCount(), 0u);
        gdfDropArchives();
      });
}
} // namespace
