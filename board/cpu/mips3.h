// mips3.h -- the board's processor: a little-endian MIPS III interpreter with its system
// control coprocessor (exceptions, interrupts, Count/Compare, the 32-entry TLB; cache
// operations do nothing) and its floating-point unit (FR either way, the FCSR's causes,
// enables and flush-to-zero, the unimplemented-operation cases a real one sends to software).
//
// Addresses are 32 bits (the 64-bit registers sign-extend them). kseg0 and kseg1 map onto
// physical memory directly; kuseg and kseg2 go through the TLB. Physical accesses go to a
// MipsBus: RAM by a host pointer, everything else through its Load and Store. A bus error sets
// BadVAddr, as the board's host build reports one.
#pragma once

#include <cstdint>

namespace board::cpu
{
// What the processor sees of the board.
class MipsBus
{
public:
  virtual ~MipsBus() = default;
  // An access of `size` bytes (1, 2, 4 or 8, aligned) at a physical address outside RAM; a
  // load gives the bytes zero-extended. False: nothing decodes it (a bus error).
  virtual bool Load(uint32_t phys, int size, uint64_t& value) = 0;
  virtual bool Store(uint32_t phys, int size, uint64_t value) = 0;
  // The board's interrupt lines, IP2-IP7 as Cause bits 10-15. They change only in a Load or
  // Store, or between runs.
  virtual uint32_t Lines() { return 0; }
  // Memory outside RAM that reads as plain bytes (a ROM): its host bytes at `phys` and how many
  // follow, or nullptr.
  virtual const uint8_t* Memory(uint32_t phys, uint32_t& bytes)
  {
    (void)phys;
    bytes = 0;
    return nullptr;
  }
};

// Exception codes (Cause bits 6:2).
enum : uint32_t
{
  MIPS_EXC_INT = 0,
  MIPS_EXC_MOD = 1,
  MIPS_EXC_TLBL = 2,
  MIPS_EXC_TLBS = 3,
  MIPS_EXC_ADEL = 4,
  MIPS_EXC_ADES = 5,
  MIPS_EXC_IBE = 6,
  MIPS_EXC_DBE = 7,
  MIPS_EXC_SYS = 8,
  MIPS_EXC_BP = 9,
  MIPS_EXC_RI = 10,
  MIPS_EXC_CPU = 11,
  MIPS_EXC_OV = 12,
  MIPS_EXC_TR = 13,
  MIPS_EXC_FPE = 15,
};

// Coprocessor-0 register numbers.
enum : int
{
  CP0_INDEX = 0,
  CP0_RANDOM = 1,
  CP0_ENTRYLO0 = 2,
  CP0_ENTRYLO1 = 3,
  CP0_CONTEXT = 4,
  CP0_PAGEMASK = 5,
  CP0_WIRED = 6,
  CP0_BADVADDR = 8,
  CP0_COUNT = 9,
  CP0_ENTRYHI = 10,
  CP0_COMPARE = 11,
  CP0_STATUS = 12,
  CP0_CAUSE = 13,
  CP0_EPC = 14,
  CP0_PRID = 15,
  CP0_CONFIG = 16,
  CP0_LLADDR = 17,
  CP0_XCONTEXT = 20,
  CP0_TAGLO = 28,
  CP0_TAGHI = 29,
  CP0_ERROREPC = 30,
};

// Status bits.
constexpr uint32_t MIPS_SR_IE = 1u << 0, MIPS_SR_EXL = 1u << 1, MIPS_SR_ERL = 1u << 2;
constexpr uint32_t MIPS_SR_KSU = 3u << 3, MIPS_SR_BEV = 1u << 22, MIPS_SR_FR = 1u << 26;
constexpr uint32_t MIPS_SR_CU1 = 1u << 29;
constexpr uint32_t MIPS_CAUSE_BD = 1u << 31;
constexpr uint32_t MIPS_CAUSE_IP7 = 1u << 15;

// FCSR fields: rounding mode 1:0, flags 6:2, enables 11:7, causes 17:12 (with E, 17), the
// condition 23, flush to zero 24. The bits of flags, enables and causes are in this order.
constexpr uint32_t FP_INEXACT = 1, FP_UNDERFLOW = 2, FP_OVERFLOW = 4, FP_DIVZERO = 8;
constexpr uint32_t FP_INVALID = 16, FP_UNIMPLEMENTED = 32;
constexpr uint32_t FCSR_C = 1u << 23, FCSR_FS = 1u << 24;

constexpr uint32_t MIPS_RESET_VECTOR = 0xBFC00000;
constexpr int MIPS_TLB_ENTRIES = 32;

struct TlbEntry
{
  uint32_t pagemask = 0;
  uint32_t entryhi = 0; // VPN2 and ASID
  uint32_t entrylo0 = 0, entrylo1 = 0;
};

class Mips3
{
public:
  // `ram` is physical [0, ram_size): loads, stores and fetches there skip the bus.
  Mips3(MipsBus& bus, uint8_t* ram, uint32_t ram_size);

  // The processor as it leaves reset: at the reset vector, BEV and ERL set.
  void Reset();
  // Runs `n` instructions (an exception entry counts as the instruction that raised it), or
  // fewer when one is the idle hint: returns how many ran, `waiting` set for the hint.
  uint64_t Run(uint64_t n);
  void Step() { Run(1); }
  // Lets the time of `n` instructions pass without running any, as a program spinning on the
  // board would; stops early where Count meets Compare. Returns how many passed.
  uint64_t Wait(uint64_t n);

  // ---- state (public for the board and the tests) ----
  uint64_t gpr[32] = {};
  uint64_t hi = 0, lo = 0;
  uint32_t pc = MIPS_RESET_VECTOR;
  uint64_t fpr[32] = {};
  uint32_t fcsr = 0;
  uint32_t cp0[32] = {};
  TlbEntry tlb[MIPS_TLB_ENTRIES];
  bool llbit = false;
  // Instructions retired since reset (and exceptions entered).
  uint64_t retired = 0;
  // The last Run stopped on the idle hint: the program waits for the board to change. The
  // hint is `sll $0, $0, 5`, a nop on any MIPS, which the image's idle routine issues.
  bool waiting = false;

  // Count as the processor sees it: half the instruction clock.
  uint32_t Count() const { return m_count_base + uint32_t(m_half_cycles >> 1); }

private:
  enum class Access
  {
    Fetch,
    Load,
    Store,
  };
  bool Translate(uint32_t vaddr, Access access, uint32_t& phys);
  // Virtual address to physical, as a load would translate it, without its exception: false
  // when it would raise one.
  bool Probe(uint32_t vaddr, uint32_t& phys);
  void TlbFault(uint32_t vaddr, Access access, bool refill, bool modified);
  void AddressError(uint32_t vaddr, Access access);
  void BusError(uint32_t vaddr, uint32_t code);

  template <typename T> bool Read(uint32_t vaddr, T& value);
  template <typename T> bool Write(uint32_t vaddr, T value);
  bool Fetch(uint32_t vaddr, uint32_t& word);

  void Execute(uint32_t word);
  void Special(uint32_t word);
  void RegImm(uint32_t word);
  void Cop0(uint32_t word);
  void Cop1(uint32_t word);
  void FpArith(uint32_t word, bool dbl);
  void FpConvert(uint32_t word, int from);
  void FpCompare(uint32_t word, bool dbl);
  bool FpUsable();
  bool FpFinish(uint32_t causes);
  void LoadStore(uint32_t word, int op);

  void Branch(bool taken, uint32_t target, bool likely);
  void Exception(uint32_t code, uint32_t vector_offset, bool coprocessor1);
  void TakeInterruptIfDue();
  void Cp0Write(int reg, uint32_t value);
  uint32_t Cp0Read(int reg);
  void TlbWrite(int index);
  void UpdateMode();

  // FPU registers by the FR mode.
  uint32_t FprS(int r) const;
  void SetFprS(int r, uint32_t v);
  uint64_t FprD(int r) const;
  void SetFprD(int r, uint64_t v);

  MipsBus& m_bus;
  uint8_t* m_ram;
  uint32_t m_ram_size;

  bool m_delay = false; // the next instruction is in a delay slot
  bool m_slot = false;  // the current one is
  uint32_t m_target = 0;
  uint32_t m_next = 0; // where execution goes after the current instruction
  bool m_raised = false;
  uint32_t m_count_base = 0;
  uint64_t m_half_cycles = 0;
  uint32_t m_random_base = 0;
  bool m_kernel = true;
  bool m_check_interrupts = true;
  uint32_t m_fetch_page = 1; // none
  const uint8_t* m_fetch_host = nullptr;
};
} // namespace board::cpu
