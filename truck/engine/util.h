// util.h -- the engine's character, string and byte helpers; the byte copy and the float
// conversion are the shared ones (engine/util.h).
#pragma once

#include <cstdint>

#include "engine/util.h"

// 'a'..'z' (as signed characters) less 32; anything else unchanged.
int util_ToUpper(int c);
char* util_StrUpper(char* s);
int util_StrICmp(const char* a, const char* b);
char* util_StrNCpy(char* dst, const char* src, uint32_t n);
int util_StrCmp(const char* a, const char* b);
uint32_t util_StrLen(const char* s);
// Exactly n bytes, then a terminating zero after them; n < 1 writes the terminator only.
char* util_StrNCopyTerm(char* dst, const char* src, int n);
char* util_StrCpy(char* dst, const char* src);
// 1-based position of the first differing byte of the first n, 0 when they agree.
int util_MemDiffPos(const void* a, const void* b, int n);
void* util_MemSet(void* dst, int value, uint32_t n);
// Returns its argument.
uintptr_t util_PassThrough(uintptr_t v);
int sys_ReturnOne();
void sys_Nothing();
// Stops the program at a debugger break.
[[noreturn]] void debug_Break();
