// target.cpp -- the board's own image on the board's processor: the image in the boot ROM and
// the flash, the processor's accesses on the board's devices, its time as board time, and a
// reset that starts the processor again on the same memories.
#include "board/boot/target.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "board/bus/board.h"
#include "board/bus/mmio.h"
#include "board/bus/ram.h"
#include "board/cpu/mips3.h"
#include "board/devices/board_regs.h"
#include "console/base/lifecycle.h"
#include "console/base/log.h"

namespace board
{
namespace
{
constexpr uint32_t BOOT_ROM = 0x1FC00000; // the reset vector's physical page
constexpr uint32_t BOOT_ROM_SIZE = 0x00400000;
constexpr uint32_t FLASH = 0x10400000;
constexpr uint32_t FLASH_SIZE = 0x00800000;
constexpr uint32_t PANIC_DUMP = 0x10000000; // where the boot's panic loop leaves its registers
constexpr uint32_t PANIC_DUMP_SIZE = 0x20;
constexpr uint64_t NS_PER_INSTRUCTION = 10; // 100 MHz
constexpr uint64_t BATCH = 64;              // instructions between board ticks

// Read-only bytes: the boot ROM and the flash hold the image; erased bytes read all ones.
class Rom final : public Device
{
public:
  Rom(uint32_t base, const std::vector<uint8_t>& bytes) : m_base(base), m_bytes(bytes) {}
  bool Read(uint32_t addr, uint32_t& value) override
  {
    const uint32_t at = addr - m_base;
    value = ~0u;
    if (at < m_bytes.size())
      std::memcpy(&value, &m_bytes[at], std::min<size_t>(4, m_bytes.size() - at));
    return true;
  }
  bool Write(uint32_t, uint32_t, uint32_t) override { return false; }

private:
  uint32_t m_base;
  const std::vector<uint8_t>& m_bytes;
};

class Scratch final : public Device
{
public:
  explicit Scratch(uint32_t base) : m_base(base) {}
  bool Read(uint32_t addr, uint32_t& value) override
  {
    value = m_words[(addr - m_base) / 4];
    return true;
  }
  bool Write(uint32_t addr, uint32_t value, uint32_t lanes) override
  {
    uint32_t& w = m_words[(addr - m_base) / 4];
    w = MergeLanes(w, value, lanes);
    return true;
  }

private:
  uint32_t m_base;
  uint32_t m_words[PANIC_DUMP_SIZE / 4] = {};
};

class ProcessorBus final : public cpu::MipsBus
{
public:
  bool Load(uint32_t phys, int size, uint64_t& value) override
  {
    Board& b = Current();
    uint32_t lo = 0, hi = 0;
    if (size == 8)
    {
      if (!b.ProcessorAccess(phys, 4, false, lo) || !b.ProcessorAccess(phys + 4, 4, false, hi))
        return false;
      value = uint64_t(hi) << 32 | lo;
      return true;
    }
    if (!b.ProcessorAccess(phys, size, false, lo))
      return false;
    value = lo;
    return true;
  }
  bool Store(uint32_t phys, int size, uint64_t value) override
  {
    Board& b = Current();
    uint32_t lo = uint32_t(value), hi = uint32_t(value >> 32);
    if (size == 8)
      return b.ProcessorAccess(phys, 4, true, lo) && b.ProcessorAccess(phys + 4, 4, true, hi);
    return b.ProcessorAccess(phys, size, true, lo);
  }
  uint32_t Lines() override { return Current().Lines(); }
  const uint8_t* Memory(uint32_t phys, uint32_t& bytes) override
  {
    for (uint32_t base : {BOOT_ROM, FLASH})
      if (phys - base < m_image.size())
      {
        bytes = uint32_t(m_image.size() - (phys - base));
        return m_image.data() + (phys - base);
      }
    bytes = 0;
    return nullptr;
  }
  explicit ProcessorBus(const std::vector<uint8_t>& image) : m_image(image) {}

private:
  const std::vector<uint8_t>& m_image;
};

struct Memories
{
  std::vector<uint8_t> image;
  std::unique_ptr<Rom> boot_rom, flash;
  std::unique_ptr<Scratch> panic_dump;
};

// A fresh board with the image's memories on its bus, its time the processor's.
void MakeBoard(Memories& m, bool& reset, uint32_t& error_epc)
{
  // The old board's devices close first: the segment's socket and the window are the new one's.
  SetCurrent(nullptr);
  SetCurrent(std::make_unique<Board>());
  Board& b = Current();
  b.regs().AttachBram(MapBram());
  m.boot_rom = std::make_unique<Rom>(BOOT_ROM, m.image);
  m.flash = std::make_unique<Rom>(FLASH, m.image);
  m.panic_dump = std::make_unique<Scratch>(PANIC_DUMP);
  b.AddWindow(BOOT_ROM, BOOT_ROM_SIZE, m.boot_rom.get());
  b.AddWindow(FLASH, FLASH_SIZE, m.flash.get());
  b.AddWindow(PANIC_DUMP, PANIC_DUMP_SIZE, m.panic_dump.get());
  b.UseProcessorTime();
  b.reset_handler = [&reset, &error_epc](ResetKind, uint32_t epc)
  {
    reset = true;
    error_epc = epc;
  };
}
} // namespace

int RunTarget(const char* path)
{
  Memories m;
  {
    std::ifstream in(path, std::ios::binary);
    m.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof())
    {
      std::fprintf(stderr, "board: cannot read %s\n", path);
      return 2;
    }
  }
  if (m.image.size() > FLASH_SIZE)
  {
    std::fprintf(stderr, "board: %s is larger than the flash (%u bytes)\n", path, FLASH_SIZE);
    return 2;
  }
  MapRam();
  bool reset = false;
  uint32_t error_epc = 0;
  MakeBoard(m, reset, error_epc);
  ProcessorBus bus(m.image);
  cpu::Mips3 processor(bus, reinterpret_cast<uint8_t*>(uintptr_t(RAM_UNCACHED_BASE)), RAM_SIZE);
  // What the run cost the processor, for the benchmarks: instructions run against those whose
  // time passed idle.
  static const cpu::Mips3* s_processor;
  static uint64_t s_idle;
  s_processor = &processor;
  console::AddShutdownHook(
      []
      {
        std::fprintf(stderr, "board: %llu instructions run, %llu passed idle\n",
                     static_cast<unsigned long long>(s_processor->retired),
                     static_cast<unsigned long long>(s_idle));
      });
  for (;;)
  {
    const uint64_t ran = processor.Run(BATCH);
    Current().Tick(ran * NS_PER_INSTRUCTION, processor.pc);
    if (processor.waiting)
    {
      // Spinning until the board changes: its time passes without the spin's instructions.
      const uint64_t span = Current().IdleSpan();
      const uint64_t passed = processor.Wait((span + NS_PER_INSTRUCTION - 1) / NS_PER_INSTRUCTION);
      s_idle += passed;
      Current().Idled(passed * NS_PER_INSTRUCTION, processor.pc);
    }
    if (reset)
    {
      // The board's devices start again; the RAM, the battery RAM and the clock go on.
      reset = false;
      MakeBoard(m, reset, error_epc);
      processor.Reset();
      processor.cp0[cpu::CP0_ERROREPC] = error_epc;
    }
  }
}
} // namespace board
