// tty.cpp -- "tty0": the serial port's receive ring and interrupt, one reader and one writer
// at a time through their mutexes, the settings table, and CR before LF.
#include "cabinet/tty/tty.h"

#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_word.h"
#include "cabinet/kernel/qio.h"
#include "cabinet/libc/cab_libc.h"

namespace
{
constexpr uint32_t DATA = 0xB6000010, CONTROL = 0xB6000018;
constexpr uint32_t INT_STATUS = 0xB6000038, INT_ENABLE = 0xB600003C;
constexpr uint32_t RX = 0x1000, TX = 0x2000, PORT_BITS = 0x3F00;
constexpr uint32_t RX_VALID = 0x1000;
constexpr int RX_PER_INTERRUPT = 4;

// A control bit is set when the settings' bits under its mask differ from its value.
struct SettingBit
{
  uint32_t mask, bit, value;
};
constexpr SettingBit SETTING_BITS[8] = {
    {0x100, 0x200, 0x100}, {0x200, 0x4000, 0x200}, {0x400, 0x8000, 0},      {0x800, 0x2000, 0},
    {0x1000, 0x1000, 0},   {0x2000, 0x800, 0},     {0x4000, 0x400, 0x4000}, {0x8000, 0x80, 0},
};

// A request's buffer and count, parked in its block while it waits on a mutex. The buffer
// may be anywhere (a caller's stack), so it is kept whole, not as a 32-bit word.
struct Parked
{
  uint8_t* buffer;
  int32_t count;
  uint32_t settings;
};
static_assert(sizeof(Parked) <= sizeof(QioIOQ::driver));

Parked GetParked(const QioIOQ* ioq)
{
  Parked p;
  libc::memcpy(&p, ioq->driver, sizeof p);
  return p;
}
void Park(QioIOQ* ioq, const void* buffer, int32_t count, uint32_t settings = 0)
{
  const Parked p = {static_cast<uint8_t*>(const_cast<void*>(buffer)), count, settings};
  libc::memcpy(ioq->driver, &p, sizeof p);
}

// The mutex owner being served.
struct Current
{
  QioIOQ* ioq;
  uint8_t* buffer;
  int32_t left, done;
};

TtyState s_tty;
uint32_t s_settings = TTY_SETTINGS_DEFAULT;
Current s_reader, s_writer;
QioMutex s_read_mutex, s_write_mutex;
bool s_cr_sent = false; // the last character out was a CR

void Apply()
{
  cab_io_w32(CONTROL, tty_control(s_settings));
}

// The owner's mutex goes before its block completes: the block's node carries both.
void Finish(Current& c, QioMutex& mutex)
{
  QioIOQ* ioq = c.ioq;
  c.ioq = nullptr;
  ioq->iocount = uint32_t(c.done);
  qio_freemutex(&mutex, ioq);
  ioq->iostatus = QIO_CLOSED;
  qio_complete(ioq);
}

void Receive(uint16_t word)
{
  s_tty.received++;
  if (s_tty.ring_count == 0 && s_reader.ioq)
  {
    *s_reader.buffer++ = uint8_t(word);
    s_reader.done++;
    if (--s_reader.left == 0)
      Finish(s_reader, s_read_mutex);
    return;
  }
  if (s_tty.ring_count == TTY_RING)
  {
    s_tty.overflow = true;
    s_tty.lost++;
    return;
  }
  s_tty.ring[(s_tty.ring_read + s_tty.ring_count++) % TTY_RING] = word;
}

void SendNext()
{
  const uint8_t c = *s_writer.buffer;
  if (c == '\n' && !s_cr_sent)
  {
    cab_io_w32(DATA, '\r');
    s_cr_sent = true;
  }
  else
  {
    cab_io_w32(DATA, c);
    s_cr_sent = c == '\r';
    s_writer.buffer++;
    s_writer.left--;
    s_writer.done++;
  }
  s_tty.sent++;
}

void Transmit()
{
  if (!s_writer.ioq || s_writer.left == 0)
  {
    CabRegClear(INT_ENABLE, TX);
    if (s_writer.ioq)
      Finish(s_writer, s_write_mutex);
    return;
  }
  SendNext();
}

void Interrupt()
{
  const uint32_t pending = cab_io_r32(INT_STATUS) & cab_io_r32(INT_ENABLE);
  if (!(pending & PORT_BITS))
    return;
  s_tty.interrupts++;
  if (pending & RX)
    for (int i = 0; i < RX_PER_INTERRUPT; i++)
    {
      const uint32_t word = cab_io_r32(DATA);
      if (!(word & RX_VALID))
        break;
      Receive(uint16_t(word));
    }
  if (pending & TX)
    Transmit();
}

// Mutex owners, at AST level.
void ReadOwner(uint32_t param)
{
  QioIOQ* ioq = CabAt<QioIOQ>(param);
  const Parked p = GetParked(ioq);
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  s_reader = {ioq, p.buffer, p.count, 0};
  while (s_reader.left && s_tty.ring_count)
  {
    *s_reader.buffer++ = uint8_t(s_tty.ring[s_tty.ring_read]);
    s_tty.ring_read = (s_tty.ring_read + 1) % TTY_RING;
    s_tty.ring_count--;
    s_reader.left--;
    s_reader.done++;
  }
  if (!s_reader.left)
    Finish(s_reader, s_read_mutex);
  CabIntLevelSet(level);
}

void WriteOwner(uint32_t param)
{
  QioIOQ* ioq = CabAt<QioIOQ>(param);
  const Parked p = GetParked(ioq);
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  s_writer = {ioq, p.buffer, p.count, 0};
  // A character written while the transmitter is still sending is lost (the 0 of tty_init,
  // an earlier writer's last): then the interrupt sends the first one once it is free.
  if (cab_io_r32(INT_STATUS) & TX)
    SendNext();
  CabRegSet(INT_ENABLE, TX);
  CabIntLevelSet(level);
}

void SetOwner(uint32_t param)
{
  QioIOQ* ioq = CabAt<QioIOQ>(param);
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  s_settings = GetParked(ioq).settings;
  Apply();
  qio_freemutex(&s_write_mutex, ioq);
  CabIntLevelSet(level);
  ioq->iostatus = QIO_SUCC;
  qio_complete(ioq);
}

int Completed(QioIOQ* ioq, uint32_t status)
{
  ioq->iostatus = status;
  qio_complete(ioq);
  return 0;
}

int Queue(QioIOQ* ioq, QioMutex* mutex, QioMutexFn owner)
{
  const int r = qio_getmutex(mutex, owner, ioq);
  return r ? Completed(ioq, uint32_t(r)) : 0;
}

int TtyRead(QioIOQ* ioq, void* buffer, int32_t count)
{
  if (count <= 0)
    return Completed(ioq, QIO_CLOSED);
  Park(ioq, buffer, count);
  return Queue(ioq, &s_read_mutex, ReadOwner);
}

int TtyWrite(QioIOQ* ioq, const void* buffer, int32_t count)
{
  if (count <= 0)
    return Completed(ioq, QIO_CLOSED);
  Park(ioq, buffer, count);
  return Queue(ioq, &s_write_mutex, WriteOwner);
}

int TtyReadPos(QioIOQ* ioq, uint32_t, void* buffer, int32_t count)
{
  return TtyRead(ioq, buffer, count);
}

int TtyWritePos(QioIOQ* ioq, uint32_t, const void* buffer, int32_t count)
{
  return TtyWrite(ioq, buffer, count);
}

int TtyIoctl(QioIOQ* ioq, uint32_t command, void* argument)
{
  if (!argument || (command != TTY_IOCTL_GET && command != TTY_IOCTL_SET))
    return Completed(ioq, QIO_INVARG);
  TtySettings* block = static_cast<TtySettings*>(argument);
  if (command == TTY_IOCTL_GET)
  {
    *block = {.magic = TTY_SETTINGS_MAGIC,
              .settings = s_settings,
              .received = s_tty.received,
              .sent = s_tty.sent,
              .lost = s_tty.lost,
              .interrupts = s_tty.interrupts,
              .spare = {}};
    return Completed(ioq, QIO_SUCC);
  }
  Park(ioq, nullptr, 0, block->settings);
  return Queue(ioq, &s_write_mutex, SetOwner);
}

int TtyOpen(QioIOQ* ioq, const char*)
{
  return Completed(ioq, QIO_SUCC);
}

const QioDevOps TTY_OPS = {.lseek = nullptr,
                           .read = TtyRead,
                           .write = TtyWrite,
                           .ioctl = TtyIoctl,
                           .open = TtyOpen,
                           .close = nullptr,
                           .remove = nullptr,
                           .driver7 = {},
                           .rename = nullptr,
                           .driver11 = {},
                           .fstat = nullptr,
                           .driver14 = nullptr,
                           .query = nullptr,
                           .readwpos = TtyReadPos,
                           .writewpos = TtyWritePos};
const QioDevice TTY_DEVICE = {"tty0", 4, &TTY_OPS, nullptr};
} // namespace

uint32_t tty_control(uint32_t settings)
{
  uint32_t control = settings & 0x7F;
  for (const SettingBit& b : SETTING_BITS)
    if ((settings & b.mask) != b.value)
      control |= b.bit;
  return control;
}

void tty_init(int)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  s_tty = {};
  s_reader = {};
  s_writer = {};
  s_read_mutex = {};
  s_write_mutex = {};
  s_cr_sent = false;
  s_settings = TTY_SETTINGS_DEFAULT;
  qio_install_device(&TTY_DEVICE);
  cab_io_w32(DATA, 0);
  CabVecSet(CAB_VEC_SERIAL, Interrupt);
  Apply();
  CabRegSet(INT_ENABLE, RX);
  // The standard streams' descriptors keep their numbers and access, served by the port now.
  for (int fd = 0; fd < 3; fd++)
    if (QioFile* f = qio_fd2file(fd))
      f->dev = &TTY_DEVICE;
  CabIntLevelSet(level);
}

const TtyState* tty_state()
{
  return &s_tty;
}
