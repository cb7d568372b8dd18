// thsemap.h -- I/O-processor semaphores: CreateSema, WaitSema, SignalSema, iSignalSema,
// PollSema, ReferSemaStatus.
//
// A semaphore counts up to its maximum; a signal beyond it answers KE_SEMA_OVF (which the
// servers accept). Interrupt handlers signal with iSignalSema.
#pragma once

namespace console::iop
{
struct SemaParam
{
  unsigned attr = 0;
  unsigned option = 0;
  int initial = 0;
  int max = 1;
};

struct SemaStatus
{
  int count = 0;
  int max = 0;
};

int CreateSema(const SemaParam& param); // id > 0, or KE_NO_MEMORY for bad counts
int DeleteSema(int sema_id);            // waiters return KE_WAIT_DELETE
int WaitSema(int sema_id);
int SignalSema(int sema_id);
int iSignalSema(int sema_id);
int PollSema(int sema_id); // KE_SEMA_ZERO when it would wait
int iPollSema(int sema_id);
int ReferSemaStatus(int sema_id, SemaStatus* status);
} // namespace console::iop
