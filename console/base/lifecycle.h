// lifecycle.h -- work that must happen before the process ends or is replaced by another
// program: backends finish their files, devices write back state; and the end of a program
// that cannot go on.
#pragma once

#include <cstdarg>

namespace console
{
using ShutdownHook = void (*)();

// Registers a hook; hooks run once, newest first.
void AddShutdownHook(ShutdownHook hook);

// Runs the hooks (the frame limit, program loading, a normal exit). Safe to call again.
void RunShutdownHooks();

// The exit status of a program stopped on bad data or a failed check.
constexpr int PROGRAM_STOP_STATUS = 3;

// Ends the run because the program cannot go on (data it cannot do without, a failed check).
// The program has printed its own message; this flushes it, prints "console: PROGRAM stopped:
// REASON" on stderr (PROGRAM is the program's path as it was started), runs the shutdown hooks
// and ends the process with PROGRAM_STOP_STATUS. Any thread may call it; a second caller waits
// for the first to end the process. Never a signal.
[[noreturn]] void StopProgram(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void StopProgramV(const char* fmt, va_list args);
} // namespace console
