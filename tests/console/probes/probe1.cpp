// probe1.cpp -- first probe program: vertical-blank thread, graphics-memory pattern, program
// switch.
//
// Boots from the probe disc, lets a priority-2 thread be woken ten times by the vertical-blank
// handler through a semaphore, writes a pattern into the hand-off block of graphics memory and
// starts probe2 with arguments. With "-missing" it first tries a program that is not there;
// with "-stop" it starts probe2 to stop at once and come back.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "console/ee/stop_return.h"
#include "console/hw/gs_memory.h"
#include "tests/console/probes/pattern.h"

using namespace console::ee;

namespace
{
int s_vblank_sema = 0;
int s_done_sema = 0;
int s_wakeups = 0;

int OnVBlank(int)
{
  iSignalSema(s_vblank_sema);
  return 1;
}

void VBlankThread(void*)
{
  for (int i = 0; i < 10; i++)
  {
    WaitSema(s_vblank_sema);
    s_wakeups++;
  }
  SignalSema(s_done_sema);
}
} // namespace

int main(int argc, char** argv)
{
  InitKernel();
  std::printf("probe1: started as %s\n", argv[0]);
  const std::string stopped = TakeStopNotice();
  if (!stopped.empty())
  {
    std::printf("probe1: back after a stop: %s\n", stopped.c_str());
    return 0;
  }
  ChangeThreadPriority(0, 3);
  s_vblank_sema = CreateSema({0, 1});
  s_done_sema = CreateSema({0, 1});
  AddIntcHandler(INTC_VBLANK_START, OnVBlank, -1);
  EnableIntc(INTC_VBLANK_START);
  ThreadParam param;
  param.entry = VBlankThread;
  param.priority = 2;
  param.stack_size = 0x2000;
  param.name = "vblank";
  StartThread(CreateThread(param), nullptr);
  WaitSema(s_done_sema);
  std::printf("probe1: woken %d times by vertical blanks, field %llu\n", s_wakeups,
              static_cast<unsigned long long>(VBlankCount()));

  console::hw::gs::GsMemory gs(console::GetSetting("CONSOLE_GS_FILE"));
  probe::WritePattern(gs);
  std::printf("probe1: pattern written\n");

  for (int i = 1; i < argc; i++)
    if (std::strcmp(argv[i], "-missing") == 0)
    {
      const int r = LoadExecPS2("cdrom0:\\NOPE.ELF;1", 0, nullptr);
      std::printf("probe1: missing program reported %d\n", r);
    }
  for (int i = 1; i < argc; i++)
    if (std::strcmp(argv[i], "-stop") == 0)
    {
      // probe2 stops at once: the run comes back here with its reason.
      SetReturnProgram(argv[0]);
      char stop[] = "-stop";
      char* stop_args[] = {stop};
      std::fflush(stdout);
      LoadExecPS2("cdrom0:\\PROBE2.ELF;1", 1, stop_args);
      return 1;
    }
  char arg0[] = "-alpha";
  char arg1[] = "beta gamma";
  char arg2[] = "";
  char* args[] = {arg0, arg1, arg2};
  std::fflush(stdout);
  LoadExecPS2("cdrom0:\\PROBE2.ELF;1", 3, args);
  std::printf("probe1: LoadExecPS2 failed\n");
  return 1;
}
