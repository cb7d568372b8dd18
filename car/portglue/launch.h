// launch.h -- leaving the program for another one (normally the launcher): the argument list
// from this program's own start-up flags, the services shut down so that the hand-off block in
// graphics memory survives, and the kernel's program loader.
#pragma once

constexpr int LAUNCH_ARGS = 4;

// The path and the four arguments launch_Program passes (empty strings keep their place).
struct LaunchRequest
{
  char path[256];
  const char* args[LAUNCH_ARGS];
};

// Fills the request for file from the launch settings (bCd, bDi, bLinearLoad).
void launch_BuildRequest(const char* file, LaunchRequest* request);
// Leaves the program for file; does not return (a program the kernel cannot start stops this
// one with a message).
[[noreturn]] void launch_Program(const char* file);
