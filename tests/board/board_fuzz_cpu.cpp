// board_fuzz_cpu.cpp -- random code and state on the board's processor: any words as the code
// in RAM and the boot ROM, any registers, Status, FCSR and TLB entries, then a run of bounded
// length. Nothing it meets stops or breaks the host: every access stays in its RAM or goes to
// the bus, aligned, and $zero stays zero.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/cpu/mips3.h"
#include "tests/support/fuzz_seeds.h"

using namespace board::cpu;

namespace
{
constexpr uint32_t RAM_SIZE = 64 * 1024;
constexpr uint32_t ROM = 0x1FC00000, ROM_SIZE = 4096;

class FuzzBus final : public MipsBus
{
public:
  explicit FuzzBus(const uint8_t* rom) : m_rom(rom) {}
  bool Load(uint32_t phys, int size, uint64_t& value) override
  {
    if (size != 1 && size != 2 && size != 4 && size != 8)
      std::abort();
    if (phys & uint32_t(size - 1))
      std::abort();
    value = phys * 0x9E3779B1u;
    return (phys >> 12) & 1; // half the pages decode
  }
  bool Store(uint32_t phys, int size, uint64_t) override
  {
    if (phys & uint32_t(size - 1))
      std::abort();
    return (phys >> 12) & 1;
  }
  uint32_t Lines() override { return lines; }
  const uint8_t* Memory(uint32_t phys, uint32_t& bytes) override
  {
    if (phys - ROM >= ROM_SIZE)
      return nullptr;
    bytes = ROM + ROM_SIZE - phys;
    return m_rom + (phys - ROM);
  }
  uint32_t lines = 0;

private:
  const uint8_t* m_rom;
};

uint32_t Take32(const uint8_t*& p, const uint8_t* end)
{
  uint32_t v = 0;
  for (int i = 0; i < 4 && p < end; i++)
    v |= uint32_t(*p++) << (8 * i);
  return v;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        // A loop with loads, stores, a branch and an FPU divide, from the reset vector.
        const uint32_t words[] = {0x3C088000, 0x25081000, 0x8D090000, 0x25290001, 0xAD090000,
                                  0x44890000, 0x46000003, 0x1000FFFB, 0x00000000};
        fuzz_seeds::Write("loop", words, sizeof words);
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  std::vector<uint8_t> ram(RAM_SIZE), rom(ROM_SIZE);
  // The first bytes choose the state; the code is the rest, in the ROM and at RAM's start.
  const uint32_t status = Take32(p, end), fcsr = Take32(p, end), lines = Take32(p, end);
  const size_t code = size_t(end - p);
  if (code > 0)
  {
    std::memcpy(rom.data(), p, code < ROM_SIZE ? code : ROM_SIZE);
    std::memcpy(ram.data(), p, code < RAM_SIZE ? code : RAM_SIZE);
  }
  FuzzBus bus(rom.data());
  Mips3 cpu(bus, ram.data(), RAM_SIZE);
  for (int r = 1; r < 32; r++)
    cpu.gpr[r] = uint64_t(int64_t(int32_t(0x80000000u + uint32_t(r) * 0x100u)));
  cpu.cp0[CP0_STATUS] = status;
  cpu.fcsr = fcsr;
  cpu.cp0[CP0_COMPARE] = 40;
  for (int i = 0; i < MIPS_TLB_ENTRIES; i++)
  {
    cpu.tlb[i].entryhi = uint32_t(i) << 13;
    cpu.tlb[i].entrylo0 = (uint32_t(i) << 6) | 0x6;
    cpu.tlb[i].entrylo1 = (uint32_t(i + 1) << 6) | (fcsr & 0x7);
  }
  bus.lines = lines & 0xFC00;
  cpu.pc = (status & 1) ? 0x80000000 : 0xBFC00000;
  for (int slice = 0; slice < 16; slice++)
  {
    cpu.Run(256);
    if (cpu.gpr[0] != 0)
      std::abort();
    bus.lines ^= lines & 0xFC00;
  }
  return 0;
}
