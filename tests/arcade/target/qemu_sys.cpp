// qemu_sys.cpp -- the system calls, the string calls the compiler emits, and the FCSR word.
#include "tests/arcade/target/qemu_sys.h"

#include <cstdint>

#include "cabinet/kernel/cab_fptrap.h"
#include "cabinet/libc/cab_libc.h"

namespace
{
constexpr long SYS_READ = 4003, SYS_WRITE = 4004, SYS_EXIT_GROUP = 4246; // o32's numbers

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
  // a3 set: v0 holds the error number.
  return a3 ? -v0 : v0;
}

uint32_t s_fcsr;
} // namespace

long QemuRead(int fd, void* buffer, size_t n)
{
  return Syscall3(SYS_READ, fd, long(buffer), long(n));
}

void QemuWrite(const char* text, size_t n)
{
  Syscall3(SYS_WRITE, 1, long(text), long(n));
}

void QemuExit(int status)
{
  for (;;)
    Syscall3(SYS_EXIT_GROUP, status, 0, 0);
}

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
