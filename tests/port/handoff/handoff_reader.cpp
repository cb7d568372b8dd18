// handoff_reader.cpp -- second hand-off probe: reads the block back from graphics memory,
// compares it byte for byte with what the writer parks, and takes the options as the launcher
// does (only when started by another program).
#include <cstdio>
#include <cstring>

#include "console/ee/kernel.h"
#include "port/handoff.h"
#include "port/ps2Helper.h"
#include "tests/port/handoff/handoff_probe.h"

namespace
{
HandoffBlock s_expected;
}

int main(int argc, char** argv)
{
  console::ee::InitKernel();
  ps2ParseArgs(argc, argv);
  handoff_probe::FillBlock(s_expected);

  handoffLoadFromVram();
  const auto* got = reinterpret_cast<const uint8_t*>(&g_handoffBlock);
  const auto* want = reinterpret_cast<const uint8_t*>(&s_expected);
  int differing = 0;
  for (size_t i = 0; i < sizeof s_expected; i++)
    differing += got[i] != want[i];
  std::printf("reader: read back digest 0x%08x, %d bytes differ, checksum %s\n",
              handoff_probe::Digest(g_handoffBlock), differing,
              handoffIsValid() ? "valid" : "INVALID");

  const int taken = handoffLoadOptions(ps2StartedByProgram());
  std::printf("reader: options %s\n", taken ? "taken from the block" : "defaults");
  for (int i = 0; i < HANDOFF_OPTION_RECORDS; i++)
  {
    const GameOptionInfo& info = g_handoffBlock.options[i];
    std::printf("reader: record %d vibration %u pad_config %u autosave %u game 0x%08x\n", i,
                info.vibration, info.pad_config, info.autosave, info.game);
  }
  std::printf("reader: save size %u, checksum %s\n", g_handoffBlock.size,
              handoffIsValid() ? "valid" : "INVALID");
  return 0;
}
