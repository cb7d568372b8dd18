// net.cpp -- the packet layer and the driver of "SMC0" (docs/arcade.md, "The packet layer").
//
// Everything that touches the chip runs with interrupts masked or inside the interrupt action;
// the busy flag makes net_send answer 0xB00 rather than interleave with the action.
#include "cabinet/net/net.h"

#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/libc/cab_libc.h"

namespace
{
constexpr uint32_t BASE = 0xB6C00000;
constexpr uint32_t CABINET_NUMBER = 0xB7A00000;

// Register offsets of the selected bank; offset r is at BASE + 2r.
enum : int
{
  R_TCR = 0,
  R_EPH = 2,
  R_RCR = 4,
  R_COUNTER = 6,
  R_CONFIG = 0,
  R_IA = 4,
  R_CONTROL = 12,
  R_MMU = 0,
  R_PNR = 2,
  R_FIFO = 4,
  R_POINTER = 6,
  R_DATA = 8,
  R_INT = 12,
  R_MT = 0,
  R_BANK = 14,
};

enum : uint16_t
{
  MMU_ALLOC = 0x20,
  MMU_RESET = 0x40,
  MMU_REMOVE = 0x60,
  MMU_REMOVE_RELEASE = 0x80,
  MMU_RELEASE = 0xA0,
  MMU_ENQUEUE = 0xC0,
  MMU_TX_RESET = 0xE0,
  MMU_BUSY = 0x0001,
  PTR_TX = 0x4002, // auto-increment, transmit area, past the status word
  PTR_RX = 0xE000, // receive area, read, auto-increment
  PTR_READ = 0x6000,
  FIFO_EMPTY = 0x80,
  EPH_TX_OK = 0x0001,
  EPH_LINK_OK = 0x4000,
  RX_ODD = 0x1000,
  RX_ERRORS = 0xAC00,
  RX_MULTICAST = 0x0001,
  RX_BROADCAST = 0x4000,
  TCR_LOOPS = 0x2002,
  RCR_RESET = 0x8000,
  CTL_LE = 0x0080,
};

enum : uint8_t
{
  INT_RCV = 0x01,
  INT_TX = 0x02,
  INT_TX_EMPTY = 0x04,
  INT_ALLOC = 0x08,
  INT_OVERRUN = 0x10,
  INT_EPH = 0x20,
  INT_ERCV = 0x40,
  INT_MASK = 0x33, // receive, transmit, overrun, EPH
};

constexpr uint16_t START_TCR = 0x0C81, START_RCR = 0x4100, START_CONTROL = 0x40A0,
                   START_CONFIG = 0x0006;
constexpr uint8_t VENDOR[3] = {0x02, 0x4B, 0x56}; // locally administered: every cabinet alike
// Group n is this address with n added to its last byte; bit 0 of the first is multicast.
constexpr uint8_t GROUP_BASE[6] = {0x03, 0x4B, 0x56, 0x00, 0x01, 0x00};
constexpr int PEEK_MAX = 32;
constexpr int MMU_POLLS = 10;
constexpr int SEND_TRIES = 50;
constexpr size_t CHAIN_SUM_STOP = 1600;
constexpr int CHAIN_MAX_BUFFERS = 256;

struct TxSlot
{
  bool allocated, released;
  uint32_t time;
  uint8_t packet;
};

struct Device
{
  bool up, ready, busy, link;
  int callbacks; // endpoint callbacks running: their sends are the action's own
  uint8_t station[6];
  NetEndpoint endpoints[NET_ENDPOINTS];
  uint16_t sequence;
  int peek_lo, peek_hi;
  bool peek_valid;
  TxSlot ring[NET_TX_RING];
  uint8_t saved_bank;
  uint8_t status, mask;
  bool groups[NET_GROUPS];
  uint8_t group_hash[NET_GROUPS];
  uint8_t multicast[8];
  NetStats stats;
};

Device s_dev;
NetPool s_pool;
CabAction s_action;
void (*s_say)(const char*) = nullptr;

void Say(const char* text)
{
  if (s_say)
    s_say(text);
}

// ---- registers ----

void Bank(int bank)
{
  cab_io_w16(BASE + 2 * R_BANK, uint16_t(bank));
}
uint16_t Get(int reg)
{
  return cab_io_r16(BASE + 2 * uint32_t(reg));
}
void Put(int reg, uint16_t value)
{
  cab_io_w16(BASE + 2 * uint32_t(reg), value);
}
// The interrupt register's two bytes apart: a status write acknowledges, the mask is kept.
void Acknowledge(uint8_t bits)
{
  cab_io_w8(BASE + 2 * R_INT, bits);
}
void SetMask(uint8_t mask)
{
  cab_io_w8(BASE + 2 * R_INT + 2, mask);
}

// MMU commands complete at once on this chip, but its busy bit is still honoured: after ten
// polls the MMU is reset.
bool MmuWait()
{
  for (int i = 0; i < MMU_POLLS; i++)
  {
    if (!(Get(R_MMU) & MMU_BUSY))
      return true;
    s_dev.stats.mmu_waits++;
  }
  s_dev.stats.mmu_timeouts++;
  Put(R_MMU, MMU_RESET);
  return false;
}
void Mmu(uint16_t command)
{
  MmuWait();
  Put(R_MMU, command);
}

uint32_t Now()
{
  return cab_cp0_r(CAB_CP0_COUNT);
}

void WriteStation()
{
  Bank(1);
  for (int i = 0; i < 6; i += 2)
    Put(R_IA + i, uint16_t(s_dev.station[i] | s_dev.station[i + 1] << 8));
}
void WriteMulticast()
{
  Bank(3);
  for (int i = 0; i < 8; i += 2)
    Put(R_MT + i, uint16_t(s_dev.multicast[i] | s_dev.multicast[i + 1] << 8));
}

// The chip from its reset: control registers, station address, multicast table, MMU.
void ChipInit()
{
  Bank(0);
  Put(R_RCR, RCR_RESET);
  Put(R_RCR, 0);
  Put(R_TCR, START_TCR);
  Put(R_RCR, START_RCR);
  Bank(1);
  Put(R_CONFIG, START_CONFIG);
  Put(R_CONTROL, START_CONTROL);
  WriteStation();
  WriteMulticast();
  Bank(2);
  Mmu(MMU_RESET);
  for (TxSlot& s : s_dev.ring)
    s.released = true; // the reset freed their packets
  s_dev.mask = INT_MASK;
  SetMask(INT_MASK);
  Bank(0);
  s_dev.link = (Get(R_EPH) & EPH_LINK_OK) != 0;
  Bank(2);
}

// ---- endpoints ----

NetEndpoint* Lookup(uint32_t id)
{
  const uint32_t slot = id & 0xF;
  if ((id >> 28) != 0xF || slot >= uint32_t(NET_ENDPOINTS) || !s_dev.up)
    return nullptr;
  NetEndpoint* e = &s_dev.endpoints[slot];
  return e->id && (e->id & 0x3FF) == (id & 0x3FF) ? e : nullptr;
}

void PeekRange()
{
  s_dev.peek_lo = 0x7FFF;
  s_dev.peek_hi = 0;
  for (const NetEndpoint& e : s_dev.endpoints)
    if (e.id && e.header_length > 0)
    {
      s_dev.peek_lo = e.header_offset < s_dev.peek_lo ? e.header_offset : s_dev.peek_lo;
      const int end = e.header_offset + e.header_length;
      s_dev.peek_hi = end > s_dev.peek_hi ? end : s_dev.peek_hi;
    }
  s_dev.peek_valid = s_dev.peek_hi > s_dev.peek_lo && s_dev.peek_hi - s_dev.peek_lo <= PEEK_MAX;
}

// ---- the pool ----

NetBuf* Take()
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  NetBuf* b = s_pool.head.get();
  if (b)
  {
    s_pool.head = b->next;
    if (!s_pool.head)
      s_pool.tail = nullptr;
    s_pool.free--;
    b->next = nullptr;
    b->length = 0;
    b->offset = 0;
    b->flags = NET_BUF_POOL;
    libc::memset(b->data, 0, sizeof b->data);
  }
  CabIntLevelSet(level);
  return b;
}

// ---- transmission ----

// The frame's bytes into the packet through the data register, two at a time.
class Writer
{
public:
  void Byte(uint8_t b)
  {
    if (m_have)
    {
      cab_io_w16(BASE + 2 * R_DATA, uint16_t(m_low | b << 8));
      m_have = false;
    }
    else
    {
      m_low = b;
      m_have = true;
    }
  }
  void Bytes(const uint8_t* p, size_t n)
  {
    for (size_t i = 0; i < n; i++)
      Byte(p[i]);
  }
  // The control word: after an odd byte its control byte says so.
  void End()
  {
    if (m_have)
      cab_io_w16(BASE + 2 * R_DATA, uint16_t(m_low | 0x20 << 8));
    else
      cab_io_w16(BASE + 2 * R_DATA, 0);
    m_have = false;
  }

private:
  uint8_t m_low = 0;
  bool m_have = false;
};

int FreeSlot()
{
  for (int i = 0; i < NET_TX_RING; i++)
    if (!s_dev.ring[i].allocated || s_dev.ring[i].released)
      return i;
  return -1;
}

// The chain's length, or -1 when a buffer's data lies outside it or the chain does not end.
// Buffers after the one that brings the sum to 1,600 are not counted.
long ChainLength(const NetBuf* chain)
{
  long total = 0;
  int buffers = 0;
  for (const NetBuf* b = chain; b; b = b->next.get())
  {
    if (++buffers > CHAIN_MAX_BUFFERS || b->offset + b->length > int(sizeof b->data))
      return -1;
    total += b->length;
    if (total >= long(CHAIN_SUM_STOP))
      break;
  }
  return total;
}

// One attempt: 3 sent, else the status that refused it. Interrupts are masked.
uint32_t Transmit(NetBuf* frame, size_t length)
{
  const int slot = FreeSlot();
  if (slot < 0)
    return NET_RING_FULL;
  Bank(2);
  const size_t count = (length & ~size_t(1)) + 6;
  const int pages = int((count + 255) / 256);
  Mmu(uint16_t(MMU_ALLOC | (pages - 1)));
  s_dev.stats.allocations++;
  // The allocation's interrupt: its answer is read here rather than by the action, so the
  // frame is written (or not) before the caller has its chain back.
  uint8_t packet = FIFO_EMPTY;
  for (int i = 0; i < MMU_POLLS && packet == FIFO_EMPTY; i++)
    if (Get(R_INT) & INT_ALLOC)
      packet = uint8_t(Get(R_PNR) >> 8);
  if (packet & FIFO_EMPTY)
    return NET_BUSY;
  Put(R_PNR, packet);
  Put(R_POINTER, PTR_TX);
  cab_io_w16(BASE + 2 * R_DATA, uint16_t(length & 1 ? length + 5 : length + 6));
  Writer w;
  size_t left = length;
  for (const NetBuf* b = frame; b && left; b = b->next.get())
  {
    const size_t n = b->length < left ? b->length : left;
    w.Bytes(b->data + b->offset, n);
    left -= n;
  }
  w.End();
  Mmu(MMU_ENQUEUE);
  s_dev.ring[slot] = {true, false, Now(), packet};
  s_dev.stats.sent++;
  return NET_SENT;
}

// The transmitter after the link was lost: its queues emptied, the ring's packets released.
void ResetTransmitter()
{
  Bank(2);
  Mmu(MMU_TX_RESET);
  for (TxSlot& s : s_dev.ring)
    if (s.allocated && !s.released)
    {
      Put(R_PNR, s.packet);
      Mmu(MMU_RELEASE);
      s.released = true;
    }
}

// ---- reception ----

void Read(int offset, uint8_t* out, int n)
{
  Put(R_POINTER, uint16_t(PTR_RX | ((4 + offset) & 0x7FF)));
  for (int i = 0; i < n; i++)
    out[i] = cab_io_r8(BASE + 2 * R_DATA);
}

// Copies frame bytes [start, start + n) into the chain, cut to what the chain holds; returns
// the bytes copied.
uint32_t CopyInto(NetBuf* chain, int start, int n)
{
  uint32_t copied = 0;
  Put(R_POINTER, uint16_t(PTR_RX | ((4 + start) & 0x7FF)));
  for (NetBuf* b = chain; b && n > 0; b = b->next.get())
  {
    const int room = b->size < 256 ? b->size : 256;
    const int k = n < room ? n : room;
    for (int i = 0; i < k; i++)
      b->data[i] = cab_io_r8(BASE + 2 * R_DATA);
    b->offset = 0;
    b->length = uint16_t(k);
    b->flags |= NET_BUF_RX;
    n -= k;
    copied += uint32_t(k);
  }
  return copied;
}

void CountLength(uint32_t length)
{
  const uint32_t bin = length < 128 ? 0 : 1 + (length - 128) / 256;
  s_dev.stats.by_length[bin < 7 ? bin : 6]++;
}

void ReceiveOne()
{
  Put(R_POINTER, PTR_RX);
  const uint16_t status = cab_io_r16(BASE + 2 * R_DATA);
  const uint16_t count = cab_io_r16(BASE + 2 * R_DATA) & 0x7FF;
  const int length = count - ((status & RX_ODD) ? 5 : 6);
  if (count < 6 || length > NET_FRAME_MAX)
    s_dev.stats.bad_count++;
  else if (status & RX_ERRORS)
  {
    s_dev.stats.alignment += (status & 0x8000) != 0;
    s_dev.stats.bad_crc += (status & 0x2000) != 0;
    s_dev.stats.too_long += (status & 0x0800) != 0;
    s_dev.stats.too_short += (status & 0x0400) != 0;
  }
  else
  {
    if (status & RX_BROADCAST)
      s_dev.stats.broadcast++;
    else if (status & RX_MULTICAST)
      s_dev.stats.multicast++;
    else
      s_dev.stats.unicast++;
    CountLength(uint32_t(length));
    uint8_t common[PEEK_MAX];
    const int lo = s_dev.peek_lo, hi = s_dev.peek_hi < length ? s_dev.peek_hi : length;
    const bool peeked = s_dev.peek_valid && hi > lo;
    if (peeked)
      Read(lo, common, hi - lo);
    for (NetEndpoint& e : s_dev.endpoints)
    {
      if (!e.id || !(e.flags & NET_EP_PEEK) || !e.callback)
        continue;
      uint8_t own[PEEK_MAX];
      const uint8_t* header = nullptr;
      const int end = e.header_offset + e.header_length;
      if (e.header_length > 0 && end <= length)
      {
        if (peeked && e.header_offset >= lo && end <= hi)
          header = common + (e.header_offset - lo);
        else if (e.header_length <= PEEK_MAX)
        {
          Read(e.header_offset, own, e.header_length);
          header = own;
        }
      }
      NetBuf* chain = nullptr;
      e.offers++;
      const int answer = e.callback.get()(NET_OFFER, &e, status, uint32_t(length), e.header_length,
                                          header, &chain);
      if (answer >= NET_HANDLED)
      {
        e.accepted++;
        break;
      }
      if (answer != NET_TAKE && answer != NET_TAKE_RANGE)
        continue;
      e.accepted++;
      if (!chain)
      {
        e.dropped++;
        break;
      }
      int start = 0, n = length;
      if (answer == NET_TAKE_RANGE)
      {
        // The range is the endpoint's, cut to the frame.
        start = chain->offset < length ? chain->offset : length;
        n = chain->length < length - start ? chain->length : length - start;
      }
      const uint32_t copied = CopyInto(chain, start, n);
      e.taken++;
      if (e.flags & NET_EP_DELIVER)
      {
        s_dev.callbacks++;
        e.callback.get()(NET_DELIVER, &e, status, copied, 0, chain, nullptr);
        s_dev.callbacks--;
      }
      break;
    }
  }
  // Every taken frame was copied out, so its pages go back at once.
  MmuWait();
  Put(R_MMU, MMU_REMOVE_RELEASE);
}

void TransmitDone()
{
  for (int guard = 0; guard < 64; guard++)
  {
    const uint8_t packet = uint8_t(Get(R_FIFO));
    if (packet & FIFO_EMPTY)
      break;
    Put(R_PNR, packet);
    Put(R_POINTER, 0x2000); // read the status word the chip left
    const uint16_t eph = cab_io_r16(BASE + 2 * R_DATA);
    s_dev.stats.tx_failed += !(eph & EPH_TX_OK);
    for (TxSlot& s : s_dev.ring)
      if (s.allocated && !s.released && s.packet == packet)
        s.released = true;
    Mmu(MMU_RELEASE);
    Acknowledge(INT_TX);
  }
}

void Eph()
{
  s_dev.stats.eph++;
  Bank(0);
  const uint16_t eph = Get(R_EPH);
  static const uint16_t BITS[5] = {0x8000, 0x0020, 0x0400, 0x0200, 0x0010};
  for (int i = 0; i < 5; i++)
    s_dev.stats.tx_errors[i] += (eph & BITS[i]) != 0;
  const uint16_t collisions = Get(R_COUNTER);
  for (int i = 0; i < 4; i++)
    s_dev.stats.collisions[i] += (collisions >> (4 * i)) & 0xF;
  const bool link = (eph & EPH_LINK_OK) != 0;
  if (!link && s_dev.link)
  {
    s_dev.link = false;
    ResetTransmitter();
    Say("SMC0: link lost");
  }
  else if (link && !s_dev.link)
  {
    ChipInit();
    Say("SMC0: link back");
  }
  // The chip keeps its EPH interrupt until the control register is written again.
  Bank(1);
  const uint16_t control = Get(R_CONTROL);
  Put(R_CONTROL, uint16_t(control & ~CTL_LE));
  Put(R_CONTROL, control);
  Bank(2);
}

void Interrupt()
{
  s_dev.saved_bank = uint8_t(Get(R_BANK) & 3);
  Bank(2);
  const uint16_t r = Get(R_INT);
  s_dev.status = uint8_t(r);
  SetMask(0);
  s_dev.stats.interrupts++;
  CabActQueue(&s_action);
}
} // namespace

void net_action(uint32_t)
{
  s_dev.busy = true;
  s_dev.stats.actions++;
  Bank(2);
  const uint16_t pointer = Get(R_POINTER);
  for (int pass = 0; pass < 64; pass++)
  {
    const uint8_t pending = uint8_t(Get(R_INT) & s_dev.mask);
    if (!pending)
      break;
    if (pending & INT_OVERRUN)
    {
      s_dev.stats.overruns++;
      Acknowledge(INT_OVERRUN);
      Bank(0);
      Put(R_RCR, START_RCR);
      Bank(2);
    }
    if (pending & INT_EPH)
      Eph();
    if (pending & (INT_RCV | INT_ERCV))
    {
      s_dev.stats.rx_interrupts++;
      for (int i = 0; i < 32 && !(Get(R_FIFO) >> 8 & FIFO_EMPTY); i++)
        ReceiveOne();
      Acknowledge(INT_ERCV);
    }
    if (pending & INT_TX)
    {
      s_dev.stats.tx_interrupts++;
      TransmitDone();
    }
    if (pending & INT_TX_EMPTY)
      Acknowledge(INT_TX_EMPTY);
  }
  Put(R_POINTER, pointer);
  SetMask(s_dev.mask);
  Bank(s_dev.saved_bank);
  s_dev.busy = false;
}

uint32_t net_init(void* area, uint32_t size, void (*handler)(uint32_t), uint32_t arg)
{
  if (s_dev.up)
    net_stop();
  libc::memset(&s_dev, 0, sizeof s_dev);
  s_pool = {};
  auto* bufs = static_cast<NetBuf*>(area);
  const uint32_t n = area ? size / sizeof(NetBuf) : 0;
  for (uint32_t i = 0; i < n; i++)
  {
    NetBuf* b = &bufs[i];
    b->next = nullptr;
    b->pool = &s_pool;
    b->size = sizeof b->data;
    b->length = b->offset = 0;
    b->flags = NET_BUF_POOL | NET_BUF_FREE;
    if (s_pool.tail)
      s_pool.tail->next = b;
    else
      s_pool.head = b;
    s_pool.tail = b;
  }
  s_pool.count = s_pool.free = n;
  // The station: the fixed prefix and the cabinet's 20-bit number.
  const uint32_t number = cab_io_r32(CABINET_NUMBER) & 0xFFFFF;
  const uint8_t station[6] = {VENDOR[0],
                              VENDOR[1],
                              VENDOR[2],
                              uint8_t(0x80 | (number >> 16 & 0xF)),
                              uint8_t(number >> 8),
                              uint8_t(number)};
  libc::memcpy(s_dev.station, station, 6);
  s_dev.peek_lo = 0;
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  Bank(3);
  const bool present = (Get(R_BANK) >> 8) == 0x33;
  s_dev.up = present;
  uint32_t bits = 0;
  if (present)
  {
    ChipInit();
    s_dev.ready = n > 0;
    bits = s_dev.ready ? 2 : 1;
    s_action.routine = handler ? handler : net_action;
    s_action.param = arg;
    CabVecSet(CAB_VEC_NET, Interrupt);
  }
  CabIntLevelSet(level);
  return bits;
}

void net_stop()
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  if (s_dev.up)
  {
    CabVecSet(CAB_VEC_NET, static_cast<CabVecFn>(nullptr));
    Bank(2);
    SetMask(0);
    Mmu(MMU_RESET);
    Bank(0);
    Put(R_RCR, 0);
    Put(R_TCR, 0);
    Bank(2);
  }
  s_dev.up = false;
  for (NetEndpoint& e : s_dev.endpoints)
    e = {};
  s_pool = {};
  CabIntLevelSet(level);
}

uint32_t net_open(const char* device, NetCallback callback, uint32_t flags, int header_length,
                  int header_offset)
{
  if (!s_dev.up || !device || libc::strcmp(device, "SMC0") != 0 || header_length < 0 ||
      header_offset < 0 || header_length > 0x7FFF || header_offset > 0x7FFF)
    return 0;
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  uint32_t id = 0;
  for (int slot = 0; slot < NET_ENDPOINTS; slot++)
  {
    NetEndpoint& e = s_dev.endpoints[slot];
    if (e.id)
      continue;
    e = {};
    s_dev.sequence = uint16_t((s_dev.sequence + 1) & 0x3F);
    id = 0xF0000000u | uint32_t(s_dev.sequence) << 4 | uint32_t(slot);
    e.id = id;
    e.callback = callback;
    e.flags = flags;
    e.header_length = uint16_t(header_length);
    e.header_offset = uint16_t(header_offset);
    PeekRange();
    break;
  }
  CabIntLevelSet(level);
  return id;
}

uint32_t net_close(uint32_t id)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  NetEndpoint* e = Lookup(id);
  if (e)
  {
    *e = {};
    PeekRange();
  }
  CabIntLevelSet(level);
  return e ? 0u : uint32_t(NET_BAD_ID);
}

uint32_t net_getbuf(NetBuf** out, uint32_t, uint32_t)
{
  NetBuf* b = Take();
  if (out)
    *out = b;
  return b ? 1u : uint32_t(NET_NO_BUFFER);
}

uint32_t net_freebuf(NetBuf* chain, uint32_t)
{
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  for (int guard = 0; chain && guard <= CHAIN_MAX_BUFFERS; guard++)
  {
    NetBuf* next = chain->next.get();
    // A buffer of another pool, or one already free, is left alone rather than linked twice.
    if (chain->pool.get() == &s_pool && !(chain->flags & NET_BUF_FREE))
    {
      chain->next = nullptr;
      chain->flags = NET_BUF_POOL | NET_BUF_FREE;
      if (s_pool.tail)
        s_pool.tail->next = chain;
      else
        s_pool.head = chain;
      s_pool.tail = chain;
      s_pool.free++;
    }
    chain = next;
  }
  CabIntLevelSet(level);
  return 1;
}

uint32_t net_send(uint32_t id, const uint8_t destination[6], NetBuf* chain, uint32_t flags)
{
  NetEndpoint* e = Lookup(id);
  if (!e || !destination)
    return NET_BAD_ID;
  const bool raw = (e->flags & NET_EP_RAW) != 0;
  const size_t header = raw ? NET_RAW_HEADER : NET_HEADER;
  const long data = ChainLength(chain);
  if (data < 0 || header + size_t(data) > NET_MTU)
    return NET_TOO_LONG;
  NetBuf* head = Take();
  if (!head)
    return NET_NO_BUFFER;
  libc::memcpy(head->data, destination, 6);
  libc::memcpy(head->data + 6, s_dev.station, 6);
  if (!raw)
  {
    head->data[12] = 0x55;
    head->data[13] = 0x8F;
  }
  head->length = uint16_t(header);
  head->next = chain;
  uint32_t result = NET_BUSY;
  for (int tries = 0; tries < SEND_TRIES; tries++)
  {
    const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
    // An endpoint's callback sends from inside the action (a reply): that is no interleaving.
    const bool busy = s_dev.busy && !s_dev.callbacks;
    result = busy ? NET_BUSY : Transmit(head, header + size_t(data));
    CabIntLevelSet(level);
    if (result != NET_BUSY || !(flags & 4) || s_dev.busy)
      break;
    if ((e->flags & (NET_EP_WAIT | NET_EP_NO_WAIT)) == NET_EP_WAIT && e->callback)
      e->callback.get()(NET_WAIT, e, result, 0, 0, nullptr, nullptr);
    CabIdle();
  }
  if (result == NET_SENT)
    e->sends++;
  // The caller's chain is its own again; only the header buffer is the layer's.
  head->next = nullptr;
  net_freebuf(head, 0);
  return result;
}

uint32_t net_ioctl(uint32_t id, int command, uint32_t value, bool on)
{
  NetEndpoint* e = Lookup(id);
  if (!e)
    return NET_BAD_ID;
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  uint32_t result = 1;
  switch (command)
  {
  case 1:
    e->flags = on ? (e->flags | value) : (e->flags & ~value);
    break;
  case 2:
    if (value < 64)
    {
      s_dev.multicast[value / 8] = uint8_t(on ? s_dev.multicast[value / 8] | 1 << (value % 8)
                                              : s_dev.multicast[value / 8] & ~(1 << (value % 8)));
      WriteMulticast();
    }
    else
      result = 0;
    break;
  case 3:
  case 4:
  {
    // The transmit (3) and receive (4) controls: set or clear the bits of `value`.
    Bank(0);
    const int reg = command == 3 ? R_TCR : R_RCR;
    const uint16_t v = Get(reg);
    Put(reg, uint16_t(on ? v | value : v & ~value));
    if (command == 3 && (value & 0x2000) && !on)
      ChipInit();
    break;
  }
  case 5:
  {
    Bank(0);
    const uint16_t v = Get(R_RCR) & ~0x0006;
    Put(R_RCR, uint16_t(v | (value & 0x0006)));
    break;
  }
  default:
    result = 0;
    break;
  }
  Bank(2);
  CabIntLevelSet(level);
  return result;
}

int net_hash(const uint8_t address[6])
{
  // The ethernet CRC-32 of the address; the chip takes the top six bits, reflected.
  uint32_t crc = 0xFFFFFFFF;
  for (int i = 0; i < 6; i++)
  {
    uint8_t b = address[i];
    for (int k = 0; k < 8; k++, b >>= 1)
    {
      const bool bit = ((crc >> 31) ^ (b & 1)) != 0;
      crc <<= 1;
      if (bit)
        crc ^= 0x04C11DB7;
    }
  }
  int h = 0;
  for (int k = 0; k < 6; k++)
    h |= int((crc >> (31 - k)) & 1) << (5 - k);
  return h;
}

uint32_t net_join_group(uint32_t id, int n, uint8_t address_out[6])
{
  if (!Lookup(id) || n < 0 || n >= NET_GROUPS)
    return NET_BAD_ID;
  uint8_t a[6];
  libc::memcpy(a, GROUP_BASE, 6);
  a[5] = uint8_t(a[5] + n);
  const int h = net_hash(a);
  s_dev.group_hash[n] = uint8_t(h);
  s_dev.groups[n] = true;
  net_ioctl(id, 2, uint32_t(h), true);
  if (address_out)
    libc::memcpy(address_out, a, 6);
  return 1;
}

uint32_t net_leave_group(uint32_t id, int n, const uint8_t address[6])
{
  if (!Lookup(id) || n < 0 || n >= NET_GROUPS || !address)
    return NET_BAD_ID;
  uint8_t a[6];
  libc::memcpy(a, GROUP_BASE, 6);
  a[5] = uint8_t(a[5] + n);
  if (libc::memcmp(a, address, 6) != 0)
    return NET_BAD_ID;
  s_dev.groups[n] = false;
  // Another joined group may share the hash bit.
  bool shared = false;
  for (int g = 0; g < NET_GROUPS; g++)
    shared = shared || (s_dev.groups[g] && s_dev.group_hash[g] == s_dev.group_hash[n]);
  if (!shared)
    net_ioctl(id, 2, s_dev.group_hash[n], false);
  return 1;
}

NetEndpoint* net_endpoint(uint32_t id)
{
  return Lookup(id);
}

const NetStats* net_stats()
{
  return &s_dev.stats;
}

const uint8_t* net_station()
{
  return s_dev.station;
}

bool net_link_up()
{
  if (!s_dev.up)
    return false;
  const uint32_t level = CabIntLevelSet(CAB_LEVEL_OFF);
  const uint8_t bank = uint8_t(Get(R_BANK) & 3);
  Bank(0);
  const bool link = (Get(R_EPH) & EPH_LINK_OK) != 0;
  Bank(bank);
  CabIntLevelSet(level);
  return link;
}

uint32_t net_free_buffers()
{
  return s_pool.free;
}

void net_text_hook()
{
  s_say = cab_board_message;
}
