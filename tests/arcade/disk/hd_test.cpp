// hd_test.cpp -- "rd0" on a fresh board whose drive serves a patterned image of the test's own:
// the identification and timing, reads and writes through and around the bounce buffer, the
// split of long requests, the drive's faults as statuses and statistics, the watchdog's reset.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/bus/board.h"
#include "board/ide/ide_drive.h"
#include "cabinet/disk/hd.h"
#include "cabinet/nvram/ee.h"
#include "cabinet/selftest/st_disk.h"
#include "tests/arcade/kernel/cab_fixture.h"

namespace
{
constexpr uint32_t SECTORS = 600;

uint8_t Pattern(uint32_t lba, uint32_t i)
{
  return uint8_t(lba * 7 + i * 13 + (i >> 8));
}

class Drive : public CabKernel
{
protected:
  void SetUp() override
  {
    m_path = testing::TempDir() + "hd_test." + std::to_string(getpid()) + ".img";
    Write(SECTORS);
  }
  // The patterned image of `sectors`.
  void Write(uint32_t sectors)
  {
    std::vector<char> bytes(sectors * 512);
    for (uint32_t i = 0; i < bytes.size(); i++)
      bytes[i] = char(Pattern(i / 512, i % 512));
    std::ofstream(m_path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  void TearDown() override
  {
    if (m_fd >= 0)
      libc::close(m_fd);
    CabKernel::TearDown();
    std::filesystem::remove(m_path);
    for (const char* s : {"BOARD_DISK", "BOARD_DISK_FAULTS"})
      console::SetSetting(s, "");
    console::SetSetting("BOARD_DISK_MODEL", "BOARD DISK");
  }
  // The board with the drive (and its faults), the kernel, the records and the driver.
  bool Boot(const std::string& faults = "", bool disk = true)
  {
    console::SetSetting("BOARD_DISK", disk ? m_path : "");
    console::SetSetting("BOARD_DISK_FAULTS", faults);
    Start("");
    CabVecSet(CAB_VEC_FRAME_WAIT, CabFrameByCount);
    InterruptsOn();
    ee_init();
    const bool present = hd_init();
    m_fd = libc::open("/rd0", 2);
    return present;
  }
  struct Done
  {
    uint32_t status, moved;
  };
  Done Io(bool write, uint32_t lba, void* buffer, int32_t count, uint32_t timeout = 0)
  {
    QioIOQ* q = qio_getioq();
    q->file = m_fd;
    q->timeout = timeout;
    const int r =
        write ? qio_writewpos(q, lba, buffer, count) : qio_readwpos(q, lba, buffer, count);
    if (r && !q->iostatus)
      q->iostatus = uint32_t(r);
    while (!q->iostatus)
      CabIdle();
    const Done d{q->iostatus, q->iocount};
    qio_freeioq(q);
    return d;
  }
  std::vector<uint8_t> Image() const
  {
    std::ifstream in(m_path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  std::string m_path;
  int m_fd = -1;
};

uint32_t PciByte(uint32_t reg)
{
  cab_io_w32(0xAC000CF8, 0x80000000 | 9 << 11 | (reg & ~3u));
  return cab_io_r32(0xAC000CFC) >> (8 * (reg & 3)) & 0xFF;
}

TEST_F(Drive, IdentifiesTheDriveAndProgramsItsTiming)
{
  console::SetSetting("BOARD_DISK_MODEL", "ST9420 TEST DRIVE");
  ASSERT_TRUE(Boot());
  const HdDrive* d = hd_drive();
  EXPECT_EQ(d->total, SECTORS);
  EXPECT_EQ(std::string(d->model).substr(0, 17), "ST9420 TEST DRIVE");
  EXPECT_EQ(std::string(d->serial).substr(0, 2), "BD");
  EXPECT_TRUE(d->st9420);
  EXPECT_EQ(d->heads, 16u);
  EXPECT_EQ(d->sectors, 63u);
  EXPECT_EQ(d->max_multiple, 16u);
  // 240 ns: n = 8, so (4 << 4) | ((1 - 4 - 0) & 0xF) in both of the first drive's bytes.
  EXPECT_EQ(PciByte(0x44), 0x4Du);
  EXPECT_EQ(PciByte(0x45), 0x4Du);
  EXPECT_EQ(PciByte(0x40) & 0x50, 0x10u);
  // The vendor commands were taken, not aborted: no error was counted.
  EXPECT_EQ(ee_get(HD_STAT_ANY), 0);
  // A second call installs nothing and answers at once.
  EXPECT_TRUE(hd_init());
}

TEST_F(Drive, ReadsAroundTheBounceBufferAndTheDrivesEnd)
{
  ASSERT_TRUE(Boot());
  struct Case
  {
    const char* what;
    uint32_t lba;
    int32_t count;
    uint32_t offset; // into the buffer: odd ones bounce
    uint32_t status, moved, bounces, commands;
  } cases[] = {
      {"3 sectors to an odd address", 5, 1536, 1, HD_SUCC, 1536, 3, 1},
      {"3 sectors aligned", 5, 1536, 0, HD_SUCC, 1536, 0, 1},
      {"part of a sector", 9, 700, 0, HD_SUCC, 700, 2, 1},
      {"from the last sector", SECTORS - 1, 1024, 0, HD_SUCC, 512, 0, 1},
      {"past the end", SECTORS, 512, 0, QIO_EOF, 0, 0, 0},
      {"nothing", 3, 0, 0, HD_SUCC, 0, 0, 0},
      {"0x20000 bytes: 255 sectors and 1", 0, 0x20000, 0, HD_SUCC, 0x20000, 0, 2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> buffer(0x20000 + 8, 0xEE);
    const uint32_t bounces = hd_drive()->bounces, commands = hd_drive()->commands;
    const Done d = Io(false, c.lba, buffer.data() + c.offset, c.count);
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.moved, c.moved);
    EXPECT_EQ(hd_drive()->bounces - bounces, c.bounces);
    EXPECT_EQ(hd_drive()->commands - commands, c.commands);
    for (uint32_t i = 0; i < c.moved; i++)
      ASSERT_EQ(buffer[c.offset + i], Pattern(c.lba + i / 512, i % 512)) << i;
    // Nothing past what was asked is touched.
    EXPECT_EQ(buffer[c.offset + c.moved], 0xEE);
  }
}

TEST_F(Drive, WritesWholeAndPartSectors)
{
  ASSERT_TRUE(Boot());
  std::vector<uint8_t> out(1536 + 1);
  for (uint32_t i = 0; i < out.size(); i++)
    out[i] = uint8_t(i * 5 + 1);
  EXPECT_EQ(Io(true, 20, out.data() + 1, 1536).status, HD_SUCC);
  EXPECT_EQ(hd_drive()->bounces, 3u);
  // A partial sector goes out with zeros after the caller's bytes.
  EXPECT_EQ(Io(true, 30, out.data(), 100).status, HD_SUCC);
  const std::vector<uint8_t> img = Image();
  for (uint32_t i = 0; i < 1536; i++)
    ASSERT_EQ(img[20 * 512 + i], out[1 + i]) << i;
  for (uint32_t i = 0; i < 512; i++)
    ASSERT_EQ(img[30 * 512 + i], i < 100 ? out[i] : 0) << i;
  EXPECT_EQ(img[31 * 512], Pattern(31, 0));
}

TEST_F(Drive, DriveFaultsBecomeStatusesAndStatistics)
{
  struct Case
  {
    const char* faults;
    bool write;
    uint32_t status, moved;
    int stat;       // the fault's own statistic, or -1
    bool any;       // "ANY DISK I/O ERROR"
    int write_stat; // "DISK: WRITE FAULTS" grew
  } cases[] = {
      {"uncorrectable=10", false, HD_UNCORR, 1024, HD_STAT_UNCORR, true, 0},
      {"address-mark=10", false, HD_AMNF, 1024, HD_STAT_AMNF, true, 0},
      {"id-not-found=10", false, HD_IDNF, 1024, HD_STAT_IDNF, true, 0},
      {"abort=10", true, HD_ABORT, 1024, HD_STAT_ABORT, true, 0},
      {"track0=10", false, HD_TRACK0, 1024, HD_STAT_TRACK0, true, 0},
      {"write-fault=10", true, HD_ABORT, 1024, HD_STAT_ABORT, true, 1},
      {"correctable=10", false, HD_SUCC, 2048, HD_STAT_CORRECTABLE, false, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.faults);
    ASSERT_TRUE(Boot(c.faults));
    std::vector<uint8_t> buffer(2048);
    const Done d = Io(c.write, 8, buffer.data(), 2048);
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.moved, c.moved);
    if (c.stat >= 0)
    {
      EXPECT_EQ(ee_get(c.stat), 1);
    }
    EXPECT_EQ(ee_get(HD_STAT_ANY), c.any ? 1 : 0);
    EXPECT_EQ(ee_get(HD_STAT_WRITE_FAULT), c.write_stat);
    libc::close(m_fd);
    m_fd = -1;
    TearDown();
    SetUp();
  }
}

TEST_F(Drive, StatisticsStopAt255)
{
  ASSERT_TRUE(Boot());
  ee_set(HD_STAT_ANY, 254);
  hd_stat(HD_STAT_ANY);
  hd_stat(HD_STAT_ANY);
  EXPECT_EQ(ee_get(HD_STAT_ANY), 255);
}

TEST_F(Drive, TimeoutResetsTheDriveAndTheNextRequestWorks)
{
  ASSERT_TRUE(Boot("timeout=40"));
  std::vector<uint8_t> buffer(1024);
  const Done d = Io(false, 40, buffer.data(), 1024, 100000);
  EXPECT_EQ(d.status, HD_TIMEOUT);
  EXPECT_EQ(ee_get(HD_STAT_ANY), 1);
  EXPECT_EQ(ee_get(HD_STAT_TIMEOUT), 1);
  EXPECT_EQ(hd_drive()->resets, 1u);
  const Done next = Io(false, 2, buffer.data(), 1024, 100000);
  EXPECT_EQ(next.status, HD_SUCC);
  EXPECT_EQ(buffer[0], Pattern(2, 0));
}

TEST_F(Drive, NoDriveRefusesEveryTransfer)
{
  // No drive file, a drive that reads 0xFF, and one that stays busy through the 1800 frames.
  for (const char* faults : {"", "absent", "never-ready"})
  {
    SCOPED_TRACE(faults);
    ASSERT_FALSE(Boot(faults, *faults != 0));
    // Only a busy drive is waited for: its 1800 frames are 30 s past the kernel start's few.
    const uint64_t waited = board::Current().Now();
    if (std::string(faults) == "never-ready")
    {
      EXPECT_GE(waited, 30000 * board::NS_PER_MS);
    }
    else
    {
      EXPECT_LT(waited, 10000 * board::NS_PER_MS);
    }
    uint8_t buffer[512];
    EXPECT_EQ(Io(false, 0, buffer, 512).status, HD_NODRIVE);
    EXPECT_EQ(Io(true, 0, buffer, 512).status, HD_NODRIVE);
    libc::close(m_fd);
    m_fd = -1;
    TearDown();
    SetUp();
  }
}
} // namespace

namespace
{
TEST_F(Drive, TheDriveTestReadsInChunksAndStepsOverEveryBadSector)
{
  struct Case
  {
    uint32_t sectors;
    const char* faults;
    uint32_t chunks, last, read, bad;
    int listed;
  } cases[] = {
      {100, "", 2, 37, 100, 0, 0},
      {1100, "uncorrectable=1005", 18, 31, 1099, 1, 1},
      // The list holds 33 rows of 4; the bad sectors past them are stepped over unlisted.
      {600, "uncorrectable=300-499", 206, 37, 400, 200, 132},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.faults);
    Write(c.sectors);
    ASSERT_TRUE(Boot(c.faults));
    QioIOQ* q = qio_getioq();
    q->file = m_fd;
    DriveTestState t{};
    t.r = 11;
    ASSERT_TRUE(drive_test_pass(&t, q, hd_drive()->total));
    EXPECT_EQ(t.chunks, c.chunks);
    EXPECT_EQ(t.last_chunk, c.last);
    EXPECT_EQ(t.read, c.read);
    EXPECT_EQ(t.uncorrectables, c.bad);
    EXPECT_EQ(t.listed, c.listed);
    EXPECT_EQ(t.unlisted, c.bad - uint32_t(c.listed));
    qio_freeioq(q);
    libc::close(m_fd);
    m_fd = -1;
  }
}
} // namespace
