// net_chip.h -- the board's ethernet controller at 0xB6C00000: four banks of 16-bit registers,
// a packet memory of 256-byte pages handed out by an MMU by packet number, the transmit and
// receive FIFOs, the address filter with its multicast hash, loopback, and the interrupt on
// level 6 through the board's 0xB7300000 bit 0x02 (docs/board.md, "Ethernet controller").
//
// The far end is the segment's: frames the chip sends go to `transmit`, frames from the
// segment come in through Receive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/mmio.h"

namespace board
{
constexpr uint32_t NET_BASE = 0x16C00000; // physical; register r of the bank at + 2r
constexpr uint32_t NET_WINDOW = 0x20;
constexpr int NET_PAGE = 256, NET_PAGES = 24, NET_PACKET_PAGES = 8;
constexpr size_t NET_FRAME_MIN = 60, NET_FRAME_MAX = 1518; // without the check sequence
constexpr size_t NET_HEADER = 14;

// Interrupt status and mask bits.
constexpr uint8_t NET_INT_RCV = 0x01, NET_INT_TX = 0x02, NET_INT_TX_EMPTY = 0x04,
                  NET_INT_ALLOC = 0x08, NET_INT_RX_OVRN = 0x10, NET_INT_EPH = 0x20,
                  NET_INT_ERCV = 0x40;
// Transmit control, receive control, control and EPH status bits the model acts on.
constexpr uint16_t NET_TCR_TXENA = 0x0001, NET_TCR_LOOP = 0x0002, NET_TCR_PAD = 0x0080,
                   NET_TCR_EPH_LOOP = 0x2000;
constexpr uint16_t NET_RCR_PRMS = 0x0002, NET_RCR_ALMUL = 0x0004, NET_RCR_RXEN = 0x0100,
                   NET_RCR_SOFT_RST = 0x8000;
constexpr uint16_t NET_CTL_TE = 0x0020, NET_CTL_LE = 0x0080;
constexpr uint16_t NET_EPH_TX_SUC = 0x0001, NET_EPH_LOST_CARR = 0x0400, NET_EPH_LINK_OK = 0x4000;
// Receive status word bits.
constexpr uint16_t NET_RX_MULTICAST = 0x0001, NET_RX_TOO_SHORT = 0x0400, NET_RX_TOO_LONG = 0x0800,
                   NET_RX_ODD = 0x1000, NET_RX_BROADCAST = 0x4000;
// Pointer register bits.
constexpr uint16_t NET_PTR_READ = 0x2000, NET_PTR_AUTOINC = 0x4000, NET_PTR_RCV = 0x8000;
constexpr uint16_t NET_REVISION = 0x3391;
// A 10 Mb/s line: 800 ns a byte, and the preamble and gap's 20 bytes a frame.
constexpr uint64_t NET_BYTE_NS = 800, NET_FRAME_OVERHEAD = 20;

// The bit of the 64-bit multicast table a destination address selects: the top six bits of
// the ethernet CRC-32 of its six bytes (docs/board.md).
int NetMulticastHash(const uint8_t address[6]);

class NetChip final : public Device
{
public:
  explicit NetChip(Board& board);

  bool Read(uint32_t addr, uint32_t& value) override;
  bool ReadLanes(uint32_t addr, uint32_t lanes, uint32_t& value) override;
  bool Write(uint32_t addr, uint32_t value, uint32_t lanes) override;

  // A frame from the segment (destination first, no check sequence). False when the frame was
  // not taken: filtered out, the receiver off, or no pages (an overrun).
  bool Receive(const uint8_t* frame, size_t size);
  // Where transmitted frames go (unless looped back), with the link up.
  std::function<void(const uint8_t* frame, size_t size)> transmit;
  // The cable: down, the EPH status loses link OK and frames sent are lost.
  void SetLink(bool up);

  struct Counts
  {
    uint64_t sent, received, filtered, overruns, lost;
  };
  const Counts& counts() const { return m_counts; }
  int FreePages() const;

private:
  struct Packet
  {
    bool used = false;
    int pages = 0;
    std::array<uint8_t, NET_PACKET_PAGES * NET_PAGE> bytes{};
  };

  uint16_t ReadRegister(int reg);
  void WriteRegister(int reg, uint16_t value, uint16_t mask);
  void Command(uint16_t command);
  int Allocate(int pages);
  // Every packet free, the FIFOs empty, no frame on the wire: power-on and command 0x40.
  void ResetMmu();
  void Release(int packet);
  int PointerPacket() const;
  // Byte i of the data register's access, in the packet the pointer selects (null: none).
  uint8_t* DataAt(int i);
  void Advance(int bytes);
  uint32_t DataRead(int bytes);
  void DataWrite(uint32_t value, int bytes);
  void StartTransmit();
  void Transmitted();
  void Deliver(const uint8_t* frame, size_t size);
  void Reset();
  void Update();

  Board& m_board;
  int m_bank = 0;
  uint16_t m_tcr = 0, m_eph = 0, m_rcr = 0, m_counter = 0, m_mcr = 0;
  uint16_t m_config = 0, m_base = 0, m_general = 0, m_control = 0;
  std::array<uint8_t, 6> m_address{};
  std::array<uint8_t, 8> m_multicast{};
  uint16_t m_mgmt = 0, m_ercv = 0;
  uint8_t m_pnr = 0, m_arr = 0x80;
  uint16_t m_pointer = 0;
  uint8_t m_status = 0, m_mask = 0;
  bool m_link = true;
  std::array<Packet, NET_PAGES> m_packets{};
  std::deque<uint8_t> m_tx_fifo, m_tx_done, m_rx_fifo;
  bool m_sending = false;
  std::vector<uint8_t> m_frame; // the frame on the wire
  Board::EventId m_tx_event = 0;
  Counts m_counts{};
};
} // namespace board
