// hub_probe.cpp -- the game programs of the launcher's test disc, one binary under every
// program name. Booted from SYSTEM.CNF it starts the launcher: cold, or with the boot argument
// "good", "garbage", "badsum", "noautosave" or "badsum-noautosave" after parking a block of
// that kind. Started by the launcher it prints the path and arguments it was given and the block
// it found, then returns to the launcher the way a port program does, as long as the test has
// input scripts left for it.
//
// Test hooks in the environment: HUBTEST_SCRIPTS, a colon-separated list of input scripts, one
// per launcher run (each run takes the first and passes the rest on); HUBTEST_SHOTS, a folder
// that gets one sub-folder of PNG frames per launcher run; HUBTEST_RETURNS, a colon-separated
// list, one per return: "zero" clears the save area (size, checksum and payload) as a game
// started without a save does, "keep" leaves it as it came; either way the probe then changes
// options (record 0's pad_config to 100 + the return count, record 3's vibration to the count's
// lowest bit). Without it the probe returns an empty sealed save and the options as they came.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/ee/kernel.h"
#include "port/handoff.h"

namespace
{
void ParkBlock(const char* kind)
{
  handoffSetDefaults(1, 1);
  for (int i = 0; i < HANDOFF_OPTION_RECORDS; i++)
  {
    g_handoffBlock.options[i].pad_config = 10 + i;
    g_handoffBlock.options[i].vibration = i == 1 ? 0 : 1;
  }
  if (std::strstr(kind, "noautosave"))
    for (int i = 0; i < HANDOFF_OPTION_RECORDS; i++)
      g_handoffBlock.options[i].autosave = 0;
  for (int i = 0; i < 16; i++)
    g_handoffBlock.payload[i] = static_cast<uint8_t>(0xA0 + i);
  handoffSetChecksum(16);
  if (std::strcmp(kind, "garbage") == 0)
    std::memset(g_handoffBlock.options, 0xC3, sizeof(g_handoffBlock.options));
  else if (std::strstr(kind, "badsum"))
    g_handoffBlock.payload[3] ^= 0x40;
  handoffSaveToVram();
}

void PrintBlock()
{
  handoffLoadFromVram();
  for (int i = 0; i < HANDOFF_OPTION_RECORDS; i++)
  {
    const GameOptionInfo& o = g_handoffBlock.options[i];
    std::printf("probe: option %d vibration=%u pad_config=%u autosave=%u game=%u\n", i, o.vibration,
                o.pad_config, o.autosave, o.game);
  }
  std::printf("probe: save size=%u valid=%d bytes=%02x%02x%02x%02x\n", g_handoffBlock.size,
              handoffIsValid(), g_handoffBlock.payload[0], g_handoffBlock.payload[1],
              g_handoffBlock.payload[2], g_handoffBlock.payload[3]);
}
// Points the next launcher run at its script and frame folder; false when no script is left.
bool NextRun()
{
  const char* list = std::getenv("HUBTEST_SCRIPTS");
  if (!list || !*list)
    return false;
  const std::string all = list;
  const size_t colon = all.find(':');
  setenv("CONSOLE_INPUT_SCRIPT", all.substr(0, colon).c_str(), 1);
  setenv("HUBTEST_SCRIPTS", colon == std::string::npos ? "" : all.substr(colon + 1).c_str(), 1);
  if (const char* shots = std::getenv("HUBTEST_SHOTS"))
  {
    const char* count = std::getenv("HUBTEST_RUN");
    const int run = count ? std::atoi(count) + 1 : 0;
    setenv("HUBTEST_RUN", std::to_string(run).c_str(), 1);
    setenv("CONSOLE_SCREENSHOTS", (std::string(shots) + "/run" + std::to_string(run)).c_str(), 1);
  }
  return true;
}

// Takes the next entry of HUBTEST_RETURNS; empty when none is left.
std::string NextReturn()
{
  const char* list = std::getenv("HUBTEST_RETURNS");
  if (!list || !*list)
    return "";
  const std::string all = list;
  const size_t colon = all.find(':');
  setenv("HUBTEST_RETURNS", colon == std::string::npos ? "" : all.substr(colon + 1).c_str(), 1);
  return all.substr(0, colon);
}
} // namespace

int main(int argc, char** argv)
{
  console::ee::InitKernel();
  const char* path = argc > 0 ? argv[0] : "";
  if (std::strstr(path, "HUBPROBE"))
  {
    if (argc > 1)
      ParkBlock(argv[1]);
    char nologo[] = "-nologo";
    char* args[] = {nologo};
    std::printf("probe: boot %s\n", argc > 1 ? argv[1] : "cold");
    NextRun();
    std::fflush(stdout);
    LoadExecPS2("cdrom0:\\HUB.ELF;1", argc > 1 ? 1 : 0, args);
    return 1;
  }

  std::printf("probe: path \"%s\"\n", path);
  std::printf("probe: argc %d\n", argc - 1);
  for (int i = 1; i < argc; i++)
    std::printf("probe: argv[%d] \"%s\"\n", i - 1, argv[i]);
  PrintBlock();
  if (!NextRun())
  {
    std::printf("probe: done\n");
    std::fflush(stdout);
    return 0;
  }
  // A count in the last record, which the launcher carries from program to program unchanged.
  const uint32_t count = ++g_handoffBlock.options[8].game;
  const std::string how = NextReturn();
  if (how.empty())
    handoffSetChecksum(0);
  else
  {
    if (how == "zero")
      std::memset(reinterpret_cast<uint8_t*>(&g_handoffBlock) + HANDOFF_OPTION_AREA, 0,
                  HANDOFF_BLOCK_SIZE - HANDOFF_OPTION_AREA);
    g_handoffBlock.options[0].pad_config = 100 + count;
    g_handoffBlock.options[3].vibration = count & 1;
    std::printf("probe: return %u, save area %s\n", count, how == "zero" ? "cleared" : "kept");
  }
  handoffSaveToVram();
  char empty[] = "", ll[] = "-ll", nologo[] = "-nologo";
  char* args[] = {empty, ll, empty, nologo};
  std::printf("probe: back to the launcher\n");
  std::fflush(stdout);
  LoadExecPS2("cdrom0:\\HUB.ELF", 4, args);
  std::printf("probe: the launcher did not start\n");
  return 1;
}
