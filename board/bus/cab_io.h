// cab_io.h -- the arcade board as the image's host build sees it: device registers, the
// processor's control registers, idling, the exception entry and the board's reset.
//
// Serves the image's kernel and drivers: cab_io_r8/16/32, cab_io_w8/16/32, cab_cp0_r,
// cab_cp0_w, CabIdle, cab_wait_count, cab_exception_set, cab_exception_raise,
// cab_board_start, cab_board_reset, cab_board_message, cab_fp_traps. No host type appears here. RAM
// needs no call: it is mapped at 0x80000000 and again, uncached, at 0xA0000000, so the image reads
// and writes it directly.
//
// Every call below except cab_board_start is a poll point: board time moves, due device
// events run, and a pending interrupt that Status allows is taken (the exception entry runs
// before the call returns). Interrupts come at poll points only.
#pragma once

#include <cstdint>

// Device registers by address (kseg1, 0xA0000000-0xBFFFFFFF; kseg0 reaches the same devices).
// An address nothing decodes raises a bus error (Cause code 7), an access not aligned to its
// width an address error (code 4 on a read, 5 on a write); either sets BadVAddr and enters the
// exception entry before the call returns, and a read then gives 0.
uint8_t cab_io_r8(uint32_t addr);
uint16_t cab_io_r16(uint32_t addr);
uint32_t cab_io_r32(uint32_t addr);
void cab_io_w8(uint32_t addr, uint8_t value);
void cab_io_w16(uint32_t addr, uint16_t value);
void cab_io_w32(uint32_t addr, uint32_t value);

// Processor control registers, by their coprocessor-0 numbers.
enum : uint32_t
{
  CAB_CP0_BADVADDR = 8, // read only
  CAB_CP0_COUNT = 9,    // 50 MHz (half the processor's 100 MHz)
  CAB_CP0_COMPARE = 11, // Count reaching it sets Cause IP7; a write clears IP7
  CAB_CP0_STATUS = 12,  // IE 0x1, EXL 0x2, ERL 0x4, interrupt mask 0xFF00
  CAB_CP0_CAUSE = 13,   // code 6:2, IP0-IP7 15:8 (only IP0 and IP1 writable), BD 31
  CAB_CP0_EPC = 14,
  CAB_CP0_PRID = 15,     // read only
  CAB_CP0_CONFIG = 16,   // bits 0-5 writable; cache sizes in 11:9 and 8:6
  CAB_CP0_ERROREPC = 30, // after a watchdog reset: where the image was
};
uint32_t cab_cp0_r(uint32_t reg);
void cab_cp0_w(uint32_t reg, uint32_t value);

// Waits for the board's next event (a timer, the vertical blank, a device finishing) and lets
// it happen: every loop that waits on what an interrupt sets calls this. Returns after one
// event, whether or not an interrupt was taken.
void CabIdle();

// Waits until Count has reached `count` (counted on: (Count - count) as a signed number is at
// least 0), letting events and interrupts happen meanwhile.
void cab_wait_count(uint32_t count);

// The image's exception entry: the board calls it as the processor enters the general
// exception vector, with `slot` the vector stub's number (3). Coprocessor 0 holds the state
// the processor saved: Status with EXL set, Cause with its code (0 for an interrupt) and
// pending bits, EPC (the address the image's call returns to), BadVAddr. When the entry
// returns the board leaves the exception as ERET does (ERL cleared if set, else EXL) and the
// interrupted call goes on. Returns the previous entry.
using CabExceptionEntry = void (*)(uint32_t slot);
CabExceptionEntry cab_exception_set(CabExceptionEntry entry);

// Enters the exception entry at once with Cause code `code` (a breakpoint, 9; a system call,
// 8): what the image's own trap instructions do on the board.
void cab_exception_raise(uint32_t code);

// Joins the board the `board` program made: maps its RAM and battery RAM, starts board time.
// The image's host start calls it first, with its own arguments (kept for the reset).
void cab_board_start(int argc, char** argv);

// The jump to the boot entry: runs the host's shutdown work and starts the image again on the
// same RAM (static data starts afresh; RAM, battery RAM and the run's counts are kept).
[[noreturn]] void cab_board_reset();

// A line of the image's host build for the person running it (on stderr, as the board's
// traces): what the host cannot do as the board would.
void cab_board_message(const char* text);

// True when BOARD_FP_TRAPS asks for the board's floating-point traps (divide by zero,
// overflow, invalid operation stop the image); false: they are only counted.
bool cab_fp_traps();
