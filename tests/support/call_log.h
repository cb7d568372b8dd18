// call_log.h -- the stand-ins' call logs: one formatted line a call.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace test_support
{
// Record("audio_Call %d", id) appends the line (cut at 255 characters) to the lines it was given.
class CallLog
{
public:
  explicit CallLog(std::vector<std::string>* lines) : m_lines(lines) {}

  __attribute__((format(printf, 2, 3))) void operator()(const char* format, ...) const
  {
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
  }

  void Write(const char* format, va_list args) const
  {
    char line[256];
    std::vsnprintf(line, sizeof(line), format, args);
    m_lines->emplace_back(line);
  }

  void SetLines(std::vector<std::string>* lines) { m_lines = lines; }
  std::vector<std::string>& Lines() const { return *m_lines; }

private:
  std::vector<std::string>* m_lines;
};
} // namespace test_support
