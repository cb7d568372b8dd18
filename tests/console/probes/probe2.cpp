// probe2.cpp -- second probe program: prints its arguments and checks the graphics-memory pattern
// (with "-stop" alone it stops instead).
#include <cstdio>
#include <cstring>

#include "console/base/settings.h"
#include "console/ee/kernel.h"
#include "console/hw/gs_memory.h"
#include "tests/console/probes/pattern.h"

int main(int argc, char** argv)
{
  console::ee::InitKernel();
  std::printf("probe2: argc=%d\n", argc);
  for (int i = 0; i < argc; i++)
    std::printf("probe2: argv[%d]=\"%s\"\n", i, argv[i]);
  if (argc == 2 && std::strcmp(argv[1], "-stop") == 0)
    console::ee::StopProgram("probe2 was told to stop");
  console::hw::gs::GsMemory gs(console::GetSetting("CONSOLE_GS_FILE"));
  const int bad = probe::CheckPattern(gs);
  std::printf("probe2: pattern %s (%d bad pixels)\n", bad ? "WRONG" : "ok", bad);
  return bad ? 1 : 0;
}
