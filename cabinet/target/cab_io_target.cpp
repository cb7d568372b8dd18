// cab_io_target.cpp -- the board's own forms of the image's calls: device registers as
// uncached loads and stores, coprocessor 0 and the FPU's control through mfc0, mtc0, cfc1 and
// ctc1, the exception entry's C part, and the start-up's constructors and string calls.
#include <cstddef>
#include <cstdint>

#include "board/bus/cab_io.h"
#include "cabinet/kernel/cab_act.h"
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_fptrap.h"
#include "cabinet/libc/cab_libc.h"

extern "C" void cab_exc_entry();
extern "C" CabExceptionFrame* cab_exc_c(CabExceptionFrame* frame);
extern "C" void cab_run_ctors();

namespace
{
template <typename T> volatile T* Reg(uint32_t addr)
{
  return reinterpret_cast<volatile T*>(uintptr_t(addr));
}

// Two cycles after a CP0 write before the next instruction may depend on it.
#define CP0_READ(n)                                                                                \
  case n:                                                                                          \
    __asm__ volatile("mfc0 %0, $" #n : "=r"(v));                                                   \
    return v
#define CP0_WRITE(n)                                                                               \
  case n:                                                                                          \
    __asm__ volatile("mtc0 %0, $" #n "\n\tnop\n\tnop\n\tnop" : : "r"(value) : "memory");           \
    return
} // namespace

uint8_t cab_io_r8(uint32_t addr)
{
  return *Reg<uint8_t>(addr);
}
uint16_t cab_io_r16(uint32_t addr)
{
  return *Reg<uint16_t>(addr);
}
uint32_t cab_io_r32(uint32_t addr)
{
  return *Reg<uint32_t>(addr);
}
void cab_io_w8(uint32_t addr, uint8_t value)
{
  *Reg<uint8_t>(addr) = value;
}
void cab_io_w16(uint32_t addr, uint16_t value)
{
  *Reg<uint16_t>(addr) = value;
}
void cab_io_w32(uint32_t addr, uint32_t value)
{
  *Reg<uint32_t>(addr) = value;
}

uint32_t cab_cp0_r(uint32_t reg)
{
  uint32_t v = 0;
  switch (reg)
  {
    CP0_READ(8);
    CP0_READ(9);
    CP0_READ(11);
    CP0_READ(12);
    CP0_READ(13);
    CP0_READ(14);
    CP0_READ(15);
    CP0_READ(16);
    CP0_READ(30);
  default:
    return 0;
  }
}

void cab_cp0_w(uint32_t reg, uint32_t value)
{
  switch (reg)
  {
    CP0_WRITE(9);
    CP0_WRITE(11);
    CP0_WRITE(12);
    CP0_WRITE(13);
    CP0_WRITE(14);
    CP0_WRITE(16);
    CP0_WRITE(30);
  default:
    return;
  }
}

uint32_t CabFcsrGet()
{
  uint32_t v;
  __asm__ volatile("cfc1 %0, $31" : "=r"(v));
  return v;
}

void CabFcsrSet(uint32_t value)
{
  __asm__ volatile("ctc1 %0, $31" : : "r"(value) : "memory");
}

// A nop on the processor; the board's stand-in reads it as the program waiting for the board
// and lets the time pass to the board's next event instead of running the spin.
void CabIdle()
{
  __asm__ volatile("sll $0, $0, 5");
}

void cab_wait_count(uint32_t count)
{
  while (int32_t(count - cab_cp0_r(CAB_CP0_COUNT)) > 0)
  {
  }
}

// The board's vectors are the boot's stubs: no entry is handed over.
CabExceptionEntry cab_exception_set(CabExceptionEntry)
{
  return nullptr;
}

void cab_exception_raise(uint32_t code)
{
  if (code == 8)
    __asm__ volatile("syscall");
  else
    __asm__ volatile("break");
}

void cab_board_start(int, char**) {}

void cab_board_reset()
{
  reinterpret_cast<void (*)()>(uintptr_t(CAB_BOOT_ENTRY))();
  for (;;)
  {
  }
}

// Nothing to tell on the board: its host-side messages are the host build's.
void cab_board_message(const char*) {}

bool cab_fp_traps()
{
  return true;
}

void CabExcInstall() {}

void* CabExcEntryAddr()
{
  return reinterpret_cast<void*>(cab_exc_entry);
}

void CabFpuModeSet()
{
  // Flush denormals; traps on invalid, divide by zero, overflow and underflow; toward zero.
  CabFcsrSet(0x01000F01);
}

// The board traps for itself.
void CabFpuCheck() {}

// Steps 1 and 5 of the entry: the profiling mark, the hooks and the dispatcher; the frame to
// resume.
CabExceptionFrame* cab_exc_c(CabExceptionFrame* frame)
{
  const bool profile = g_cab_exc.nesting == 0 && g_cab_ast_level == -1;
  const uint32_t start = profile ? cab_cp0_r(CAB_CP0_COUNT) : 0;
  if (const CabVecFn pre = CabVecGet(CAB_VEC_PRE_HOOK))
    reinterpret_cast<CabHandler>(pre)(frame);
  CabExceptionFrame* resume = CabExcDispatch(frame);
  if (const CabVecFn post = CabVecGet(CAB_VEC_POST_HOOK))
    if (CabExceptionFrame* other = reinterpret_cast<CabPostHook>(post)(resume))
      resume = other;
  if (profile)
    g_cab_exc.exc_time += cab_cp0_r(CAB_CP0_COUNT) - start;
  return resume;
}

// ---- start-up ----

extern "C" void (*const __init_array_start[])();
extern "C" void (*const __init_array_end[])();

void cab_run_ctors()
{
  for (auto* f = __init_array_start; f != __init_array_end; f++)
    (*f)();
}

// What the compiler itself calls for copies and clears.
extern "C" void* memcpy(void* dst, const void* src, size_t n)
{
  return libc::memcpy(dst, src, n);
}
extern "C" void* memmove(void* dst, const void* src, size_t n)
{
  return libc::memmove(dst, src, n);
}
extern "C" void* memset(void* dst, int c, size_t n)
{
  return libc::memset(dst, c, n);
}
extern "C" int memcmp(const void* a, const void* b, size_t n)
{
  return libc::memcmp(a, b, n);
}
