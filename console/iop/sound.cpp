// sound.cpp -- the console's SPU2, the LIBSD built-in and the per-field mixer clock.
#include "console/iop/sound.h"

#include <atomic>
#include <mutex>

#include "console/base/scheduler.h"
#include "console/ee/kernel.h"
#include "console/host/backend.h"
#include "console/hw/spu2.h"
#include "console/iop/libsd.h"
#include "console/iop/loadcore.h"

namespace console::iop
{
namespace
{
namespace spu2 = console::hw::spu2;

std::atomic<uint64_t> s_fields_mixed{0};
std::atomic<bool> s_clock_started{false};

// Runs on the interrupt thread at every vertical-blank start. The count is kept here rather
// than trusted to the hook list, so no field is mixed twice or skipped.
void MixField(uint64_t field, void*)
{
  spu2::Spu2& dev = ConsoleSpu2();
  const bool pal = ee::IsPal();
  for (uint64_t done = s_fields_mixed.load(); done < field; ++done)
  {
    dev.RunField(pal);
    s_fields_mixed.store(done + 1);
  }
}

// The device the library works on goes back to power-on: a reboot or a fresh load of LIBSD
// leaves no voice playing and no transfer reading the cleared I/O-processor RAM.
void ResetAttached()
{
  spu2::Spu2& console_dev = ConsoleSpu2();
  spu2::Spu2* dev = sd::AttachedDevice();
  if (!dev)
    dev = &console_dev;
  dev->Reset();
  sd::Attach(dev);
}

int LibsdStart(int, char**)
{
  ResetAttached();
  StartSoundClock();
  return RESIDENT_END;
}

void LibsdReset()
{
  ResetAttached();
  StartSoundClock();
}

// The footprint is the one the module table gives LIBSD on a console.
[[maybe_unused]] const bool s_registered = []
{
  RegisterBuiltinModule({"LIBSD", LibsdStart, LibsdReset, 0x5400});
  return true;
}();
} // namespace

spu2::Spu2& ConsoleSpu2()
{
  // Never destroyed: the interrupt thread may still mix while the process exits.
  static spu2::Spu2& s_dev = []() -> spu2::Spu2&
  {
    auto* dev = new spu2::Spu2;
    dev->SetOutput([](const int16_t* samples, size_t frames)
                   { console::host::QueueAudio(samples, frames); });
    if (!sd::AttachedDevice())
      sd::Attach(dev);
    return *dev;
  }();
  return s_dev;
}

void StartSoundClock()
{
  ConsoleSpu2();
  // The kernel adopts the caller as the program's main thread if it has not started: only a
  // main-processor thread may start it.
  if (sched::Ee().CurrentThread() == 0 || sched::Clock::InInterrupt())
    return;
  if (s_clock_started.exchange(true))
    return;
  ee::AddFieldHook(MixField, nullptr);
}

uint64_t SoundFieldsMixed()
{
  return s_fields_mixed.load();
}
} // namespace console::iop
