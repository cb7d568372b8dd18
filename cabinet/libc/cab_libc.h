// cab_libc.h -- the image's C library: strings, formatting, the standard streams over
// descriptors 0-2, and rand. The same in every build: it takes nothing from the host's.
//
// Serves every module of the image.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace libc
{
size_t strlen(const char* s);
char* strcpy(char* dst, const char* src);
// Copies at most n characters and pads with NULs, as the standard's.
char* strncpy(char* dst, const char* src, size_t n);
int strcmp(const char* a, const char* b);
int strncmp(const char* a, const char* b, size_t n);
const char* strchr(const char* s, int c);
void* memcpy(void* dst, const void* src, size_t n);
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* dst, int c, size_t n);
int memcmp(const void* a, const void* b, size_t n);

// Formatting: flags "-+ 0#", width and precision (also "*"), the h, hh, l and ll sizes, and
// the conversions d i u x X o c s p % and, for doubles, f e E g G. Returns the length the
// whole text would take; writes at most size - 1 characters and a NUL.
int vsnprintf(char* buffer, size_t size, const char* fmt, va_list args);
int snprintf(char* buffer, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// The standard streams: descriptor 0 in, 1 out, 2 errors (queued I/O's descriptors).
void stdio_init();
int printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int fdprintf(int fd, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int puts(const char* s);

// The standard's pseudo-random sequence (0 to 32767).
int rand();
void srand(unsigned seed);

// The error number the descriptor calls set.
extern int g_errno;
constexpr int ERR_NOMEM = 12; // out of memory
} // namespace libc
