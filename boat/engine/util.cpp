// util.cpp -- string and memory helpers.
#include "boat/engine/util.h"

#include <cstring>

namespace
{
// Provides C-string comparison, copying and case folding, plus memory fills and digit characters.
// Comparisons return exactly -1, 0 or 1, and both case-blind ones share one bounded loop.
int Sign(int d)
{
  return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int CompareUpper(const char* a, const char* b, int n)
{
  for (int i = 0; i < n; ++i)
  {
    // Bytes compare as signed after folding, so one that stays at 0x80 or above sorts before ASCII
    // and even before the terminator.
    const auto ca = static_cast<signed char>(util_ToUpper(a[i]));
    const auto cb = static_cast<signed char>(util_ToUpper(b[i]));
    if (ca != cb)
      return Sign(ca - cb);
    if (ca == 0)
      return 0;
  }
  return 0;
}
} // namespace

int util_StrCmp(const char* a, const char* b)
{
  for (;; ++a, ++b)
  {
    const auto ca = static_cast<signed char>(*a);
    const auto cb = static_cast<signed char>(*b);
    if (ca != cb)
      return Sign(ca - cb);
    if (ca == 0)
      return 0;
  }
}

int util_StrICmp(const char* a, const char* b)
{
  return CompareUpper(a, b, 0x7FFFFFFF);
}

int util_StrNICmp(const char* a, const char* b, int n)
{
  if (n < 1)
    return 0;
  return CompareUpper(a, b, n);
}

char* util_StrUpper(char* s)
{
  for (char* p = s; *p; ++p)
    *p = util_ToUpper(*p);
  return s;
}

int util_StrLen(const char* s)
{
  int n = 0;
  while (s[n])
    ++n;
  return n;
}

char* util_StrCpy(char* dst, const char* src)
{
  char* d = dst;
  while ((*d++ = *src++) != 0)
  {
  }
  return dst;
}

// dst needs room for both strings and one terminator, and src must not overlap it, or the copy
// could overwrite the terminator it is looking for.
char* util_StrCat(char* dst, const char* src)
{
  util_StrCpy(dst + util_StrLen(dst), src);
  return dst;
}

void* util_MemZero(void* p, uint32_t n)
{
  std::memset(p, 0, n);
  return p;
}

void* util_MemSet(void* p, int value, uint32_t n)
{
  std::memset(p, value & 0xFF, n);
  return p;
}

// 10 gives 'A' and 35 gives 'Z'; from 36 on the result is the NUL character.
char util_DigitChar(uint32_t n)
{
  static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return n < 36 ? DIGITS[n] : 0;
}
