// log.cpp -- stand-in diagnostics to stderr.
#include "console/base/log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace console
{
namespace
{
std::mutex s_log_mutex;

void VLog(const char* prefix, const char* fmt, va_list args)
{
  std::lock_guard lock(s_log_mutex);
  std::fputs(prefix, stderr);
  std::vfprintf(stderr, fmt, args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
} // namespace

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
  VLog("console: fatal: ", fmt, args);
  va_end(args);
  std::fflush(stdout);
  std::_Exit(70);
}
} // namespace console
