// sysctl.h -- the system controller at 0xAC000000: its cold-start decode registers, the
// interrupt cause and mask (level 2), four timers, DMA channel 0 and the PCI configuration
// space of the board's three functions (docs/board.md).
#pragma once

#include <array>
#include <cstdint>

#include "board/bus/board.h"
#include "board/bus/mmio.h"

namespace board
{
// Physical addresses (the image uses them at 0xA0000000 above).
constexpr uint32_t SYSCTL_BASE = 0x0C000000;
enum SysCtlReg : uint32_t
{
  SC_DMA0_COUNT = SYSCTL_BASE + 0x800,  // bytes to move
  SC_DMA0_SOURCE = SYSCTL_BASE + 0x810, // physical or kseg address
  SC_DMA0_DEST = SYSCTL_BASE + 0x820,
  SC_DMA0_CONTROL = SYSCTL_BASE + 0x840,  // DMA_*
  SC_TIMER0 = SYSCTL_BASE + 0x850,        // timer n at +4n: count (24 bits, 50 MHz, down)
  SC_TIMER2 = SYSCTL_BASE + 0x858,        // the free counter the video timing measures with
  SC_TIMER3 = SYSCTL_BASE + 0x85C,        // the kernel's tick
  SC_TIMER_CONTROL = SYSCTL_BASE + 0x864, // timer n: enable bit 2n, reload bit 2n + 1
  SC_INT_CAUSE = SYSCTL_BASE + 0xC18,     // a write keeps only the bits it has set
  SC_INT_MASK = SYSCTL_BASE + 0xC1C,      // cause AND mask drives level 2
  SC_PCI_ADDRESS = SYSCTL_BASE + 0xCF8,   // bit 31 on, device 15:11, function 10:8, offset 7:2
  SC_PCI_DATA = SYSCTL_BASE + 0xCFC,      // the addressed configuration word
};

// Cause bits.
constexpr uint32_t SC_CAUSE_DMA0 = 0x10;
constexpr uint32_t SC_CAUSE_TIMER0 = 0x100; // timer n: 0x100 << n; the tick (timer 3) is 0x800

// DMA channel 0's control bits.
constexpr uint32_t DMA_SOURCE_HOLD = 0x8; // the source stays put (a device's data port)
constexpr uint32_t DMA_DEST_HOLD = 0x20;  // ... the destination
constexpr uint32_t DMA_INTERRUPT = 0x200; // recorded: completion always sets cause 0x10
constexpr uint32_t DMA_ENABLE = 0x800;    // written 1 starts a transfer; reads 1 until done
constexpr uint64_t DMA_NS_PER_WORD = 40;  // 100 MB/s

// PCI devices.
constexpr uint32_t PCI_DEVICE_BRIDGE = 0;
constexpr uint32_t PCI_DEVICE_GRAPHICS = 8;
constexpr uint32_t PCI_DEVICE_IDE = 9;
constexpr uint32_t GRAPHICS_WINDOW = 0x08000000; // the chip's registers and memory, 16 MB

class SysCtl
{
public:
  explicit SysCtl(Board& board);

  // Sources set cause bits (a timer, a DMA completion).
  void Assert(uint32_t bits);
  uint32_t Cause() const { return m_cause; }
  // The graphics chip answers at its window while its base address and memory space say so.
  bool GraphicsDecoded() const;
  // A function's configuration byte (tests, the IDE model).
  uint8_t PciByte(uint32_t device, uint32_t offset) const;

private:
  struct Timer
  {
    uint32_t reload = 0;
    uint32_t held = 0; // the count while stopped
    bool enabled = false, periodic = false;
    uint64_t start = 0;
    Board::EventId event = 0;
  };
  struct PciFunction
  {
    bool present = false;
    std::array<uint8_t, 256> config{};
    uint32_t bar0_size_mask = 0; // bits a sizing write leaves set in BAR 0 (0: plain storage)
  };

  uint32_t TimerValue(int n);
  void StartTimer(int n);
  void StopTimer(int n);
  void Expire(int n);
  void WriteTimerControl(uint32_t value);
  void StartDma();
  void UpdateLevel();
  PciFunction* AddressedFunction(uint32_t& offset);
  uint32_t PciRead();
  void PciWrite(uint32_t value, uint32_t lanes);

  Board& m_board;
  RegisterTable m_table;
  std::array<uint32_t, 64> m_decode{}; // the cold-start words, in table order
  uint32_t m_cause = 0, m_mask = 0;
  uint32_t m_int_config[3] = {}; // 0xC00, 0xC04, 0xC28
  std::array<Timer, 4> m_timers;
  uint32_t m_timer_control = 0;
  uint32_t m_dma_count = 0, m_dma_source = 0, m_dma_dest = 0, m_dma_control = 0;
  uint32_t m_pci_address = 0;
  std::array<PciFunction, 32> m_pci;
};
} // namespace board
