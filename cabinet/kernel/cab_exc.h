// cab_exc.h -- exceptions, interrupt dispatch, the numbered vectors, the game's link block
// and the kernel start.
//
// Serves the kernel's queues and every driver: CabVecSet, CabIntLevelSet, CabIrqDispatch,
// CabExcDispatch, CabCrashSave, CabAddrCheck, CabExcTime, CabExcName, CabFpTrapName,
// CabGameInfoGet, CabBreak.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cabinet/kernel/cab_word.h"

// The register state an exception saved, 8-byte slots, as the exception entry builds it.
struct CabExceptionFrame
{
  uint64_t gpr[32];  // 0x000: k0 and k1 not saved; r0 as 0
  uint64_t status;   // 0x100: IE, EXL and ERL as they were
  uint64_t lo, hi;   // 0x108, 0x110
  uint64_t badvaddr; // 0x118
  uint64_t cause;    // 0x120
  uint64_t epc_copy; // 0x128
  uint64_t fpr[32];  // 0x130
  uint64_t fcsr;     // 0x230
  uint64_t pad0[12]; // 0x238
  uint64_t epc;      // 0x298: where the exception returns to
  uint64_t pad1[10]; // 0x2A0
  uint64_t errorepc; // 0x2F0
};
static_assert(sizeof(CabExceptionFrame) == 760);
static_assert(__builtin_offsetof(CabExceptionFrame, fcsr) == 0x230);
static_assert(__builtin_offsetof(CabExceptionFrame, epc) == 0x298);
static_assert(__builtin_offsetof(CabExceptionFrame, errorepc) == 0x2F0);

using CabHandler = void (*)(CabExceptionFrame* frame);
using CabPostHook = CabExceptionFrame* (*)(CabExceptionFrame* frame);
// What CabVecSet stores: each vector's routine has its own type (see CabVector).
using CabVecFn = void (*)();

// The handler table (the header's word 0x20): interrupt levels 0-7, three empty words, then
// exception code c at word 11 + c.
constexpr int CAB_HANDLER_WORDS = 43;
Fn32<CabHandler>* CabHandlerTable();

// The numbered vectors.
enum CabVector : int
{
  CAB_VEC_FRAME_HOOK = 0, // void(): the frame service's per-frame hook
  CAB_VEC_RATE_HOOK = 1,  // void(): the sampling hook
  CAB_VEC_FRAME_WAIT = 2, // void(int n): the frame wait
  CAB_VEC_SPARE = 3,
  CAB_VEC_PRE_HOOK = 4,  // CabHandler
  CAB_VEC_POST_HOOK = 5, // CabPostHook
  CAB_VEC_LEVEL0 = 6,    // 6-9 levels 0-3, 10-12 levels 5-7: CabHandler
  CAB_VEC_CODE1 = 13,    // 13-25 codes 1-13: CabHandler
  CAB_VEC_FPE = 26,
  CAB_VEC_TICK = 27,  // void(): end of every tick
  CAB_VEC_TICK2 = 28, // void(): before 27
  CAB_VEC_SWAP = 29,  // void(): the frame-rate divider fired
  CAB_VEC_IDE = 30,   // CabHandler, level 4
  CAB_VEC_NET = 31,   // the board's sources and the system controller's: void()
  CAB_VEC_SOUND = 32,
  CAB_VEC_IP7 = 33,
  CAB_VEC_VSYNC = 34,
  CAB_VEC_DMA0 = 35,
  CAB_VEC_SC20 = 36,
  CAB_VEC_SC40 = 37,
  CAB_VEC_SC80 = 38,
  CAB_VEC_TIMER = 39,
  CAB_VEC_SERIAL = 40,
  CAB_VEC_COUNT = 41,
};

// Installs `handler` as vector n with interrupts masked; returns the previous one (0 for n
// above 40, which changes nothing).
CabVecFn CabVecSet(int n, CabVecFn handler);
template <typename F> inline CabVecFn CabVecSet(int n, F handler)
{
  return CabVecSet(n, reinterpret_cast<CabVecFn>(handler));
}
inline CabVecFn CabVecSet(int n, std::nullptr_t)
{
  return CabVecSet(n, CabVecFn(nullptr));
}
// The routine installed as vector n (0 when none).
CabVecFn CabVecGet(int n);

// Replaces Status bits 0xFF07 by those of `level`; returns the previous Status.
uint32_t CabIntLevelSet(uint32_t level);
// -1 when [addr, addr + len) wraps or lies in kseg0/kseg1 beyond RAM, 0 within RAM, else the
// TLB's answer (the host build maps nothing: -1).
int CabAddrCheck(uint32_t addr, uint32_t len);
// The exception path's time in Count ticks; cleared when `clear` is non-zero.
uint32_t CabExcTime(int clear);
const char* CabExcName(uint32_t code);
const char* CabFpTrapName(uint32_t index);

// The dispatcher the exception entry calls; returns the frame to resume.
CabExceptionFrame* CabExcDispatch(CabExceptionFrame* frame);
void CabIrqDispatch(CabExceptionFrame* frame);
// Writes the crash record from a frame, the reason being its exception's name.
void CabCrashSave(CabExceptionFrame* frame);
// Raises the break exception (code 9).
void CabBreak();

// The kernel's counters.
struct CabExcCounters
{
  uint32_t interrupts, exceptions;
  int32_t nesting;
  uint32_t deepest_stack;
  uint32_t exc_time;
  uint32_t fp_traps[7];
  uint32_t last_interrupted; // EPC of the outermost interrupt
};
extern CabExcCounters g_cab_exc;

// The exception entry the board calls, and its installation (boot step 7).
void CabExcInstall();
void* CabExcEntryAddr();
#if defined(__mips__)
// The TLB's index for the page of `addr` (EntryHi and Status restored), -1 when unmapped.
extern "C" int cab_tlb_probe(uint32_t addr);
#endif

// The kernel start's steps before the self-test's start: the board's enables, the tick, the
// game's block, the floating-point mode and the level handlers.
void CabKernelInit();
// The self-test start's first step: the watchdog restarted, a wait of 1000 units, the system
// controller's interrupt configuration and its causes cleared.
void CabSysctlStart();

// The block through which a linked game announces itself.
struct CabGameInfo
{
  Fn32<void (*)()> entry;
  Ptr32<const void> options;
  Ptr32<const void> coin_options;
  Ptr32<const char> version;
  uint32_t option_arg; // 0x700
  uint32_t zero[6];
  Ptr32<const void> options2;
};
static_assert(sizeof(CabGameInfo) == 0x30);

// The word and pointer a game places at the start of its read-only data.
struct CabGameLink
{
  uint32_t magic; // 0xDEADBEEF
  Ptr32<const CabGameInfo> info;
};
constexpr uint32_t CAB_GAME_MAGIC = 0xDEADBEEF;
// A game announces its block by this (the linker places it at the start of the game's
// read-only data).
#define CAB_GAME_LINK(info)                                                                        \
  extern const CabGameLink g_cab_game_link;                                                        \
  __attribute__((section("cabgame"), used))                                                        \
  const CabGameLink g_cab_game_link = {CAB_GAME_MAGIC, &(info)}

// The game's block, or the system's default when no game is linked.
const CabGameInfo* CabGameInfoGet();
// The self-test's no-game entry the default block names.
void st_nogame();
// The self-test's start routine the kernel start enters.
[[noreturn]] void st_start(uint32_t cold);

// The host's floating-point mode set to the board's (toward zero, flush to zero), and the
// check of its flags after a handler or a frame: with the board's traps on, a divide by
// zero, overflow or invalid operation stops as the board's trap would; else it is counted.
void CabFpuModeSet();
void CabFpuCheck();
