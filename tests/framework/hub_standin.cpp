// hub_standin.cpp -- a stand-in launcher for the framework's disc: started with the console's
// boot arguments it starts the probe game with them; started again by a classic program
// (whose arguments carry "-clb") it prints what it was given and ends. With the boot argument
// "-relaunch" it starts the probe once more with "-clb" first, so that the game reads back the
// block it left in graphics memory (the environment carries the request across programs).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
      if (!std::getenv("FWTEST_RELAUNCH"))
        return 0;
      unsetenv("FWTEST_RELAUNCH");
      char a0[] = "-game", a1[] = "quit5", a2[] = "-cd", a3[] = "-clb";
      char* again[] = {a0, a1, a2, a3};
      LoadExecPS2("cdrom0:\\FWPROBE.ELF;1", 4, again);
      return 1;
    }
  std::vector<char*> args;
  for (int i = 1; i < argc; i++)
    if (std::strcmp(argv[i], "-relaunch") == 0)
      setenv("FWTEST_RELAUNCH", "1", 1);
    else
      args.push_back(argv[i]);
  std::fflush(stdout);
  LoadExecPS2("cdrom0:\\FWPROBE.ELF;1", static_cast<int>(args.size()), args.data());
  std::printf("hub: could not start the probe game\n");
  return 1;
}
