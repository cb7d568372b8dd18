// net_chip.cpp -- the ethernet controller's registers, MMU, FIFOs, filter and line timing.
#include "board/net/net_chip.h"

#include <cstring>

#include "board/devices/board_regs.h"

namespace board
{
namespace
{
// Register offsets within a bank (even: each is the low half of the word at base + 2r).
enum : int
{
  R_BANK = 0xE,
  // bank 0
  R_TCR = 0x0,
  R_EPH = 0x2,
  R_RCR = 0x4,
  R_COUNTER = 0x6,
  R_MIR = 0x8,
  R_MCR = 0xA,
  // bank 1
  R_CONFIG = 0x0,
  R_BASE = 0x2,
  R_IA0 = 0x4,
  R_IA2 = 0x6,
  R_IA4 = 0x8,
  R_GENERAL = 0xA,
  R_CONTROL = 0xC,
  // bank 2
  R_MMU = 0x0,
  R_PNR = 0x2, // packet number (low byte), allocation result (high byte)
  R_FIFO = 0x4,
  R_POINTER = 0x6,
  R_DATA = 0x8,
  R_INT = 0xC, // status or acknowledge (low byte), mask (high byte)
  // bank 3
  R_MT = 0x0, // 0x0-0x6
  R_MGMT = 0x8,
  R_REVISION = 0xA,
  R_ERCV = 0xC,
};
constexpr uint8_t FIFO_EMPTY = 0x80;
constexpr uint8_t ARR_FAILED = 0x80;
constexpr uint8_t CONTROL_ODD = 0x20;
constexpr uint8_t ACKNOWLEDGED = NET_INT_TX | NET_INT_TX_EMPTY | NET_INT_RX_OVRN | NET_INT_ERCV;

uint32_t Crc32(const uint8_t* bytes, size_t n)
{
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < n; i++)
  {
    crc ^= bytes[i];
    for (int b = 0; b < 8; b++)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}
} // namespace

int NetMulticastHash(const uint8_t address[6])
{
  // The register's top six bits in the order the line sends them: the reflected form's low
  // six, reversed.
  const uint32_t crc = Crc32(address, 6);
  int h = 0;
  for (int b = 0; b < 6; b++)
    h |= int((crc >> b) & 1) << (5 - b);
  return h;
}

NetChip::NetChip(Board& board) : m_board(board)
{
  Reset();
  board.AddWindow(NET_BASE, NET_WINDOW, this);
}

void NetChip::Reset()
{
  m_bank = 0;
  m_tcr = m_rcr = m_counter = m_mcr = 0;
  m_config = 0x20B1;
  m_base = 0x1866;
  m_general = m_control = 0;
  m_mgmt = m_ercv = 0;
  m_multicast.fill(0);
  m_status = NET_INT_TX_EMPTY;
  m_mask = 0;
  m_pointer = 0;
  m_pnr = 0;
  ResetMmu();
  m_eph = m_link ? NET_EPH_LINK_OK : 0;
  Update();
}

void NetChip::ResetMmu()
{
  for (Packet& p : m_packets)
    p.used = false;
  m_tx_fifo.clear();
  m_tx_done.clear();
  m_rx_fifo.clear();
  if (m_sending)
    m_board.Cancel(m_tx_event);
  m_sending = false;
  m_arr = ARR_FAILED;
}

int NetChip::FreePages() const
{
  int used = 0;
  for (const Packet& p : m_packets)
    used += p.used ? p.pages : 0;
  return NET_PAGES - used;
}

void NetChip::Update()
{
  if (m_rx_fifo.empty())
    m_status &= uint8_t(~NET_INT_RCV);
  else
    m_status |= NET_INT_RCV;
  m_board.regs().SetNetPending((m_status & m_mask) != 0);
}

void NetChip::SetLink(bool up)
{
  if (up == m_link)
    return;
  m_link = up;
  m_eph = uint16_t(up ? (m_eph | NET_EPH_LINK_OK) : (m_eph & ~NET_EPH_LINK_OK));
  if (m_control & NET_CTL_LE)
    m_status |= NET_INT_EPH;
  Update();
}

// ---- the bus ----

bool NetChip::Read(uint32_t addr, uint32_t& value)
{
  return ReadLanes(addr, ~0u, value);
}

bool NetChip::ReadLanes(uint32_t addr, uint32_t lanes, uint32_t& value)
{
  const int reg = int((addr - NET_BASE) / 2) & 0xE;
  if (m_bank == 2 && reg == R_DATA)
  {
    // The data register's width is the access's: a byte, a halfword or (DMA) four bytes.
    value = DataRead(lanes == ~0u ? 4 : lanes == 0xFFFF ? 2 : 1);
    return true;
  }
  // The low byte in lane 0 and the high byte in lane 2 (the chip's A0 is the bus's A1).
  const uint16_t r = ReadRegister(reg);
  value = lanes == 0xFF0000u ? uint32_t(r >> 8) << 16 : r;
  return true;
}

bool NetChip::Write(uint32_t addr, uint32_t value, uint32_t lanes)
{
  const int reg = int((addr - NET_BASE) / 2) & 0xE;
  if (m_bank == 2 && reg == R_DATA)
  {
    DataWrite(value, lanes == ~0u ? 4 : lanes == 0xFFFF ? 2 : 1);
    return true;
  }
  uint16_t v = uint16_t(value), mask = 0xFFFF;
  if (lanes == 0xFF)
    mask = 0x00FF;
  else if (lanes == 0xFF0000u)
  {
    v = uint16_t((value >> 16) << 8);
    mask = 0xFF00;
  }
  else if (!(lanes & 0xFFFF))
    return true; // the upper halfword holds no register
  WriteRegister(reg, v, mask);
  return true;
}

uint16_t NetChip::ReadRegister(int reg)
{
  if (reg == R_BANK)
    return uint16_t(0x3300 | m_bank);
  switch (m_bank * 16 + reg)
  {
  case 0 * 16 + R_TCR:
    return m_tcr;
  case 0 * 16 + R_EPH:
    return m_eph;
  case 0 * 16 + R_RCR:
    return m_rcr;
  case 0 * 16 + R_COUNTER:
  {
    const uint16_t c = m_counter;
    m_counter = 0;
    return c;
  }
  case 0 * 16 + R_MIR:
    return uint16_t(FreePages() << 8 | NET_PAGES);
  case 0 * 16 + R_MCR:
    return m_mcr;
  case 1 * 16 + R_CONFIG:
    return m_config;
  case 1 * 16 + R_BASE:
    return m_base;
  case 1 * 16 + R_IA0:
  case 1 * 16 + R_IA2:
  case 1 * 16 + R_IA4:
  {
    const int i = reg - R_IA0;
    return uint16_t(m_address[size_t(i)] | m_address[size_t(i + 1)] << 8);
  }
  case 1 * 16 + R_GENERAL:
    return m_general;
  case 1 * 16 + R_CONTROL:
    return m_control;
  case 2 * 16 + R_MMU:
    return 0; // never busy: commands complete at once
  case 2 * 16 + R_PNR:
    return uint16_t(m_pnr | m_arr << 8);
  case 2 * 16 + R_FIFO:
  {
    const uint8_t tx = m_tx_done.empty() ? FIFO_EMPTY : m_tx_done.front();
    const uint8_t rx = m_rx_fifo.empty() ? FIFO_EMPTY : m_rx_fifo.front();
    return uint16_t(tx | rx << 8);
  }
  case 2 * 16 + R_POINTER:
    return m_pointer;
  case 2 * 16 + R_INT:
    return uint16_t(m_status | m_mask << 8);
  case 3 * 16 + R_MT:
  case 3 * 16 + R_MT + 2:
  case 3 * 16 + R_MT + 4:
  case 3 * 16 + R_MT + 6:
    return uint16_t(m_multicast[size_t(reg)] | m_multicast[size_t(reg + 1)] << 8);
  case 3 * 16 + R_MGMT:
    return m_mgmt;
  case 3 * 16 + R_REVISION:
    return NET_REVISION;
  case 3 * 16 + R_ERCV:
    return m_ercv;
  default:
    return 0;
  }
}

void NetChip::WriteRegister(int reg, uint16_t value, uint16_t mask)
{
  auto merge = [value, mask](uint16_t& r) { r = uint16_t((r & ~mask) | (value & mask)); };
  if (reg == R_BANK)
  {
    if (mask & 0xFF)
      m_bank = value & 3;
    return;
  }
  switch (m_bank * 16 + reg)
  {
  case 0 * 16 + R_TCR:
    merge(m_tcr);
    StartTransmit();
    break;
  case 0 * 16 + R_RCR:
    merge(m_rcr);
    if (m_rcr & NET_RCR_SOFT_RST)
    {
      Reset();
      m_rcr = NET_RCR_SOFT_RST;
    }
    break;
  case 0 * 16 + R_MCR:
    merge(m_mcr);
    break;
  case 1 * 16 + R_CONFIG:
    merge(m_config);
    break;
  case 1 * 16 + R_BASE:
    merge(m_base);
    break;
  case 1 * 16 + R_IA0:
  case 1 * 16 + R_IA2:
  case 1 * 16 + R_IA4:
  {
    const size_t i = size_t(reg - R_IA0);
    if (mask & 0xFF)
      m_address[i] = uint8_t(value);
    if (mask & 0xFF00)
      m_address[i + 1] = uint8_t(value >> 8);
    break;
  }
  case 1 * 16 + R_GENERAL:
    merge(m_general);
    break;
  case 1 * 16 + R_CONTROL:
    // Writing the control register (the driver toggles its link-change enable) is what
    // clears the EPH interrupt, which nothing else acknowledges.
    merge(m_control);
    m_status &= uint8_t(~NET_INT_EPH);
    Update();
    break;
  case 2 * 16 + R_MMU:
    if (mask & 0xFF)
      Command(value & 0xFF);
    break;
  case 2 * 16 + R_PNR:
    if (mask & 0xFF)
      m_pnr = uint8_t(value & 0x3F);
    break;
  case 2 * 16 + R_POINTER:
    merge(m_pointer);
    m_pointer &= 0xE7FF;
    break;
  case 2 * 16 + R_INT:
    if (mask & 0xFF)
    {
      m_status &= uint8_t(~(value & ACKNOWLEDGED));
      // Acknowledging a sent frame takes its packet off the done FIFO; more keep it set.
      if ((value & NET_INT_TX) && !m_tx_done.empty())
        m_tx_done.pop_front();
      if (!m_tx_done.empty())
        m_status |= NET_INT_TX;
    }
    if (mask & 0xFF00)
      m_mask = uint8_t(value >> 8);
    Update();
    break;
  case 3 * 16 + R_MT:
  case 3 * 16 + R_MT + 2:
  case 3 * 16 + R_MT + 4:
  case 3 * 16 + R_MT + 6:
    if (mask & 0xFF)
      m_multicast[size_t(reg)] = uint8_t(value);
    if (mask & 0xFF00)
      m_multicast[size_t(reg + 1)] = uint8_t(value >> 8);
    break;
  case 3 * 16 + R_MGMT:
    merge(m_mgmt);
    break;
  case 3 * 16 + R_ERCV:
    merge(m_ercv);
    break;
  default:
    if (m_board.Tracing(TRACE_REGS))
      m_board.Trace(TRACE_REGS, "ethernet: write 0x%04x to read-only register %d of bank %d", value,
                    reg, m_bank);
    break;
  }
}

// ---- the MMU ----

int NetChip::Allocate(int pages)
{
  if (pages > FreePages())
    return -1;
  for (size_t n = 0; n < m_packets.size(); n++)
    if (!m_packets[n].used)
    {
      m_packets[n].used = true;
      m_packets[n].pages = pages;
      m_packets[n].bytes.fill(0);
      return int(n);
    }
  return -1;
}

void NetChip::Release(int packet)
{
  if (packet >= 0 && packet < NET_PAGES)
    m_packets[size_t(packet)].used = false;
}

void NetChip::Command(uint16_t command)
{
  switch (command & 0xE0)
  {
  case 0x20: // allocate (N + 1) pages for transmission
  {
    m_status &= uint8_t(~NET_INT_ALLOC);
    const int n = Allocate((command & 7) + 1);
    m_arr = n < 0 ? ARR_FAILED : uint8_t(n);
    if (n >= 0)
      m_status |= NET_INT_ALLOC;
    break;
  }
  case 0x40: // reset the MMU: every packet free, the FIFOs empty
    ResetMmu();
    m_status = uint8_t((m_status & ~(NET_INT_ALLOC | NET_INT_TX)) | NET_INT_TX_EMPTY);
    break;
  case 0x60: // remove the top receive frame
  case 0x80: // ... and release its pages
    if (!m_rx_fifo.empty())
    {
      if ((command & 0xE0) == 0x80)
        Release(m_rx_fifo.front());
      m_rx_fifo.pop_front();
    }
    break;
  case 0xA0: // release the packet in PNR
    Release(m_pnr);
    break;
  case 0xC0: // queue the packet in PNR for transmission
    if (m_pnr < NET_PAGES && m_packets[m_pnr].used)
    {
      m_tx_fifo.push_back(m_pnr);
      m_status &= uint8_t(~NET_INT_TX_EMPTY);
      StartTransmit();
    }
    break;
  case 0xE0: // reset the transmit FIFOs
    m_tx_fifo.clear();
    m_tx_done.clear();
    break;
  default:
    break;
  }
  Update();
}

// ---- the data register ----

int NetChip::PointerPacket() const
{
  const int n = (m_pointer & NET_PTR_RCV) ? (m_rx_fifo.empty() ? -1 : m_rx_fifo.front()) : m_pnr;
  return n >= 0 && n < NET_PAGES && m_packets[size_t(n)].used ? n : -1;
}

uint8_t* NetChip::DataAt(int i)
{
  const int n = PointerPacket();
  if (n < 0)
    return nullptr;
  Packet& p = m_packets[size_t(n)];
  // Offsets past the packet's pages wrap inside them.
  return &p.bytes[size_t((m_pointer + i) & 0x7FF) % size_t(p.pages * NET_PAGE)];
}

void NetChip::Advance(int bytes)
{
  if (m_pointer & NET_PTR_AUTOINC)
    m_pointer = uint16_t((m_pointer & ~0x7FF) | ((m_pointer + bytes) & 0x7FF));
}

uint32_t NetChip::DataRead(int bytes)
{
  uint32_t v = 0;
  for (int i = 0; i < bytes; i++)
    if (const uint8_t* b = DataAt(i))
      v |= uint32_t(*b) << (8 * i);
  Advance(bytes);
  return v;
}

void NetChip::DataWrite(uint32_t value, int bytes)
{
  for (int i = 0; i < bytes; i++)
    if (uint8_t* b = DataAt(i))
      *b = uint8_t(value >> (8 * i));
  Advance(bytes);
}

// ---- transmission ----

void NetChip::StartTransmit()
{
  if (m_sending || m_tx_fifo.empty() || !(m_tcr & NET_TCR_TXENA))
    return;
  const Packet& p = m_packets[m_tx_fifo.front()];
  const size_t count = size_t(p.bytes[2] | (p.bytes[3] & 0x07) << 8);
  m_sending = true;
  m_tx_event = m_board.Schedule(m_board.Now() + (count + NET_FRAME_OVERHEAD) * NET_BYTE_NS,
                                [this] { Transmitted(); });
}

void NetChip::Transmitted()
{
  m_sending = false;
  if (m_tx_fifo.empty())
    return;
  const uint8_t n = m_tx_fifo.front();
  m_tx_fifo.pop_front();
  Packet& p = m_packets[n];
  // The frame: byte count at 2 (status, count, data, control), the data from 4, the control
  // byte last with the odd bit saying the byte before it is data.
  const size_t limit = size_t(p.pages * NET_PAGE);
  size_t count = size_t(p.bytes[2] | (p.bytes[3] & 0x07) << 8);
  if (count > limit)
    count = limit; // cut at the packet's last page
  size_t length = count >= 6 ? count - 6 : 0;
  if (count >= 6 && (p.bytes[count - 1] & CONTROL_ODD))
    length++;
  std::vector<uint8_t>& frame = m_frame; // kept from frame to frame: no allocation a frame
  frame.assign(p.bytes.begin() + 4, p.bytes.begin() + 4 + long(length));
  if ((m_tcr & NET_TCR_PAD) && frame.size() < NET_FRAME_MIN)
    frame.resize(NET_FRAME_MIN, 0);
  uint16_t status = NET_EPH_TX_SUC;
  const bool looped = (m_tcr & (NET_TCR_LOOP | NET_TCR_EPH_LOOP)) != 0;
  if (looped)
    Deliver(frame.data(), frame.size());
  else if (m_link)
  {
    m_counts.sent++;
    if (transmit)
      transmit(frame.data(), frame.size());
  }
  else
  {
    status = NET_EPH_LOST_CARR;
    m_counts.lost++;
    if (m_control & NET_CTL_TE)
      m_status |= NET_INT_EPH;
  }
  m_eph = uint16_t((status & ~NET_EPH_LINK_OK) | (m_link ? NET_EPH_LINK_OK : 0));
  p.bytes[0] = uint8_t(m_eph);
  p.bytes[1] = uint8_t(m_eph >> 8);
  m_tx_done.push_back(n);
  m_status |= NET_INT_TX;
  if (m_tx_fifo.empty())
    m_status |= NET_INT_TX_EMPTY;
  Update();
  StartTransmit();
}

// ---- reception ----

bool NetChip::Receive(const uint8_t* frame, size_t size)
{
  if (!m_link)
    return false;
  Deliver(frame, size);
  return true;
}

void NetChip::Deliver(const uint8_t* frame, size_t size)
{
  if (!(m_rcr & NET_RCR_RXEN) || size < NET_HEADER)
  {
    m_counts.filtered++;
    return;
  }
  static const uint8_t BROADCAST[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint16_t status = 0;
  bool take = (m_rcr & NET_RCR_PRMS) != 0;
  if (std::memcmp(frame, BROADCAST, 6) == 0)
  {
    status |= NET_RX_BROADCAST;
    take = true;
  }
  else if (frame[0] & 1)
  {
    status |= NET_RX_MULTICAST;
    const int h = NetMulticastHash(frame);
    take = take || (m_rcr & NET_RCR_ALMUL) || (m_multicast[size_t(h / 8)] >> (h % 8) & 1);
  }
  else
    take = take || std::memcmp(frame, m_address.data(), 6) == 0;
  if (!take)
  {
    m_counts.filtered++;
    return;
  }
  if (size > NET_FRAME_MAX)
  {
    status |= NET_RX_TOO_LONG;
    size = NET_FRAME_MAX;
  }
  if (size < NET_FRAME_MIN)
    status |= NET_RX_TOO_SHORT;
  if (size & 1)
    status |= NET_RX_ODD;
  // Status, count, the data, the control byte (after the odd byte or a pad byte).
  const size_t count = (size & ~size_t(1)) + 6;
  const int pages = int((count + NET_PAGE - 1) / NET_PAGE);
  const int n = pages <= NET_PACKET_PAGES ? Allocate(pages) : -1;
  if (n < 0)
  {
    m_counts.overruns++;
    m_status |= NET_INT_RX_OVRN;
    Update();
    return;
  }
  Packet& p = m_packets[size_t(n)];
  p.bytes[0] = uint8_t(status);
  p.bytes[1] = uint8_t(status >> 8);
  p.bytes[2] = uint8_t(count);
  p.bytes[3] = uint8_t(count >> 8);
  std::memcpy(&p.bytes[4], frame, size);
  p.bytes[count - 1] = (size & 1) ? CONTROL_ODD : 0;
  m_rx_fifo.push_back(uint8_t(n));
  m_counts.received++;
  Update();
}
} // namespace board
