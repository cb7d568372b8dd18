// board_ide_test.cpp -- the drive driven through its registers as the image's driver drives
// them, over a small image file of its own, on the virtual clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/cab_io.h"
#include "board/host/board_settings.h"
#include "board/ide/ide_drive.h"
#include "console/base/settings.h"
#include "tests/support/board_fresh.h"

namespace
{
using namespace board;

// The uncached, unmapped MIPS segment. OR-ing it onto a physical address gives the address passed
// to the register accessors.
constexpr uint32_t K1 = 0xA0000000;
constexpr uint32_t TF = K1 | IDE_TASK_FILE;
// Cause keeps its pending bits from bit 8 up, so the bit for level n is 0x100 << n.
constexpr uint32_t CAUSE_IP4 = 0x100u << LEVEL_IDE;
// Several tests lean on this being small: it must fit the 8-bit count register in the rate test
// and stay under 16 x 63 = 1008 for the zero cylinder count in the identify test.
constexpr uint32_t SECTORS = 64;

// The expected byte i of sector lba. Since i * 13 repeats every 256 bytes, i >> 8 tells the halves
// of a sector apart: Pattern(0, 0) is 0 but Pattern(0, 256) is 1. Neighbouring sectors differ by 7
// at the same offset, so a read from the wrong sector shows.
uint8_t Pattern(uint64_t lba, uint32_t i)
{
  return uint8_t(lba * 7 + i * 13 + (i >> 8));
}

class DriveTest : public ::testing::Test
{
protected:
  // Only writes the image. No board exists until a test calls Start, which leaves room to change
  // settings first.
  void SetUp() override
  {
    // The process id keeps test processes running at the same time off each other's image.
    m_path = (std::filesystem::temp_directory_path() /
              ("board_ide_test." + std::to_string(getpid()) + ".img"))
                 .string();
    std::vector<char> bytes(SECTORS * IDE_SECTOR);
    for (uint32_t i = 0; i < bytes.size(); i++)
      bytes[i] = char(Pattern(i / IDE_SECTOR, i % IDE_SECTOR));
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // drive opens it.
    std::ofstream(m_path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  // The board goes before the image it uses. The settings outlive a test, so what tests change is
  // put back here; a fault list left behind would break the next test's reads.
  void TearDown() override
  {
    SetCurrent(nullptr);
    std::filesystem::remove(m_path);
    console::SetSetting("BOARD_DISK", "");
    console::SetSetting("BOARD_DISK_MODEL", "BOARD DISK");
    console::SetSetting("BOARD_DISK_MBPS", "8");
    console::SetSetting("BOARD_DISK_FAULTS", "");
  }
  // Makes a fresh board on the virtual clock. Settings for the drive must be set before this call,
  // and calling it again within a test replaces the board, which the looping tests use to try one
  // setting after another. A board reset fails the test.
  Board& Start(const std::string& disk)
  {
    console::SetSetting("BOARD_DISK", disk);
    return boardfresh::Make("virtual", [] { ADD_FAILURE() << "the board reset"; });
  }
  Board& Start() { return Start(m_path); }

  // Looks at the Cause bit only, so it neither depends on the processor taking interrupts nor
  // acknowledges the drive.
  static bool Pending() { return cab_cp0_r(CAB_CP0_CAUSE) & CAUSE_IP4; }
  // The alternate status once BSY has gone (the driver's wait), without acknowledging.
  static uint8_t WaitReady()
  {
    // Each poll takes board time, which is what lets the drive finish. The limit ends the wait for
    // a drive that stays busy; an absent one reads 0xFF, BSY included, and would also run to the
    // limit.
    for (int i = 0; i < 100000; i++)
    {
      const uint8_t st = cab_io_r8(K1 | IDE_CONTROL);
      if (!(st & IDE_ST_BSY))
        return st;
    }
    ADD_FAILURE() << "the drive stayed busy";
    return 0xFF;
  }
  // Loads the task file and starts the command. 0x40 selects LBA addressing, with address bits
  // 24-27 in the low half of the same register: 0x0FFFFFFF gives 0x4F, then 0xFF three times. The
  // command byte must go last, because writing it starts the drive on the values already there. A
  // count of 0 means 256 sectors.
  static void Issue(uint8_t cmd, uint32_t lba, uint8_t count)
  {
    cab_io_w8(TF + IDE_HEAD, uint8_t(0x40 | (lba >> 24 & 0x0F)));
    cab_io_w8(TF + IDE_LBA2, uint8_t(lba >> 16));
    cab_io_w8(TF + IDE_LBA1, uint8_t(lba >> 8));
    cab_io_w8(TF + IDE_LBA0, uint8_t(lba));
    cab_io_w8(TF + IDE_COUNT, count);
    cab_io_w8(TF + IDE_STATUS, cmd);
  }
  // Reads sectors as the driver does: per interrupt, 32-bit reads of the data register.
  // The sectors that came, up to the error.
  static std::vector<uint8_t> ReadSectors(uint8_t cmd, uint32_t lba, uint8_t count, uint8_t& status,
                                          int& interrupts)
  {
    std::vector<uint8_t> got;
    interrupts = 0;
    Issue(cmd, lba, count);
    // One pass per block. The order matters: the wait reads the alternate status and leaves the
    // interrupt up, Pending counts it, and only then does the status read acknowledge it. A good
    // read ends with an extra pass that finds neither DRQ nor an interrupt, so three sectors count
    // three; a failed one ends on an interrupt with ERR and no DRQ, which is counted.
    for (;;)
    {
      WaitReady();
      if (Pending())
        interrupts++;
      status = cab_io_r8(TF + IDE_STATUS);
      if (!(status & IDE_ST_DRQ))
        return got;
      // DRQ is checked before each word, so the drive sets the block length: one sector for 0x20,
      // several for 0xC4.
      while (cab_io_r8(K1 | IDE_CONTROL) & IDE_ST_DRQ)
      {
        const uint32_t w = cab_io_r32(TF + IDE_DATA);
        // The lowest byte came first from the disk: 0x44332211 is stored as 11 22 33 44.
        for (int b = 0; b < 4; b++)
          got.push_back(uint8_t(w >> (8 * b)));
      }
    }
  }
  // Reads the image directly, past the drive, to show what a write really left in the file.
  // Opening it anew each time avoids stale buffered data.
  std::vector<uint8_t> FileSector(uint64_t lba) const
  {
    std::ifstream in(m_path, std::ios::binary);
    in.seekg(std::streamoff(lba * IDE_SECTOR));
    std::vector<uint8_t> s(IDE_SECTOR);
    in.read(reinterpret_cast<char*>(s.data()), IDE_SECTOR);
    return s;
  }

  std::string m_path;
};

TEST_F(DriveTest, IdentifyGivesGeometryCountAndModelInDriveOrder)
{
  console::SetSetting("BOARD_DISK_MODEL", "ST9420AG test");
  Start();
  Issue(0xEC, 0, 0);
  EXPECT_EQ(WaitReady() & (IDE_ST_DRQ | IDE_ST_DRDY), IDE_ST_DRQ | IDE_ST_DRDY);
  EXPECT_TRUE(Pending());
  EXPECT_EQ(cab_io_r8(TF + IDE_STATUS) & IDE_ST_ERR, 0);
  EXPECT_FALSE(Pending()); // the status read acknowledges
  std::vector<uint16_t> w(256);
  // Exactly 256 words, one sector; the last of them drops DRQ, as the next check expects.
  for (auto& word : w)
    word = cab_io_r16(TF + IDE_DATA);
  EXPECT_EQ(cab_io_r8(TF + IDE_STATUS) & IDE_ST_DRQ, 0);
  EXPECT_EQ(w[1], 0); // 64 sectors: less than a cylinder of 16 x 63
  EXPECT_EQ(w[3], 16);
  EXPECT_EQ(w[6], 63);
  EXPECT_EQ(w[47] & 0xFF, IDE_MAX_MULTIPLE);
  EXPECT_EQ(w[60] | uint32_t(w[61]) << 16, SECTORS);
  EXPECT_EQ(w[65], 240);
  EXPECT_EQ(w[67], 240);
  // The driver swaps each word's bytes to read the text.
  std::string model;
  for (int i = 27; i <= 46; i++)
  {
    model += char(w[size_t(i)] >> 8);
    model += char(w[size_t(i)] & 0xFF);
  }
  // Words 27-46 hold 40 characters, so the 13 of the name are followed by 27 spaces.
  EXPECT_EQ(model, "ST9420AG test" + std::string(27, ' '));
  // Such a drive takes the two vendor commands.
  for (uint8_t cmd : {0xFA, 0xF9})
  {
    Issue(cmd, 0, 0);
    EXPECT_EQ(WaitReady(), IDE_ST_DRDY) << int(cmd);
  }
}

TEST_F(DriveTest, ReadsThreeSectorsWithAnInterruptEach)
{
  Start();
  uint8_t status = 0;
  int interrupts = 0;
  const std::vector<uint8_t> got = ReadSectors(0x20, 5, 3, status, interrupts);
  EXPECT_EQ(status, IDE_ST_DRDY);
  EXPECT_EQ(interrupts, 3);
  ASSERT_EQ(got.size(), 3 * IDE_SECTOR);
  for (uint32_t i = 0; i < got.size(); i++)
    ASSERT_EQ(got[i], Pattern(5 + i / IDE_SECTOR, i % IDE_SECTOR)) << i;
  // After a good read the task file stands one past the last sector, 5 + 3 = 8, with nothing left
  // to count.
  EXPECT_EQ(cab_io_r8(TF + IDE_COUNT), 0);
  EXPECT_EQ(cab_io_r8(TF + IDE_LBA0), 8);
}

TEST_F(DriveTest, WritesThreeSectorsInPlace)
{
  Start();
  // A read first, so that the drive holds these sectors read ahead when they are written.
  uint8_t status = 0;
  int read_interrupts = 0;
  ASSERT_EQ(ReadSectors(0x20, 8, 8, status, read_interrupts).size(), 8 * IDE_SECTOR);
  Issue(0x30, 10, 3);
  int interrupts = 0;
  for (uint32_t s = 0; s < 3; s++)
  {
    // The first sector is asked for without an interrupt, the rest with one.
    ASSERT_EQ(WaitReady() & IDE_ST_DRQ, IDE_ST_DRQ) << s;
    // Adds 0 for the first sector and 1 for each of the next two; the completion after the loop
    // makes three. The status read that follows acknowledges, so the next pass sees a new
    // interrupt and not this one.
    interrupts += Pending();
    cab_io_r8(TF + IDE_STATUS);
    // Each word names its sector and offset: sector 2, offset 4 is 0xA5020004, in the file as 04
    // 00 02 A5. A swapped, shifted or misplaced word therefore shows.
    for (uint32_t i = 0; i < IDE_SECTOR; i += 4)
      cab_io_w32(TF + IDE_DATA, 0xA5000000u | s << 16 | i);
  }
  EXPECT_EQ(WaitReady(), IDE_ST_DRDY);
  interrupts += Pending();
  EXPECT_EQ(interrupts, 3);
  for (uint32_t s = 0; s < 3; s++)
  {
    const std::vector<uint8_t> sector = FileSector(10 + s);
    for (uint32_t i = 0; i < IDE_SECTOR; i += 4)
      ASSERT_EQ(sector[i] | sector[i + 1] << 8 | sector[i + 2] << 16 |
                    uint32_t(sector[i + 3]) << 24,
                0xA5000000u | s << 16 | i);
  }
  EXPECT_EQ(FileSector(13)[0], Pattern(13, 0)); // the next is untouched
  // Read back through the drive: the written bytes, not the ones read ahead before.
  const std::vector<uint8_t> back = ReadSectors(0x20, 9, 3, status, read_interrupts);
  ASSERT_EQ(back.size(), 3 * IDE_SECTOR);
  EXPECT_EQ(back[0], Pattern(9, 0));
  EXPECT_EQ(back[IDE_SECTOR] | back[IDE_SECTOR + 1] << 8 | back[IDE_SECTOR + 2] << 16 |
                uint32_t(back[IDE_SECTOR + 3]) << 24,
            0xA5000000u);
  // The read began at LBA 9, so this is LBA 11, the second sector written, at offset 4: the low
  // byte of 0xA5010004.
  EXPECT_EQ(back[2 * IDE_SECTOR + 4], 4);
}

TEST_F(DriveTest, PastTheEndIsIdNotFoundAndReadsNothingBeyond)
{
  struct Case
  {
    uint8_t cmd;
    uint32_t lba;
    uint8_t count;
    size_t bytes; // read before the error
  };
  // The first sector past the end, a read that crosses the end, the largest 28-bit address, and a
  // count of 0 that still delivers the two sectors that exist before failing.
  const Case cases[] = {
      {0x20, SECTORS, 1, 0},
      {0x20, SECTORS - 1, 2, IDE_SECTOR},
      {0x20, 0x0FFFFFFF, 1, 0},
      {0x20, SECTORS - 2, 0, 2 * IDE_SECTOR}, // 0 asks for 256
  };
  for (const Case& c : cases)
  {
    Start();
    uint8_t status = 0;
    int interrupts = 0;
    const std::vector<uint8_t> got = ReadSectors(c.cmd, c.lba, c.count, status, interrupts);
    EXPECT_EQ(status, IDE_ST_DRDY | IDE_ST_ERR) << c.lba;
    EXPECT_EQ(cab_io_r8(TF + IDE_ERROR), IDE_ER_IDNF) << c.lba;
    EXPECT_EQ(got.size(), c.bytes) << c.lba;
  }
  // A write past the end takes the data and refuses it; the file does not grow.
  Start();
  Issue(0x30, SECTORS, 1);
  ASSERT_EQ(WaitReady() & IDE_ST_DRQ, IDE_ST_DRQ);
  for (int i = 0; i < 256; i++)
    cab_io_w16(TF + IDE_DATA, 0xBEEF);
  EXPECT_EQ(WaitReady(), IDE_ST_DRDY | IDE_ST_ERR);
  EXPECT_EQ(cab_io_r8(TF + IDE_ERROR), IDE_ER_IDNF);
  EXPECT_TRUE(Pending());
  EXPECT_EQ(std::filesystem::file_size(m_path), SECTORS * IDE_SECTOR);
}

TEST_F(DriveTest, ImagesThatAreNotWholeSectorsAreRefusedByName)
{
  // Empty, one byte either side of a sector, and whole sectors with one byte over.
  for (const uint64_t size : {0ull, 511ull, 513ull, 64ull * 512 + 1})
  {
    std::filesystem::resize_file(m_path, size);
    uint64_t sectors = 0;
    std::string error;
    EXPECT_LT(OpenDiskImage(m_path, sectors, error), 0) << size;
    EXPECT_NE(error.find(m_path), std::string::npos) << error;
  }
  uint64_t sectors = 0;
  std::string error;
  EXPECT_LT(OpenDiskImage(m_path + ".missing", sectors, error), 0);
  // Refused, the drive is absent: nothing drives the bus.
  Start();
  // The file still has the loop's last size, 64 x 512 + 1 bytes, which is why this board has no
  // drive.
  EXPECT_FALSE(Current().drive().Present());
  EXPECT_EQ(cab_io_r8(TF + IDE_STATUS), 0xFF);
  EXPECT_EQ(cab_io_r8(K1 | IDE_CONTROL), 0xFF);
  EXPECT_EQ(cab_io_r16(TF + IDE_DATA), 0xFFFF);
  Issue(0xEC, 0, 0);
  EXPECT_EQ(cab_io_r8(TF + IDE_STATUS), 0xFF);
  EXPECT_FALSE(Pending());
}

TEST_F(DriveTest, NoDiskIsAnAbsentDrive)
{
  Start("");
  EXPECT_EQ(cab_io_r8(TF + IDE_STATUS), 0xFF);
  EXPECT_EQ(cab_io_r32(TF + IDE_LBA1), 0xFFFFFFFFu);
}

TEST_F(DriveTest, UnknownAndUnreadyCommandsAbort)
{
  Start(); // a model the vendor commands are not for
  // The first two need a matching model, and 0xC4 needs a block size set by 0xC6 beforehand.
  for (uint8_t cmd : {0xFA, 0xF9, 0x00, 0xC4})
  {
    Issue(cmd, 0, 1);
    EXPECT_EQ(WaitReady(), IDE_ST_DRDY | IDE_ST_ERR) << int(cmd);
    EXPECT_EQ(cab_io_r8(TF + IDE_ERROR), IDE_ER_ABRT) << int(cmd);
    EXPECT_TRUE(Pending());
    // Acknowledges, so that the next command's Pending check sees its own interrupt.
    cab_io_r8(TF + IDE_STATUS);
  }
  Issue(0xC6, 0, 3); // not a power of two
  EXPECT_EQ(WaitReady(), IDE_ST_DRDY | IDE_ST_ERR);
}

TEST_F(DriveTest, ReadMultipleInterruptsPerBlockUntilAReset)
{
  Start();
  Issue(0xC6, 0, 4);
  EXPECT_EQ(WaitReady(), IDE_ST_DRDY);
  uint8_t status = 0;
  int interrupts = 0;
  const std::vector<uint8_t> got = ReadSectors(0xC4, 0, 10, status, interrupts);
  EXPECT_EQ(status, IDE_ST_DRDY);
  EXPECT_EQ(interrupts, 3); // 4, 4, 2
  ASSERT_EQ(got.size(), 10 * IDE_SECTOR);
  EXPECT_EQ(got[9 * IDE_SECTOR + 1], Pattern(9, 1));

  // The reset through the control register: busy while held, then the disk's signature and
  // multiple mode off.
  cab_io_w8(K1 | IDE_CONTROL, IDE_CTL_SRST);
  EXPECT_EQ(cab_io_r8(K1 | IDE_CONTROL) & IDE_ST_BSY, IDE_ST_BSY);
  cab_io_w8(K1 | IDE_CONTROL, 0);
  EXPECT_EQ(WaitReady(), IDE_ST_DRDY);
  // The signature puts 1 in both the count and the low address byte, replacing what the read left
  // there.
  EXPECT_EQ(cab_io_r8(TF + IDE_COUNT), 1);
  EXPECT_EQ(cab_io_r8(TF + IDE_LBA0), 1);
  Issue(0xC4, 0, 1);
  EXPECT_EQ(WaitReady(), IDE_ST_DRDY | IDE_ST_ERR);
}

TEST_F(DriveTest, InterruptShowsOnBusMasterStatusAndMasksWithNien)
{
  Start();
  cab_io_w8(K1 | IDE_CONTROL, IDE_CTL_NIEN);
  Issue(0xEC, 0, 0);
  WaitReady();
  EXPECT_FALSE(Pending());
  // NIEN holds back only the line to the processor. The bus master status still records the
  // interrupt, and clearing NIEN lets the same one through.
  EXPECT_EQ(cab_io_r32(K1 | IDE_BUS_MASTER) & IDE_BM_INTERRUPT, IDE_BM_INTERRUPT);
  cab_io_w8(K1 | IDE_CONTROL, 0);
  EXPECT_TRUE(Pending());
  // The status read acknowledges both; the other task-file bytes do not.
  cab_io_r8(TF + IDE_LBA0);
  cab_io_r16(TF + IDE_LBA1); // the status's word, not its lane
  cab_io_r8(TF + IDE_HEAD);
  EXPECT_TRUE(Pending());
  cab_io_r8(TF + IDE_STATUS);
  EXPECT_FALSE(Pending());
  EXPECT_EQ(cab_io_r32(K1 | IDE_BUS_MASTER) & IDE_BM_INTERRUPT, 0u);
}

TEST_F(DriveTest, TransferTakesBoardTimeAtTheSetRate)
{
  // The drive's own time: from the command, or the last word of a sector, to the next DRQ
  // (the host's accesses take board time of their own).
  for (const int mbps : {8, 32})
  {
    console::SetSetting("BOARD_DISK_MBPS", std::to_string(mbps));
    Start();
    uint64_t busy = 0;
    Issue(0x20, 0, SECTORS);
    for (uint32_t s = 0; s < SECTORS; s++)
    {
      const uint64_t asked = Current().Now();
      ASSERT_EQ(WaitReady() & IDE_ST_DRQ, IDE_ST_DRQ);
      // Counts only the wait for DRQ, leaving out the data register reads. The 64 sectors are
      // 32768 bytes, so 8 MB/s should give about 4.096 ms of waiting and 32 MB/s about 1.024 ms.
      busy += Current().Now() - asked;
      cab_io_r8(TF + IDE_STATUS);
      for (uint32_t i = 0; i < IDE_SECTOR / 4; i++)
        cab_io_r32(TF + IDE_DATA);
    }
    const double rate = SECTORS * IDE_SECTOR / (double(busy) / 1e9) / 1e6;
    EXPECT_NEAR(rate, mbps, mbps * 0.05) << mbps;
  }
}
TEST_F(DriveTest, InjectedFaultsEndWithTheirStatusAndErrorBits)
{
  struct Case
  {
    const char* faults;
    DiskFault::Kind kind;
    uint8_t error;
    uint32_t good; // sectors of the read of LBA 4-6 that came before it
    uint8_t lba;   // the address left in the task file
  };
  // Each case reads LBA 4, 5 and 6. With a fault at 5, sector 4 arrives, the address stays at 5,
  // the count at 3 - 1 = 2, and there are two interrupts: one for the data, one for the error. A
  // range stops the read at the first sector it covers and counts once. The entry for 40 is never
  // reached.
  const Case cases[] = {
      {"uncorrectable=5", DiskFault::Uncorrectable, IDE_ER_UNC, 1, 5},
      {"id-not-found=5-9", DiskFault::IdNotFound, IDE_ER_IDNF, 1, 5},
      {"abort=0-4", DiskFault::Abort, IDE_ER_ABRT, 0, 4},
      {"address-mark=6", DiskFault::AddressMark, IDE_ER_AMNF, 2, 6},
      {"track0=6-100,uncorrectable=40", DiskFault::Track0, IDE_ER_TK0NF, 2, 6},
  };
  for (const Case& c : cases)
  {
    console::SetSetting("BOARD_DISK_FAULTS", c.faults);
    Start();
    uint8_t status = 0;
    int interrupts = 0;
    const std::vector<uint8_t> got = ReadSectors(0x20, 4, 3, status, interrupts);
    EXPECT_EQ(status, IDE_ST_DRDY | IDE_ST_ERR) << c.faults;
    EXPECT_EQ(cab_io_r8(TF + IDE_ERROR), c.error) << c.faults;
    EXPECT_EQ(got.size(), c.good * IDE_SECTOR) << c.faults;
    EXPECT_EQ(interrupts, int(c.good) + 1) << c.faults;
    EXPECT_EQ(cab_io_r8(TF + IDE_LBA0), c.lba) << c.faults;
    EXPECT_EQ(cab_io_r8(TF + IDE_COUNT), 3 - c.good) << c.faults;
    EXPECT_EQ(Current().drive().FaultCount(c.kind), 1u) << c.faults;
  }
}

TEST_F(DriveTest, CorrectableReadsDeliverTheDataWithCorr)
{
  console::SetSetting("BOARD_DISK_FAULTS", "correctable=5");
  Start();
  Issue(0x20, 4, 3);
  std::vector<uint8_t> statuses;
  for (int s = 0; s < 3; s++)
  {
    WaitReady();
    statuses.push_back(cab_io_r8(TF + IDE_STATUS));
    for (uint32_t i = 0; i < IDE_SECTOR / 2; i++)
      cab_io_r16(TF + IDE_DATA);
  }
  const uint8_t ready = IDE_ST_DRDY | IDE_ST_DRQ;
  // CORR belongs to the one sector and is gone again for the next; the command carries on to its
  // end.
  EXPECT_EQ(statuses, (std::vector<uint8_t>{ready, ready | IDE_ST_CORR, ready}));
  EXPECT_EQ(WaitReady(), IDE_ST_DRDY);
  EXPECT_EQ(Current().drive().FaultCount(DiskFault::Correctable), 1u);
}

TEST_F(DriveTest, WriteFaultKeepsTheSectorAndSaysSo)
{
  console::SetSetting("BOARD_DISK_FAULTS", "write-fault=11");
  Start();
  Issue(0x30, 10, 3);
  // Two sectors, not three: the drive takes the data for 11 before reporting the fault and never
  // asks for 12. The count of 2 left at the end covers 11 and 12.
  for (int s = 0; s < 2; s++)
  {
    ASSERT_EQ(WaitReady() & IDE_ST_DRQ, IDE_ST_DRQ) << s;
    for (uint32_t i = 0; i < IDE_SECTOR / 2; i++)
      cab_io_w16(TF + IDE_DATA, 0x5A5A);
  }
  EXPECT_EQ(WaitReady(), IDE_ST_DRDY | IDE_ST_DF | IDE_ST_ERR);
  EXPECT_TRUE(Pending());
  EXPECT_EQ(FileSector(10), std::vector<uint8_t>(IDE_SECTOR, 0x5A));
  EXPECT_EQ(FileSector(11)[0], Pattern(11, 0));
  EXPECT_EQ(cab_io_r8(TF + IDE_COUNT), 2);
}

TEST_F(DriveTest, TimeoutNeverEndsNorInterruptsUntilAReset)
{
  console::SetSetting("BOARD_DISK_FAULTS", "timeout=5");
  Start();
  uint8_t status = 0;
  int interrupts = 0;
  Issue(0x20, 5, 1);
  cab_wait_count(cab_cp0_r(CAB_CP0_COUNT) + 50 * 50000); // 50 ms
  EXPECT_EQ(cab_io_r8(K1 | IDE_CONTROL), IDE_ST_BSY);
  EXPECT_FALSE(Pending());
  EXPECT_EQ(Current().drive().FaultCount(DiskFault::Timeout), 1u);
  // A reset is a pulse: SRST set, then cleared. The drive stays busy while the bit is held.
  cab_io_w8(K1 | IDE_CONTROL, IDE_CTL_SRST);
  cab_io_w8(K1 | IDE_CONTROL, 0);
  EXPECT_EQ(WaitReady(), IDE_ST_DRDY);
  // Other sectors answer.
  EXPECT_EQ(ReadSectors(0x20, 6, 1, status, interrupts).size(), IDE_SECTOR);
}

TEST_F(DriveTest, AbsentAndNeverReadyDrives)
{
  console::SetSetting("BOARD_DISK_FAULTS", "absent");
  Start();
  EXPECT_EQ(cab_io_r8(TF + IDE_STATUS), 0xFF);
  console::SetSetting("BOARD_DISK_FAULTS", "never-ready");
  Start();
  // The second pass checks that the reset at the end of the first left the drive as busy as
  // before. WaitReady would report a failure here, so the status is read directly.
  for (int i = 0; i < 2; i++)
  {
    cab_wait_count(cab_cp0_r(CAB_CP0_COUNT) + 50 * 50000);
    EXPECT_EQ(cab_io_r8(TF + IDE_STATUS), IDE_ST_BSY) << i;
    cab_io_w8(K1 | IDE_CONTROL, IDE_CTL_SRST); // a reset does not help
    cab_io_w8(K1 | IDE_CONTROL, 0);
  }
  Issue(0xEC, 0, 0);
  EXPECT_FALSE(Pending());
}

TEST(DiskFaults, ListsThatAreNotFaultsAreRefused)
{
  std::vector<DiskFault> faults;
  std::string why;
  // Covers hexadecimal numbers, a space after a comma, a single sector, and a write fault with no
  // range, which reaches every address up to 0xFFFFFFFF.
  ASSERT_TRUE(ParseDiskFaults("uncorrectable=0x10-0x20, correctable=7,write-fault,timeout=3-4",
                              faults, why))
      << why;
  ASSERT_EQ(faults.size(), 4u);
  EXPECT_EQ(faults[0].first, 0x10u);
  EXPECT_EQ(faults[0].last, 0x20u);
  EXPECT_EQ(faults[2].last, 0xFFFFFFFFu);
  // In turn: a missing range, a range where one sector is allowed, a sector where none is, a range
  // that runs backwards, a word for a number, an unknown name, and a range without its end. The
  // message must quote the refused entry.
  for (const char* bad : {"uncorrectable", "correctable=1-2", "absent=3", "track0=9-3", "timeout=x",
                          "bogus", "abort=1-"})
  {
    EXPECT_FALSE(ParseDiskFaults(bad, faults, why)) << bad;
    EXPECT_NE(why.find(bad), std::string::npos) << why;
  }
}
} // namespace
