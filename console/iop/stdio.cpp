// stdio.cpp -- the I/O processor's TTY, line-buffered to stdout and CONSOLE_LOG.
#include "console/iop/stdio.h"

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "console/base/settings.h"

namespace console::iop
{
namespace
{
struct Tty
{
  std::mutex mutex;
  std::string pending;
  bool capturing = false;
  std::vector<std::string> captured;
  int log_fd = -2; // -2 not opened yet, -1 none
};

Tty& State()
{
  // Never destroyed: the clock's interrupt thread may still call in while the process exits.
  static Tty& t = *new Tty;
  return t;
}

void EmitLocked(Tty& t, const std::string& line)
{
  const std::string text = "iop: " + line + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  if (t.log_fd == -2)
  {
    const std::string path = GetSetting("CONSOLE_LOG");
    t.log_fd =
        path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  if (t.log_fd >= 0 && write(t.log_fd, text.data(), text.size()) < 0)
    t.log_fd = -1;
  if (t.capturing)
    t.captured.push_back(line);
}

void AppendLocked(Tty& t, const char* text, size_t n)
{
  for (size_t i = 0; i < n; ++i)
  {
    if (text[i] == '\n')
    {
      EmitLocked(t, t.pending);
      t.pending.clear();
    }
    else
    {
      t.pending += text[i];
    }
  }
}
} // namespace

int Vprintf(const char* fmt, va_list args)
{
  char small[512];
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof(small), fmt, copy);
  va_end(copy);
  if (n < 0)
    return n;
  std::string text;
  if (static_cast<size_t>(n) < sizeof(small))
  {
    text.assign(small, static_cast<size_t>(n));
  }
  else
  {
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(static_cast<size_t>(n));
  }
  Tty& t = State();
  std::lock_guard lock(t.mutex);
  AppendLocked(t, text.data(), text.size());
  return n;
}

int Printf(const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const int n = Vprintf(fmt, args);
  va_end(args);
  return n;
}

int Puts(const char* text)
{
  return Printf("%s\n", text);
}

void CaptureOutput(bool on)
{
  Tty& t = State();
  std::lock_guard lock(t.mutex);
  t.capturing = on;
  if (!on)
    t.captured.clear();
}

std::vector<std::string> TakeCapturedLines()
{
  Tty& t = State();
  std::lock_guard lock(t.mutex);
  std::vector<std::string> lines;
  lines.swap(t.captured);
  return lines;
}
} // namespace console::iop
