// cdvdman.cpp -- the CD/DVD driver over the disc stand-in, with reads finishing on the clock.
#include "console/iop/cdvdman.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "console/base/log.h"
#include "console/base/scheduler.h"
#include "console/hw/disc.h"
#include "console/iop/iop_local.h"
#include "console/iop/ram.h"
#include "console/iop/thbase.h"

namespace console::iop
{
namespace
{
// Time the drive takes for a command even without added latency, so a read is never
// complete at the moment it is accepted.
constexpr uint64_t COMMAND_NS = 20000;

struct Drive
{
  std::mutex mutex;
  bool busy = false;
  uint64_t command = 0; // bumped per read; a stale completion is ignored
  uint64_t event = 0;
  int error = SCECdErNO;
  sceCdCBFunc callback = nullptr;
  bool streaming = false;
  uint32_t stream_lsn = 0;
};

Drive& State()
{
  // Never destroyed: the clock's interrupt thread may still call in while the process exits.
  static Drive& d = *new Drive;
  return d;
}

void Complete(uint64_t command, uint32_t lsn, uint32_t sectors, uint8_t* buf)
{
  Drive& d = State();
  {
    std::lock_guard lock(d.mutex);
    if (!d.busy || d.command != command)
      return; // broken off
  }
  const auto disc = hw::CurrentDisc();
  const int rc = disc ? disc->ReadSectors(lsn, sectors, buf) : hw::DISC_ERROR_NO_DISC;
  sceCdCBFunc callback;
  {
    std::lock_guard lock(d.mutex);
    if (!d.busy || d.command != command)
      return;
    d.busy = false;
    d.error = rc;
    callback = d.callback;
  }
  if (callback)
    callback(SCECdFuncRead);
}

// Waits a little on the caller's terms: an I/O-processor thread sleeps, anyone else polls.
void Pause()
{
  if (GetThreadId() != 0 && !sched::Clock::InInterrupt())
    DelayThread(100);
  else
    sched::Clock::Get().Poll();
}
} // namespace

int sceCdInit(int mode)
{
  if (mode == SCECdEXIT)
    sceCdBreak();
  return 1;
}

int sceCdMmode(int)
{
  return 1;
}

int sceCdDiskReady(int mode)
{
  for (;;)
  {
    const auto disc = hw::CurrentDisc();
    if (disc && disc->IsReady())
    {
      std::lock_guard lock(State().mutex);
      if (!State().busy)
        return SCECdComplete;
    }
    if (mode != 0)
      return SCECdNotReady;
    Pause();
  }
}

int sceCdGetDiskType()
{
  const auto disc = hw::CurrentDisc();
  return disc ? disc->Type() : SCECdNODISC;
}

int sceCdSearchFile(sceCdlFILE* file, const char* name)
{
  Drive& d = State();
  const auto disc = hw::CurrentDisc();
  if (!file || !name)
    return 0;
  if (!disc || disc->Type() == SCECdNODISC)
  {
    std::lock_guard lock(d.mutex);
    d.error = SCECdErNODISC;
    return 0;
  }
  const auto found = disc->Find(name);
  std::lock_guard lock(d.mutex);
  if (!found)
  {
    d.error = SCECdErNO;
    return 0;
  }
  file->lsn = found->lsn;
  file->size = found->size;
  std::memset(file->name, 0, sizeof(file->name));
  const size_t slash = found->path.find_last_of('/');
  const std::string base = found->path.substr(slash == std::string::npos ? 0 : slash + 1) + ";1";
  std::memcpy(file->name, base.data(), std::min(base.size(), sizeof(file->name) - 1));
  d.error = SCECdErNO;
  return 1;
}

int sceCdRead(uint32_t lsn, uint32_t sectors, void* buf, const sceCdRMode*)
{
  Drive& d = State();
  const auto disc = hw::CurrentDisc();
  const uint64_t bytes = static_cast<uint64_t>(sectors) * CD_SECTOR_SIZE;
  std::unique_lock lock(d.mutex);
  if (d.busy)
    return 0;
  if (sectors == 0 || bytes > RAM_SIZE || !IsRamPointer(buf, static_cast<uint32_t>(bytes)))
  {
    Log("iop: sceCdRead of %u sectors into %p: not a buffer in I/O-processor RAM", sectors, buf);
    d.error = SCECdErBUFFER;
    return 0;
  }
  if (!disc || disc->Type() == SCECdNODISC)
  {
    d.error = SCECdErNODISC;
    return 0;
  }
  d.busy = true;
  d.error = SCECdErNO;
  const uint64_t command = ++d.command;
  sched::Clock& clock = sched::Clock::Get();
  auto* dst = static_cast<uint8_t*>(buf);
  if (!clock.IsVirtual() && disc->LatencyUs() == 0)
  {
    // The host serves the sectors at once; an event on the real clock would only add the
    // wake-ups of two host threads per read. The virtual clock keeps its event so that runs
    // stay the same.
    d.event = 0;
    lock.unlock();
    Complete(command, lsn, sectors, dst);
    return 1;
  }
  const uint64_t at = clock.NowNanos() + COMMAND_NS + uint64_t{disc->LatencyUs()} * 1000;
  d.event =
      clock.Schedule(at, [command, lsn, sectors, dst] { Complete(command, lsn, sectors, dst); });
  return 1;
}

int sceCdSync(int mode)
{
  Drive& d = State();
  for (;;)
  {
    {
      std::lock_guard lock(d.mutex);
      if (!d.busy)
        return 0;
    }
    if (mode != 0)
    {
      sched::Clock::Get().Poll();
      return 1;
    }
    Pause();
  }
}

int sceCdGetError()
{
  std::lock_guard lock(State().mutex);
  return State().error;
}

sceCdCBFunc sceCdCallback(sceCdCBFunc func)
{
  std::lock_guard lock(State().mutex);
  const sceCdCBFunc old = State().callback;
  State().callback = func;
  return old;
}

int sceCdBreak()
{
  Drive& d = State();
  uint64_t event;
  {
    std::lock_guard lock(d.mutex);
    if (!d.busy)
      return 0;
    d.busy = false;
    d.command++;
    d.error = SCECdErABRT;
    event = d.event;
  }
  if (event)
    sched::Clock::Get().Cancel(event);
  return 1;
}

int sceCdStInit(uint32_t, uint32_t, void*)
{
  return 1;
}

int sceCdStStart(uint32_t lsn, const sceCdRMode*)
{
  if (sceCdGetDiskType() == SCECdNODISC)
    return 0;
  std::lock_guard lock(State().mutex);
  State().streaming = true;
  State().stream_lsn = lsn;
  return 1;
}

int sceCdStSeek(uint32_t lsn)
{
  std::lock_guard lock(State().mutex);
  if (!State().streaming)
    return 0;
  State().stream_lsn = lsn;
  return 1;
}

int sceCdStRead(uint32_t sectors, void* buf, uint32_t, uint32_t* error)
{
  Drive& d = State();
  uint32_t lsn;
  {
    std::lock_guard lock(d.mutex);
    if (!d.streaming)
    {
      if (error)
        *error = SCECdErNORDY;
      return 0;
    }
    lsn = d.stream_lsn;
  }
  const uint64_t bytes = static_cast<uint64_t>(sectors) * CD_SECTOR_SIZE;
  if (bytes > RAM_SIZE || !IsRamPointer(buf, static_cast<uint32_t>(bytes)))
  {
    if (error)
      *error = SCECdErBUFFER;
    return 0;
  }
  const auto disc = hw::CurrentDisc();
  const int rc = disc ? disc->ReadSectors(lsn, sectors, buf) : hw::DISC_ERROR_NO_DISC;
  if (error)
    *error = static_cast<uint32_t>(rc);
  if (rc != hw::DISC_OK)
    return 0;
  std::lock_guard lock(d.mutex);
  d.stream_lsn = lsn + sectors;
  return static_cast<int>(sectors);
}

int sceCdStStop()
{
  std::lock_guard lock(State().mutex);
  State().streaming = false;
  return 1;
}

int sceCdStStat()
{
  return 0;
}

void ResetCdvd()
{
  sceCdBreak();
  Drive& d = State();
  std::lock_guard lock(d.mutex);
  d.callback = nullptr;
  d.error = SCECdErNO;
  d.streaming = false;
}
} // namespace console::iop
