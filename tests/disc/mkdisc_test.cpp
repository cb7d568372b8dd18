// mkdisc_test.cpp -- the disc-layout tool: manifests to folder and image discs, and the build's
// own test disc laid out through cmake/Disc.cmake.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/hw/disc.h"
#include "tests/disc/disc_fixture.h"

using namespace console::hw;
using namespace disc_test;

namespace
{
struct RunResult
{
  int status;
  std::string output;
};

RunResult Mkdisc(const std::string& args)
{
  TempDir log;
  const std::string cmd =
      std::string(MKDISC) + " " + args + " >'" + (log.path() / "out").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  const std::vector<uint8_t> out = ReadFile(log.path() / "out");
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end())};
}

std::string Text(const std::vector<uint8_t>& v)
{
  return std::string(v.begin(), v.end());
}

std::string Quote(const fs::path& p)
{
  std::string q = "'"; // appended: "'" + std::string trips a false -Wrestrict in g++ 12 at -O3
  q += p.string();
  q += '\'';
  return q;
}

class MkdiscTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    WriteFile(m_dir.path() / "src" / "probe", RandomBytes(70000, 11));
    fs::permissions(m_dir.path() / "src" / "probe", fs::perms::owner_all);
    WriteFile(m_dir.path() / "src" / "hub_d.so", RandomBytes(4096, 12));
  }

  RunResult Make(const std::string& manifest, bool iso)
  {
    WriteFile(m_dir.path() / "disc.manifest", manifest);
    return Mkdisc("--manifest " + Quote(m_dir.path() / "disc.manifest") + " --out " +
                  Quote(m_dir.path() / "out") +
                  (iso ? " --iso " + Quote(m_dir.path() / "out.iso") : ""));
  }

  TempDir m_dir;
};

const char* const MANIFEST = "# the probe disc\n"
                             "SYSTEM.CNF  @text:BOOT2 = cdrom0:\\\\PROBE1.ELF;1\\nVER = 1.00\\n\n"
                             "\n"
                             "PROBE1.ELF\tsrc/probe\n"
                             "\\MODULES2\\HUB_D.IRX;1   src/hub_d.so\n"
                             "MODULES2/EMPTY.IMG @empty\n";

TEST_F(MkdiscTest, ManifestBecomesTheSameFolderAndImage)
{
  const RunResult run = Make(MANIFEST, HaveXorriso());
  ASSERT_EQ(run.status, 0) << run.output;
  const fs::path out = m_dir.path() / "out";
  EXPECT_EQ(Text(ReadFile(out / "SYSTEM.CNF")), "BOOT2 = cdrom0:\\PROBE1.ELF;1\nVER = 1.00\n");
  EXPECT_EQ(ReadFile(out / "PROBE1.ELF"), ReadFile(m_dir.path() / "src" / "probe"));
  EXPECT_NE(fs::status(out / "PROBE1.ELF").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(ReadFile(out / "MODULES2" / "HUB_D.IRX"), ReadFile(m_dir.path() / "src" / "hub_d.so"));
  EXPECT_EQ(fs::file_size(out / "MODULES2" / "EMPTY.IMG"), 0u);

  if (!HaveXorriso())
    GTEST_SKIP() << "xorriso is not installed: the image is not checked";
  std::string error;
  auto folder = Disc::Open(out.string(), &error);
  auto image = Disc::Open((m_dir.path() / "out.iso").string(), &error);
  ASSERT_TRUE(folder && image) << error;
  ASSERT_EQ(folder->Files().size(), 4u);
  ASSERT_EQ(image->Files().size(), 4u);
  for (const DiscFile& f : folder->Files())
  {
    SCOPED_TRACE(f.path);
    const std::optional<DiscFile> g = image->Find(f.path);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->size, f.size);
    const uint32_t sectors = (f.size + SECTOR_SIZE - 1) / SECTOR_SIZE;
    std::vector<uint8_t> a(size_t(sectors) * SECTOR_SIZE), b(a.size());
    ASSERT_EQ(folder->ReadSectors(f.lsn, sectors, a.data()), DISC_OK);
    ASSERT_EQ(image->ReadSectors(g->lsn, sectors, b.data()), DISC_OK);
    EXPECT_EQ(a, b);
  }
}

// Made again later from the same files with other dates, the image has the same bytes.
TEST_F(MkdiscTest, TheSameFilesGiveTheSameImage)
{
  if (!HaveXorriso())
    GTEST_SKIP() << "xorriso is not installed: no image is made";
  ASSERT_EQ(Make(MANIFEST, true).status, 0);
  const std::vector<uint8_t> first = ReadFile(m_dir.path() / "out.iso");
  fs::remove_all(m_dir.path() / "out");
  fs::remove(m_dir.path() / "out.iso");
  for (const char* name : {"probe", "hub_d.so"})
    fs::last_write_time(m_dir.path() / "src" / name,
                        fs::file_time_type::clock::now() - std::chrono::hours(30));
  const RunResult run = Make(MANIFEST, true);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == ReadFile(m_dir.path() / "out.iso"));
}

TEST_F(MkdiscTest, RerunBringsTheFolderUpToDate)
{
  ASSERT_EQ(Make(MANIFEST, false).status, 0);
  const fs::path out = m_dir.path() / "out";
  struct stat before
  {
  };
  ASSERT_EQ(stat((out / "PROBE1.ELF").c_str(), &before), 0);

  const RunResult run = Make("SYSTEM.CNF @text:BOOT2 = cdrom0:\\\\OTHER.ELF;1\\n\n"
                             "PROBE1.ELF src/probe\n",
                             false);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Text(ReadFile(out / "SYSTEM.CNF")), "BOOT2 = cdrom0:\\OTHER.ELF;1\n");
  EXPECT_FALSE(fs::exists(out / "MODULES2")) << "files no longer listed and their folder go";
  struct stat after
  {
  };
  ASSERT_EQ(stat((out / "PROBE1.ELF").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged file is left alone";

  // A changed source is copied again.
  WriteFile(m_dir.path() / "src" / "probe", RandomBytes(100, 13));
  ASSERT_EQ(Make("PROBE1.ELF src/probe\n", false).status, 0);
  EXPECT_EQ(fs::file_size(out / "PROBE1.ELF"), 100u);
}

TEST_F(MkdiscTest, BadManifestsAndForeignFoldersAreRefused)
{
  struct Case
  {
    const char* manifest;
    const char* message;
  };
  const Case cases[] = {
      {"SYSTEM.CNF\n", ":1: expected \"DISCPATH SOURCE\""},
      {"A.TXT @text:x\nBAD-NAME.TXT @empty\n", ":2: disc path"},
      {"TWO.DOTS.TXT @empty\n", "not a disc name"},
      {"DIR.X/A.TXT @empty\n", "not a disc name"},
      {"../A.TXT @empty\n", "not a disc name"},
      {"A.TXT @empty\na.txt @empty\n", "already on the disc (line 1)"},
      {"A.TXT src/missing\n", "is not a file"},
      {"A.TXT @bogus\n", "unknown source"},
      {"A @empty\nA/B.TXT @empty\n", "lies inside the file of line 1"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ12345.TXT @empty\n", "at most 30 characters"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.manifest);
    const RunResult run = Make(c.manifest, false);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  fs::remove_all(m_dir.path() / "out");
  fs::remove(m_dir.path() / "out.mkdisc");

  // A folder that mkdisc did not make is never emptied.
  WriteFile(m_dir.path() / "out" / "precious.txt", std::string("keep"));
  const RunResult run = Make(MANIFEST, false);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("not made by mkdisc"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(m_dir.path() / "out" / "precious.txt"));
  EXPECT_EQ(Mkdisc("--out x").status, 2);
}

// The build lays out this folder's test disc (see CMakeLists.txt) through cmake/Disc.cmake.
TEST(BuiltDiscTest, DiscFunctionsLayOutTheirFiles)
{
  const fs::path folder = BUILT_DISC;
  if (!fs::exists(folder))
    GTEST_SKIP() << folder << " is not built (target disc_disctest)";
  std::string error;
  std::vector<std::unique_ptr<Disc>> discs;
  discs.push_back(Disc::Open(folder.string(), &error));
  ASSERT_TRUE(discs.back()) << error;
  if (fs::exists(folder.string() + ".iso"))
    discs.push_back(Disc::Open(folder.string() + ".iso", &error));
  ASSERT_TRUE(discs.back()) << error;
  for (auto& disc : discs)
  {
    SCOPED_TRACE(disc->Source());
    auto read = [&](const char* name)
    {
      const std::optional<DiscFile> f = disc->Find(name);
      EXPECT_TRUE(f) << name;
      if (!f)
        return std::string();
      const std::string path = disc->HostPath(*f, &error);
      return Text(ReadFile(path));
    };
    EXPECT_EQ(read("\\SYSTEM.CNF;1"), "BOOT2 = cdrom0:\\TOOL.ELF;1\nVER = 1.00\n");
    EXPECT_EQ(read("RAW.TXT"), "a\\b;1\n");
    EXPECT_EQ(read("DATA\\EMPTY.DAT;1"), "");
    EXPECT_EQ(read("DATA\\NOTE.TXT;1"), Text(ReadFile("tests/disc/disc_fixture.h")));
    EXPECT_EQ(read("TOOL.ELF"), Text(ReadFile(MKDISC)));
  }
}
} // namespace
