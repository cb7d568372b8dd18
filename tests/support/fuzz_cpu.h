// fuzz_cpu.h -- keeps a fuzz target whose calls hand the processor from host thread to host
// thread (the caller, a server's, the clock's; one running at a time) on one host CPU. There
// each hand-off is a plain switch; spread over several CPUs every one is a wake-up on another,
// which cost two fifths of such a target's time. Call it before the threads start: they take
// the caller's CPU set.
#pragma once

#ifdef __linux__
#include <sched.h>
#endif

namespace fuzz_cpu
{
inline void StayOnThisCpu()
{
#ifdef __linux__
  const int cpu = sched_getcpu();
  if (cpu < 0)
    return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(0, sizeof set, &set);
#endif
}
} // namespace fuzz_cpu
