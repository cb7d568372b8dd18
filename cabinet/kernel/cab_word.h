// cab_word.h -- 32-bit words that hold addresses and routines in the image's fixed-size
// records, and register access through the board.
//
// The image's records keep pointers in 32-bit words, so their sizes (and the pools' counts)
// are those of the board in every build: the image's code and data and the board's RAM all
// lie below 4 GiB.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/bus/cab_io.h"

// An address of a T kept in 32 bits.
template <typename T> class Ptr32
{
public:
  Ptr32() = default;
  Ptr32(std::nullptr_t) {}
  explicit Ptr32(uint32_t addr) : m_addr(addr) {}
  Ptr32(T* p) : m_addr(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p))) {}

  T* get() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(m_addr)); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return m_addr != 0; }
  uint32_t addr() const { return m_addr; }
  bool operator==(const Ptr32&) const = default;

private:
  uint32_t m_addr = 0;
};
static_assert(sizeof(Ptr32<int>) == 4);

// A routine kept in 32 bits.
template <typename F> class Fn32
{
public:
  Fn32() = default;
  Fn32(std::nullptr_t) {}
  Fn32(F f) : m_addr(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(f))) {}
  F get() const { return reinterpret_cast<F>(static_cast<uintptr_t>(m_addr)); }
  explicit operator bool() const { return m_addr != 0; }
  uint32_t addr() const { return m_addr; }
  bool operator==(const Fn32&) const = default;

private:
  uint32_t m_addr = 0;
};
static_assert(sizeof(Fn32<void (*)()>) == 4);

// The address of an object or routine as a 32-bit word.
template <typename T> inline uint32_t CabAddr(T* p)
{
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
template <typename T> inline T* CabAt(uint32_t addr)
{
  return reinterpret_cast<T*>(static_cast<uintptr_t>(addr));
}

// Read-modify-write of a 32-bit board register.
inline void CabRegSet(uint32_t addr, uint32_t bits)
{
  cab_io_w32(addr, cab_io_r32(addr) | bits);
}
inline void CabRegClear(uint32_t addr, uint32_t bits)
{
  cab_io_w32(addr, cab_io_r32(addr) & ~bits);
}

// Board registers the kernel touches (kseg1 addresses).
enum : uint32_t
{
  CAB_LAMPS = 0xB7900000,       // bits 0-2: the three lamps
  CAB_WATCHDOG = 0xB7100000,    // any write restarts it
  CAB_BOARD_RESET = 0xB7F00000, // board reset/enable
  CAB_DEV_RESET = 0xB600003C,   // level-3 enables and device reset release
  CAB_DIAG = 0xB6000000,        // bit 0 low: test switch on
  CAB_COLD_WORD = 0xB4000068,
  CAB_BRAM_UNLOCK = 0xB7000000, // 0 before every battery RAM store
  CAB_BRAM_BASE = 0xB6100000,   // byte lanes, one per word
  CAB_INT_ENABLE = 0xB7300000,  // 0x02 ethernet, 0x40 level 7, 0x80 vertical sync
  CAB_INT_CONFIG = 0xB7400000,
  CAB_INT_PENDING = 0xB7500000,
  CAB_BATTERY = 0xB7600000,
  CAB_VSYNC_ACK = 0xB7700000,
  CAB_IDE_BRACKET = 0xB7800000,
  CAB_SPARE_200 = 0xB7200000,
  CAB_SYSCTL = 0xAC000000,
  CAB_SC_TIMER2 = 0xAC000858,    // free down-counter at 50 MHz
  CAB_SC_TIMER3 = 0xAC00085C,    // the tick
  CAB_SC_TIMER_CTL = 0xAC000864, // 0x30 timer 2, 0xC0 timer 3
  CAB_SC_INT_CAUSE = 0xAC000C18, // acknowledged by writing the complement
  CAB_SC_INT_MASK = 0xAC000C1C,
  CAB_VIDEO_STATUS = 0xA8000000, // bit 6 vertical sync, bit 7 busy
  CAB_VIDEO_LINE = 0xA8000204,   // low 11 bits
  CAB_VIDEO_START = 0xA800020C,  // frame-start line in the upper half
  CAB_VIDEO_SWAPS = 0xA8000400,  // swaps pending in bits 28-30
};

// Status and Cause bits.
enum : uint32_t
{
  CAB_SR_IE = 0x1,
  CAB_SR_EXL = 0x2,
  CAB_SR_ERL = 0x4,
  CAB_SR_BOOT = 0xF4010080,
  CAB_LEVEL_MASK = 0xFF07, // what CabIntLevelSet replaces
  CAB_LEVEL_OFF = 0xFF00,  // every level masked
  CAB_LEVEL_ON = 0xFF01,
  CAB_CAUSE_BD = 0x80000000,
  CAB_CAUSE_IP0 = 0x100,
  CAB_CAUSE_IP1 = 0x200,
};
