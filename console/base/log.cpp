// log.cpp -- stand-in diagnostics to stderr.
#include "console/base/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace console
{
namespace
{
// Writes prefixed lines to stderr under one mutex, so lines from several threads don't mix. Log,
// WarnOnce and Fatal go through VLog, which in quiet mode counts a message instead, unless told to
// print regardless.
std::mutex s_log_mutex;
std::atomic<bool> s_quiet{false};
std::atomic<unsigned long> s_quiet_count{0};

void VLog(const char* prefix, const char* fmt, va_list args, bool always = false)
{
  if (!always && s_quiet.load(std::memory_order_relaxed))
  {
    s_quiet_count.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  std::lock_guard lock(s_log_mutex);
  std::fputs(prefix, stderr);
  std::vfprintf(stderr, fmt, args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
} // namespace

void SetLogQuiet(bool quiet)
{
  s_quiet.store(quiet);
}

unsigned long QuietLogCount()
{
  return s_quiet_count.load();
}

bool CountIfQuiet()
{
  if (!s_quiet.load(std::memory_order_relaxed))
    return false;
  s_quiet_count.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void Log(const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  VLog("console: ", fmt, args);
  va_end(args);
}

void WarnOnce(const char* fmt, ...)
{
  static std::set<const char*> s_seen;
  {
    // The block frees the mutex before VLog takes it again; holding on would deadlock. A warning
    // first met in quiet mode is counted and won't print later.
    std::lock_guard lock(s_log_mutex);
    if (!s_seen.insert(fmt).second)
      return;
  }
  va_list args;
  va_start(args, fmt);
  VLog("console: warning: ", fmt, args);
  va_end(args);
}

void Fatal(const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  VLog("console: fatal: ", fmt, args, true);
  va_end(args);
  // _Exit skips exit handlers and need not flush stdio, so stdout is flushed here.
  std::fflush(stdout);
  std::_Exit(70);
}
} // namespace console
