// standin_llstream.cpp -- STAND-IN of the linear-load phase control (boat/game/llstream.cpp) for
// programs without it: a phase opens its file for writing (mode 1) or reading (mode 2) over the
// port layer's s_ll, and closing it first resolves the textures it left pending.
#include <cstdio>
#include <string>

#include "boat/engine/tmu.h"
#include "console/ee/fileio.h"
#include "port/ps2File.h"
#include "port/ps2LinearLoad.h"
#include "tests/support/boat/flow_fakes.h"

void llSetMode(int mode)
{
  s_ll.mode = static_cast<uint8_t>(mode);
}

void llOpen(const char* name)
{
  if (s_ll.mode == 1)
  {
    const std::string path = std::string("host0:") + name;
    s_ll._fd = console::ee::FioOpen(path.c_str(), console::ee::FIO_WRONLY | console::ee::FIO_CREAT |
                                                      console::ee::FIO_TRUNC);
  }
  else if (s_ll.mode == 2)
  {
    const std::string path = std::string("lins\\") + name;
    s_ll._fd = ps2FileOpen(path.c_str(), 1);
  }
  if ((s_ll.mode == 1 || s_ll.mode == 2) && s_ll._fd < 0)
    std::printf("failed to open lin: %s\n", name);
  s_ll.suspended = 0;
}

void llClose()
{
  if (s_ll._fd < 0)
    return;
  // The pending textures' reads fall inside the phase.
  tex_ResolvePending();
  if (s_ll.mode == 1)
    console::ee::FioClose(s_ll._fd);
  else if (s_ll.mode == 2)
    ps2FileClose(s_ll._fd);
  s_ll._fd = -1;
}

void llSuspend()
{
  s_ll.suspended = 1;
}

void llResume()
{
  s_ll.suspended = 0;
}

void llEndShortReplay(int32_t, int32_t) {}
