// util.cpp -- characters, strings, byte fills and compares, and the trivial stubs.
#include "truck/engine/util.h"

#include <cstring>
#include <strings.h>

#include "console/base/log.h"

// Mostly thin wrappers over the C string library, with hand-written loops for upper-casing,
// bounded copying, byte comparison and filling.
int util_ToUpper(int c)
{
  // Only the low byte is tested, but 32 comes off the whole value: 353 has low byte 97 and gives
  // 321.
  const auto s = static_cast<signed char>(c);
  return (s >= 97 && s <= 122) ? c - 32 : c;
}

char* util_StrUpper(char* s)
{
  for (char* p = s; *p; ++p)
    *p = static_cast<char>(util_ToUpper(*p));
  return s;
}

int util_StrICmp(const char* a, const char* b)
{
  return strcasecmp(a, b);
}

// As with strncpy, there is no terminator when src has n or more characters.
char* util_StrNCpy(char* dst, const char* src, uint32_t n)
{
  return std::strncpy(dst, src, n);
}

int util_StrCmp(const char* a, const char* b)
{
  return std::strcmp(a, b);
}

uint32_t util_StrLen(const char* s)
{
  return static_cast<uint32_t>(std::strlen(s));
}

// Does not stop at a zero in src, so src must have n readable bytes and dst room for n + 1.
char* util_StrNCopyTerm(char* dst, const char* src, int n)
{
  int i = 0;
  for (; i < n; ++i)
    dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

char* util_StrCpy(char* dst, const char* src)
{
  std::strcpy(dst, src);
  return dst;
}

int util_MemDiffPos(const void* a, const void* b, int n)
{
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  for (int i = 0; i < n; ++i)
    if (x[i] != y[i])
      return i + 1;
  return 0;
}

void* util_MemSet(void* dst, int value, uint32_t n)
{
  auto* p = static_cast<uint8_t*>(dst);
  const auto v = static_cast<uint8_t>(value);
  if (n >= 32)
  {
    // Aligning takes at most 3 bytes, so n, at least 32 here, cannot run below zero.
    while (reinterpret_cast<uintptr_t>(p) & 3)
    {
      *p++ = v;
      --n;
    }
    // Repeats the byte four times: 0xAB becomes 0xABABABAB.
    const uint32_t w = v * 0x01010101u;
    for (; n >= 16; n -= 16, p += 16)
    {
      const uint32_t q[4] = {w, w, w, w};
      std::memcpy(p, q, 16);
    }
  }
  // Writes the last 0 to 15 bytes, or the whole fill when n is under 32.
  while (n--)
    *p++ = v;
  return dst;
}

uintptr_t util_PassThrough(uintptr_t v)
{
  return v;
}

int sys_ReturnOne()
{
  return 1;
}

void sys_Nothing() {}

void debug_Break()
{
  console::Fatal("truck engine: debug break");
}
