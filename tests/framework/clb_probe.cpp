// clb_probe.cpp -- a classic program and a launcher stand-in in one: the program parks its
// persistent data in the hand-off image and starts the launcher, which starts the program again
// with "-clb"; the program then reads the block back and reports what arrived.
#include "console/ee/kernel.h"
#include "framework/source/PersistentData.h"
#include "framework/source/ps2/CrossLaunchBlock.h"

#include <cstdio>
#include <cstring>

namespace
{
bool HasArg(int argc, char** argv, const char* arg)
{
  for (int i = 0; i < argc; i++)
    if (std::strcmp(argv[i], arg) == 0)
      return true;
  return false;
}

void Show(const char* text)
{
  std::printf("probe: shown \"%s\"\n", text);
}
} // namespace

int main(int argc, char** argv)
{
  console::ee::InitKernel();
  if (HasArg(argc, argv, "hub"))
  {
    // The launcher passes the image on untouched.
    std::printf("hub: starting the game again\n");
    char empty[] = "";
    char clb[] = "-clb";
    char* args[] = {empty, clb};
    std::fflush(stdout);
    LoadExecPS2("cdrom0:\\CLBGAME.ELF;1", 2, args);
    return 1;
  }
  CrossLaunchBlock block(PD_BLOCK_SIZE);
  uint8_t options[CLB_OPTION_BYTES] = {};
  cPersistentDataManager pd;
  if (HasArg(argc, argv, "-clb"))
  {
    block.LoadAfterLaunch(options);
    const bool valid = block.ValidateAtStart(Show);
    pd.LoadGameInfoFromStorage(block.GetPayload());
    uint32_t score = 0;
    char* name = nullptr;
    pd.GetScoreEntry(4, 3, &name, 9, &score, 0, nullptr);
    uint32_t record8[4];
    std::memcpy(record8, options + 28 * 8, sizeof record8);
    std::printf("probe: valid %d exiting %d score %u name %.5s autosave %u record8 %d %d %d %d\n",
                valid ? 1 : 0, pd.IsExiting() ? 1 : 0, score, name ? name : "-", pd.GetAutoSave(),
                int(record8[0]), int(record8[1]), int(record8[2]), int(record8[3]));
    return 0;
  }
  pd.LoadGameInfoFromStorage(block.GetPayload());
  pd.SetCurrentGameId(4);
  pd.SetAutoSave(0);
  uint8_t* settings = pd.GetGameSettings(4);
  settings[2] = 2;
  settings[3] = 0xFE;
  settings[4] = 1;
  settings[16] = 1;
  pd.SetScoreEntry(4, 3, "LAPPY", 9, 31337, 0);
  pd.MarkExiting();
  block.SaveBeforeLaunch(options, 4, settings, pd.GetAutoSave());
  char empty[] = "";
  char hub[] = "hub";
  char* args[] = {empty, hub};
  std::fflush(stdout);
  LoadExecPS2("cdrom0:\\CLBHUB.ELF;1", 2, args);
  return 1;
}
