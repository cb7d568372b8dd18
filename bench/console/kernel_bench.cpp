// kernel_bench.cpp -- cost of a thread switch through a semaphore and of a program switch.
//
// The semaphore round trip runs beside a futex semaphore's (two host threads, sem_t) in the
// same run, each free, with the process pinned to one host processor, under a parallel load of
// other processes, and both. The console runs on the real clock unless CONSOLE_CLOCK says
// otherwise.
#include <benchmark/benchmark.h>

#include "bench/console/host_conditions.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "console/base/settings.h"
#include "console/ee/kernel.h"

using namespace console::ee;

namespace
{
int s_ping = 0, s_pong = 0;
volatile bool s_stop = false;

void Ponger(void*)
{
  for (;;)
  {
    WaitSema(s_ping);
    if (s_stop)
      break;
    SignalSema(s_pong);
  }
}

const int s_default_clock = (setenv("CONSOLE_CLOCK", "real", 0), 0);

// One iteration is two hand-offs: main -> ponger -> main.
void BM_SemaphoreHandOff(benchmark::State& state)
{
  InitKernel();
  bench_host::UnderCondition(state, 0,
                             [&]
                             {
                               s_ping = CreateSema({0, 1});
                               s_pong = CreateSema({0, 1});
                               s_stop = false;
                               ThreadParam p;
                               p.entry = Ponger;
                               p.priority = MAIN_THREAD_PRIORITY;
                               const int t = CreateThread(p);
                               StartThread(t, nullptr);
                               for (auto _ : state)
                               {
                                 SignalSema(s_ping);
                                 WaitSema(s_pong);
                               }
                               s_stop = true;
                               SignalSema(s_ping);
                               DelayThread(10);
                               DeleteThread(t);
                               DeleteSema(s_ping);
                               DeleteSema(s_pong);
                             });
  // items_per_second: semaphore hand-offs per second.
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SemaphoreHandOff)->DenseRange(0, 3)->ArgName("host")->UseRealTime();

// The baseline: the same round trip between two host threads through futex semaphores.
void BM_FutexSemaphoreRoundTrip(benchmark::State& state)
{
  bench_host::UnderCondition(state, 0, [&] { bench_host::FutexRoundTrips(state); });
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_FutexSemaphoreRoundTrip)->DenseRange(0, 3)->ArgName("host")->UseRealTime();

uint64_t NowNs()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// From LoadExecPS2 in one program to main (after kernel start-up) in the next.
void BM_ProgramSwitch(benchmark::State& state)
{
  const std::string target = SWITCH_TARGET;
  const std::string dir = target.substr(0, target.rfind('/'));
  const std::string name = target.substr(target.rfind('/') + 1);
  for (auto _ : state)
  {
    int fds[2];
    if (pipe(fds) != 0)
    {
      state.SkipWithError("pipe");
      break;
    }
    const uint64_t start = NowNs();
    const pid_t pid = fork();
    if (pid == 0)
    {
      close(fds[0]);
      setenv("CONSOLE_HOST_ROOT", dir.c_str(), 1);
      setenv("SWITCH_FD", std::to_string(fds[1]).c_str(), 1);
      setenv("CONSOLE_CLOCK", "virtual", 1);
      const std::string path = "host0:" + name;
      LoadExecPS2(path.c_str(), 0, nullptr);
      _exit(127);
    }
    close(fds[1]);
    uint64_t reached = 0;
    const bool ok = read(fds[0], &reached, sizeof reached) == sizeof reached;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!ok)
    {
      state.SkipWithError("the next program did not start");
      break;
    }
    state.SetIterationTime(static_cast<double>(reached - start) / 1e9);
  }
}
BENCHMARK(BM_ProgramSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace
