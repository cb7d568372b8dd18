// stop_handler.h -- what a stop (StopProgram, lifecycle.h) does between its message and the end
// of the process.
#pragma once

namespace console
{
// Runs in a stop after the message, before the shutdown hooks: it may hand the run to another
// program (the EE kernel's goes back to the program that started this one). When it returns,
// the stop ends the process.
using StopHandler = void (*)(const char* reason);
void SetStopHandler(StopHandler handler);
} // namespace console
