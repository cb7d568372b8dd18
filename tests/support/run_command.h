// run_command.h -- runs a program's command line for the tests that start whole programs, and
// the check that its lines appear in order.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace runcmd
{
struct Result
{
  int status = -1; // as pclose gives it
  std::string out; // stdout and stderr
};

// Runs a shell command with stderr joined to stdout.
inline Result RunCommand(const std::string& cmd)
{
  Result r;
  if (FILE* p = popen((cmd + " 2>&1").c_str(), "r"))
  {
    std::array<char, 4096> buf;
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;)
      r.out.append(buf.data(), n);
    r.status = pclose(p);
  }
  return r;
}

// Every line appears, in this order.
inline void ExpectInOrder(const std::string& out, const std::vector<std::string>& lines)
{
  size_t at = 0;
  for (const std::string& line : lines)
  {
    const size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << out;
    at = found + line.size();
  }
}
} // namespace runcmd
