// handoff_writer.cpp -- first hand-off probe: parks a block with options and a save in graphics
// memory and starts the reader with the arguments a port program returns to the launcher with.
#include <cstdio>

#include "console/ee/kernel.h"
#include "port/handoff.h"
#include "tests/port/handoff/handoff_probe.h"

int main(int, char**)
{
  console::ee::InitKernel();
  handoff_probe::FillBlock(g_handoffBlock);
  // The checksum the module computes must be the one the block was built with.
  const uint32_t built = g_handoffBlock.checksum;
  handoffSetChecksum(handoff_probe::SAVE_BYTES);
  std::printf("writer: checksum 0x%08x %s\n", g_handoffBlock.checksum,
              built == g_handoffBlock.checksum ? "as built" : "DIFFERS");
  handoffSaveToVram();
  std::printf("writer: parked digest 0x%08x\n", handoff_probe::Digest(g_handoffBlock));
  char empty[] = "";
  char ll[] = "-ll";
  char nologo[] = "-nologo";
  char* args[] = {empty, ll, empty, nologo};
  std::fflush(stdout);
  LoadExecPS2("cdrom0:\\HOREAD.ELF;1", 4, args);
  std::printf("writer: LoadExecPS2 failed\n");
  return 1;
}
