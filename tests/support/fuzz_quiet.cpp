// fuzz_quiet.cpp -- linked into every fuzz target: what the code under test prints on standard
// output and the console stand-in's diagnostics (messages about rejected input, mostly) are
// counted instead of logged, so a campaign of millions of inputs leaves a readable log.
// FUZZ_VERBOSE=1 keeps the output.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "console/base/log.h"

namespace
{
std::atomic<unsigned long> g_lines{0};
int g_read_end = -1;

void Drain()
{
  char buffer[4096];
  for (;;)
  {
    const ssize_t n = read(g_read_end, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue; // libFuzzer's timeout alarm: a writer blocked on a full pipe would hang
    if (n <= 0)
      return;
    for (ssize_t i = 0; i < n; i++)
      if (buffer[i] == '\n')
        g_lines.fetch_add(1, std::memory_order_relaxed);
  }
}

void Report()
{
  std::fflush(stdout);
  std::fprintf(stderr,
               "fuzz: %lu lines of output and %lu console diagnostics counted, not shown "
               "(FUZZ_VERBOSE=1 shows them)\n",
               g_lines.load(), console::QuietLogCount());
}

struct Quiet
{
  Quiet()
  {
    // The GS stand-in draws on the calling thread: work its pool's threads do lands on whichever
    // input runs then, so coverage and faults would follow timing, and small inputs' fills cost
    // more in hand-offs than in pixels. A count set by hand stays.
    setenv("CONSOLE_GS_THREADS", "1", 0);
    const char* verbose = std::getenv("FUZZ_VERBOSE");
    if (verbose && *verbose && *verbose != '0')
      return;
    console::SetLogQuiet(true);
    int fds[2];
    if (pipe(fds) != 0)
      return;
    std::fflush(stdout);
    if (dup2(fds[1], STDOUT_FILENO) < 0)
      return;
    close(fds[1]);
    g_read_end = fds[0];
    std::thread(Drain).detach();
    std::atexit(Report);
  }
} g_quiet;
} // namespace
