// cabvol_test.cpp -- the arcade disk's volume builder and reader: the build's test volume as
// the reader sees it, byte-identical rebuilds, each damage switch seen, the manifest's
// refusals, and hostile fields the reader must bound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/cabvol/cabvol_build.h"
#include "tools/cabvol/cabvol_format.h"
#include "tools/cabvol/cabvol_read.h"

namespace
{
namespace fs = std::filesystem;
using namespace cabvol;

const std::string NAME_256(256, 'n');

std::vector<uint8_t> Slurp(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const FileInfo* ByPath(const VolumeReport& r, const std::string& path)
{
  for (const FileInfo& f : r.files)
    if (f.path == path)
      return &f;
  return nullptr;
}

bool HasProblem(const VolumeReport& r, const std::string& text)
{
  for (const auto* list : {&r.problems, &r.refusals})
    for (const std::string& p : *list)
      if (p.find(text) != std::string::npos)
        return true;
  return false;
}

std::string Problems(const VolumeReport& r)
{
  std::string all;
  for (const std::string& p : r.problems)
    all += "problem: " + p + "\n";
  for (const std::string& p : r.refusals)
    all += "refused: " + p + "\n";
  return all;
}

class Volume : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_dir = fs::temp_directory_path() / ("cabvol_test." + std::to_string(getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string Path(const std::string& name) const { return (m_dir / name).string(); }
  // Builds the test manifest with `damage`, on the test volume's size.
  std::string Build(const std::string& name, std::vector<std::string> damage = {})
  {
    std::vector<ManifestEntry> entries;
    std::string error;
    EXPECT_TRUE(ReadManifest(TEST_MANIFEST, entries, error)) << error;
    BuildOptions options;
    options.sectors = 18540;
    for (const std::string& d : damage)
    {
      options.damage.push_back({});
      EXPECT_TRUE(ParseDamage(d, options.damage.back())) << d;
    }
    EXPECT_TRUE(BuildVolume(entries, options, Path(name), error)) << error;
    return Path(name);
  }
  static VolumeReport Read(const std::string& image)
  {
    FileDisk disk;
    std::string error;
    EXPECT_TRUE(disk.Open(image, error)) << error;
    return ReadVolume(disk);
  }
  int Run(const std::string& command)
  {
    const int status = std::system((command + " >" + Path("out.txt") + " 2>&1").c_str());
    m_output = Slurp(Path("out.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() const { return std::string(m_output.begin(), m_output.end()); }

  fs::path m_dir;
  std::vector<uint8_t> m_output;
};

TEST_F(Volume, TheBuildsTestVolumeReadsWholeWithEveryCase)
{
  const VolumeReport r = Read(BUILT_VOLUME);
  ASSERT_TRUE(r.Mountable()) << Problems(r);
  EXPECT_TRUE(r.problems.empty()) << Problems(r);
  // Every home block sums to 0 where the mount looks first.
  for (int k = 0; k < COPIES; k++)
  {
    EXPECT_TRUE(r.home_good[size_t(k)]);
    EXPECT_EQ(r.home_lba[size_t(k)], HomeBlockLba(18540, k));
  }
  EXPECT_EQ(r.home_used, 1);
  // Three identical copies of every used file, each on its own sectors.
  int used = 0, unused = 0;
  for (const FileInfo& f : r.files)
  {
    if (!f.used)
    {
      unused++;
      continue;
    }
    used++;
    for (int c = 0; c < COPIES; c++)
    {
      EXPECT_TRUE(f.header_good[size_t(c)]) << f.path;
      EXPECT_TRUE(f.copy_read[size_t(c)]) << f.path;
      EXPECT_EQ(f.sums[size_t(c)], f.sums[0]) << f.path;
    }
  }
  EXPECT_EQ(unused, 1);
  EXPECT_EQ(r.checksums_listed, r.checksums_matched);
  EXPECT_GT(r.checksums_matched, 10);
  // Preallocated files of their sizes, zero until the image writes them.
  const std::pair<const char*, uint32_t> allocated[] = {
      {"/screendump/screendump_high.rom", 0x240000},
      {"/DRONETEST/dpath.rom", 384000},
      {"/tracks/t1/dpath1.rom", 373760},
      {"/temp0.rom", 576}};
  for (const auto& [path, size] : allocated)
  {
    const FileInfo* f = ByPath(r, path);
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(f->size, size) << path;
    EXPECT_EQ(f->allocated, (size + 511) / 512) << path;
    EXPECT_EQ(f->sums[0], 0u) << path;
  }
  // A name of 256 bytes (length byte 0), a folder six deep, an empty file, and a copy in two
  // extents.
  EXPECT_NE(ByPath(r, "/" + NAME_256), nullptr);
  EXPECT_NE(ByPath(r, "/a/b/c/d/e/f/deep.txt"), nullptr);
  const FileInfo* empty = ByPath(r, "/data/empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size, 0u);
  const FileInfo* high = ByPath(r, "/screendump/screendump_high.rom");
  EXPECT_EQ(high->sets[2].size(), 2u);
  // The error log's sectors lie outside every file and the free map.
  for (const FileInfo& f : r.files)
    for (const auto& set : f.sets)
      for (const Extent& e : set)
        EXPECT_LE(uint64_t(e.lba) + e.count, ErrorLogStart(r.sectors)) << f.path;
  for (const Extent& e : r.free_map)
    EXPECT_LE(uint64_t(e.lba) + e.count, ErrorLogStart(r.sectors));
}

TEST_F(Volume, TwoBuildsGiveTheSameBytes)
{
  const std::vector<uint8_t> first = Slurp(Build("a.img")), second = Slurp(Build("b.img"));
  EXPECT_EQ(first.size(), 18540u * SECTOR);
  EXPECT_TRUE(first == second);
  EXPECT_TRUE(first == Slurp(BUILT_VOLUME));
  // The tool itself, too: written sparsely, the same bytes again.
  ASSERT_EQ(
      Run(std::string(MKCABVOL) + " " + TEST_MANIFEST + " " + Path("c.img") + " --sectors 18540"),
      0)
      << Output();
  EXPECT_TRUE(Slurp(Path("c.img")) == first);
}

TEST_F(Volume, EachDamageIsSeen)
{
  struct Case
  {
    std::string damage;
    std::string seen;
    bool mountable;
  };
  const Case cases[] = {
      {"home=0", "home block 0 at 1 is not valid", true},
      {"home=2", "home block 2 at", true},
      {"header=readme.txt:0", "/readme.txt: header copy 0", true},
      {"header=data:1", "/data: header copy 1", true},
      {"data=data/notes.txt:2", "/data/notes.txt: copy 2 differs from copy 0", true},
      {"data=data/notes.txt:0", "/data/notes.txt: copy 0's checksum", true},
      {"index=0", "(index): copy 0 does not begin with its header LBAs", true},
      {"dir=data:0", "/data/notes.txt names file 16777215", true},
      {"dir=data:1", "/data: copy 1 differs", true},
      {"sum=data/notes.txt", "/data/notes.txt: copy 2's checksum", true},
  };
  for (const Case& c : cases)
  {
    const VolumeReport r = Read(Build("d.img", {c.damage}));
    EXPECT_EQ(r.Mountable(), c.mountable) << c.damage << "\n" << Problems(r);
    EXPECT_TRUE(HasProblem(r, c.seen)) << c.damage << "\n" << Problems(r);
  }
  // Every copy of what the mount needs gone: it refuses, and dumpcabvol says so with status 1.
  const Case refused[] = {
      {"home=0 home=1 home=2", "no valid home block", false},
      {"index=0 index=1 index=2", "(index): no copy of the index reads", false},
      {"header=readme.txt:0 header=readme.txt:1 header=readme.txt:2", "no header copy reads",
       false},
  };
  for (const Case& c : refused)
  {
    std::vector<std::string> list;
    for (size_t at = 0; at < c.damage.size();)
    {
      const size_t space = c.damage.find(' ', at);
      list.push_back(c.damage.substr(at, space - at));
      at = space == std::string::npos ? c.damage.size() : space + 1;
    }
    const std::string image = Build("r.img", list);
    const VolumeReport r = Read(image);
    EXPECT_FALSE(r.Mountable()) << c.damage;
    EXPECT_TRUE(HasProblem(r, c.seen)) << c.damage << "\n" << Problems(r);
    EXPECT_EQ(Run(std::string(DUMPCABVOL) + " " + image), 1) << Output();
    EXPECT_NE(Output().find("NOT MOUNTABLE"), std::string::npos) << Output();
  }
  EXPECT_EQ(Run(std::string(DUMPCABVOL) + " " + BUILT_VOLUME), 0) << Output();
  EXPECT_NE(Output().find("\nOK\n"), std::string::npos) << Output();
}

TEST_F(Volume, TheManifestAndTheToolsRefuseWhatTheyCannotUse)
{
  fs::create_directories(m_dir / "in");
  std::ofstream(m_dir / "in" / "ok.txt") << "fine";
  std::ofstream(m_dir / "outside.txt") << "outside";
  struct Case
  {
    std::string line;
    std::string said;
  };
  const Case cases[] = {
      {"/x /etc/passwd", "leaves the manifest's folder"},
      {"/x ../outside.txt", "leaves the manifest's folder"},
      {"/x sub/../../outside.txt", "leaves the manifest's folder"},
      {"/../x ok.txt", "is not a volume path"},
      {"/a//b ok.txt", "is not a volume path"},
      {"/" + std::string(257, 'l') + " ok.txt", "is not a volume path"},
      {"/x @alloc:banana", "is not @alloc:SIZE"},
      {"/x @text:bad\\q", "bad escape"},
      {"/x missing.txt", "cannot read"},
      {"/ok.txt", "expected \"VOLPATH SOURCE\""},
  };
  const std::string manifest = (m_dir / "in" / "m.manifest").string();
  for (const Case& c : cases)
  {
    std::ofstream(manifest) << "# a case\n" << c.line << "\n";
    std::vector<ManifestEntry> entries;
    std::string error;
    EXPECT_FALSE(ReadManifest(manifest, entries, error)) << c.line;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.line << ": " << error;
    EXPECT_NE(error.find("m.manifest:2"), std::string::npos) << error;
  }
  // Content that is not a volume: named twice, a file where a folder must be, the reserved
  // list, too big for the volume (an error naming the file, and no image left behind).
  const Case layouts[] = {
      {"/x ok.txt\n/x ok.txt", "/x (manifest line 2) is named twice"},
      {"/x ok.txt\n/x/y ok.txt", "/x/y (manifest line 2): /x is a file, not a folder"},
      {"/diags/checksums ok.txt", "the volume's own checksum list"},
      {"/small ok.txt\n/huge @alloc:0x200000", "/huge does not fit the volume of 2048 sectors"},
  };
  for (const Case& c : layouts)
  {
    std::ofstream(manifest) << c.line << "\n";
    const std::string out = Path("refused.img");
    EXPECT_EQ(Run(std::string(MKCABVOL) + " " + manifest + " " + out + " --sectors 2048"), 1)
        << c.line;
    EXPECT_NE(Output().find(c.said), std::string::npos) << c.line << ": " << Output();
    EXPECT_FALSE(fs::exists(out)) << c.line;
  }
  // A file that is not whole sectors is no volume to read.
  std::ofstream(Path("odd.img")) << std::string(1000, 'x');
  EXPECT_EQ(Run(std::string(DUMPCABVOL) + " " + Path("odd.img")), 2);
  EXPECT_NE(Output().find("odd.img is 1000 bytes, not a whole number"), std::string::npos)
      << Output();
}

// Hostile fields in an otherwise good volume: the reader bounds each and says what it saw.
TEST_F(Volume, HostileFieldsAreBounded)
{
  const std::vector<uint8_t> good = Slurp(Build("h.img"));
  const VolumeReport base = [&]
  {
    MemoryDisk disk(good.data(), good.size());
    return ReadVolume(disk);
  }();
  const FileInfo* notes = ByPath(base, "/data/notes.txt");
  const FileInfo* data = ByPath(base, "/data");
  ASSERT_TRUE(notes && data);
  struct Case
  {
    const char* what;
    uint64_t at;   // byte offset
    uint32_t word; // written there
    const char* seen;
  };
  const uint64_t hdr = uint64_t(notes->header_lba[0]) * SECTOR;
  const uint64_t dir = uint64_t(data->sets[0][0].lba) * SECTOR + 13; // past "." and ".."
  const Case cases[] = {
      {"an extent past the drive", hdr + HDR_SETS, 0x7FFFFFF0, "copy 0 has an extent beyond"},
      {"a size beyond the extents", hdr + HDR_SIZE, 0x7FFFFFFF, "copy 0 cannot be read"},
      {"a name running past its folder", dir + 4, 0xFFFFFF00 | 250, "runs past the folder's end"},
      {"a record of another generation", dir + 3, 0xFFFFFF00u | 99, "generation 99"},
  };
  for (const Case& c : cases)
  {
    std::vector<uint8_t> bytes = good;
    // Only the bytes the case names change (the word's top bytes mark those left alone).
    const uint32_t keep = c.word >> 24 == 0xFF ? 1 : 4;
    for (uint32_t i = 0; i < keep; i++)
      bytes[c.at + i] = uint8_t(c.word >> (8 * i));
    MemoryDisk disk(bytes.data(), bytes.size());
    const VolumeReport r = ReadVolume(disk);
    EXPECT_TRUE(HasProblem(r, c.seen)) << c.what << "\n" << Problems(r);
  }
  // An index claiming every file number: the reads stop at the budget, and it is said.
  std::vector<uint8_t> bytes = good;
  const uint64_t at = uint64_t(base.files[FID_INDEX].header_lba[0]) * SECTOR;
  Put32(&bytes[at + HDR_SIZE], 18000 * SECTOR);
  Put32(&bytes[at + HDR_SETS + 4], 18000);
  MemoryDisk disk(bytes.data(), bytes.size());
  const VolumeReport r = ReadVolume(disk, 1 << 20);
  EXPECT_FALSE(r.Mountable());
  EXPECT_TRUE(r.budget_spent) << Problems(r);
}
} // namespace
