// hub_main.cpp -- the launcher program `hub` (HUB.ELF on the disc).
#include "console/ee/kernel.h"
#include "launcher/loader.h"

int main(int argc, char** argv)
{
  console::ee::InitKernel();
  loaderMain(argc, argv);
}
