// sysctl.cpp -- the system controller's register table, timers, DMA channel 0 and PCI space.
#include "board/devices/sysctl.h"

#include <algorithm>

namespace board
{
namespace
{
// The decode and timing words the boot's cold start writes: kept, with no effect here.
constexpr uint32_t DECODE_WORDS[] = {0x008, 0x010, 0x018, 0x020, 0x028, 0x030, 0x038, 0x040, 0x048,
                                     0x050, 0x058, 0x060, 0x400, 0x404, 0x408, 0x40C, 0x410, 0x414,
                                     0x418, 0x41C, 0x420, 0x424, 0x428, 0x42C, 0x430, 0x434, 0x438,
                                     0x43C, 0x448, 0x44C, 0x45C, 0x460, 0x464, 0x468};
// Counts are 24 bits wide, so the longest is 16,777,215.
constexpr uint32_t TIMER_MASK = 0x00FFFFFF;

// Ours: a vendor number for the bridge and the IDE function.
constexpr uint16_t VENDOR_BOARD = 0x0CAB;
constexpr uint16_t VENDOR_GRAPHICS = 0x121A;

// Configuration bytes are little-endian: 0x121A is stored as 0x1A, then 0x12.
void Put16(std::array<uint8_t, 256>& c, uint32_t at, uint16_t v)
{
  c[at] = uint8_t(v);
  c[at + 1] = uint8_t(v >> 8);
}
void Put32(std::array<uint8_t, 256>& c, uint32_t at, uint32_t v)
{
  Put16(c, at, uint16_t(v));
  Put16(c, at + 2, uint16_t(v >> 16));
}
uint32_t Get32(const std::array<uint8_t, 256>& c, uint32_t at)
{
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
  // would shift into the sign.
  return uint32_t(c[at]) | uint32_t(c[at + 1]) << 8 | uint32_t(c[at + 2]) << 16 |
         uint32_t(c[at + 3]) << 24;
}
// Identity, class and header type: no write changes them.
bool ReadOnlyByte(uint32_t offset)
{
  return offset < 4 || (offset >= 8 && offset < 12) || offset == 0x0E;
}
} // namespace

// The handlers capture this object's address, so it must not move while the table or the window
// can call them.
SysCtl::SysCtl(Board& board) : m_board(board), m_table(board, "system controller")
{
  for (size_t i = 0; i < std::size(DECODE_WORDS); i++)
    m_table.AddStorage(SYSCTL_BASE + DECODE_WORDS[i], "cold-start word", &m_decode[i]);
  m_table.AddStorage(SYSCTL_BASE + 0xC00, "interrupt configuration", &m_int_config[0]);
  m_table.AddStorage(SYSCTL_BASE + 0xC04, "interrupt configuration", &m_int_config[1]);
  m_table.AddStorage(SYSCTL_BASE + 0xC28, "interrupt configuration", &m_int_config[2]);
  m_table.Add({SC_INT_CAUSE, "interrupt cause", [this] { return m_cause; },
               [this](uint32_t v, uint32_t lanes)
               {
                 // Writing 0 to a bit clears its cause, and a 1 or an unwritten lane keeps it:
                 // with 0x900 pending, a full write of 0xFFFFFEFF leaves 0x800.
                 m_cause &= v | ~lanes;
                 UpdateLevel();
               }});
  m_table.Add({SC_INT_MASK, "interrupt mask", [this] { return m_mask; },
               [this](uint32_t v, uint32_t lanes)
               {
                 // A cause that is already pending raises the level as soon as its mask bit is
                 // set.
                 m_mask = MergeLanes(m_mask, v, lanes);
                 UpdateLevel();
               }});
  for (int n = 0; n < 4; n++)
    m_table.Add({SC_TIMER0 + 4 * uint32_t(n), "timer count", [this, n] { return TimerValue(n); },
                 [this, n](uint32_t v, uint32_t lanes)
                 {
                   Timer& t = m_timers[size_t(n)];
                   // The held value follows the reload, so a stopped timer reads back its new
                   // count at once.
                   t.reload = MergeLanes(t.reload, v, lanes) & TIMER_MASK;
                   t.held = t.reload;
                   if (t.enabled)
                     StartTimer(n); // a new count restarts a running timer
                 }});
  m_table.Add({SC_TIMER_CONTROL, "timer control", [this] { return m_timer_control; },
               [this](uint32_t v, uint32_t lanes)
               { WriteTimerControl(MergeLanes(m_timer_control, v, lanes) & 0xFF); }});
  m_table.AddStorage(SC_DMA0_COUNT, "DMA 0 byte count", &m_dma_count);
  m_table.AddStorage(SC_DMA0_SOURCE, "DMA 0 source", &m_dma_source);
  m_table.AddStorage(SC_DMA0_DEST, "DMA 0 destination", &m_dma_dest);
  m_table.Add({SC_DMA0_CONTROL, "DMA 0 control", [this] { return m_dma_control; },
               [this](uint32_t v, uint32_t lanes)
               {
                 const bool was = m_dma_control & DMA_ENABLE;
                 m_dma_control = MergeLanes(m_dma_control, v, lanes);
                 // Only enable going from 0 to 1 starts a transfer; writing the control again
                 // while one is pending does not schedule another.
                 if ((m_dma_control & DMA_ENABLE) && !was)
                   StartDma();
               }});
  m_table.AddStorage(SC_PCI_ADDRESS, "PCI configuration address", &m_pci_address);
  m_table.Add({SC_PCI_DATA, "PCI configuration data", [this] { return PciRead(); },
               [this](uint32_t v, uint32_t lanes) { PciWrite(v, lanes); }});

  PciFunction& bridge = m_pci[PCI_DEVICE_BRIDGE];
  bridge.present = true;
  Put16(bridge.config, 0, VENDOR_BOARD);
  Put16(bridge.config, 2, 0x0001);
  // The low byte is the revision, and the three above it are the class code.
  Put32(bridge.config, 8, 0x06000001); // host bridge
  PciFunction& graphics = m_pci[PCI_DEVICE_GRAPHICS];
  graphics.present = true;
  Put16(graphics.config, 0, VENDOR_GRAPHICS);
  Put16(graphics.config, 2, 0x0001);
  Put32(graphics.config, 8, 0x04000002); // multimedia video
  // As the boot ROM leaves it: the window at 0x08000000 with memory space on.
  Put16(graphics.config, 4, 0x0002);
  // Put32 writes the bytes directly, so neither the read-only rule nor the size mask of PciWrite
  // applies to these starting values.
  Put32(graphics.config, 0x10, GRAPHICS_WINDOW);
  // Software that writes all ones to the base register reads back 0xFF000000; inverted and plus
  // one, that is 0x01000000 bytes.
  graphics.bar0_size_mask = 0xFF000000; // 16 MB
  PciFunction& ide = m_pci[PCI_DEVICE_IDE];
  ide.present = true;
  Put16(ide.config, 0, VENDOR_BOARD);
  Put16(ide.config, 2, 0x0002);
  Put32(ide.config, 8, 0x01018A01); // IDE controller
  board.AddWindow(SYSCTL_BASE, 0x1000, &m_table);
}

// A cause is recorded even while masked and stays until the cause register is written with a 0 in
// its bit.
void SysCtl::Assert(uint32_t bits)
{
  m_cause |= bits;
  UpdateLevel();
}

// The level is worked out from the two registers each time, so every change to either must be
// followed by this call.
void SysCtl::UpdateLevel()
{
  m_board.SetLevel(LEVEL_SYSCTL, (m_cause & m_mask) != 0);
}

// ---- timers ----

uint32_t SysCtl::TimerValue(int n)
{
  const Timer& t = m_timers[size_t(n)];
  // The test for 0 also protects the remainder below from dividing by zero.
  if (!t.enabled || t.reload == 0)
    return t.held;
  m_board.HintChangeAt(m_board.Now());
  const uint64_t elapsed = (m_board.Now() - t.start) / NS_PER_COUNT;
  // A periodic timer counts from reload down to 1 and starts over: with a reload of 100, 250
  // counts after the start it reads 100 - 50 = 50. At an exact multiple it reads 100, not 0.
  if (t.periodic)
    return t.reload - uint32_t(elapsed % t.reload);
  return elapsed >= t.reload ? 0 : t.reload - uint32_t(elapsed);
}

void SysCtl::StartTimer(int n)
{
  Timer& t = m_timers[size_t(n)];
  // The old expiry is cancelled first; otherwise a restarted timer would expire at both the old
  // time and the new one.
  m_board.Cancel(t.event);
  t.event = 0;
  t.start = m_board.Now();
  // A count of 0 schedules nothing; a periodic one would expire again and again with no time
  // passing.
  if (t.reload == 0)
    return;
  t.event = m_board.Schedule(
      t.start + uint64_t(t.reload) * NS_PER_COUNT, [this, n] { Expire(n); },
      Board::Wake::Deferrable);
}

void SysCtl::Expire(int n)
{
  Timer& t = m_timers[size_t(n)];
  // This event has fired, so its number is dropped before a later stop or restart could cancel it.
  t.event = 0;
  Assert(SC_CAUSE_TIMER0 << n);
  if (!t.periodic)
    return; // a one-shot timer reads 0 from here
  // The next period is measured from the last due time and not from now, so a late callback adds
  // no drift.
  t.start += uint64_t(t.reload) * NS_PER_COUNT;
  t.event = m_board.Schedule(
      t.start + uint64_t(t.reload) * NS_PER_COUNT, [this, n] { Expire(n); },
      Board::Wake::Deferrable);
}

void SysCtl::StopTimer(int n)
{
  Timer& t = m_timers[size_t(n)];
  // The count is taken while the timer is still enabled; once it is not, TimerValue returns only
  // the held value. WriteTimerControl therefore clears enabled after this call.
  t.held = TimerValue(n);
  m_board.Cancel(t.event);
  t.event = 0;
}

void SysCtl::WriteTimerControl(uint32_t value)
{
  const uint32_t old = m_timer_control;
  m_timer_control = value;
  for (int n = 0; n < 4; n++)
  {
    Timer& t = m_timers[size_t(n)];
    // Each timer has two bits, enable and then periodic: 0x0C enables timer 1 as periodic and
    // turns the others off.
    const bool enable = value & (1u << (2 * n));
    t.periodic = value & (2u << (2 * n));
    // A timer that is already on keeps its count when the register is written again; only a 0 to 1
    // change starts it.
    if (enable && !(old & (1u << (2 * n))))
    {
      t.enabled = true;
      StartTimer(n);
    }
    else if (!enable && t.enabled)
    {
      StopTimer(n);
      t.enabled = false;
    }
  }
}

// ---- DMA channel 0 ----

void SysCtl::StartDma()
{
  // Part of a word counts as a whole one: 5 bytes move 2 words.
  const uint32_t words = (m_dma_count + 3) / 4;
  // The whole copy happens at the end of its time, at least 1 us on, so a count of 0 still
  // completes and raises its cause. The word count is fixed here, but the addresses are read when
  // the event runs.
  m_board.Schedule(m_board.Now() + std::max<uint64_t>(words * DMA_NS_PER_WORD, NS_PER_US),
                   [this, words]
                   {
                     uint32_t src = m_dma_source, dst = m_dma_dest;
                     for (uint32_t i = 0; i < words; i++)
                     {
                       uint32_t v = 0;
                       // A failed read skips the write, so no made-up word reaches the
                       // destination.
                       if (!m_board.MasterRead(src, v) || !m_board.MasterWrite(dst, v))
                       {
                         m_board.Trace(TRACE_BUS,
                                       "DMA 0 stopped at word %u: 0x%08x -> 0x%08x decodes to "
                                       "nothing",
                                       i, src, dst);
                         break;
                       }
                       // With its hold bit set an address stays put, so every word goes through
                       // the same location.
                       if (!(m_dma_control & DMA_SOURCE_HOLD))
                         src += 4;
                       if (!(m_dma_control & DMA_DEST_HOLD))
                         dst += 4;
                     }
                     // The registers end at the next address, or at the word that failed. An early
                     // stop still zeroes the count and raises the cause, just as a full copy does.
                     m_dma_source = src;
                     m_dma_dest = dst;
                     m_dma_count = 0;
                     // Enable must drop here, or the next write that sets it would not be seen as
                     // a change and no transfer would start.
                     m_dma_control &= ~DMA_ENABLE;
                     Assert(SC_CAUSE_DMA0);
                   });
}

// ---- PCI configuration ----

SysCtl::PciFunction* SysCtl::AddressedFunction(uint32_t& offset)
{
  offset = m_pci_address & 0xFC;
  // Bit 31 enables the access, bits 11-15 pick the device and 8-10 the function: 0x80004010 is
  // device 8, function 0, offset 0x10. Only function 0 of a present device answers.
  const uint32_t device = (m_pci_address >> 11) & 0x1F, function = (m_pci_address >> 8) & 7;
  if (!(m_pci_address & 0x80000000) || function != 0 || !m_pci[device].present)
    return nullptr;
  return &m_pci[device];
}

uint32_t SysCtl::PciRead()
{
  uint32_t offset = 0;
  const PciFunction* f = AddressedFunction(offset);
  return f ? Get32(f->config, offset) : 0xFFFFFFFF; // nothing answers
}

void SysCtl::PciWrite(uint32_t value, uint32_t lanes)
{
  uint32_t offset = 0;
  PciFunction* f = AddressedFunction(offset);
  if (!f)
    return;
  // The low address bits cannot be set: a base of 0x08123456 is stored as 0x08000000.
  if (offset == 0x10 && f->bar0_size_mask)
    value &= f->bar0_size_mask; // the window's size shows in the bits a sizing write keeps
  // Each byte is stored on its own, so a write that covers a read-only byte still changes its
  // neighbours.
  for (uint32_t b = 0; b < 4; b++)
    if ((lanes >> (8 * b)) & 0xFF && !ReadOnlyByte(offset + b))
      f->config[offset + b] = uint8_t(value >> (8 * b));
}

bool SysCtl::GraphicsDecoded() const
{
  // The window counts as decoded only with memory space on in the command register and the base at
  // exactly GRAPHICS_WINDOW; a base moved elsewhere turns it off.
  const PciFunction& g = m_pci[PCI_DEVICE_GRAPHICS];
  return (g.config[4] & 2) && Get32(g.config, 0x10) == GRAPHICS_WINDOW;
}

uint8_t SysCtl::PciByte(uint32_t device, uint32_t offset) const
{
  // Reads the stored byte without testing whether the device is present, unlike PciRead; the masks
  // wrap both indexes.
  return m_pci[device & 31].config[offset & 0xFF];
}
} // namespace board
