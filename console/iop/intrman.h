// intrman.h -- I/O-processor interrupts: handler registration per line, line enables and the
// CPU's interrupt suspension (CpuSuspendIntr/CpuResumeIntr).
//
// Handlers run on the console's interrupt thread and may use only the i-prefixed kernel calls.
// A line raised while interrupts are suspended or the line is disabled stays pending and is
// delivered when both allow it. Devices (SPU2, disc, SIF) raise lines with RaiseIntr.
#pragma once

namespace console::iop
{
enum IntrLine : int
{
  IRQ_VBLANK = 0,
  IRQ_CDVD = 2,
  IRQ_SPU2 = 9,
  IRQ_DMA_SPU2_CORE0 = 36, // DMA channel 4
  IRQ_DMA_SPU2_CORE1 = 40, // DMA channel 7
  IRQ_COUNT = 64,
};

// A handler gets its registration argument; its result is ignored (1 by convention).
using IntrHandler = int (*)(void* arg);

int RegisterIntrHandler(int line, int mode, IntrHandler handler, void* arg); // KE_FOUND_HANDLER
int ReleaseIntrHandler(int line);                                            // KE_NOTFOUND_HANDLER
int EnableIntr(int line);
int DisableIntr(int line, int* old_state);
bool IsIntrEnabled(int line);
// Suspends interrupt delivery; *state receives the previous state. KE_CPUDI when interrupts
// were already suspended (nothing changes).
int CpuSuspendIntr(int* state);
int CpuResumeIntr(int state);
// Non-zero inside an interrupt handler.
int QueryIntrContext();

// Devices: raises a line. The handler runs on the interrupt thread (at once when called there).
void RaiseIntr(int line);
// For a device whose work is finished when the caller starts it (a transfer the host copies at
// once): on the real clock the handler runs on the caller's thread in interrupt context before
// this returns, as an interrupt taken at once would; otherwise as RaiseIntr.
void RaiseIntrAtOnce(int line);
} // namespace console::iop
