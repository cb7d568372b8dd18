// target_main_qemu.cpp -- the cases on the board's processor under a user-mode emulator: the
// program's own start-up, and write and exit through the system's calls, with nothing of a C
// library but the image's own.
#include <cstddef>
#include <cstdint>

#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_fptrap.h"
#include "cabinet/libc/cab_libc.h"
#include "tests/arcade/target/target_cases.h"

extern "C" int cab_target_main();

namespace
{
constexpr long SYS_WRITE = 4004, SYS_EXIT_GROUP = 4246; // o32's numbers

long Syscall3(long number, long a, long b, long c)
{
  register long v0 __asm__("$2") = number;
  register long a0 __asm__("$4") = a;
  register long a1 __asm__("$5") = b;
  register long a2 __asm__("$6") = c;
  register long a3 __asm__("$7");
  __asm__ volatile("syscall"
                   : "+r"(v0), "=r"(a3)
                   : "r"(a0), "r"(a1), "r"(a2)
                   : "$1", "$3", "$8", "$9", "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$25",
                     "hi", "lo", "memory");
  return v0;
}

uint32_t s_fcsr;
} // namespace

// The handler's FCSR: a word of the program's, as on the host.
uint32_t CabFcsrGet()
{
  return s_fcsr;
}
void CabFcsrSet(uint32_t value)
{
  s_fcsr = value;
}

extern "C" void* memcpy(void* dst, const void* src, size_t n)
{
  return libc::memcpy(dst, src, n);
}
extern "C" void* memset(void* dst, int c, size_t n)
{
  return libc::memset(dst, c, n);
}
extern "C" void* memmove(void* dst, const void* src, size_t n)
{
  return libc::memmove(dst, src, n);
}
extern "C" int memcmp(const void* a, const void* b, size_t n)
{
  return libc::memcmp(a, b, n);
}

// The default game block's entry, which the kernel's tables name; nothing here calls it.
void st_nogame() {}

int cab_target_main()
{
  const int failed = RunTargetCases([](const char* text, size_t n)
                                    { Syscall3(SYS_WRITE, 1, long(text), long(n)); });
  Syscall3(SYS_EXIT_GROUP, failed ? 1 : 0, 0, 0);
  return failed;
}
