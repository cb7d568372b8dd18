// hub_standin.cpp -- a stand-in launcher for the framework's disc: started with the console's
// boot arguments it starts the probe game with them; started again by a classic program
// (whose arguments carry "-clb") it prints what it was given and ends.
#include <cstdio>
#include <cstring>

#include "console/ee/kernel.h"

int main(int argc, char** argv)
{
  console::ee::InitKernel();
  std::printf("hub: argc=%d\n", argc);
  for (int i = 0; i < argc; i++)
    std::printf("hub: argv[%d]=\"%s\"\n", i, argv[i]);
  for (int i = 1; i < argc; i++)
    if (std::strcmp(argv[i], "-clb") == 0)
    {
      std::printf("hub: back from a classic program\n");
      std::fflush(stdout);
      return 0;
    }
  std::fflush(stdout);
  LoadExecPS2("cdrom0:\\FWPROBE.ELF;1", argc - 1, argv + 1);
  std::printf("hub: could not start the probe game\n");
  return 1;
}
