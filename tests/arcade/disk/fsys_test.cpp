// fsys_test.cpp -- the volume "d0" on a fresh board whose drive serves a copy of a volume the
// build laid out: the mount against the tools' own reader, its damaged twins, lookups, files
// at the sector's edges, the fallback to later copies, writes to every copy, the refusals of
// an open, and the helpers' screens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cabinet/disk/hd.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/fsys/fsys.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/video/txt.h"
#include "tests/arcade/kernel/cab_fixture.h"
#include "tools/cabvol/cabvol_read.h"

namespace
{
namespace fs = std::filesystem;
constexpr int STAT_ALT = 59;
const char ALPHABET[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXY";

// The test volume's patterned files: byte i is ALPHABET[i mod 61].
std::string Pattern(uint32_t size, uint32_t from = 0)
{
  std::string s;
  for (uint32_t i = from; i < from + size; i++)
    s += ALPHABET[i % 61];
  return s;
}

std::string Deep(char letter, int levels, const std::string& file)
{
  std::string p;
  for (int i = 1; i <= levels; i++)
    p += "/" + std::string(1, letter) + std::to_string(i);
  return p + "/" + file;
}

// A stop on a screen: rows 24-26 of the text layer go to stderr, and the child ends.
std::string Row(int r)
{
  std::string s;
  for (int c = 0; c < TXT_COLUMNS; c++)
  {
    const uint16_t g = txt_cell(c, r) & 0x1FF;
    s += g >= 6 && g < 6 + 128 && txt_shown(c, r) ? char(g - 6) : ' ';
  }
  return s.substr(0, s.find_last_not_of(' ') + 1);
}
// The drive image of the newest mount: a death test's child leaves by _Exit, so no fixture
// tear-down removes the copy it made.
std::string g_image;

void StopScreen(int)
{
  std::fprintf(stderr, "[%s~%s~%s]\n", Row(24).c_str(), Row(25).c_str(), Row(26).c_str());
  std::remove(g_image.c_str());
  std::_Exit(7);
}

// The tools' reader's view of an image file.
cabvol::VolumeReport ReportOf(const std::string& path)
{
  cabvol::FileDisk disk;
  std::string error;
  EXPECT_TRUE(disk.Open(path, error)) << error;
  return cabvol::ReadVolume(disk);
}

class Volume : public CabKernel
{
protected:
  void SetUp() override {}
  void TearDown() override
  {
    CabKernel::TearDown();
    if (!m_path.empty())
      fs::remove(m_path);
    console::SetSetting("BOARD_DISK", "");
    console::SetSetting("BOARD_DISK_FAULTS", "");
  }
  // A copy of the volume `name` (patched by `patch`) on the board's drive, mounted.
  uint32_t Mount(const std::string& name, const std::string& faults = "",
                 void (*patch)(const std::string&) = nullptr, bool mount = true)
  {
    m_path = testing::TempDir() + "fsys_test." + std::to_string(getpid()) + ".img";
    g_image = m_path;
    fs::copy_file(std::string(DISCS) + "/" + name + ".img", m_path,
                  fs::copy_options::overwrite_existing);
    if (patch)
      patch(m_path);
    console::SetSetting("BOARD_DISK", m_path);
    console::SetSetting("BOARD_DISK_FAULTS", faults);
    Start("");
    CabVecSet(CAB_VEC_FRAME_WAIT, CabFrameByCount);
    InterruptsOn();
    ee_init();
    fsys_install();
    EXPECT_TRUE(hd_init());
    return mount ? fsys_mount("/rd0", "/d0") : 0;
  }
  static cabvol::VolumeReport Report(const std::string& path) { return ReportOf(path); }
  static const cabvol::FileInfo& File(const cabvol::VolumeReport& r, const std::string& path)
  {
    for (const cabvol::FileInfo& f : r.files)
      if (f.path == path)
        return f;
    ADD_FAILURE() << "no " << path;
    return r.files[0];
  }
  // The whole file through the descriptor calls.
  static std::string Read(const std::string& path, uint32_t chunk = 4096)
  {
    const int fd = libc::open(("/d0" + path).c_str(), 0);
    if (fd < 0)
      return "open: " + std::to_string(-fd);
    std::string all;
    std::vector<char> buffer(chunk);
    for (;;)
    {
      const int n = libc::read(fd, buffer.data(), int32_t(chunk));
      if (n <= 0)
        break;
      all.append(buffer.data(), size_t(n));
    }
    libc::close(fd);
    return all;
  }
  std::string m_path;
};

TEST_F(Volume, MountsAndAgreesWithTheToolsReader)
{
  ASSERT_EQ(Mount("fsystest"), FSYS_MOUNT_SUCC);
  const cabvol::VolumeReport report = Report(m_path);
  ASSERT_TRUE(report.Mountable());
  const FsysVolume* v = fsys_volume();
  EXPECT_EQ(v->count, report.files.size());
  EXPECT_EQ(v->free_sectors, report.free_sectors);
  EXPECT_EQ(ee_get(STAT_ALT), 0);
  for (const cabvol::FileInfo& f : report.files)
  {
    SCOPED_TRACE(f.path);
    const FsysFile& entry = v->files[f.fid];
    EXPECT_EQ(bool(entry.valid), f.used);
    if (!f.used)
    {
      // The unused number is marked in all three of its index words.
      for (int c = 0; c < 3; c++)
        EXPECT_TRUE(v->index[3 * f.fid + c] & 0x80000000u);
      continue;
    }
    if (f.path.empty() || f.path[0] != '/' || f.path == "/")
      continue;
    uint32_t word = 0;
    ASSERT_EQ(fsys_lookup(f.path.c_str(), &word), FSYS_LOOKUP_SUCC);
    EXPECT_EQ(word, f.fid | uint32_t(f.generation) << 24);
    EXPECT_EQ(entry.size, f.size);
    if (f.type != cabvol::TYPE_DIRECTORY && f.copy_read[0])
    {
      const std::string data = Read(f.path);
      EXPECT_EQ(data.size(), f.size);
      EXPECT_EQ(cabvol::WordSum(reinterpret_cast<const uint8_t*>(data.data()), data.size()),
                f.sums[0]);
    }
  }
}

TEST_F(Volume, DamagedTwinsMountOrRefuse)
{
  struct Case
  {
    const char* volume;
    uint32_t status;
    int alternates;
  } cases[] = {
      {"fsys_home0", FSYS_MOUNT_SUCC, 1},   // from the second home block
      {"fsys_header0", FSYS_MOUNT_SUCC, 0}, // the header's next copy
      {"fsys_headers", FSYS_MOUNT_RDHDR, 0},
      {"fsys_dir0", FSYS_MOUNT_SUCC, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.volume);
    EXPECT_EQ(Mount(c.volume), c.status);
    EXPECT_EQ(ee_get(STAT_ALT), c.alternates);
    EXPECT_EQ(fsys_volume()->state, c.status == FSYS_MOUNT_SUCC ? 2 : 0);
    if (c.status == FSYS_MOUNT_SUCC)
    {
      EXPECT_EQ(Read("/f1000"), Pattern(1000));
    }
    TearDown();
  }
}

TEST_F(Volume, LookupsByNameAndDepth)
{
  ASSERT_EQ(Mount("fsystest"), FSYS_MOUNT_SUCC);
  struct Case
  {
    std::string path;
    uint32_t status;
  } cases[] = {
      {"/x", FSYS_LOOKUP_SUCC},
      {"x", FSYS_LOOKUP_SUCC},
      {"/" + std::string(255, 'n') + "Z", FSYS_LOOKUP_SUCC}, // its length byte is 0
      {"/" + std::string(255, 'n'), FSYS_LOOKUP_NOFILE},
      {Deep('d', 31, "deep31"), FSYS_LOOKUP_SUCC},
      {Deep('e', 33, "deep33"), FSYS_LOOKUP_TOODEEP},
      {Deep('e', 32, ""), FSYS_LOOKUP_TOODEEP},
      {"/data/f2000", FSYS_LOOKUP_SUCC},
      {"/data/f2001", FSYS_LOOKUP_NOFILE},
      {"/nodata/f2000", FSYS_LOOKUP_NODIR},
      {"/f1000/f2000", FSYS_LOOKUP_NODIR}, // a file is no folder
      {"/.", FSYS_LOOKUP_SUCC},
  };
  for (const Case& c : cases)
  {
    uint32_t word = 0;
    EXPECT_EQ(fsys_lookup(c.path.c_str(), &word), c.status) << c.path;
  }
  EXPECT_EQ(Read("/" + std::string(255, 'n') + "Z"), "a name of 256 bytes\n");
  EXPECT_EQ(Read(Deep('d', 31, "deep31")), "31 folders down\n");
  EXPECT_EQ(Read("/x"), "one byte's name\n");
}

TEST_F(Volume, FolderFileNumberPastTheIndexIsNoSuchFile)
{
  ASSERT_EQ(Mount("fsys_dir0"), FSYS_MOUNT_SUCC);
  uint32_t word = 0;
  EXPECT_EQ(fsys_lookup("/data/f2000", &word), FSYS_LOOKUP_NOFILE);
}

// "/f1000"'s index entry loses its first header's LBA in every copy of the index; its other
// two headers stay named, and the test makes both unreadable.
uint32_t s_f1000_fid = 0;
void ZeroFirstHeaderLba(const std::string& path)
{
  const cabvol::VolumeReport r = ReportOf(path);
  for (const cabvol::FileInfo& f : r.files)
    if (f.path == "/f1000")
      s_f1000_fid = f.fid;
  ASSERT_NE(s_f1000_fid, 0u);
  std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
  for (int c = 0; c < 3; c++)
  {
    ASSERT_FALSE(r.files[0].sets[c].empty());
    io.seekp(std::streamoff(r.files[0].sets[c][0].lba) * 512 + 12 * s_f1000_fid);
    const uint32_t zero = 0;
    io.write(reinterpret_cast<const char*>(&zero), 4);
  }
}

TEST_F(Volume, AnIndexEntryWithLbaZeroIsUnusedWithoutARead)
{
  const cabvol::FileInfo f = File(Report(std::string(DISCS) + "/fsystest.img"), "/f1000");
  const std::string faults = "uncorrectable=" + std::to_string(f.header_lba[1]) +
                             ",uncorrectable=" + std::to_string(f.header_lba[2]);
  ASSERT_EQ(Mount("fsystest", faults, ZeroFirstHeaderLba), FSYS_MOUNT_SUCC);
  // Neither named header was read: no read failed.
  EXPECT_EQ(ee_get(HD_STAT_ANY), 0);
  EXPECT_EQ(ee_get(HD_STAT_UNCORR), 0);
  const FsysVolume* v = fsys_volume();
  EXPECT_FALSE(v->files[s_f1000_fid].valid);
  for (int c = 0; c < 3; c++)
    EXPECT_TRUE(v->index[3 * s_f1000_fid + c] & 0x80000000u) << c;
  uint32_t word = 0;
  EXPECT_EQ(fsys_lookup("/f1000", &word), FSYS_LOOKUP_NOFILE);
  EXPECT_EQ(Read("/f1000"), "open: " + std::to_string(FSYS_LOOKUP_NOFILE));
  EXPECT_EQ(Read("/f513"), Pattern(513));
}

// Folder "/data" holds ".", "..", "f2000" and the end record (28 bytes); the third record's
// name length byte is at 17, and 200 runs past the folder.
void BreakDataFolder(const std::string& path, int copies)
{
  const cabvol::VolumeReport r = ReportOf(path);
  for (const cabvol::FileInfo& f : r.files)
    if (f.path == "/data")
    {
      ASSERT_EQ(f.size, 28u);
      std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
      for (int c = 0; c < copies; c++)
      {
        io.seekp(std::streamoff(f.sets[c][0].lba) * 512 + 17);
        io.put(char(200));
      }
      return;
    }
  ADD_FAILURE() << "no /data";
}

TEST_F(Volume, FolderRecordRunningPastItsFolderTakesTheNextCopy)
{
  ASSERT_EQ(Mount("fsystest", "", [](const std::string& p) { BreakDataFolder(p, 1); }),
            FSYS_MOUNT_SUCC);
  EXPECT_EQ(ee_get(STAT_ALT), 1);
  EXPECT_EQ(Read("/data/f2000"), Pattern(2000));
  TearDown();
  EXPECT_EQ(Mount("fsystest", "", [](const std::string& p) { BreakDataFolder(p, 3); }),
            FSYS_MOUNT_CORRUPT);
}

// The first extent of copy 0 of "/f1000" is moved past the drive in all three header copies.
void ExtentPastTheDrive(const std::string& path)
{
  const cabvol::VolumeReport r = ReportOf(path);
  for (const cabvol::FileInfo& f : r.files)
    if (f.path == "/f1000")
    {
      std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
      for (uint32_t lba : f.header_lba)
      {
        io.seekp(std::streamoff(lba) * 512 + 0x18);
        const uint32_t far = uint32_t(r.sectors) - 1;
        io.write(reinterpret_cast<const char*>(&far), 4);
      }
      return;
    }
}

TEST_F(Volume, AnExtentPastTheDriveLeavesThatCopyOut)
{
  ASSERT_EQ(Mount("fsystest", "", ExtentPastTheDrive), FSYS_MOUNT_SUCC);
  uint32_t word = 0;
  ASSERT_EQ(fsys_lookup("/f1000", &word), FSYS_LOOKUP_SUCC);
  const FsysFile& f = fsys_volume()->files[word & 0xFFFFFF];
  EXPECT_EQ(f.sets[0].count, 0u);
  EXPECT_EQ(Read("/f1000"), Pattern(1000));
}

// The index's size in all three header copies claims 0x7FFFFFF0 bytes: more file numbers than
// the mount's memory holds.
void HugeIndex(const std::string& path)
{
  const cabvol::VolumeReport r = ReportOf(path);
  std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
  for (uint32_t lba : r.index_lba)
  {
    io.seekp(std::streamoff(lba) * 512 + 4);
    const uint32_t size = 0x7FFFFFF0;
    io.write(reinterpret_cast<const char*>(&size), 4);
  }
}

TEST_F(Volume, OutOfMemoryUnwindsTheMount)
{
  EXPECT_EQ(Mount("fsystest", "", HugeIndex), FSYS_MOUNT_NOMEM);
  EXPECT_EQ(fsys_volume()->state, 0);
  EXPECT_EQ(fsys_volume()->files, nullptr);
  // Nothing is left held: the next try runs and fails the same way.
  EXPECT_EQ(fsys_mount("/rd0", "/d0"), FSYS_MOUNT_NOMEM);
  EXPECT_EQ(libc::open("/d0/f1000", 0), -int(FSYS_OPEN_NOTMNT));
}

TEST_F(Volume, FilesAtTheSectorsEdgesAndUnalignedReads)
{
  ASSERT_EQ(Mount("fsystest"), FSYS_MOUNT_SUCC);
  for (uint32_t size : {511u, 512u, 513u, 1000u})
    for (uint32_t chunk : {100u, 512u, 4096u})
      EXPECT_EQ(Read("/f" + std::to_string(size), chunk), Pattern(size)) << size << " " << chunk;
  EXPECT_EQ(Read("/f0"), "");
  std::vector<char> buffer(2000);
  EXPECT_EQ(RdFile("/data", "f2000", 0, buffer.data()), 2000);
  EXPECT_EQ(std::string(buffer.data(), 2000), Pattern(2000));
  EXPECT_EQ(RdFile("", "f513", 513, buffer.data()), 513);
  // A size of 0 is no size at all: nothing to check the file against.
  buffer.assign(buffer.size(), 0);
  EXPECT_EQ(RdFile("/data", "f2000", 0, buffer.data()), 2000);
  EXPECT_EQ(std::string(buffer.data(), 2000), Pattern(2000));
  // A position at the end reads nothing, and says so.
  const int fd = libc::open("/d0/f513", 0);
  EXPECT_EQ(libc::lseek(fd, 0, 2), 513);
  EXPECT_EQ(libc::read(fd, buffer.data(), 10), -int(QIO_EOF));
  EXPECT_EQ(libc::lseek(fd, -13, 1), 500);
  EXPECT_EQ(libc::read(fd, buffer.data(), 100), 13);
  EXPECT_EQ(std::string(buffer.data(), 13), Pattern(13, 500));
  libc::close(fd);
}

TEST_F(Volume, ReadSectionStopsAtTheFilesEnd)
{
  ASSERT_EQ(Mount("fsystest"), FSYS_MOUNT_SUCC);
  std::vector<char> buffer(4096, '#');
  EXPECT_EQ(read_file_section("/data", "f2000", 1024, 4096, buffer.data()), 976);
  EXPECT_EQ(std::string(buffer.data(), 976), Pattern(976, 1024));
  EXPECT_EQ(buffer[976], '#');
  EXPECT_EQ(read_file_section("data", "/f2000", 2048, 512, buffer.data()), 0);
  EXPECT_EQ(read_file_section("d0:/data", "f2000", 512, 700, buffer.data()), 512);
  EXPECT_EQ(std::string(buffer.data(), 512), Pattern(512, 512));
}

TEST_F(Volume, BadSectorOfTheFirstCopyIsReadFromTheSecond)
{
  // Find copy 0's first sector of "/data/f2000" before the board starts.
  const std::string image = std::string(DISCS) + "/fsystest.img";
  const uint32_t lba = File(Report(image), "/data/f2000").sets[0][0].lba;
  ASSERT_EQ(Mount("fsystest", "uncorrectable=" + std::to_string(lba + 1)), FSYS_MOUNT_SUCC);
  std::vector<char> buffer(2000);
  EXPECT_EQ(RdFile("/data", "f2000", 2000, buffer.data()), 2000);
  EXPECT_EQ(std::string(buffer.data(), 2000), Pattern(2000));
  EXPECT_EQ(ee_get(STAT_ALT), 1);
  EXPECT_EQ(ee_get(HD_STAT_UNCORR), 1);
  // The copy that read well is the one taken next time: no second switch.
  EXPECT_EQ(Read("/data/f2000"), Pattern(2000));
  EXPECT_EQ(ee_get(STAT_ALT), 1);
  // A forced copy 0 does not fall back.
  QioIOQ* q = qio_getioq();
  FsysOpenSpec spec{};
  spec.spec = {"/d0/data/f2000", FSYS_O_COPY};
  spec.copy = 0;
  qio_openspc(q, &spec.spec);
  while (!q->iostatus)
    CabIdle();
  ASSERT_EQ(q->iostatus, FSYS_IO_SUCC);
  q->iostatus = 0;
  qio_read(q, buffer.data(), 2000);
  while (!q->iostatus)
    CabIdle();
  EXPECT_EQ(q->iostatus, HD_UNCORR);
  EXPECT_EQ(q->iocount, 512u);
  qio_close(q);
  while (!q->iostatus)
    CabIdle();
  qio_freeioq(q);
}

TEST_F(Volume, WritesReachEveryCopy)
{
  ASSERT_EQ(Mount("fsystest"), FSYS_MOUNT_SUCC);
  const std::string data = Pattern(1300, 7);
  EXPECT_EQ(WrFile("/prealloc", "p1300", 1300, data.data()), 1300);
  EXPECT_EQ(Read("/prealloc/p1300"), data);
  // More than the file's sectors: the write stops at its extents, and the size with it.
  const std::string more = Pattern(2000, 3);
  EXPECT_EQ(WrFile("/prealloc", "p1300", 2000, more.data()), 1536);
  EXPECT_EQ(Read("/prealloc/p1300"), more.substr(0, 1536));
  // A write inside a sector keeps the rest of it.
  const int fd = libc::open("/d0/prealloc/p4096", 2);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(libc::write(fd, data.data(), 1000), 1000);
  EXPECT_EQ(libc::lseek(fd, 100, 0), 100);
  EXPECT_EQ(libc::write(fd, "ten bytes!", 10), 10);
  libc::close(fd);
  std::string expect = data.substr(0, 1000);
  expect.replace(100, 10, "ten bytes!");
  EXPECT_EQ(Read("/prealloc/p4096").substr(0, 1000), expect);
  // On the disk: every copy holds the bytes (headers keep the built size).
  const cabvol::FileInfo& f = File(Report(m_path), "/prealloc/p1300");
  ASSERT_TRUE(f.copy_read[0] && f.copy_read[1] && f.copy_read[2]);
  EXPECT_EQ(f.sums[0], f.sums[1]);
  EXPECT_EQ(f.sums[1], f.sums[2]);
  std::vector<uint8_t> whole(1536, 0);
  std::memcpy(whole.data(), more.data(), 1300);
  EXPECT_EQ(f.sums[0], cabvol::WordSum(whole.data(), 1300));
  // A write-only open starts the file afresh: the size is what was written.
  EXPECT_EQ(WrFile("/prealloc", "p4096", 100, more.data()), 100);
  EXPECT_EQ(Read("/prealloc/p4096"), more.substr(0, 100));
  // An append goes on from the end.
  const int append = libc::open("/d0/prealloc/p4096", 1 | FSYS_O_APPEND);
  EXPECT_EQ(libc::write(append, "!", 1), 1);
  libc::close(append);
  EXPECT_EQ(Read("/prealloc/p4096"), more.substr(0, 100) + "!");
  EXPECT_EQ(libc::open("/d0/f1000", FSYS_O_CREAT | 1), -int(FSYS_CREATE_RDONLY));
}

uint32_t OpenStatus(const char* path, int mode, uint32_t fid = 0, uint32_t copy = 0)
{
  QioIOQ* q = qio_getioq();
  FsysOpenSpec spec{};
  spec.spec = {path, mode};
  spec.fid = fid;
  spec.copy = copy;
  const int r = qio_openspc(q, &spec.spec);
  if (r && !q->iostatus)
    q->iostatus = uint32_t(r);
  while (!q->iostatus)
    CabIdle();
  const uint32_t status = q->iostatus;
  if (status == FSYS_IO_SUCC)
  {
    q->iostatus = 0;
    qio_close(q);
    while (!q->iostatus)
      CabIdle();
  }
  qio_freeioq(q);
  return status;
}

TEST_F(Volume, OpensAndTheirRefusals)
{
  EXPECT_EQ(Mount("fsystest", "", nullptr, false), 0u);
  EXPECT_EQ(OpenStatus("/d0/f1000", 0), FSYS_OPEN_NOTMNT);
  ASSERT_EQ(fsys_mount("/rd0", "/d0"), FSYS_MOUNT_SUCC);
  EXPECT_EQ(fsys_mount("/rd0", "/d0"), FSYS_MOUNT_MOUNTED);
  EXPECT_EQ(fsys_mount("/rd0", "/d1"), FSYS_MOUNT_NOSUCHVOL);
  uint32_t word = 0;
  ASSERT_EQ(fsys_lookup("/f1000", &word), FSYS_LOOKUP_SUCC);
  struct Case
  {
    const char* what;
    const char* path;
    int mode;
    uint32_t fid, copy, status;
  } cases[] = {
      {"by path", "/d0/f1000", 0, 0, 0, FSYS_IO_SUCC},
      {"by number", "/d0", 0, word, 0, FSYS_IO_SUCC},
      {"create", "/d0/f1000", FSYS_O_CREAT | 1, 0, 0, FSYS_CREATE_RDONLY},
      {"neither path nor number", "/d0", 0, 0, 0, FSYS_OPEN_INVARG},
      {"number past the index", "/d0", 0, 0x01FFFFF0, 0, FSYS_OPEN_NOFID},
      {"stale generation", "/d0", 0, word + (1u << 24), 0, FSYS_OPEN_NOGEN},
      {"copy 2", "/d0/f1000", FSYS_O_COPY, 0, 2, FSYS_IO_SUCC},
      {"copy 3", "/d0/f1000", FSYS_O_COPY, 0, 3, FSYS_LOOKUP_NOFILE},
      {"no such file", "/d0/nothing", 0, 0, 0, FSYS_LOOKUP_NOFILE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OpenStatus(c.path, c.mode, c.fid, c.copy), c.status) << c.what;
  // A refused open leaves no descriptor behind: as many open as before.
  for (int i = 0; i < 100; i++)
    ASSERT_EQ(OpenStatus("/d0/nothing", 0), FSYS_LOOKUP_NOFILE);
  EXPECT_EQ(OpenStatus("/d0/f1000", 0), FSYS_IO_SUCC);
}

uint32_t s_ast_status = 0;
void MountFromAnAst(uint32_t)
{
  s_ast_status = fsys_mount("/rd0", "/d0");
}

TEST_F(Volume, TheMountsLevelItsTimerAndTheTransfersLimits)
{
  EXPECT_EQ(Mount("fsystest", "", nullptr, false), 0u);
  // Inside an AST the mount refuses at once, leaving the volume unmounted. (Queued nodes keep
  // 32-bit addresses: never the host's stack.)
  static CabAction ast;
  ast = {};
  ast.routine = MountFromAnAst;
  s_ast_status = 0;
  ASSERT_EQ(CabAstQueue(&ast, 0), 0);
  for (int i = 0; i < 1000 && !s_ast_status; i++)
    CabIdle();
  EXPECT_EQ(s_ast_status, FSYS_MOUNT_WRONGLVL);
  EXPECT_EQ(fsys_volume()->state, 0);
  // The mount's keep-alive timer goes when the mount ends.
  const int timers = CabTimerShow(0, 0, 0);
  ASSERT_EQ(fsys_mount("/rd0", "/d0"), FSYS_MOUNT_SUCC);
  EXPECT_EQ(CabTimerShow(0, 0, 0), timers);
  const int fd = libc::open("/d0/f1000", 0);
  ASSERT_GE(fd, 0);
  static char buffers[17][1000];
  QioIOQ* q[17];
  for (QioIOQ*& r : q)
  {
    r = qio_getioq();
    ASSERT_NE(r, nullptr);
    r->file = fd;
  }
  EXPECT_EQ(qio_read(q[0], buffers[0], -1), int(QIO_INVARG));
  EXPECT_EQ(q[0]->iostatus, QIO_INVARG);
  // Sixteen transfers waiting on the file take every transfer block: the 17th is refused.
  for (int i = 0; i < 17; i++)
  {
    q[i]->iostatus = 0;
    const int started = qio_readwpos(q[i], 0, buffers[i], 1000);
    EXPECT_EQ(started, i < 16 ? 0 : int(FSYS_IO_NOFSQ)) << i;
  }
  for (int i = 0; i < 16; i++)
  {
    while (!q[i]->iostatus)
      CabIdle();
    EXPECT_EQ(q[i]->iostatus, FSYS_IO_SUCC) << i;
    EXPECT_EQ(std::memcmp(buffers[i], buffers[0], 1000), 0) << i;
  }
  for (QioIOQ* r : q)
    qio_freeioq(r);
  libc::close(fd);
}

TEST_F(Volume, StatInformationAndSeek)
{
  ASSERT_EQ(Mount("fsystest"), FSYS_MOUNT_SUCC);
  const int fd = libc::open("/d0/data/f2000", 0);
  ASSERT_GE(fd, 0);
  QioStat st{};
  ASSERT_EQ(libc::fstat(fd, &st), 0);
  EXPECT_EQ(st.words[FSYS_STAT_MODE], 0x8000u);
  EXPECT_EQ(st.words[FSYS_STAT_SIZE], 2000u);
  EXPECT_EQ(st.words[FSYS_STAT_BLKSIZE], 512u);
  EXPECT_EQ(st.words[FSYS_STAT_BLOCKS], 4u);
  EXPECT_EQ(st.words[FSYS_STAT_MTIME], 946684800u);
  EXPECT_EQ(libc::lseek(fd, 5000, 0), 2000); // limited to the size
  EXPECT_EQ(libc::lseek(fd, -5000, 1), 0);
  EXPECT_EQ(libc::lseek(fd, -10, 2), 1990);
  QioIOQ* q = qio_getioq();
  q->file = fd;
  uint32_t info[12] = {};
  qio_ioctl(q, FSYS_IOCTL_INFO, info);
  while (!q->iostatus)
    CabIdle();
  EXPECT_EQ(q->iostatus, FSYS_IO_SUCC);
  EXPECT_EQ(info[0], 0xF3u);
  EXPECT_EQ(info[5], 4u * 512);
  EXPECT_EQ(info[6], 2000u);
  EXPECT_EQ(info[7], 1990u);
  EXPECT_EQ(info[8], 10u * 512);
  EXPECT_EQ(info[9], 3u);
  EXPECT_EQ(info[11], 0u);
  q->iostatus = 0;
  EXPECT_EQ(qio_ioctl(q, 2, info), int(FSYS_IO_NOTSUPP));
  qio_freeioq(q);
  libc::close(fd);
  const int dir = libc::open("/d0/data", 0);
  ASSERT_EQ(libc::fstat(dir, &st), 0);
  EXPECT_EQ(st.words[FSYS_STAT_MODE], 0x4000u);
  libc::close(dir);
}

using VolumeDeath = Volume;

TEST_F(VolumeDeath, HelpersStopOnTheirScreens)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case
  {
    const char* what;
    std::function<void()> call;
    const char* screen;
  } cases[] = {
      {"a buffer smaller than the file",
       []
       {
         char b[512];
         RdFile("", "f1000", 512, b);
       },
       "RdFile buffer too small for /d0//f1000~Available: 512  Need: 1000~"},
      {"a buffer under a sector is checked too",
       []
       {
         char b[200];
         RdFile("/", "f1000", 200, b);
       },
       "RdFile buffer too small for /d0//f1000~Available: 200  Need: 1000~"},
      {"no such file",
       []
       {
         char b[8];
         RdFile("/data", "none", 8, b);
       },
       "RdFile: Error reading file:~/d0/data/none~LOOKUP error, no such file"},
      {"an unaligned section",
       []
       {
         char b[512];
         read_file_section("/data", "f2000", 100, 512, b);
       },
       "RdFile - seek to non-sector aligned addr 100~While trying to read /d0/data/f2000~"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          Mount("fsystest");
          CabVecSet(CAB_VEC_FRAME_WAIT, StopScreen);
          c.call();
        },
        testing::ExitedWithCode(7), std::string("\\[") + c.screen + "\\]");
  }
}
} // namespace
