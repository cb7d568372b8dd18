// iop_common.h -- shared pieces of the port server: the build's checks, the recursive module
// lock, the SIF DMA helper to main memory and the memory report.
#pragma once

#include <cstdint>

// The build: PORTSERVER_DEBUG (assertions on) and PORTSERVER_BUILD (which program's server)
// come from the build system.
#ifndef PORTSERVER_DEBUG
#define PORTSERVER_DEBUG 0
#endif

#define PORTSERVER_HUB 0   // the launcher's server (debug)
#define PORTSERVER_ZELVO 1 // the boat racer's
#define PORTSERVER_KESH 2  // the car racer's

#ifndef PORTSERVER_BUILD
#define PORTSERVER_BUILD PORTSERVER_HUB
#endif

// Prints "<prefix> <module>[<line>]", then stops the program: the main processor would wait for
// the server's answer for ever.
[[noreturn]] void iopStop(const char* prefix, const char* module, int line);

#if PORTSERVER_DEBUG
#define PS_CHECK(prefix, module, cond)                                                             \
  do                                                                                               \
  {                                                                                                \
    if (!(cond))                                                                                   \
      iopStop(prefix, module, __LINE__);                                                           \
  } while (0)
#else
#define PS_CHECK(prefix, module, cond)                                                             \
  do                                                                                               \
  {                                                                                                \
    (void)sizeof(cond);                                                                            \
  } while (0)
#endif
#define IOP_ASSERT(module, cond) PS_CHECK("iopAssert failed:", module, cond)
#define RPC_ASSERT(module, cond) PS_CHECK("rpcAssert failed:", module, cond)
#define DI_ASSERT(module, cond) PS_CHECK("di_assert:", module, cond)

// The module lock: recursive, owned by one thread at a time. Created once by the RPC server
// thread before it serves requests.
void iopCreateLock();
void iopLock();
// Releasing by a thread that does not own the lock does nothing.
void iopUnlock();
// Releases the lock completely (whatever the depth) and returns the depth to restore; for
// waits that must let other threads take it. 0 when the caller did not own it.
int iopUnlockAll();
void iopRelockAll(int depth);
// Signals sema; when the caller holds the module lock, only once it has released it. A thread
// woken inside the locked section would just block on the lock and hand the processor back.
void iopSignalUnlocked(int sema);

// Sends size bytes from I/O-processor address iopSrc to main-memory address eeDst by SIF DMA
// and waits for the transfer. eeDst and size multiples of 16, iopSrc of 4. False when the SIF
// refuses the range.
bool iopSendToEe(uint32_t eeDst, uint32_t iopSrc, uint32_t size);

// Prints the free-memory report.
void iopPrintMemory();

// Little-endian word at p (any alignment).
uint32_t iopReadWord(const uint8_t* p);
void iopWriteWord(uint8_t* p, uint32_t w);

// The system time in microseconds (wrapping) and in milliseconds.
uint32_t iopTimeMicros();
uint32_t iopTimeMillis();
