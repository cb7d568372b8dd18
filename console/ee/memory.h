// memory.h -- main memory ("EE RAM"), its address views, the scratchpad and 32-bit pointers.
//
// The system keeps addresses in 32-bit words, so main memory lives at a fixed low address of
// the host process: one shared arena at RAM_BASE, the same bytes again at UNCACHED_BASE and
// UNCACHED_ACCEL_BASE (the uncached address forms programs write DMA buffers through), and the
// 16 KiB scratchpad at SPR_BASE. The executable reserves these ranges at link time; InitMemory
// maps the arena over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace console::ee
{
constexpr uint32_t RAM_BASE = 0x10000000;     // cached view
constexpr uint32_t RAM_MAX_SIZE = 0x10000000; // 256 MiB at most
constexpr uint32_t RAM_DEFAULT_SIZE = 64u << 20;
constexpr uint32_t UNCACHED_ACCEL_BASE = 0x20000000; // (address & 0x0FFFFFFF) | 0x20000000
constexpr uint32_t UNCACHED_BASE = 0x30000000;       // address | 0x20000000
constexpr uint32_t SPR_BASE = 0x70000000;
constexpr uint32_t SPR_SIZE = 0x4000;
constexpr uint32_t DMA_SPR_FLAG = 0x80000000; // bit 31 of a DMA address: scratchpad

// Maps main memory (CONSOLE_EE_RAM_MB, default 64) and the scratchpad; clears them. Idempotent;
// every program and test that touches main memory calls it first.
void InitMemory();

// Size of main memory in bytes.
uint32_t RamSize();

// The host pointer of a 32-bit address range of main memory (any of its views), the
// scratchpad, or the program's own static image; nullptr when any byte of it lies outside.
// DMA, SIF and the GS stand-in check every address a program hands them through this.
void* Translate(uint32_t addr, uint32_t size);

// As Translate, also accepting the DMA form with DMA_SPR_FLAG for the scratchpad.
void* TranslateDma(uint32_t addr, uint32_t size);

// The cached-view address of a main-memory address given in any view; other addresses unchanged.
uint32_t CanonicalAddr(uint32_t addr);

// The uncached-accelerated alias of a main-memory address (what programs write DMA buffers
// through) and the address a DMA tag carries for it.
constexpr uint32_t UncachedAccelAddr(uint32_t addr)
{
  return (addr & 0x0FFFFFFF) | UNCACHED_ACCEL_BASE;
}
uint32_t DmaAddr(uint32_t addr);

// True when [addr, addr + size) lies inside main memory (any view).
bool IsRamRange(uint32_t addr, uint32_t size);

// The 32-bit address of a host pointer into main memory, the scratchpad or the static image.
// A pointer above 4 GiB (host heap or stack) is a programming error: it aborts with a message.
uint32_t AddrOf(const void* p);

template <typename T> inline T* HostPtr(uint32_t addr)
{
  return reinterpret_cast<T*>(static_cast<uintptr_t>(addr));
}

// A pointer stored as a 32-bit address, as records shared with files and other processors
// hold them. Debug builds check that the address lies in memory a 32-bit word may point at.
template <typename T> class Ptr32
{
public:
  Ptr32() = default;
  Ptr32(std::nullptr_t) {}
  explicit Ptr32(uint32_t addr) : m_addr(addr) {}
  Ptr32(T* p) : m_addr(p ? AddrOf(p) : 0) {}

  T* get() const { return HostPtr<T>(m_addr); }
  T* operator->() const { return get(); }
  template <typename U = T, typename = std::enable_if_t<!std::is_void_v<U>>> U& operator*() const
  {
    return *get();
  }
  template <typename U = T, typename = std::enable_if_t<!std::is_void_v<U>>>
  U& operator[](size_t i) const
  {
    return get()[i];
  }
  explicit operator bool() const { return m_addr != 0; }
  uint32_t addr() const { return m_addr; }
  bool operator==(const Ptr32&) const = default;

private:
  uint32_t m_addr = 0;
};
static_assert(sizeof(Ptr32<int>) == 4);
} // namespace console::ee
