// kerror.h -- result codes of the I/O processor's kernel libraries (thbase, thsemap, intrman,
// vblank, sysmem): non-negative on success, one of these on failure.
#pragma once

namespace console::iop
{
enum KernelError : int
{
  KE_OK = 0,
  KE_ERROR = -1,
  KE_ILLEGAL_CONTEXT = -100,  // a blocking call from an interrupt handler
  KE_ILLEGAL_INTRCODE = -101, // no such interrupt line
  KE_CPUDI = -102,            // interrupts were already suspended
  KE_FOUND_HANDLER = -104,    // a handler is already registered
  KE_NOTFOUND_HANDLER = -105, // no such handler registered
  KE_NO_MEMORY = -400,
  KE_ILLEGAL_ENTRY = -402,
  KE_ILLEGAL_PRIORITY = -403,
  KE_ILLEGAL_THID = -406,
  KE_UNKNOWN_THID = -407,
  KE_UNKNOWN_SEMID = -408,
  KE_DORMANT = -413,
  KE_NOT_DORMANT = -414,
  KE_RELEASE_WAIT = -418,
  KE_SEMA_ZERO = -419,
  KE_SEMA_OVF = -420,
  KE_WAIT_DELETE = -425,
  KE_CAN_NOT_WAIT = -427,
};

// The kernel code of a scheduler result (console/base/scheduler.h); non-negative values pass.
int KernelResult(int sched_result);
} // namespace console::iop
