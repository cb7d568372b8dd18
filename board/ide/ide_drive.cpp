// ide_drive.cpp -- the drive's task file, its commands and their timing on board time, and the
// image file behind it.
#include "board/ide/ide_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/base/settings.h"

namespace board
{
namespace
{
constexpr uint8_t CMD_READ_SECTORS = 0x20, CMD_WRITE_SECTORS = 0x30, CMD_READ_MULTIPLE = 0xC4,
                  CMD_SET_MULTIPLE = 0xC6, CMD_IDENTIFY = 0xEC, CMD_VENDOR_FA = 0xFA,
                  CMD_VENDOR_F9 = 0xF9;
constexpr uint8_t HEAD_DRIVE1 = 0x10;
constexpr uint64_t COMMAND_NS = 20 * NS_PER_US; // a command without data
constexpr uint64_t RESET_NS = 2 * NS_PER_MS;
// IDENTIFY's geometry for the LBA count: 16 heads of 63 sectors.
constexpr uint16_t HEADS = 16, SECTORS_PER_TRACK = 63;
// A drive whose model begins so takes the two vendor commands.
constexpr char VENDOR_MODEL[] = "ST9420";

// Text in IDENTIFY's order: the first character in the high byte of each word.
void PutText(std::array<uint16_t, 256>& w, int first, int words, const std::string& text)
{
  // Text shorter than the field is padded with spaces and longer text is cut. "BD5" in two words
  // becomes 0x4244, 0x3520.
  for (int i = 0; i < words; i++)
  {
    const size_t at = size_t(2 * i);
    const uint8_t hi = at < text.size() ? uint8_t(text[at]) : ' ';
    const uint8_t lo = at + 1 < text.size() ? uint8_t(text[at + 1]) : ' ';
    w[size_t(first + i)] = uint16_t(hi << 8 | lo);
  }
}
} // namespace

int OpenDiskImage(const std::string& path, uint64_t& sectors, std::string& error)
{
  // O_CLOEXEC closes the descriptor when a reset execs the image again; the new run opens the file
  // afresh.
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0)
  {
    error = "cannot open the disk image " + path + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st
  {
  };
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    error = "the disk image " + path + " is not a file";
  else if (st.st_size == 0 || st.st_size % IDE_SECTOR != 0)
    error = "the disk image " + path + " is " + std::to_string(st.st_size) +
            " bytes, not a whole number of 512-byte sectors";
  else
  {
    // Set only on success, so a refused image leaves the caller's count as it was.
    sectors = uint64_t(st.st_size) / IDE_SECTOR;
    return fd;
  }
  // Each refusal after the open ends here, so the descriptor does not leak.
  close(fd);
  return -1;
}

IdeDrive::IdeDrive(Board& board) : m_board(board)
{
  std::string why;
  // The faults are parsed first because Has(), used just below, searches them.
  ParseDiskFaults(console::GetSetting("BOARD_DISK_FAULTS"), m_faults, why);
  const std::string path = console::GetSetting("BOARD_DISK");
  // The absent fault skips the open: m_fd stays -1, which is what Present() tests.
  if (!path.empty() && Has(DiskFault::Absent))
    Strike(DiskFault::Absent, 0);
  else if (!path.empty())
  {
    std::string error;
    m_fd = OpenDiskImage(path, m_sectors, error);
    if (m_fd < 0)
      std::fprintf(stderr, "board: %s; the drive is absent\n", error.c_str());
  }
  // At least 1, since the next line divides by it.
  const int64_t mbps = std::max<int64_t>(console::GetSettingInt("BOARD_DISK_MBPS"), 1);
  // Nanoseconds for 512 bytes at this many megabytes a second: 10 gives 512000 / 10 = 51200.
  m_ns_per_sector = IDE_SECTOR * 1000 / uint64_t(mbps);
  m_model = console::GetSetting("BOARD_DISK_MODEL");
  // Needs m_sectors and m_model, both settled above.
  BuildIdentify();
  m_status = IDE_ST_DRDY;
  if (Has(DiskFault::NeverReady))
  {
    Strike(DiskFault::NeverReady, 0);
    // No event is scheduled to end this, and WriteByte drops every register write while it lasts.
    m_status = IDE_ST_BSY;
  }
  // The windows are added even without an image, so that an absent drive still answers, with 0xFF
  // from its registers. IDE_CONTROL is byte 2 of its word, hence the masked address here and the
  // lane 2 accesses below.
  board.AddWindow(IDE_TASK_FILE, 8, this);
  board.AddWindow(IDE_CONTROL & ~3u, 4, this);
  board.AddWindow(IDE_BUS_MASTER, 4, this);
}

IdeDrive::~IdeDrive()
{
  if (m_fd >= 0)
    close(m_fd);
}

void IdeDrive::BuildIdentify()
{
  auto& w = m_identify;
  // A 28-bit LBA is all the task file can address, so the reported size stops there.
  const uint64_t lba = std::min<uint64_t>(m_sectors, 0x0FFFFFFF);
  w[0] = 0x0040; // fixed disk
  // Cylinders of 16 * 63 = 1008 sectors: 1008000 sectors give 1000. The value stops at 16383 for
  // larger disks.
  w[1] = uint16_t(std::min<uint64_t>(lba / (HEADS * SECTORS_PER_TRACK), 16383));
  w[3] = HEADS;
  w[6] = SECTORS_PER_TRACK;
  PutText(w, 10, 10, "BD" + std::to_string(m_sectors));
  PutText(w, 27, 20, m_model);
  w[47] = uint16_t(0x8000 | IDE_MAX_MULTIPLE);
  w[49] = 0x0200; // LBA
  w[60] = uint16_t(lba);
  w[61] = uint16_t(lba >> 16);
  w[65] = 240; // ns: the controller's timing comes from it
  w[67] = 240;
}

// ---- bus ----

bool IdeDrive::ReadLanes(uint32_t addr, uint32_t lanes, uint32_t& value)
{
  value = 0;
  if (addr == IDE_BUS_MASTER)
  {
    value = m_bm_status;
    return true;
  }
  if (addr == (IDE_CONTROL & ~3u))
  {
    // The alternate status: the status without its acknowledgement.
    const uint8_t alt = !Present() ? 0xFF : (m_head & HEAD_DRIVE1) ? 0 : m_status;
    // The status sits in lane 2, the byte at IDE_CONTROL, and lane 3 reads as ones.
    value = uint32_t(alt) << 16 | 0xFF000000;
    return true;
  }
  const uint32_t first = addr - IDE_TASK_FILE; // 0 or 4
  // Lane 0 of the first word selects the data register, so a full word here means two data halves
  // and never reaches the error or count registers.
  if (first == 0 && (lanes & 0xFF))
  {
    // A word within the block, as the driver's 32-bit loop reads: both halves at once. The
    // block's last word takes the way below, which ends the block.
    if (lanes == ~0u && m_phase == Phase::DataIn && m_pos + 4 < m_block * IDE_SECTOR)
    {
      m_board.HintChangeAt(0); // a transfer, not a poll to sleep through
      std::memcpy(&value, &m_buffer[m_pos], 4);
      m_pos += 4;
      return true;
    }
    // The data register: 16 bits a read, two for a word.
    value = ReadData();
    if (lanes & 0xFFFF0000)
      value |= uint32_t(ReadData()) << 16;
    return true;
  }
  // Only the lanes asked for are read, because reading the status has side effects. With first =
  // 4, lanes 0xFF000000 reads register 7 alone.
  for (uint32_t k = 0; k < 4; k++)
    if (lanes & (0xFFu << (8 * k)))
      value |= uint32_t(ReadByte(first + k)) << (8 * k);
  return true;
}

bool IdeDrive::Write(uint32_t addr, uint32_t value, uint32_t lanes)
{
  if (addr == IDE_BUS_MASTER)
  {
    // The interrupt bit clears by writing it 1.
    m_bm_status &= ~(value & lanes & IDE_BM_INTERRUPT);
    return true;
  }
  if (addr == (IDE_CONTROL & ~3u))
  {
    // Other lanes of this word hold no control bits; a write without lane 2 changes nothing.
    if (lanes & 0x00FF0000)
      WriteControl(uint8_t(value >> 16));
    return true;
  }
  const uint32_t first = addr - IDE_TASK_FILE;
  if (first == 0 && (lanes & 0xFF))
  {
    WriteData(uint16_t(value));
    if (lanes & 0xFFFF0000)
      WriteData(uint16_t(value >> 16));
    return true;
  }
  // Registers are written in ascending order, so a word written at offset 4 sets LBA1, LBA2 and
  // the head before the command in lane 3 uses them.
  for (uint32_t k = 0; k < 4; k++)
    if (lanes & (0xFFu << (8 * k)))
      WriteByte(first + k, uint8_t(value >> (8 * k)));
  return true;
}

uint8_t IdeDrive::ReadByte(uint32_t reg)
{
  if (!Present())
    return 0xFF; // nothing drives the bus
  if (reg == IDE_STATUS)
  {
    // Drive 1 does not exist. Its status reads 0 and leaves drive 0's interrupt pending.
    if (m_head & HEAD_DRIVE1)
      return 0;
    // Reading the status acknowledges the interrupt: the request and the bus-master bit both drop,
    // and the line follows. The alternate status in ReadLanes does none of this.
    m_intrq = false;
    m_bm_status &= ~IDE_BM_INTERRUPT;
    UpdateLevel();
    return m_status;
  }
  switch (reg)
  {
  case IDE_ERROR:
    return m_error;
  case IDE_COUNT:
    return m_count;
  case IDE_LBA0:
  case IDE_LBA1:
  case IDE_LBA2:
    return m_lba[reg - IDE_LBA0];
  case IDE_HEAD:
    return m_head;
  default:
    return 0;
  }
}

void IdeDrive::WriteByte(uint32_t reg, uint8_t v)
{
  // This covers the command register too, so a drive that stays busy can only be reached through
  // WriteControl.
  if (!Present() || (m_status & IDE_ST_BSY))
    return; // a busy drive takes no register
  switch (reg)
  {
  case IDE_ERROR:
    m_features = v;
    break;
  case IDE_COUNT:
    m_count = v;
    break;
  case IDE_LBA0:
  case IDE_LBA1:
  case IDE_LBA2:
    m_lba[reg - IDE_LBA0] = v;
    break;
  case IDE_HEAD:
    m_head = v;
    break;
  case IDE_STATUS:
    if (!(m_head & HEAD_DRIVE1))
      Command(v);
    break;
  default:
    break;
  }
}

uint16_t IdeDrive::ReadData()
{
  if (!Present())
    return 0xFFFF;
  if (m_phase != Phase::DataIn)
  {
    m_board.Trace(TRACE_DISK, "disk: data read without DRQ gives 0");
    return 0;
  }
  // Each read takes a new word: a run of them is a transfer, not a poll to sleep through.
  m_board.HintChangeAt(0); // changed already
  // Low byte first, the order in which Command lays out the IDENTIFY words.
  const uint16_t v = uint16_t(m_buffer[m_pos] | m_buffer[m_pos + 1] << 8);
  m_pos += 2;
  if (m_pos < m_block * IDE_SECTOR)
    return v;
  // The block is taken.
  m_pos = 0;
  // ReadBlock has trimmed m_block to what was left, so this cannot go below zero. With 20 sectors
  // in blocks of 16, the steps are 20, 4, 0.
  m_remaining -= m_block;
  if (m_command != CMD_IDENTIFY)
  {
    // The registers follow the transfer, so after the last block they name the sector after it.
    // IDENTIFY moves no disk sectors and leaves them alone.
    SetLba(Lba() + m_block);
    m_count = uint8_t(m_remaining);
  }
  m_phase = Phase::Idle;
  // The last block ends without an interrupt; a further block raises one when ReadBlock has filled
  // the buffer.
  if (m_remaining == 0)
    m_status = IDE_ST_DRDY;
  else
    Busy(SectorNs(std::min(m_remaining, m_block)), [this] { ReadBlock(); });
  return v;
}

void IdeDrive::WriteData(uint16_t v)
{
  if (!Present())
    return;
  if (m_phase != Phase::DataOut)
  {
    m_board.Trace(TRACE_DISK, "disk: data write without DRQ ignored");
    return;
  }
  m_buffer[m_pos] = uint8_t(v);
  m_buffer[m_pos + 1] = uint8_t(v >> 8);
  m_pos += 2;
  if (m_pos < IDE_SECTOR)
    return;
  m_pos = 0;
  // Out of DataOut before the delay starts, so words written while the sector is on its way are
  // ignored and cannot overwrite the buffer.
  m_phase = Phase::Idle;
  Busy(SectorNs(1), [this] { WriteSector(); });
}

// ---- commands ----

uint64_t IdeDrive::Lba() const
{
  // Head 0x41 with LBA2 = 2, LBA1 = 3 and LBA0 = 4 gives 0x01020304.
  return uint64_t(m_head & 0x0F) << 24 | uint64_t(m_lba[2]) << 16 | uint64_t(m_lba[1]) << 8 |
         m_lba[0];
}

void IdeDrive::SetLba(uint64_t lba)
{
  m_lba[0] = uint8_t(lba);
  m_lba[1] = uint8_t(lba >> 8);
  m_lba[2] = uint8_t(lba >> 16);
  // The upper four bits hold the drive select and LBA flags and must survive an address update.
  m_head = uint8_t((m_head & 0xF0) | ((lba >> 24) & 0x0F));
}

uint64_t IdeDrive::SectorNs(uint32_t sectors) const
{
  return uint64_t(sectors) * m_ns_per_sector;
}

void IdeDrive::Command(uint8_t cmd)
{
  m_board.Cancel(m_event);
  m_event = 0;
  m_command = cmd;
  m_error = 0;
  m_pos = 0;
  m_phase = Phase::Idle;
  m_intrq = false;
  UpdateLevel();
  switch (cmd)
  {
  case CMD_IDENTIFY:
    for (size_t i = 0; i < m_identify.size(); i++)
    {
      m_buffer[2 * i] = uint8_t(m_identify[i]);
      m_buffer[2 * i + 1] = uint8_t(m_identify[i] >> 8);
    }
    // IDENTIFY is handled as a one-sector block, so ReadData's normal end of block finishes it.
    m_block = m_remaining = 1;
    Busy(COMMAND_NS,
         [this]
         {
           m_phase = Phase::DataIn;
           m_status = IDE_ST_DRDY | IDE_ST_DRQ;
           Interrupt();
         });
    return;
  case CMD_READ_SECTORS:
  case CMD_READ_MULTIPLE:
    if (cmd == CMD_READ_MULTIPLE && m_multiple == 0)
      break; // multiple mode is off
    m_remaining = CountLeft();
    // This may exceed what is left; ReadBlock takes the smaller of the two for each block.
    m_block = cmd == CMD_READ_MULTIPLE ? m_multiple : 1;
    Busy(SectorNs(std::min(m_remaining, m_block)), [this] { ReadBlock(); });
    return;
  case CMD_WRITE_SECTORS:
    m_remaining = CountLeft();
    m_block = 1;
    m_phase = Phase::DataOut;
    m_status = IDE_ST_DRDY | IDE_ST_DRQ; // the first sector asks for no interrupt
    return;
  case CMD_SET_MULTIPLE:
    // Only 0 and powers of two up to the limit pass: 12 & 11 is 8 and is refused, 8 & 7 is 0 and
    // is taken. A count of 0 turns multiple mode off.
    if (m_count > IDE_MAX_MULTIPLE || (m_count & (m_count - 1)) != 0)
      break;
    m_multiple = m_count;
    Busy(COMMAND_NS, [this] { Complete(); });
    return;
  case CMD_VENDOR_FA:
  case CMD_VENDOR_F9:
    if (m_model.starts_with(VENDOR_MODEL))
    {
      Busy(COMMAND_NS, [this] { Complete(); });
      return;
    }
    break;
  default:
    break;
  }
  m_board.Trace(TRACE_DISK, "disk: command 0x%02x aborted", cmd);
  // Refused commands also go through busy and end with an interrupt, so a driver waiting for
  // either sees them finish.
  Busy(COMMAND_NS, [this] { Fail(IDE_ER_ABRT); });
}

// Every delayed step goes through here. The drive shows busy until the event runs, and the
// continuation must set the status that ends it.
void IdeDrive::Busy(uint64_t ns, std::function<void()> then)
{
  m_status = IDE_ST_BSY;
  m_event = m_board.Schedule(m_board.Now() + ns,
                             [this, then = std::move(then)]
                             {
                               // Cleared before the continuation runs, so m_event names only a
                               // pending event and one scheduled by the continuation would not be
                               // wiped.
                               m_event = 0;
                               then();
                             });
}

void IdeDrive::Fail(uint8_t error)
{
  m_error = error;
  m_phase = Phase::Idle;
  m_status = IDE_ST_DRDY | IDE_ST_ERR;
  Interrupt();
}

void IdeDrive::Complete()
{
  m_status = IDE_ST_DRDY;
  Interrupt();
}

void IdeDrive::ReadBlock()
{
  const uint32_t n = std::min(m_remaining, m_block);
  const uint64_t lba = Lba();
  if (lba + n > m_sectors)
  {
    // The sector past the end has no ID to find; the address names it.
    SetLba(std::max(lba, m_sectors));
    Fail(IDE_ER_IDNF);
    return;
  }
  // ReadFaults has already set the status, and any interrupt, when it returns true.
  if (ReadFaults(lba, n))
    return;
  if (!ReadSectors(lba, n, m_buffer.data()))
  {
    m_board.Trace(TRACE_DISK, "disk: reading LBA %llu failed", (unsigned long long)lba);
    Fail(IDE_ER_UNC);
    return;
  }
  // A short last block sets the size here, which is where ReadData stops.
  m_block = n;
  m_pos = 0;
  m_phase = Phase::DataIn;
  m_status = IDE_ST_DRDY | IDE_ST_DRQ;
  if (const uint64_t at = FaultAt(DiskFault::Correctable, lba, n); at != NEVER)
  {
    Strike(DiskFault::Correctable, at);
    m_status |= IDE_ST_CORR;
  }
  Interrupt();
}

// Sectors from the image, through a read-ahead of the command's rest: a command's sectors
// come in one host read, not one a block.
bool IdeDrive::ReadSectors(uint64_t lba, uint32_t n, uint8_t* out)
{
  // The caller has checked that the range lies inside the disk. The cache starts with no sectors,
  // so the first call always misses.
  if (lba < m_cache_lba || lba + n > m_cache_lba + m_cache_sectors)
  {
    // Reading 20 sectors in blocks of 16 fetches all 20 on the first call, and the second block
    // comes from the cache. A command is at most 256 sectors, so READ_AHEAD does not cut it short.
    const uint64_t ahead =
        std::min<uint64_t>({std::max(m_remaining, n), READ_AHEAD, m_sectors - lba});
    m_cache.resize(READ_AHEAD * IDE_SECTOR);
    const ssize_t got = pread(m_fd, m_cache.data(), ahead * IDE_SECTOR, off_t(lba * IDE_SECTOR));
    m_cache_lba = lba;
    // An error or a short read empties the cache, so partly read data is never served later.
    m_cache_sectors = got == ssize_t(ahead * IDE_SECTOR) ? ahead : 0;
    if (m_cache_sectors < n)
      return false;
  }
  std::memcpy(out, &m_cache[(lba - m_cache_lba) * IDE_SECTOR], n * IDE_SECTOR);
  return true;
}

void IdeDrive::WriteSector()
{
  const uint64_t lba = Lba();
  // The address and count move on only after a successful write, so on a failure they still name
  // this sector.
  if (lba >= m_sectors)
  {
    Fail(IDE_ER_IDNF);
    return;
  }
  if (ReadFaults(lba, 1))
    return;
  const bool faulted = FaultAt(DiskFault::WriteFault, lba, 1) != NEVER;
  if (faulted)
    Strike(DiskFault::WriteFault, lba);
  if (faulted ||
      pwrite(m_fd, m_buffer.data(), IDE_SECTOR, off_t(lba * IDE_SECTOR)) != ssize_t(IDE_SECTOR))
  {
    if (!faulted)
      m_board.Trace(TRACE_DISK, "disk: writing LBA %llu failed", (unsigned long long)lba);
    // Set by hand and not through Fail, because a write fault also carries the DF bit. WriteData
    // has already left the DataOut phase.
    m_error = IDE_ER_ABRT;
    m_status = IDE_ST_DRDY | IDE_ST_DF | IDE_ST_ERR;
    Interrupt();
    return;
  }
  // The read-ahead keeps what the image now holds.
  if (lba >= m_cache_lba && lba < m_cache_lba + m_cache_sectors)
    std::memcpy(&m_cache[(lba - m_cache_lba) * IDE_SECTOR], m_buffer.data(), IDE_SECTOR);
  // The written sector now counts as done. m_pos is already 0 from WriteData, so the next sector
  // fills the buffer from its start.
  m_remaining--;
  SetLba(lba + 1);
  m_count = uint8_t(m_remaining);
  if (m_remaining == 0)
    m_status = IDE_ST_DRDY;
  else
  {
    m_phase = Phase::DataOut;
    m_status = IDE_ST_DRDY | IDE_ST_DRQ;
  }
  // Each written sector raises an interrupt, the last included, unlike reads, where it announces
  // data to take.
  Interrupt();
}

// ---- reset and interrupt ----

void IdeDrive::WriteControl(uint8_t v)
{
  // The reset acts on changes of the bit, so writing the same value twice does not restart it.
  const bool was = m_control & IDE_CTL_SRST;
  m_control = v;
  // A change of the interrupt-off bit must reach the line at once, even with an interrupt already
  // pending.
  UpdateLevel();
  if (!Present())
    return;
  if ((v & IDE_CTL_SRST) && !was)
  {
    // A pending step of the old command would otherwise run later and change the status in the
    // middle of the reset.
    m_board.Cancel(m_event);
    m_event = 0;
    m_phase = Phase::Idle;
    m_intrq = false;
    m_status = IDE_ST_BSY;
    UpdateLevel();
  }
  else if (!(v & IDE_CTL_SRST) && was)
    Busy(RESET_NS, [this] { Reset(); });
}

void IdeDrive::Reset()
{
  // The diagnostic's pass code and the signature of a disk.
  m_error = 0x01;
  m_count = 1;
  m_lba[0] = 1;
  m_lba[1] = m_lba[2] = 0;
  m_head = 0;
  m_multiple = 0;
  // The never-ready fault outlasts a reset. No interrupt is raised in either case.
  m_status = Has(DiskFault::NeverReady) ? IDE_ST_BSY : IDE_ST_DRDY;
}

// ---- faults ----

bool IdeDrive::Has(DiskFault::Kind kind) const
{
  return std::any_of(m_faults.begin(), m_faults.end(),
                     [kind](const DiskFault& f) { return f.kind == kind; });
}

uint64_t IdeDrive::FaultAt(DiskFault::Kind kind, uint64_t lba, uint32_t n) const
{
  // A fault's last sector is included, the transfer's end is not. For a fault over 10-20, sectors
  // [8, 16) give 10 and [15, 19) give 15.
  uint64_t at = NEVER;
  for (const DiskFault& f : m_faults)
    if (f.kind == kind && f.first < lba + n && f.last >= lba)
      at = std::min<uint64_t>(at, std::max<uint64_t>(f.first, lba));
  return at;
}

void IdeDrive::Strike(DiskFault::Kind kind, uint64_t lba)
{
  const uint64_t count = ++m_fault_counts[kind];
  m_board.Trace(TRACE_DISK, "disk: fault %s at LBA %llu (%llu so far)", DiskFaultName(kind),
                (unsigned long long)lba, (unsigned long long)count);
}

// The faults a transfer of sectors [lba, lba + n) meets at its first failing sector: an error
// with the address there, or no end at all. False: none.
bool IdeDrive::ReadFaults(uint64_t lba, uint32_t n)
{
  struct Error
  {
    DiskFault::Kind kind;
    uint8_t bits;
    bool reads_only;
  };
  static constexpr Error ERRORS[] = {
      {DiskFault::Uncorrectable, IDE_ER_UNC, true}, {DiskFault::IdNotFound, IDE_ER_IDNF, false},
      {DiskFault::Abort, IDE_ER_ABRT, false},       {DiskFault::AddressMark, IDE_ER_AMNF, true},
      {DiskFault::Track0, IDE_ER_TK0NF, false},
  };
  // WriteSector calls this too; for a write, the faults marked reads_only are passed over.
  const bool reading = m_command != CMD_WRITE_SECTORS;
  // Timeout is the first candidate, and the others must lie strictly before it, so it wins a tie.
  // Between the others, a tie goes to the earlier row of ERRORS.
  uint64_t first = FaultAt(DiskFault::Timeout, lba, n);
  const Error* error = nullptr;
  for (const Error& e : ERRORS)
    if (reading || !e.reads_only)
      if (const uint64_t at = FaultAt(e.kind, lba, n); at < first)
      {
        first = at;
        error = &e;
      }
  if (first == NEVER)
    return false;
  // The sectors before it are not moved: the address and count name the failing one.
  m_remaining -= uint32_t(first - lba);
  m_count = uint8_t(m_remaining);
  SetLba(first);
  if (!error)
  {
    Strike(DiskFault::Timeout, first);
    // No event is pending and no interrupt is raised, so the command simply never finishes.
    m_status = IDE_ST_BSY; // until a reset
    return true;
  }
  Strike(error->kind, first);
  Fail(error->bits);
  return true;
}

void IdeDrive::Interrupt()
{
  m_intrq = true;
  // Latched even while the control register holds interrupts off; only the line is masked.
  m_bm_status |= IDE_BM_INTERRUPT;
  UpdateLevel();
}

void IdeDrive::UpdateLevel()
{
  // The line is worked out from m_intrq and m_control, so call this after changing either of them.
  m_board.SetLevel(LEVEL_IDE, m_intrq && !(m_control & IDE_CTL_NIEN));
}
} // namespace board
