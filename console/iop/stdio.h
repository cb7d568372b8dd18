// stdio.h -- the I/O processor's TTY: printf and puts of its modules.
//
// Output goes to stdout line by line with the prefix "iop: ", and to the file named by
// CONSOLE_LOG when set (shared with the main processor's TTY). A line printed in several
// calls is kept until its newline. Tests may capture the lines.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace console::iop
{
int Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int Vprintf(const char* fmt, va_list args);
int Puts(const char* text); // adds a newline

// Test support: while capturing, every completed line (without prefix and newline) is also
// kept; TakeCapturedLines returns and clears them.
void CaptureOutput(bool on);
std::vector<std::string> TakeCapturedLines();
} // namespace console::iop
