// lifecycle.cpp -- the shutdown hook list and the stop of a program that cannot go on.
#include "console/base/lifecycle.h"
#include "console/base/stop_handler.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace console
{
namespace
{
std::mutex s_mutex;
std::vector<ShutdownHook>& Hooks()
{
  static auto* hooks = new std::vector<ShutdownHook>;
  return *hooks;
}
std::atomic<bool> s_stopping{false};
std::atomic<StopHandler> s_stop_handler{nullptr};
} // namespace

void SetStopHandler(StopHandler handler)
{
  s_stop_handler = handler;
}

void AddShutdownHook(ShutdownHook hook)
{
  std::lock_guard lock(s_mutex);
  Hooks().push_back(hook);
}

void RunShutdownHooks()
{
  std::vector<ShutdownHook> hooks;
  {
    std::lock_guard lock(s_mutex);
    hooks.swap(Hooks());
  }
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
    (*it)();
}

void StopProgramV(const char* fmt, va_list args)
{
  if (s_stopping.exchange(true))
    for (;;)
      pause(); // the first caller ends the process
  std::fflush(stdout);
  char reason[1024];
  std::vsnprintf(reason, sizeof reason, fmt, args);
  // One line: a multi-line report (an assertion's) is joined with single blanks.
  char* out = reason;
  for (const char* in = reason; *in; in++)
  {
    const char c = *in == '\n' || *in == '\t' ? ' ' : *in;
    if (c == ' ' && (out == reason || out[-1] == ' '))
      continue;
    *out++ = c;
  }
  if (out > reason && out[-1] == ' ')
    out--;
  *out = 0;
  std::fprintf(stderr, "console: %s stopped: %s\n", program_invocation_name, reason);
  std::fflush(stderr);
  if (const StopHandler handler = s_stop_handler.load())
    handler(reason);
  RunShutdownHooks();
  std::fflush(nullptr);
  std::_Exit(PROGRAM_STOP_STATUS);
}

void StopProgram(const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  StopProgramV(fmt, args);
}
} // namespace console
