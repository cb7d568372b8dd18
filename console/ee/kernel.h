// kernel.h -- the main processor's kernel: threads, semaphores, interrupts, the cycle counter,
// the vertical-blank clock, caches and program loading.
//
// Threads are host threads run one at a time under one simulated CPU: the ready thread of
// highest priority (lowest number, 0-127) runs, and a switch happens only at kernel calls.
// Interrupt handlers run on the console's interrupt thread and may use only the i-prefixed
// calls. On the virtual clock (CONSOLE_CLOCK=virtual) time advances only when every thread of
// both processors waits, or when a program polls, so runs are deterministic.
#pragma once

#include <cstdint>

#include "console/base/lifecycle.h"

namespace console::ee
{
// ---------------------------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------------------------
constexpr int MAX_THREADS = 256;
constexpr int LOWEST_PRIORITY = 127;
constexpr int MAIN_THREAD_PRIORITY = 1;

using ThreadEntry = void (*)(void* arg);

struct ThreadParam
{
  ThreadEntry entry = nullptr;
  int priority = 64;       // 0 highest .. 127 lowest
  uint32_t stack_size = 0; // the program's figure; the host stack is at least 256 KiB
  const char* name = "";   // for diagnostics
};

// Kernel results: non-negative on success, one of these on failure.
enum KernelError : int
{
  KE_ERROR = -1,
  KE_ILLEGAL_THID = -406,
  KE_UNKNOWN_THID = -407,
  KE_NOT_DORMANT = -414,
  KE_ILLEGAL_PRIORITY = -403,
  KE_UNKNOWN_SEMID = -408,
  KE_SEMA_ZERO = -419,
  KE_SEMA_OVF = -420,
  KE_NO_MEMORY = -400,
  KE_CAN_NOT_WAIT = -427,
  KE_WAIT_DELETE = -425,
  KE_RELEASE_WAIT = -418,
};

int CreateThread(const ThreadParam& param);            // id > 0; the thread is dormant
int StartThread(int thread_id, void* arg);             // dormant -> ready; may switch to it
[[noreturn]] void ExitThread();                        // the calling thread becomes dormant
int TerminateThread(int thread_id);                    // another thread becomes dormant
int DeleteThread(int thread_id);                       // a dormant thread is removed
int GetThreadId();                                     // the calling thread (main thread: 1)
int ChangeThreadPriority(int thread_id, int priority); // 0 = the calling thread
int ReferThreadPriority(int thread_id);
int RotateThreadReadyQueue(int priority); // the caller yields to equal priority
int SleepThread();                        // waits for a wake-up (counted)
int WakeupThread(int thread_id);
int iWakeupThread(int thread_id);
int DelayThread(uint32_t microseconds);

// ---------------------------------------------------------------------------------------------
// Semaphores
// ---------------------------------------------------------------------------------------------
struct SemaParam
{
  int init_count = 0;
  int max_count = 1;
};

int CreateSema(const SemaParam& param); // id > 0
int DeleteSema(int sema_id);            // waiters return KE_WAIT_DELETE
int WaitSema(int sema_id);
int PollSema(int sema_id);   // KE_SEMA_ZERO when it would wait
int SignalSema(int sema_id); // KE_SEMA_OVF past max_count
int iSignalSema(int sema_id);
int iPollSema(int sema_id);
int ReferSemaCount(int sema_id); // current count, or an error

// ---------------------------------------------------------------------------------------------
// Interrupts
// ---------------------------------------------------------------------------------------------
enum IntcCause : int
{
  INTC_GS = 0,
  INTC_VBLANK_START = 2,
  INTC_VBLANK_END = 3,
  INTC_TIMER0 = 9,
  INTC_COUNT = 16,
};
// A handler gets its cause. Every handler of a cause runs, in order; results are not used
// (programs return 0 and share causes with the libraries' own handlers).
using IntcHandler = int (*)(int cause);

int AddIntcHandler(int cause, IntcHandler handler, int next); // next < 0: at the end; id > 0
int RemoveIntcHandler(int cause, int handler_id);
int EnableIntc(int cause);
int DisableIntc(int cause);
void DI(); // interrupts held until EI
void EI();

// ---------------------------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------------------------
constexpr uint64_t CPU_CLOCK_HZ = 294912000; // the cycle counter's rate

uint32_t GetCycleCount();           // COUNT register; reading it is a poll on the virtual clock
void SetCycleCount(uint32_t value); // a handler may reset it
uint64_t VBlankCount();             // vertical blanks since the console started
bool IsPal();                       // the console's video standard (CONSOLE_VIDEO_MODE)
void WaitVBlankStart();             // blocks until the next vertical-blank start
uint64_t ConsoleTimeMicros();       // console time since start (virtual or real)
// A poll of hardware status (a GS or DMA register read in a loop): lets the virtual clock move.
void PollHardware();

// ---------------------------------------------------------------------------------------------
// Caches: no-ops on the host, kept so programs issue them where the console needs them.
// ---------------------------------------------------------------------------------------------
enum CacheMode : int
{
  WRITEBACK_DCACHE = 0,
  INVALIDATE_DCACHE = 1,
  INVALIDATE_ICACHE = 2,
  INVALIDATE_CACHE = 4,
};
void SyncDCache(const void* begin, const void* end);
void InvalidDCache(const void* begin, const void* end);

// ---------------------------------------------------------------------------------------------
// The end of a program that cannot go on
// ---------------------------------------------------------------------------------------------
// A program stops here on data it cannot do without or a failed check, after printing its own
// message: the run ends with "console: PROGRAM stopped: REASON" on stderr and a non-zero
// status (console/base/lifecycle.h). The console's own stand-in for a hung or halted machine.
using console::StopProgram;

// ---------------------------------------------------------------------------------------------
// Console start-up and per-field hooks (for the other stand-ins, not for programs)
// ---------------------------------------------------------------------------------------------
// Brings up memory, heap, clock and the main thread. Runs before main in every program that
// links the kernel; idempotent.
void InitKernel();
// Devices that act once per field (GS read circuits, sound mixing, pads) register here; hooks
// run on the interrupt thread at vertical-blank start, before the programs' handlers.
using FieldHook = void (*)(uint64_t field, void* context);
void AddFieldHook(FieldHook hook, void* context);
// As AddFieldHook, at vertical-blank end.
void AddFieldEndHook(FieldHook hook, void* context);
} // namespace console::ee

// The platform's own names, as programs call them.
extern "C" void FlushCache(int mode);
// Loads and starts the program at path ("cdrom0:\\NAME.ELF;1", "cdrom0:\\NAME.ELF",
// "host0:name.elf") with argv[0] = path followed by argv. Returns only on failure (negative).
extern "C" int LoadExecPS2(const char* path, int argc, char** argv);
