// launch.cpp -- leaving for another program.
#include "car/portglue/launch.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/ee/dma.h"
#include "console/ee/fileio.h"
#include "console/ee/gs_lib.h"
#include "console/ee/kernel.h"
#include "console/ee/pad.h"
#include "port/d2d_main.h"
#include "port/d2d_mem.h"
#include "port/ps2Helper.h"

namespace ee = console::ee;

namespace
{
constexpr int INTC_VBLANK_START = 2;
const char EMPTY[] = "";

// The vector handed to the kernel outlives the call that builds it.
LaunchRequest s_request;
} // namespace

// The arguments point at string constants, so the request owns no memory and can be filled again
// at will. Each of the four slots is set on every path.
void launch_BuildRequest(const char* file, LaunchRequest* request)
{
  std::memset(request->path, 0, sizeof request->path);
  request->args[0] = GSettings.bCd ? EMPTY : "-hdd";
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  request->args[1] = GSettings.bLinearLoad ? "-ll" : EMPTY;
#else
  request->args[1] = "-ll";
#endif
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  request->args[2] = EMPTY;
#else
  request->args[2] = GSettings.bDi ? EMPTY : "-nodi";
#endif
  request->args[3] = "-nologo";
  if (GSettings.bCd)
  {
    // Only the file name's part changes case: the prefix stays as it is.
    std::snprintf(request->path, sizeof request->path, "cdrom0:\\%s", file);
    // The prefix "cdrom0:\" is 8 characters long, so "kesh.elf" becomes "cdrom0:\KESH.ELF".
    for (char* p = request->path + 8; *p; ++p)
      *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  else
  {
    std::snprintf(request->path, sizeof request->path, "host0:%s", file);
  }
}

// Builds the request first, then stops the services one after another. The waits for a blank and
// the file reset come before interrupts go off, and the path is printed and flushed while output
// can still get through.
void launch_Program(const char* file)
{
  launch_BuildRequest(file, &s_request);
  std::printf("launch: %s %s %s %s %s\n", file, s_request.args[0], s_request.args[1],
              s_request.args[2], s_request.args[3]);
#if PORT_PROGRAM != PORT_PROGRAM_KESH
  d2dSetOutput(0);
#endif
  sceGsSyncPath(0, 0);
  sceGsSyncV(0);
  sceGsSyncV(0);
  scePadEnd();
  sceDmaReset(0);
  ee::FioReset();
  sceGsSyncV(0);
  d2dClearVram();
  ee::DisableIntc(INTC_VBLANK_START);
  std::printf("launch: %s\n", s_request.path);
  std::fflush(stdout);
  sceGsSyncV(0);
  ee::DI();
  LoadExecPS2(s_request.path, LAUNCH_ARGS, const_cast<char**>(s_request.args));
  // Reached only when the loader returns, which means that the program was not started.
  ee::StopProgram("%s: the kernel refused to start the program", s_request.path);
}
