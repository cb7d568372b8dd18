// host_conditions.h -- the host conditions a round-trip benchmark runs under: the whole
// process pinned to one host processor (as taskset would), and a parallel load of other
// processes that keep every host processor busy.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <sched.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench_host
{
// Sets the affinity of every thread of the process (threads made later inherit it).
inline bool SetProcessAffinity(const cpu_set_t& set)
{
  DIR* dir = opendir("/proc/self/task");
  if (!dir)
    return false;
  bool ok = true;
  while (dirent* e = readdir(dir))
  {
    if (e->d_name[0] == '.')
      continue;
    const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
    if (sched_setaffinity(tid, sizeof set, &set) != 0)
      ok = false;
  }
  closedir(dir);
  return ok;
}

// Pins the process to the processor the caller runs on for its lifetime, then restores the
// affinity it had.
class Pinned
{
public:
  Pinned()
  {
    sched_getaffinity(0, sizeof m_saved, &m_saved);
    cpu_set_t one;
    CPU_ZERO(&one);
    const int cpu = sched_getcpu();
    CPU_SET(cpu >= 0 ? cpu : 0, &one);
    m_ok = SetProcessAffinity(one);
  }
  ~Pinned() { SetProcessAffinity(m_saved); }
  bool ok() const { return m_ok; }

private:
  cpu_set_t m_saved;
  bool m_ok = false;
};

// One busy child process per host processor, ended when this goes.
class ParallelLoad
{
public:
  ParallelLoad()
  {
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < cpus; i++)
    {
      const pid_t pid = fork();
      if (pid == 0)
      {
        volatile unsigned long x = 0;
        for (;;)
          x = x + 1;
      }
      if (pid > 0)
        m_children.push_back(pid);
    }
  }
  ~ParallelLoad()
  {
    for (pid_t pid : m_children)
      kill(pid, SIGKILL);
    for (pid_t pid : m_children)
      waitpid(pid, nullptr, 0);
  }

private:
  std::vector<pid_t> m_children;
};

// Benchmark argument of the condition: 0 as the host gives it, 1 pinned to one processor,
// 2 under a parallel load, 3 both.
inline const char* ConditionName(int64_t condition)
{
  static const char* names[] = {"free", "pinned", "loaded", "pinned+loaded"};
  return names[condition & 3];
}

// Runs body under the condition the benchmark's argument `index` names.
template <typename Body> void UnderCondition(benchmark::State& state, int index, Body body)
{
  const int64_t condition = state.range(index);
  state.SetLabel(ConditionName(condition));
  std::optional<Pinned> pinned;
  std::optional<ParallelLoad> load;
  if (condition & 1)
    pinned.emplace();
  if (condition & 2)
    load.emplace();
  if (pinned && !pinned->ok())
    state.SkipWithError("could not pin the process");
  else
    body();
}

// The baseline of a round trip: a ping-pong between two host threads through futex
// semaphores (sem_t), one iteration per round trip.
inline void FutexRoundTrips(benchmark::State& state)
{
  sem_t ping, pong;
  sem_init(&ping, 0, 0);
  sem_init(&pong, 0, 0);
  std::atomic<bool> stop{false};
  std::thread ponger(
      [&]
      {
        for (;;)
        {
          sem_wait(&ping);
          if (stop.load())
            break;
          sem_post(&pong);
        }
      });
  for (auto _ : state)
  {
    sem_post(&ping);
    sem_wait(&pong);
  }
  stop = true;
  sem_post(&ping);
  ponger.join();
  sem_destroy(&ping);
  sem_destroy(&pong);
}
} // namespace bench_host
