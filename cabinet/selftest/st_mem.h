// st_mem.h -- the memory tests: the working RAM by bit walks, addresses and complements; the
// battery RAM's walk behind its warning; operator-defined tests and dumps; the scope loops that
// repeat one access for an oscilloscope; and the ROM test over the build's checksum list.
//
// Serves the main menu: mem_test_menu, mem_test, bram_test, mem_dump, scope_loop_screen,
// scope_loop, mem_region_end, mem_region_base, mem_bram_clamp, mem_bram_length, mem_walk_word.
#pragma once

#include <cstdint>

struct StMenu;

// A memory-test menu entry (label and routine first, as st_menu reads them).
struct MemTestEntry
{
  const char* label;
  int (*routine)(const StMenu* entry);
  uint32_t base;   // 0: the end of the image's data
  uint32_t length; // 0: up to the stack area
  uint32_t mask;   // bits neither set nor compared
  uint32_t flags;
};
enum : uint32_t
{
  MEM_LOOP = 0x01,
  MEM_CUSTOM_BASE = 0x08,
  MEM_CUSTOM_LENGTH = 0x10,
  MEM_QUICK = 0x20,
};

constexpr uint32_t MEM_BRAM_BASE = 0xB6100000, MEM_BRAM_END = 0xB6120000;
constexpr uint32_t MEM_BRAM_LAST = 0xB611FFFC, MEM_BRAM_BYTES = 0x20000;
constexpr uint32_t MEM_STACK_AREA = 0x807F0000;

// The working RAM the tests may write: from the end of the image's data (the end of the
// kernel's records in the host build) to the stack area.
uint32_t mem_region_base();
uint32_t mem_region_end();
// A battery RAM address forced onto its byte lane (1 moves up, 2 and 3 down) and into range.
uint32_t mem_bram_clamp(uint32_t addr);
// A length cut to the battery RAM's size and to its end from `base`.
uint32_t mem_bram_length(uint32_t base, uint32_t length);

// A failure: the pass, where, what was written and what came back.
struct MemFailure
{
  uint32_t test, address, expected, got;
};
// The first pass on one word: every bit set in turn from bit 31 down, each read back; false
// with the failure filled.
bool mem_walk_word(uint32_t addr, uint32_t mask, MemFailure* failure);

// "MEMORY TESTS".
int mem_test_menu(const StMenu* entry);
int mem_test(const StMenu* entry);
int bram_test(const StMenu* entry);
void mem_dump(uint32_t base);

// A scope loop: the access pattern repeated on one address until REVERSE.
struct ScopeLoop
{
  uint32_t base;
  uint32_t size; // 0 BYTE, 1 SHORT, 2 LONG
  uint32_t count;
  uint32_t data1, data2;
  uint32_t mode; // 0 READ, 1 WRITE, 2 WRITE/READ, 3 WRITE/READ/WRITE/READ
};
// "?\nSCOPE LOOPS": the record on the field editor, then the loop.
int scope_loop_screen(const StMenu* entry);
// Runs the loop; returns the passes made.
uint32_t scope_loop(ScopeLoop* loop);
