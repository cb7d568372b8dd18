// UnmappedPage.h -- the handlers of addresses no device serves, for a board's page table and a
// processor's address map: each reports the access through Count, reads 0 and drops a write.
#pragma once

#include <cstdint>

#include "voruzid/mc68000/m68k.h"

template <void (*Count)()> struct UnmappedPage
{
  static uint8_t Read8(uint32_t)
  {
    Count();
    return 0;
  }
  static uint16_t Read16(uint32_t)
  {
    Count();
    return 0;
  }
  static uint32_t Read32(uint32_t)
  {
    Count();
    return 0;
  }
  static void Write8(uint32_t, uint8_t) { Count(); }
  static void Write16(uint32_t, uint16_t) { Count(); }
  static void Write32(uint32_t, uint32_t) { Count(); }
  static constexpr PageHandlers HANDLERS = {Read8, Write8, Read16, Write16, Read32, Write32};
};
