// lifecycle.h -- work that must happen before the process ends or is replaced by another
// program: backends finish their files, devices write back state.
#pragma once

namespace console
{
using ShutdownHook = void (*)();

// Registers a hook; hooks run once, newest first.
void AddShutdownHook(ShutdownHook hook);

// Runs the hooks (the frame limit, program loading, a normal exit). Safe to call again.
void RunShutdownHooks();
} // namespace console
