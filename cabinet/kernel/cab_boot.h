// cab_boot.h -- the image header, the crash record that outlives a reboot, the boot's portable
// steps and the stops: delays, lamps, the fatal end, the reboot and the board-quiet routine.
//
// Serves the kernel start and the self-test: CabBoot, CabDelay, CabLampBlink,
// CabTimerCatchUp, CabBoardQuiet, CabReboot, CabFatal, CabFatalEnd, CabCrashCheck,
// CabCrashAddrValid, CabBramWalk.
#pragma once

#include <cstdint>

#include "cabinet/kernel/cab_word.h"

// The header the image begins with; the boot places a copy at 0x80000000, where the
// debug-stub words are read.
struct CabImageHeader
{
  uint32_t branch;          // 0x00: to the boot code
  uint32_t delay_slot;      // 0x04
  uint32_t magic;           // 0x08: 0xFEEDFACE
  uint32_t size;            // 0x0C: loaded bytes from 0x80000000
  uint32_t stub_start;      // 0x10: debug stub's start routine
  uint32_t stub_flag;       // 0x14: start routine called only while 0
  uint32_t stub_exception;  // 0x18: debug stub's exception entry
  uint32_t stub_block;      // 0x1C: debug stub's block (+0x18 break-in, +0x1C poll, +0x20 end)
  uint32_t handler_table;   // 0x20: CabHandlerTable
  uint32_t stack_top;       // 0x24: 0x807FFFFC
  uint32_t boot_entry;      // 0x28: 0x80010000
  uint32_t exception_entry; // 0x2C
  uint32_t reserved[4];     // 0x30
  char notice[64];          // 0x40: two zero bytes, then the notice text
};
static_assert(sizeof(CabImageHeader) == 0x80);

constexpr uint32_t CAB_IMAGE_MAGIC = 0xFEEDFACE;
constexpr uint32_t CAB_HEADER_ADDR = 0x80000000;
constexpr uint32_t CAB_STACK_TOP = 0x807FFFFC;
constexpr uint32_t CAB_BOOT_ENTRY = 0x80010000;
inline CabImageHeader* CabHeader()
{
  return CabAt<CabImageHeader>(CAB_HEADER_ADDR);
}

// What killed the previous run, at 0x80000400; the boot does not clear it.
struct CabCrashRecord
{
  uint32_t marker;  // 0x400: 0xC0EDBABE once a kernel start has run
  uint32_t reason;  // 0x404: the reason text; 0x80000408 when a message was copied
  char message[63]; // 0x408
  // 0x447: set by the test switch's reboot, so the next start opens the self-test whether or
  // not the switch is still held.
  uint8_t selftest_reboot;
  uint8_t pad[16];
  uint32_t sp;        // 0x458
  uint32_t stack_top; // 0x45C
  uint32_t data_end;  // 0x460
  uint32_t sp_copy;   // 0x464
  int32_t count;      // 0x468: -42 requested reboot, -41 watchdog
  uint32_t pc;        // 0x46C
  uint32_t status;    // 0x470
  uint32_t regs[32];  // 0x474: registers 0-31, low words
  uint32_t cause;     // 0x4F4
  uint32_t badvaddr;  // 0x4F8
};
static_assert(sizeof(CabCrashRecord) == 0xFC);
static_assert(__builtin_offsetof(CabCrashRecord, sp) == 0x58);
static_assert(__builtin_offsetof(CabCrashRecord, regs) == 0x74);
static_assert(__builtin_offsetof(CabCrashRecord, cause) == 0xF4);

constexpr uint32_t CAB_CRASH_ADDR = 0x80000400;
constexpr uint32_t CAB_WARM_MARKER = 0xC0EDBABE;
constexpr int32_t CAB_COUNT_REBOOT = -42, CAB_COUNT_WATCHDOG = -41;
inline CabCrashRecord* CabCrash()
{
  return CabAt<CabCrashRecord>(CAB_CRASH_ADDR);
}

// The start-up block the boot leaves at the start of the zero-initialised data.
struct CabStartupBlock
{
  uint32_t tag; // 0x11F8
  uint32_t prid;
  uint32_t icache_size, dcache_size, iline, dline;
};
extern CabStartupBlock g_cab_startup;

// The boot's portable steps (stack and data, the crash record's check, the start-up block)
// and the jump to the kernel start. The host build enters here from its start; never returns.
[[noreturn]] void CabBoot();
// Steps 9 and 10's start-up block (and on the host the board's steps before them); the board's
// boot calls it before its own step 10.
void CabBootSteps();

// Busy-waits until Count has moved 100 x n from its value at the call.
void CabDelay(uint32_t n);
// XORs `mask` into the lamps, waits n units (0: 100000), XORs again and waits again.
void CabLampBlink(uint32_t mask, uint32_t n);
// Sets Count to (Count + 3 - Compare) while it is at or above Compare; returns the whole
// Compare periods that had passed (at least 1).
uint32_t CabTimerCatchUp();
// Waits for the start of a vertical blank (a rising edge of the video status's bit 6), by a
// poll budget: false when the budget ran out first.
bool CabVblankWait();
// Quiets the board's outputs before a reboot.
void CabBoardQuiet();
// The self-test's reboot: finishes pending battery RAM writes, marks the record -42 and
// restarts at the boot entry.
[[noreturn]] void CabReboot();
// The routine CabReboot runs to finish the pending battery RAM writes (the records' writer
// installs its own).
void CabRebootFlushSet(void (*flush)());
// Stops with `message` in the crash record.
[[noreturn]] void CabFatal(const char* message);
// CabFatal's record once its registers are stored (regs, sp, sp_copy), and the fatal end.
[[noreturn]] void CabFatalRecord(const char* message);
// The fatal end: reboots when a debug stub is resident, else blinks the lamps for ever.
[[noreturn]] void CabFatalEnd();

// Boot step 9: clears what of the crash record cannot be trusted; a record left by a
// started run with a zero count becomes the watchdog's (-41, PC = ErrorEPC).
void CabCrashCheck();
// True when `addr` may be kept in the record: zero (unset), RAM, or the image itself.
bool CabCrashAddrValid(uint32_t addr);

// The battery RAM walk (destroys its contents): 0 when every phase passed, else 1 with the
// result block {expected high, expected low, read high, read low, address, phase} filled.
int CabBramWalk(uint32_t result[6]);
// The memory test's text for a failing phase 0-7.
const char* CabBramPhaseText(uint32_t phase);

// Starts the kernel (cab_exc.cpp); entered from the boot with interrupts off.
[[noreturn]] void CabKernelStart();
