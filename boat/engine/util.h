// util.h -- the game's own string and memory helpers: letters change only within a-z and A-Z,
// characters compare as signed bytes.
#pragma once

#include <cstdint>

#include "engine/util.h"

int util_StrCmp(const char* a, const char* b);
int util_StrICmp(const char* a, const char* b);
// Over at most n characters; 0 when n < 1.
int util_StrNICmp(const char* a, const char* b, int n);
char* util_StrUpper(char* s);
int util_StrLen(const char* s);
char* util_StrCpy(char* dst, const char* src);
char* util_StrCat(char* dst, const char* src);
void* util_MemZero(void* p, uint32_t n);
void* util_MemSet(void* p, int value, uint32_t n);
// "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n], 0 for n of 36 or more.
char util_DigitChar(uint32_t n);
// The character upper-cased by the game's rule.
inline char util_ToUpper(char c)
{
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
