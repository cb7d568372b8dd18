// qemu_sys.h -- what a freestanding test program on the board's processor needs under the
// user-mode emulator: the system's read, write and exit calls (o32), and the FCSR word the
// trap handler reads.
#pragma once

#include <cstddef>

long QemuRead(int fd, void* buffer, size_t n);
void QemuWrite(const char* text, size_t n);
[[noreturn]] void QemuExit(int status);
