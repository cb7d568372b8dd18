// stop_return.h -- where a stopped program goes: back to the menu that started it, which then
// learns why, instead of the end of the run.
#pragma once

#include <string>

namespace console::ee
{
// A menu that starts the other programs names itself here (its path as LoadExecPS2 takes it)
// before it starts one: a program that then stops (StopProgram) goes back to it instead of
// ending the run, and the menu finds the reason with TakeStopNotice. Null clears it.
void SetReturnProgram(const char* path);
// Why the program that went back to this one stopped, once; "" when none did.
std::string TakeStopNotice();
// The stop handler the kernel's start-up installs: back to the return program, if there is one.
void ReturnAfterStop(const char* reason);
} // namespace console::ee
