// hd.cpp -- "rd0": the IDE function's reset and the drive's identification, the request state
// machine at AST level under the drive's mutex, the bounce buffer, the drive's interrupt, its
// errors and their statistics, and the request's watchdog.
#include "cabinet/disk/hd.h"

#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/kernel/qio.h"
#include "cabinet/libc/cab_libc.h"
#include "cabinet/nvram/ee.h"

namespace
{
constexpr uint32_t TASK = 0xAA0001F0, CONTROL = 0xAA0003F6, BUS_MASTER = 0xAA000F00;
constexpr uint32_t BM_INTERRUPT = 1u << 18;
constexpr uint32_t PCI_ADDRESS = 0xAC000CF8, PCI_DATA = 0xAC000CFC, IDE_DEVICE = 9;
enum : int
{
  REG_DATA = 0,
  REG_ERROR = 1,
  REG_COUNT = 2,
  REG_LBA0 = 3,
  REG_LBA1 = 4,
  REG_LBA2 = 5,
  REG_DRIVE = 6,
  REG_STATUS = 7,
  REG_COMMAND = 7,
};
constexpr uint32_t BSY = 0x80, DF = 0x20, DRQ = 0x08, CORR = 0x04, ERR = 0x01;
constexpr uint8_t NIEN = 0x02; // device control: the drive's interrupt off
constexpr uint32_t CMD_READ = 0x20, CMD_READ_MULTIPLE = 0xC4, CMD_WRITE = 0x30, CMD_IDENTIFY = 0xEC;
constexpr uint32_t SECTOR = 512, MAX_COMMAND = 255 * SECTOR;
constexpr uint32_t COUNTS_PER_US = 50;
constexpr uint32_t BUSY_US = 128;
constexpr int READY_FRAMES = 1800, NOT_BUSY_FRAMES = 300, DRQ_FRAMES = 120;
constexpr int REQUESTS = 32;
constexpr uint32_t BOUNCE_BYTES = 0x2020;
// Sent, each with a wait for not-busy, to the drives whose model begins "ST9420".
constexpr uint32_t VENDOR_COMMANDS[] = {0xFA, 0xF9};

enum State : uint8_t
{
  START,
  READ_COMMAND,
  READ_DATA,
  WRITE_COMMAND,
  WRITE_DATA,
};

struct Request
{
  QioIOQ* ioq;
  uint8_t* buffer;
  uint32_t command_left; // bytes of this command still to move (whole sectors)
  uint32_t last_moved;   // bytes the last interrupt moved
  uint32_t left;         // bytes of the request still to move
  uint32_t moved;
  uint32_t flags; // bit 0: through the bounce buffer
  uint32_t lba;
  uint8_t write;
  State state;
  bool in_use, timed_out;
  uint32_t status; // the interrupt's status byte
  CabAction ast;   // the state machine's next step, queued by the interrupt
};

HdDrive s_drive;
QioMutex s_mutex;
CabTimer s_watchdog;
Request s_requests[REQUESTS];
Request* s_current = nullptr;
alignas(32) uint8_t s_bounce[BOUNCE_BYTES];

uint32_t PciRead(uint32_t reg)
{
  cab_io_w32(PCI_ADDRESS, 0x80000000 | IDE_DEVICE << 11 | (reg & ~3u));
  return cab_io_r32(PCI_DATA);
}
void PciWrite(uint32_t reg, uint32_t value)
{
  cab_io_w32(PCI_ADDRESS, 0x80000000 | IDE_DEVICE << 11 | (reg & ~3u));
  cab_io_w32(PCI_DATA, value);
}
uint8_t PciByte(uint32_t reg)
{
  return uint8_t(PciRead(reg) >> (8 * (reg & 3)));
}
void PciByteWrite(uint32_t reg, uint8_t value)
{
  cab_io_w32(PCI_ADDRESS, 0x80000000 | IDE_DEVICE << 11 | (reg & ~3u));
  cab_io_w8(PCI_DATA + (reg & 3), value);
}

// Where a transfer straight into or out of a caller's buffer would write back and invalidate
// the data cache over it. Empty in both builds: the processor itself moves every word through
// the data register (no DMA), so the cache already holds what it moved; the host has none.
void CacheRange(const void*, uint32_t) {}

// Waits up to `frames` frames for (status & mask) == want; false on the limit.
bool WaitStatus(uint32_t mask, uint32_t want, int frames)
{
  for (int f = 0; f <= frames; f++)
  {
    if ((cab_io_r8(CONTROL) & mask) == want)
      return true;
    if (f < frames)
      CabFrameWait(0);
  }
  return false;
}

// Polls the alternate status (no acknowledgement) for a microsecond-bounded wait.
bool WaitUs(uint32_t mask, uint32_t want, uint32_t us)
{
  const uint32_t start = cab_cp0_r(CAB_CP0_COUNT);
  for (;;)
  {
    if ((cab_io_r8(CONTROL) & mask) == want)
      return true;
    if (cab_cp0_r(CAB_CP0_COUNT) - start > us * COUNTS_PER_US)
      return false;
  }
}

void ResetDrive()
{
  s_drive.resets++;
  cab_io_w8(CONTROL, 0x04);
  CabDelay(50);
  cab_io_w8(CONTROL, 0x00);
  s_drive.multiple = 0;
  // The reset holds the drive busy for a while; the next request must find it ready.
  WaitUs(BSY, 0, 200000);
}

// The starting registers of a command: drive/head, LBA high to low, the count, the command.
bool Issue(const Request& r, uint32_t sectors, uint32_t command)
{
  s_drive.commands++;
  return !(hd_reg_write(REG_DRIVE, 0x40 | s_drive.select | (r.lba >> 24 & 0xF)) ||
           hd_reg_write(REG_LBA2, r.lba >> 16 & 0xFF) ||
           hd_reg_write(REG_LBA1, r.lba >> 8 & 0xFF) || hd_reg_write(REG_LBA0, r.lba & 0xFF) ||
           hd_reg_write(REG_COUNT, sectors & 0xFF) || hd_reg_write(REG_COMMAND, command));
}

uint32_t CommandBytes(const Request& r)
{
  const uint32_t bytes = r.left < MAX_COMMAND ? r.left : MAX_COMMAND;
  return (bytes + SECTOR - 1) / SECTOR * SECTOR;
}

void End(Request& r, uint32_t status)
{
  CabTimerCancel(&s_watchdog);
  QioIOQ* ioq = r.ioq;
  ioq->iocount = r.moved;
  r.in_use = false;
  s_current = nullptr;
  qio_freemutex(&s_mutex, ioq);
  ioq->iostatus = status;
  qio_complete(ioq);
}

// A sector in from the data register: straight into the caller's buffer, or through the
// bounce buffer for the bytes wanted.
void ReadSector(Request& r)
{
  const uint32_t want = r.left < SECTOR ? r.left : SECTOR;
  uint8_t* to = (r.flags & 1) ? s_bounce : r.buffer;
  uint32_t* words = reinterpret_cast<uint32_t*>(to);
  for (uint32_t i = 0; i < SECTOR / 4; i += 16)
    for (uint32_t j = 0; j < 16; j++)
      words[i + j] = cab_io_r32(TASK + REG_DATA);
  if (r.flags & 1)
    libc::memcpy(r.buffer, s_bounce, want);
  r.buffer += want;
  r.left -= want;
  r.moved += want;
  r.command_left -= SECTOR;
  r.lba++;
}

// A sector out; a partial last sector is sent with zeros after the caller's bytes.
void WriteSector(Request& r)
{
  const uint32_t have = r.left < SECTOR ? r.left : SECTOR;
  const uint8_t* from = r.buffer;
  if (r.flags & 1)
  {
    libc::memcpy(s_bounce, r.buffer, have);
    libc::memset(s_bounce + have, 0, SECTOR - have);
    from = s_bounce;
    s_drive.bounces++;
  }
  const uint32_t* words = reinterpret_cast<const uint32_t*>(from);
  for (uint32_t i = 0; i < SECTOR / 4; i += 16)
    for (uint32_t j = 0; j < 16; j++)
      cab_io_w32(TASK + REG_DATA, words[i + j]);
  r.last_moved = have;
}

void AccountWritten(Request& r)
{
  r.buffer += r.last_moved;
  r.left -= r.last_moved;
  r.moved += r.last_moved;
  r.command_left -= SECTOR;
  r.lba++;
  r.last_moved = 0;
}

// The drive reported an error: the sectors that moved count, the error register names it.
// The drive reported an error: the sectors before the failing one moved (each counted as
// its interrupt came), the error register names the failure; a later bit overrides.
void Failed(Request& r, uint32_t status)
{
  const uint32_t error = hd_reg_read(REG_ERROR);
  uint32_t result = HD_ABORT;
  int stat = -1;
  struct Bit
  {
    uint32_t bit, status;
    int stat;
  };
  static constexpr Bit BITS[] = {{0x01, HD_AMNF, HD_STAT_AMNF},
                                 {0x02, HD_TRACK0, HD_STAT_TRACK0},
                                 {0x04, HD_ABORT, HD_STAT_ABORT},
                                 {0x10, HD_IDNF, HD_STAT_IDNF},
                                 {0x40, HD_UNCORR, HD_STAT_UNCORR}};
  for (const Bit& b : BITS)
    if (error & b.bit)
    {
      result = b.status;
      stat = b.stat;
    }
  if (stat >= 0)
    hd_stat(stat);
  if (status & DF)
    hd_stat(HD_STAT_WRITE_FAULT);
  hd_stat(HD_STAT_ANY);
  End(r, result);
}

void Step(Request& r);

void StartCommand(Request& r)
{
  r.command_left = CommandBytes(r);
  const uint32_t sectors = r.command_left / SECTOR;
  if (!r.write)
  {
    const uint32_t command = s_drive.multiple >= 2 ? CMD_READ_MULTIPLE : CMD_READ;
    r.state = READ_DATA;
    if (!Issue(r, sectors, command))
      End(r, HD_TIMEOUT);
    return;
  }
  r.state = WRITE_DATA;
  if (!Issue(r, sectors, CMD_WRITE))
  {
    End(r, HD_TIMEOUT);
    return;
  }
  // The drive asks for the first sector at once.
  if (!WaitUs(BSY | DRQ, DRQ, 2000000))
  {
    End(r, HD_TIMEOUT);
    return;
  }
  WriteSector(r);
}

void Step(Request& r)
{
  if (r.timed_out)
  {
    hd_stat(HD_STAT_ANY);
    hd_stat(HD_STAT_TIMEOUT);
    End(r, HD_TIMEOUT);
    ResetDrive();
    return;
  }
  switch (r.state)
  {
  case START:
    if (r.ioq->timeout)
    {
      s_watchdog.delta = r.ioq->timeout;
      CabTimerStart(&s_watchdog);
    }
    StartCommand(r);
    return;
  case READ_DATA:
  case WRITE_DATA:
    if (r.status & CORR)
      hd_stat(HD_STAT_CORRECTABLE);
    if (r.status & (ERR | DF))
    {
      Failed(r, r.status);
      return;
    }
    if (r.state == READ_DATA)
    {
      // A block of the multiple count, fewer at the command's end.
      const uint32_t k = s_drive.multiple > 1 ? s_drive.multiple : 1;
      for (uint32_t i = 0; i < k && r.command_left; i++)
        ReadSector(r);
      if (r.flags & 1)
        s_drive.bounces++;
    }
    else
      AccountWritten(r);
    if (r.left == 0)
      End(r, HD_SUCC);
    else if (r.command_left == 0)
      StartCommand(r);
    else if (r.state == WRITE_DATA)
      WriteSector(r);
    return;
  default:
    return;
  }
}

void StepAst(uint32_t param)
{
  Step(*CabAt<Request>(param));
}

// The mutex owner: the request's first step.
void Owner(uint32_t param)
{
  QioIOQ* ioq = CabAt<QioIOQ>(param);
  uint32_t index;
  libc::memcpy(&index, ioq->driver, sizeof index);
  Request& r = s_requests[index];
  s_current = &r;
  Step(r);
}

void Watchdog(uint32_t)
{
  Request* r = s_current;
  if (!r)
    return;
  r->timed_out = true;
  r->ast.routine = StepAst;
  r->ast.param = CabAddr(r);
  CabAstQueue(&r->ast, 0);
}

void Interrupt(CabExceptionFrame*)
{
  if (!(cab_io_r32(BUS_MASTER) & BM_INTERRUPT))
    return;
  const uint32_t status = hd_reg_read(REG_STATUS); // acknowledges
  Request* r = s_current;
  if (!r || (r->state != READ_DATA && r->state != WRITE_DATA))
    return;
  r->status = status;
  r->ast.routine = StepAst;
  r->ast.param = CabAddr(r);
  CabAstQueue(&r->ast, 0);
}

int Completed(QioIOQ* ioq, uint32_t status)
{
  ioq->iostatus = status;
  qio_complete(ioq);
  return 0;
}

int Transfer(QioIOQ* ioq, uint32_t lba, const void* buffer, int32_t count, bool write)
{
  const QioFile* f = qio_fd2file(ioq->file);
  if (!f || !(f->access & (write ? 2 : 1)))
    return Completed(ioq, write ? HD_NOTWRITE : HD_NOTREAD);
  if (!s_drive.present)
    return Completed(ioq, HD_NODRIVE);
  if (lba >= s_drive.total)
    return Completed(ioq, QIO_EOF);
  if (count <= 0)
    return Completed(ioq, HD_SUCC);
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  int index = -1;
  for (int i = 0; i < REQUESTS && index < 0; i++)
    if (!s_requests[i].in_use)
      index = i;
  if (index >= 0)
    s_requests[index].in_use = true;
  CabIntLevelSet(level);
  if (index < 0)
    return Completed(ioq, HD_NOREQ);
  // Up to the drive's end: a read from its last sector moves that one sector.
  const uint64_t room = uint64_t(s_drive.total - lba) * SECTOR;
  const uint32_t bytes = uint64_t(uint32_t(count)) < room ? uint32_t(count) : uint32_t(room);
  Request& r = s_requests[index];
  const bool aligned = (reinterpret_cast<uintptr_t>(buffer) & 3) == 0 && bytes % SECTOR == 0;
  r = {.ioq = ioq,
       .buffer = static_cast<uint8_t*>(const_cast<void*>(buffer)),
       .command_left = 0,
       .last_moved = 0,
       .left = bytes,
       .moved = 0,
       .flags = aligned ? 0u : 1u,
       .lba = lba,
       .write = uint8_t(write),
       .state = START,
       .in_use = true,
       .timed_out = false,
       .status = 0,
       .ast = {}};
  if (aligned)
    CacheRange(buffer, bytes);
  s_drive.requests++;
  const uint32_t id = uint32_t(index);
  libc::memcpy(ioq->driver, &id, sizeof id);
  const int m = qio_getmutex(&s_mutex, Owner, ioq);
  if (m)
  {
    r.in_use = false;
    return Completed(ioq, uint32_t(m));
  }
  return 0;
}

} // namespace

int hd_readwpos(QioIOQ* ioq, uint32_t lba, void* buffer, int32_t count)
{
  return Transfer(ioq, lba, buffer, count, false);
}

int hd_writewpos(QioIOQ* ioq, uint32_t lba, const void* buffer, int32_t count)
{
  return Transfer(ioq, lba, buffer, count, true);
}

namespace
{
int HdOpen(QioIOQ* ioq, const char*)
{
  return Completed(ioq, QIO_SUCC);
}

int HdFstat(QioIOQ* ioq, QioStat* stat)
{
  *stat = {};
  stat->words[0] = s_drive.total * SECTOR; // bytes
  stat->words[1] = SECTOR;
  stat->words[2] = s_drive.total;
  return Completed(ioq, QIO_SUCC);
}

const QioDevOps HD_OPS = {.lseek = nullptr,
                          .read = nullptr,
                          .write = nullptr,
                          .ioctl = nullptr,
                          .open = HdOpen,
                          .close = nullptr,
                          .remove = nullptr,
                          .driver7 = {},
                          .rename = nullptr,
                          .driver11 = {},
                          .fstat = HdFstat,
                          .driver14 = nullptr,
                          .query = nullptr,
                          .readwpos = hd_readwpos,
                          .writewpos = hd_writewpos};
const QioDevice HD_DEVICE = {"rd0", 3, &HD_OPS, nullptr};

// Two reads of the status that agree.
uint32_t SteadyStatus()
{
  uint32_t a = hd_reg_read(REG_STATUS), b = hd_reg_read(REG_STATUS);
  for (int i = 0; i < 16 && a != b; i++)
  {
    a = b;
    b = hd_reg_read(REG_STATUS);
  }
  return b;
}

void Identify()
{
  uint16_t words[256];
  for (uint16_t& w : words)
    w = uint16_t(cab_io_r16(TASK + REG_DATA));
  hd_reg_read(REG_STATUS);
  auto text = [&](int first, int last, char* out)
  {
    int n = 0;
    for (int w = first; w <= last; w++)
    {
      out[n++] = char(words[w] >> 8); // each word's bytes swapped: the first character high
      out[n++] = char(words[w] & 0xFF);
    }
    out[n] = 0;
  };
  text(10, 19, s_drive.serial);
  text(27, 46, s_drive.model);
  s_drive.cylinders = words[1];
  s_drive.heads = words[3];
  s_drive.sectors = words[6];
  s_drive.per_cylinder = s_drive.heads * s_drive.sectors;
  s_drive.max_multiple = words[47] & 0xFF;
  s_drive.total = uint32_t(words[60]) | uint32_t(words[61]) << 16;
  s_drive.cycle = words[65];
  s_drive.cycle_flow = words[67];
  s_drive.st9420 = libc::strncmp(s_drive.model, "ST9420", 6) == 0;
}

void ProgramTiming()
{
  uint8_t b40 = PciByte(0x40);
  b40 = uint8_t((b40 | (s_drive.select ? 0x20 : 0x10)) & ~0x40);
  PciByteWrite(0x40, b40);
  uint32_t cycle = (s_drive.cycle + 29) / 30 * 30;
  uint32_t n = cycle / 30;
  n = n < 8 ? 8 : n > 33 ? 33 : n;
  const uint8_t value = uint8_t(((n / 2) << 4) | ((1 - n / 2 - (n & 1)) & 0xF));
  const uint32_t reg = s_drive.select ? 0x48 : 0x44;
  PciByteWrite(reg, value);
  PciByteWrite(reg + 1, value);
}
} // namespace

void hd_stat(int n)
{
  if (ee_get(n) < 255)
    ee_add(n, 1);
}

const HdDrive* hd_drive()
{
  return &s_drive;
}

// Boards before revision 2 want every read bracketed by 1 and 0 at CAB_IDE_BRACKET; no
// register reports the board's revision, and this board is of the later kind.
uint32_t hd_reg_read(int reg)
{
  return cab_io_r8(TASK + uint32_t(reg));
}

int hd_reg_write(int reg, uint32_t value)
{
  if (!WaitUs(BSY, 0, BUSY_US))
    return 1;
  cab_io_w8(TASK + uint32_t(reg), uint8_t(value));
  return 0;
}

bool hd_init()
{
  // Once for each start of queued I/O.
  if (qio_install_device(&HD_DEVICE) != 0)
    return s_drive.present;
  s_drive = {};
  s_mutex = {};
  s_current = nullptr;
  for (Request& r : s_requests)
    r = {};
  s_watchdog = {};
  s_watchdog.action.routine = Watchdog;
  s_drive.installed = true;
  // 1. The drive's interrupt stays off until its handler is in: one the dispatcher found
  // unhandled would switch the level off.
  const uint32_t mode = CabFrameModeSet(7);
  cab_io_w8(CONTROL, NIEN);
  const uint8_t b40 = PciByte(0x40);
  PciByteWrite(0x40, uint8_t((b40 & 0xF0) | 8));
  CabDelay(10000);
  PciByteWrite(0x40, b40);
  CabDelay(500);
  PciWrite(0x40, 0x11230);
  // 2.
  bool ready = false;
  for (int frame = 0; frame < READY_FRAMES; frame++)
  {
    const uint32_t status = SteadyStatus();
    if (status == 0xFF)
      break;
    if (status != 0 && !(status & BSY))
    {
      ready = true;
      break;
    }
    CabFrameWait(0);
  }
  if (ready)
    ready = WaitStatus(BSY, 0, NOT_BUSY_FRAMES);
  if (ready)
    CabVecSet(CAB_VEC_IDE, Interrupt);
  // 3.
  if (ready)
  {
    hd_reg_write(REG_DRIVE, 0);
    hd_reg_write(REG_COMMAND, CMD_IDENTIFY);
    ready = WaitStatus(BSY | DRQ, DRQ, DRQ_FRAMES);
  }
  if (ready)
  {
    Identify();
    // 4.
    if (s_drive.st9420)
      for (const uint32_t command : VENDOR_COMMANDS)
      {
        hd_reg_write(REG_COUNT, 0);
        hd_reg_write(REG_COMMAND, command);
        WaitStatus(BSY, 0, NOT_BUSY_FRAMES);
        hd_reg_read(REG_STATUS);
      }
    // 5.
    ProgramTiming();
    s_drive.present = s_drive.total != 0;
  }
  // 6.
  if (s_drive.present)
    cab_io_w8(CONTROL, 0);
  CabFrameWait(0);
  CabFrameModeSet(mode);
  return s_drive.present;
}
