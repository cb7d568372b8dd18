// disc_test.cpp -- the disc drive: folder and image discs, lookups, sector reads, faults.
#include "console/hw/disc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "console/base/settings.h"
#include "tests/disc/disc_fixture.h"
#include "tests/disc/iso_builder.h"

using namespace console::hw;
using namespace disc_test;

namespace
{
// The sample disc as a folder and as an image, made once for the suite.
class DiscTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    s_dir = new TempDir();
    WriteSample(s_dir->path() / "folder");
    s_have_iso = HaveXorriso() && MakeIso(s_dir->path() / "folder", s_dir->path() / "disc.iso");
    // Files extracted from the image go to the suite's folder, not the shared cache.
    const char* tmp = std::getenv("TMPDIR");
    s_old_tmpdir = tmp ? tmp : "";
    setenv("TMPDIR", s_dir->path().c_str(), 1);
  }
  static void TearDownTestSuite()
  {
    if (s_old_tmpdir.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", s_old_tmpdir.c_str(), 1);
    delete s_dir;
    s_dir = nullptr;
  }

  static std::unique_ptr<Disc> OpenOrFail(const fs::path& p)
  {
    std::string error;
    std::unique_ptr<Disc> d = Disc::Open(p.string(), &error);
    EXPECT_TRUE(d) << error;
    return d;
  }
  std::unique_ptr<Disc> Folder() { return OpenOrFail(s_dir->path() / "folder"); }
  std::unique_ptr<Disc> Image()
  {
    if (!s_have_iso)
      return nullptr;
    return OpenOrFail(s_dir->path() / "disc.iso");
  }

  // Both discs; the image only when xorriso is installed.
  std::vector<std::unique_ptr<Disc>> Discs()
  {
    std::vector<std::unique_ptr<Disc>> v;
    v.push_back(Folder());
    if (s_have_iso)
      v.push_back(Image());
    else
      ADD_FAILURE() << "xorriso is not installed: image discs are not checked";
    return v;
  }

  static std::vector<uint8_t> ReadFileBySectors(Disc& disc, const DiscFile& f)
  {
    const uint32_t sectors = (f.size + SECTOR_SIZE - 1) / SECTOR_SIZE;
    std::vector<uint8_t> bytes(size_t(sectors) * SECTOR_SIZE);
    for (uint32_t i = 0; i < sectors; ++i)
      EXPECT_EQ(disc.ReadSectors(f.lsn + i, 1, bytes.data() + size_t(i) * SECTOR_SIZE), DISC_OK);
    return bytes;
  }

  static TempDir* s_dir;
  static bool s_have_iso;
  static std::string s_old_tmpdir;
};
std::string DiscTest::s_old_tmpdir;
TempDir* DiscTest::s_dir = nullptr;
bool DiscTest::s_have_iso = false;

TEST_F(DiscTest, FolderAndImageHoldTheSameFilesAndBytes)
{
  for (auto& disc : Discs())
  {
    SCOPED_TRACE(disc->Source());
    ASSERT_EQ(disc->Files().size(), SampleFiles().size());
    for (const SampleFile& s : SampleFiles())
    {
      SCOPED_TRACE(s.path);
      const std::optional<DiscFile> f = disc->Find(s.path);
      ASSERT_TRUE(f);
      EXPECT_EQ(NormaliseDiscName(f->path), NormaliseDiscName(s.path));
      ASSERT_EQ(f->size, s.data.size());
      // Sector by sector, every byte of the file, then zeros to the end of its last sector.
      std::vector<uint8_t> bytes = ReadFileBySectors(*disc, *f);
      EXPECT_TRUE(std::equal(s.data.begin(), s.data.end(), bytes.begin()));
      EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<long>(s.data.size()), bytes.end(),
                              [](uint8_t b) { return b == 0; }));
      // One multi-sector read gives the same bytes.
      if (f->size > 0)
      {
        std::vector<uint8_t> whole(bytes.size(), 0xEE);
        ASSERT_EQ(disc->ReadSectors(f->lsn, static_cast<uint32_t>(bytes.size() / SECTOR_SIZE),
                                    whole.data()),
                  DISC_OK);
        EXPECT_EQ(whole, bytes);
      }
    }
  }
}

TEST_F(DiscTest, FolderSectorsAreDeterministicAndContiguous)
{
  auto a = Folder(), b = Folder();
  const std::vector<DiscFile>& files = a->Files();
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.front().lsn, FOLDER_SYSTEM_SECTORS);
  for (size_t i = 0; i + 1 < files.size(); ++i)
  {
    EXPECT_LT(NormaliseDiscName(files[i].path), NormaliseDiscName(files[i + 1].path));
    EXPECT_EQ(files[i + 1].lsn, files[i].lsn + (files[i].size + SECTOR_SIZE - 1) / SECTOR_SIZE);
  }
  EXPECT_EQ(a->SectorCount(), files.back().lsn + (files.back().size + 2047) / 2048);
  ASSERT_EQ(b->Files().size(), files.size());
  for (size_t i = 0; i < files.size(); ++i)
  {
    EXPECT_EQ(b->Files()[i].path, files[i].path);
    EXPECT_EQ(b->Files()[i].lsn, files[i].lsn);
  }
  // The system area reads as zeros.
  std::vector<uint8_t> sector(SECTOR_SIZE, 0xEE);
  ASSERT_EQ(a->ReadSectors(0, 1, sector.data()), DISC_OK);
  EXPECT_TRUE(std::all_of(sector.begin(), sector.end(), [](uint8_t x) { return x == 0; }));
}

TEST_F(DiscTest, NamesAreFoundInEveryForm)
{
  struct Case
  {
    const char* name;
    const char* expect; // normalised path, or nullptr: not found
  };
  const Case cases[] = {
      {"\\MODULES2\\HUB_D.IRX;1", "MODULES2/HUB_D.IRX"},
      {"MODULES2\\HUB_D.IRX;1", "MODULES2/HUB_D.IRX"},
      {"modules2/hub_d.irx", "MODULES2/HUB_D.IRX"},
      {"/Modules2//Hub_D.Irx", "MODULES2/HUB_D.IRX"},
      {"\\SYSTEM.CNF;1", "SYSTEM.CNF"},
      {"system.cnf;12", "SYSTEM.CNF"},
      {"\\NOEXT;1", "NOEXT"},
      {"noext.", "NOEXT"},
      {"\\DATA\\EMPTY.DAT;1", "DATA/EMPTY.DAT"},
      {"HUB_D.IRX", nullptr},    // not at the root
      {"MODULES2", nullptr},     // a folder, not a file
      {"SYSTEM.CNF;X", nullptr}, // not a version
      {"SYSTEM.CN", nullptr},
      {"", nullptr},
  };
  for (auto& disc : Discs())
    for (const Case& c : cases)
    {
      SCOPED_TRACE(std::string(disc->Source()) + " " + c.name);
      const std::optional<DiscFile> f = disc->Find(c.name);
      if (!c.expect)
        EXPECT_FALSE(f);
      else
      {
        ASSERT_TRUE(f);
        EXPECT_EQ(NormaliseDiscName(f->path), c.expect);
      }
    }
}

TEST_F(DiscTest, ReadsPastTheEndOfTheDiscFail)
{
  for (auto& disc : Discs())
  {
    SCOPED_TRACE(disc->Source());
    const uint32_t end = disc->SectorCount();
    std::vector<uint8_t> buf(2 * SECTOR_SIZE, 0xEE);
    EXPECT_EQ(disc->ReadSectors(end - 1, 1, buf.data()), DISC_OK);
    std::fill(buf.begin(), buf.end(), 0xEE);
    EXPECT_EQ(disc->ReadSectors(end, 1, buf.data()), DISC_ERROR_RANGE);
    EXPECT_EQ(disc->ReadSectors(end - 1, 2, buf.data()), DISC_ERROR_RANGE);
    EXPECT_EQ(disc->ReadSectors(0xFFFFFFFF, 2, buf.data()), DISC_ERROR_RANGE);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0xEE; }))
        << "a failed read changed the buffer";
  }
}

TEST_F(DiscTest, InjectedFaultsSurfaceWithTheirCodes)
{
  for (auto& disc : Discs())
  {
    SCOPED_TRACE(disc->Source());
    const DiscFile big = *disc->Find("DATA/BIG.BIN");
    std::vector<uint8_t> buf(4 * SECTOR_SIZE);

    // A fault at one sector hits only reads covering it, as many times as asked.
    disc->InjectReadError(DISC_ERROR_READ, 2, big.lsn + 2);
    EXPECT_EQ(disc->ReadSectors(big.lsn, 2, buf.data()), DISC_OK);
    EXPECT_EQ(disc->ReadSectors(big.lsn, 4, buf.data()), DISC_ERROR_READ);
    EXPECT_EQ(disc->ReadSectors(big.lsn + 2, 1, buf.data()), DISC_ERROR_READ);
    EXPECT_EQ(disc->ReadSectors(big.lsn + 2, 1, buf.data()), DISC_OK);

    disc->InjectReadError(DISC_ERROR_TRAY, 1);
    EXPECT_EQ(disc->ReadSectors(0, 1, buf.data()), DISC_ERROR_TRAY);
    EXPECT_EQ(disc->ReadSectors(0, 1, buf.data()), DISC_OK);

    // A drive that is not ready says so for the queries asked, and refuses reads meanwhile.
    disc->InjectNotReady(2);
    EXPECT_EQ(disc->ReadSectors(0, 1, buf.data()), DISC_ERROR_NOT_READY);
    EXPECT_FALSE(disc->IsReady());
    EXPECT_FALSE(disc->IsReady());
    EXPECT_TRUE(disc->IsReady());
    EXPECT_EQ(disc->ReadSectors(0, 1, buf.data()), DISC_OK);

    // No disc: no type, no reads, until the disc is back.
    const int type = disc->Type();
    disc->SetNoDisc(true);
    EXPECT_EQ(disc->Type(), DISC_TYPE_NONE);
    EXPECT_FALSE(disc->IsReady());
    EXPECT_EQ(disc->ReadSectors(0, 1, buf.data()), DISC_ERROR_NO_DISC);
    disc->InjectReadError(DISC_ERROR_READ, 5);
    disc->ClearFaults();
    EXPECT_EQ(disc->Type(), type);
    EXPECT_EQ(disc->ReadSectors(0, 1, buf.data()), DISC_OK);
  }
}

TEST_F(DiscTest, FaultsFromTheSettingApplyAtOpen)
{
  console::SetSetting("CONSOLE_FAULTS", "card0=unformatted, disc-read-error=30,disc-not-ready=1");
  auto disc = Folder();
  console::SetSetting("CONSOLE_FAULTS", "");
  ASSERT_TRUE(disc);
  std::vector<uint8_t> buf(SECTOR_SIZE);
  EXPECT_FALSE(disc->IsReady());
  EXPECT_TRUE(disc->IsReady());
  EXPECT_EQ(disc->ReadSectors(30, 1, buf.data()), DISC_ERROR_READ);
  EXPECT_EQ(disc->ReadSectors(30, 1, buf.data()), DISC_OK);

  std::string error;
  EXPECT_TRUE(disc->ApplyFaults("disc-read-errors=2,disc-tray-errors=1,mc=1", &error)) << error;
  EXPECT_EQ(disc->ReadSectors(0, 1, buf.data()), DISC_ERROR_READ);
  EXPECT_EQ(disc->ReadSectors(0, 1, buf.data()), DISC_ERROR_READ);
  EXPECT_EQ(disc->ReadSectors(0, 1, buf.data()), DISC_ERROR_TRAY);
  EXPECT_EQ(disc->ReadSectors(0, 1, buf.data()), DISC_OK);
  EXPECT_TRUE(disc->ApplyFaults("disc-none", &error));
  EXPECT_EQ(disc->Type(), DISC_TYPE_NONE);

  for (const char* bad : {"disc-read-error=x", "disc-read-error", "disc-bogus=1", "disc-none=1",
                          "disc-read-errors=99999999999"})
  {
    error.clear();
    EXPECT_FALSE(disc->ApplyFaults(bad, &error)) << bad;
    EXPECT_NE(error.find("bad disc fault"), std::string::npos) << error;
  }
  console::SetSetting("CONSOLE_FAULTS", "disc-bogus");
  EXPECT_FALSE(Disc::Open((s_dir->path() / "folder").string(), &error));
  console::SetSetting("CONSOLE_FAULTS", "");
}

TEST_F(DiscTest, TypeAndLatencyComeFromTheSettings)
{
  EXPECT_EQ(Folder()->Type(), DISC_TYPE_DVD);
  console::SetSetting("CONSOLE_DISC_TYPE", "cd");
  console::SetSetting("CONSOLE_DISC_LATENCY_US", "250");
  auto cd = Folder();
  EXPECT_EQ(cd->Type(), DISC_TYPE_CD);
  EXPECT_EQ(cd->LatencyUs(), 250u);
  console::SetSetting("CONSOLE_DISC_TYPE", "bluray");
  std::string error;
  EXPECT_FALSE(Disc::Open((s_dir->path() / "folder").string(), &error));
  EXPECT_NE(error.find("CONSOLE_DISC_TYPE"), std::string::npos) << error;
  console::SetSetting("CONSOLE_DISC_TYPE", "");
  console::SetSetting("CONSOLE_DISC_LATENCY_US", "");
  EXPECT_EQ(Folder()->LatencyUs(), 0u);
}

TEST_F(DiscTest, HostPathGivesTheFileBytesAtAnExecutablePath)
{
  for (auto& disc : Discs())
  {
    SCOPED_TRACE(disc->Source());
    const DiscFile f = *disc->Find("\\PROBE1.ELF;1");
    std::string error;
    const std::string path = disc->HostPath(f, &error);
    ASSERT_FALSE(path.empty()) << error;
    EXPECT_EQ(ReadFile(path), SampleFiles()[1].data);
    if (disc->IsImage())
    {
      struct stat st
      {
      };
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_TRUE(st.st_mode & S_IXUSR);
      EXPECT_EQ(disc->HostPath(f, &error), path);
      EXPECT_EQ(Image()->HostPath(f, &error), path) << "a second open reuses the extraction";
    }
    else
      EXPECT_EQ(fs::path(path), s_dir->path() / "folder" / "PROBE1.ELF");
    EXPECT_TRUE(disc->HostPath({"NOPE.BIN", 0, 0}, &error).empty());
  }
}

TEST_F(DiscTest, ConcurrentReadsAreConsistent)
{
  for (auto& disc : Discs())
  {
    const DiscFile big = *disc->Find("DATA/BIG.BIN");
    const std::vector<uint8_t> want = SampleFiles()[3].data;
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back(
          [&, t]
          {
            std::vector<uint8_t> buf(3 * SECTOR_SIZE);
            for (uint32_t i = 0; i < 200; ++i)
            {
              const uint32_t s = (i * 37 + uint32_t(t) * 101) % (want.size() / SECTOR_SIZE - 3);
              if (disc->ReadSectors(big.lsn + s, 3, buf.data()) != DISC_OK ||
                  std::memcmp(buf.data(), want.data() + size_t(s) * SECTOR_SIZE, buf.size()) != 0)
                ++bad;
            }
          });
    for (auto& th : threads)
      th.join();
    EXPECT_EQ(bad, 0) << disc->Source();
  }
}

// "F<n>.BIN", built by appending: "literal" + std::string trips a false -Wrestrict in g++ 12.
std::string NumberedName(int n)
{
  std::string name = std::to_string(n);
  name.insert(0, 1, 'F');
  name += ".BIN";
  return name;
}

TEST(DiscFolderTest, ManyFilesReadThroughABoundedSetOfDescriptors)
{
  TempDir dir;
  constexpr int FILES = 200;
  for (int i = 0; i < FILES; ++i)
    WriteFile(dir.path() / "d" / NumberedName(i), RandomBytes(100 + size_t(i), uint32_t(i)));
  std::string error;
  auto disc = Disc::Open((dir.path() / "d").string(), &error);
  ASSERT_TRUE(disc) << error;
  auto open_fds = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
  const auto before = open_fds();
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back(
        [&, t]
        {
          std::vector<uint8_t> sector(SECTOR_SIZE);
          for (int round = 0; round < 2; ++round)
            for (int i = 0; i < FILES; ++i)
            {
              const int n = (i + t * 50) % FILES;
              const DiscFile f = *disc->Find(NumberedName(n));
              const std::vector<uint8_t> want = RandomBytes(100 + size_t(n), uint32_t(n));
              if (disc->ReadSectors(f.lsn, 1, sector.data()) != DISC_OK ||
                  !std::equal(want.begin(), want.end(), sector.begin()))
                ++bad;
            }
        });
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(bad, 0);
  EXPECT_LE(open_fds() - before, 40) << "a folder disc keeps only a few host files open";
}

TEST_F(DiscTest, CurrentDiscFollowsTheSetting)
{
  console::SetSetting("CONSOLE_DISC", (s_dir->path() / "folder").string());
  ReloadCurrentDisc();
  std::shared_ptr<Disc> disc = CurrentDisc();
  ASSERT_TRUE(disc);
  EXPECT_TRUE(disc->Find("SYSTEM.CNF"));
  EXPECT_EQ(CurrentDisc(), disc);
  console::SetSetting("CONSOLE_DISC", (s_dir->path() / "missing").string());
  ReloadCurrentDisc();
  EXPECT_FALSE(CurrentDisc());
  SetCurrentDisc(disc);
  EXPECT_EQ(CurrentDisc(), disc);
  console::SetSetting("CONSOLE_DISC", "");
  ReloadCurrentDisc();
  EXPECT_FALSE(CurrentDisc());
}

// ---- damaged images ----

std::vector<uint8_t> GoodImage()
{
  return BuildIso({{"A.BIN;1", false, RandomBytes(3000, 7)}, {"B.BIN;1", true, {1, 2, 3}}});
}

std::string OpenImageBytes(const std::vector<uint8_t>& bytes, bool* opened)
{
  TempDir dir;
  WriteFile(dir.path() / "x.iso", bytes);
  std::string error;
  *opened = Disc::Open((dir.path() / "x.iso").string(), &error) != nullptr;
  return error;
}

TEST(DiscImageTest, BuiltImageOpens)
{
  TempDir dir;
  WriteFile(dir.path() / "x.iso", GoodImage());
  std::string error;
  auto disc = Disc::Open((dir.path() / "x.iso").string(), &error);
  ASSERT_TRUE(disc) << error;
  ASSERT_TRUE(disc->Find("SUB\\B.BIN;1"));
  EXPECT_EQ(disc->Find("SUB/B.BIN")->size, 3u);
  EXPECT_EQ(disc->Find("A.BIN")->lsn, ISO_FIRST_DATA);
}

TEST(DiscImageTest, DamagedImagesFailWithAClearError)
{
  const size_t pvd = ISO_PVD * ISO_SECTOR;
  struct Case
  {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"no identifier", [&](auto& v) { v[pvd + 1] = 'X'; }, "bad primary volume descriptor"},
      {"wrong type", [&](auto& v) { v[pvd] = 2; }, "bad primary volume descriptor"},
      {"wrong version", [&](auto& v) { v[pvd + 6] = 2; }, "bad primary volume descriptor"},
      {"byte orders disagree", [&](auto& v) { v[pvd + 87] ^= 1; }, "disagree"},
      {"block size", [&](auto& v) { PutBoth16(&v[pvd + 128], 512); }, "block size 512"},
      {"volume larger than image", [&](auto& v) { PutBoth32(&v[pvd + 80], 1000); }, "volume of"},
      {"truncated", [&](auto& v) { v.resize(ISO_PVD * ISO_SECTOR + 100); }, "too short"},
      {"empty", [&](auto& v) { v.clear(); }, "too short"},
      {"root not a folder", [&](auto& v) { v[pvd + 156 + 25] = 0; }, "root directory"},
      {"record shorter than the minimum",
       [&](auto& v) { v[FindRecord(v, ISO_ROOT, "A.BIN;1")] = 20; }, "bad directory record"},
      {"record crosses a sector",
       [&](auto& v)
       {
         // Copies of a valid record, each 254 bytes long, until one runs over the sector.
         const size_t first = FindRecord(v, ISO_ROOT, "A.BIN;1");
         std::vector<uint8_t> rec(v.begin() + long(first), v.begin() + long(first) + 40);
         rec[0] = 254;
         for (size_t p = first; p < (ISO_ROOT + 1) * ISO_SECTOR; p += 254)
           std::copy(rec.begin(), rec.end(), v.begin() + long(p));
       },
       "bad directory record"},
      {"record shorter than its name",
       [&](auto& v) { v[FindRecord(v, ISO_ROOT, "A.BIN;1") + 32] = 200; }, "bad directory record"},
      {"file outside the volume",
       [&](auto& v) { PutBoth32(&v[FindRecord(v, ISO_ROOT, "A.BIN;1") + 2], 5000); },
       "outside the volume"},
      {"folder loops to the root",
       [&](auto& v) { PutBoth32(&v[FindRecord(v, ISO_ROOT, "SUB") + 2], ISO_ROOT); }, "loops"},
      {"folder too large",
       [&](auto& v) { PutBoth32(&v[FindRecord(v, ISO_ROOT, "SUB") + 10], 0x7FFFFFFF); },
       "outside the volume"},
      {"name with a slash", [&](auto& v) { v[FindRecord(v, ISO_ROOT, "A.BIN;1") + 34] = '/'; },
       "bad file name"},
      {"multi-extent file", [&](auto& v) { v[FindRecord(v, ISO_ROOT, "A.BIN;1") + 25] = 0x80; },
       "several extents"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image = GoodImage();
    c.damage(image);
    bool opened = true;
    const std::string error = OpenImageBytes(image, &opened);
    EXPECT_FALSE(opened);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(DiscImageTest, MissingDiscFails)
{
  std::string error;
  EXPECT_FALSE(Disc::Open("/nonexistent/disc", &error));
  EXPECT_NE(error.find("no such folder or image"), std::string::npos);
  EXPECT_FALSE(Disc::Open("", &error));
}
} // namespace
