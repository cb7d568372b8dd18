// ide_drive.h -- the IDE drive on the board's PCI IDE function: its task file, alternate
// status, bus-master status and interrupt (IP4), over a raw image of 512-byte sectors that
// it reads and writes in place (the board's DISK).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/mmio.h"
#include "board/host/board_settings.h"

namespace board
{
// Physical addresses (the image uses them at 0xA0000000 above). Task-file register n is the
// byte at IDE_TASK_FILE + n.
constexpr uint32_t IDE_TASK_FILE = 0x0A0001F0;
constexpr uint32_t IDE_CONTROL = 0x0A0003F6; // reads the alternate status
constexpr uint32_t IDE_BUS_MASTER = 0x0A000F00;
enum IdeReg : uint32_t
{
  IDE_DATA = 0,
  IDE_ERROR = 1, // written: features
  IDE_COUNT = 2,
  IDE_LBA0 = 3,
  IDE_LBA1 = 4,
  IDE_LBA2 = 5,
  IDE_HEAD = 6,   // 0x40 LBA, 0x10 drive 1, LBA bits 24-27
  IDE_STATUS = 7, // written: command; read: acknowledges the interrupt
};

// Status and error bits.
constexpr uint8_t IDE_ST_ERR = 0x01, IDE_ST_CORR = 0x04, IDE_ST_DRQ = 0x08, IDE_ST_DF = 0x20,
                  IDE_ST_DRDY = 0x40, IDE_ST_BSY = 0x80;
constexpr uint8_t IDE_ER_AMNF = 0x01, IDE_ER_TK0NF = 0x02, IDE_ER_ABRT = 0x04, IDE_ER_IDNF = 0x10,
                  IDE_ER_UNC = 0x40;
// Device control: 0x04 reset while set, 0x02 interrupts off.
constexpr uint8_t IDE_CTL_SRST = 0x04, IDE_CTL_NIEN = 0x02;
constexpr uint32_t IDE_BM_INTERRUPT = 1u << 18;

constexpr uint32_t IDE_SECTOR = 512;
constexpr uint32_t IDE_MAX_MULTIPLE = 16; // IDENTIFY word 47

// Opens a DISK image for reading and writing: a whole number of sectors. -1 with the reason
// (naming the file) when it cannot serve as the drive.
int OpenDiskImage(const std::string& path, uint64_t& sectors, std::string& error);

class IdeDrive final : public Device
{
public:
  // The drive over BOARD_DISK (absent when empty, or refused with a message on stderr).
  explicit IdeDrive(Board& board);
  ~IdeDrive() override;
  IdeDrive(const IdeDrive&) = delete;
  IdeDrive& operator=(const IdeDrive&) = delete;

  bool Present() const { return m_fd >= 0; }
  uint64_t Sectors() const { return m_sectors; }
  // How often a BOARD_DISK_FAULTS kind has struck.
  uint64_t FaultCount(DiskFault::Kind kind) const { return m_fault_counts[kind]; }
  // The 256 IDENTIFY words as the drive sends them.
  const std::array<uint16_t, 256>& Identify() const { return m_identify; }

  bool Read(uint32_t addr, uint32_t& value) override { return ReadLanes(addr, ~0u, value); }
  bool ReadLanes(uint32_t addr, uint32_t lanes, uint32_t& value) override;
  bool Write(uint32_t addr, uint32_t value, uint32_t lanes) override;

private:
  enum class Phase
  {
    Idle,    // or busy, until an event
    DataIn,  // the host reads the buffer
    DataOut, // the host fills the buffer
  };

  uint8_t ReadByte(uint32_t reg);
  void WriteByte(uint32_t reg, uint8_t v);
  uint16_t ReadData();
  void WriteData(uint16_t v);
  void Command(uint8_t cmd);
  void WriteControl(uint8_t v);
  void Reset();
  uint64_t Lba() const;
  void SetLba(uint64_t lba);
  uint32_t CountLeft() const { return m_count == 0 ? 256 : m_count; }
  uint64_t SectorNs(uint32_t sectors) const;
  void Busy(uint64_t ns, std::function<void()> then);
  void Fail(uint8_t error);
  void Complete();
  void ReadBlock();
  void WriteSector();
  void Interrupt();
  void UpdateLevel();
  void BuildIdentify();
  // The first fault of `kind` among sectors [lba, lba + n): its sector, or NEVER.
  uint64_t FaultAt(DiskFault::Kind kind, uint64_t lba, uint32_t n) const;
  bool Has(DiskFault::Kind kind) const;
  void Strike(DiskFault::Kind kind, uint64_t lba);
  bool ReadFaults(uint64_t lba, uint32_t n);
  bool ReadSectors(uint64_t lba, uint32_t n, uint8_t* out);

  Board& m_board;
  int m_fd = -1;
  uint64_t m_sectors = 0;
  uint64_t m_ns_per_sector = 0;
  std::string m_model;
  std::vector<DiskFault> m_faults;
  std::array<uint64_t, DiskFault::KINDS> m_fault_counts{};
  std::array<uint16_t, 256> m_identify{};

  uint8_t m_status = 0, m_error = 0, m_features = 0, m_count = 0, m_head = 0;
  uint8_t m_lba[3] = {};
  uint8_t m_control = 0;
  uint8_t m_command = 0;
  bool m_intrq = false;
  uint32_t m_bm_status = 0;
  uint32_t m_multiple = 0; // SET MULTIPLE's count; 0 after a reset
  Phase m_phase = Phase::Idle;
  Board::EventId m_event = 0;
  uint32_t m_remaining = 0; // sectors of the command still to move
  uint32_t m_block = 0;     // sectors in the buffer
  std::array<uint8_t, IDE_SECTOR * IDE_MAX_MULTIPLE> m_buffer{};
  uint32_t m_pos = 0; // bytes of the buffer moved by the host
  // Sectors read ahead from the image: [m_cache_lba, m_cache_lba + m_cache_sectors).
  static constexpr uint64_t READ_AHEAD = 256;
  std::vector<uint8_t> m_cache;
  uint64_t m_cache_lba = 0, m_cache_sectors = 0;
};
} // namespace board
