// boot_test.cpp -- the probe game booted from a disc through the launcher path: the logged
// start-up steps in order, the loop's pacing on NTSC and PAL, and the launcher started again
// with the framework's arguments when the game is left.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;
using bootrun::ExpectInOrder;
using bootrun::Result;

// Boots the framework's test disc with the given boot arguments; the input script presses
// the cross button so the lost-settings message closes.
Result Boot(const std::string& args)
{
  // A fresh memory card each boot: leaving the game auto-saves, and a card copy left by another
  // run would stop the save at its overwrite question.
  const fs::path cards = fs::temp_directory_path() / ("fw-boot-cards-" + std::to_string(getpid()));
  fs::remove_all(cards);
  Result r = bootrun::Run({.disc = "fwtest",
                           .args = args,
                           .script = "10 0 press CROSS\n14 0 release CROSS\n",
                           .frames = 2000,
                           .env = "CONSOLE_MEMCARD_DIR=" + cards.string()});
  fs::remove_all(cards);
  return r;
}
} // namespace

TEST(FrameworkBoot, StartUpStepsInOrderAndTheLauncherAfterwards)
{
  const Result r = Boot("-game quit20 -cd");
  EXPECT_EQ(r.status, 0) << r.out;
  ExpectInOrder(r.out,
                {
                    "hub: argc=4\n",
                    "ZOR2: - BEGINING INITIALIZATION -\n",
                    "finish copy\nArg0:cdrom0:\\FWPROBE.ELF;1\nArg1:-game\nArg2:quit20\nArg3:-cd\n",
                    "--The main Args:arg1 : -game\narg3 : -cd\n",
                    "ZOR2: ------- running cdrom0:\\FWPROBE.ELF;1 with CD media [NTSC] --------\n",
                    "ZOR2: BEGIN InitSystem()\nZOR2: END InitSystem()\n",
                    "ZOR2: going on... (calling sceSifInitRpc(0)\n",
                    "ZOR2: sceCdInit(SCECdInit)\n",
                    "ZOR2: Disc media type=0x14 ZOR2: SCECdPS2DVD Disc is a PlayStation 2 DVD\n",
                    "ZOR2: sceCdMmode(SCECdCD) returns 1\n",
                    "ZOR2: sceSifRebootIop(\"cdrom0:\\MODULES\\IOPRP300.IMG;1\")\n",
                    "ZOR2: sceSifInitRpc(0)\n",
                    "ZOR2: sceSifInitIopHeap(0)\n",
                    "ZOR2: \tsceCdInit(SCECdINIT);\n",
                    "ZOR2: \tsceFsReset();\n",
                    "ZOR2: \tsceCdDiskReady(0);\n",
                    "ZOR2: LoadModules()\n",
                    "ZOR2:LoadModules: END LoadModules()\n",
                    "ZOR2: \tInitPad();\n",
                    "ZOR2: SoundInit();\n",
                    "ZOR2: NewVideoMode(16);\n",
                    "ZOR2: StorageInit\n",
                    "ZOR2: FlushCache(0);\n",
                    "ZOR2: DirectPCM_Play();\n",
                    "ZOR2: Initializing built in font\n",
                    "ZOR2: Creating time monitor\n",
                    "ZOR2: - COMPLETED INITIALIZATION -\n",
                    "\nRequested GameName:quit20\n",
                    "probe: Init\n",
                    "****QTQ****:before Mainloop!\n",
                    "probe: leaving after 20 passes\n",
                    "probe: SaveScores\n",
                    // Auto-save is on in a fresh block: leaving saves to the card.
                    "Create File: /BASLUS-37580/qtgames.sav\n",
                    "ZOR2: - SimpleRun called -\nZOR2: - Launching cdrom0:\\HUB.ELF;1 -\n",
                    "ZOR2: DirectPCM_Stop()\nZOR2: sceGsSyncV(0)\nZOR2: sceGsSyncV(0)\n"
                    "ZOR2: sceDmaReset(1);\nZOR2: scePadEnd()\nZOR2: sceSifExitCmd()\n",
                    "ZOR2: LoadExecPS2('cdrom0:\\HUB.ELF;1', 2, [ '-cd' '-clb']);\n",
                    "hub: argc=3\nhub: argv[0]=\"cdrom0:\\HUB.ELF;1\"\nhub: argv[1]=\"-cd\"\nhub: "
                    "argv[2]=\"-clb\"\n",
                    "hub: back from a classic program\n",
                });
  EXPECT_EQ(r.out.find("Can't load module"), std::string::npos) << r.out;
}

TEST(FrameworkBoot, CrossLaunchBlockIsReadBack)
{
  // The first run starts without "-clb" and keeps its fresh, valid block; it parks the block
  // when it starts the launcher, and the second run, started with "-clb", reads back the very
  // block the first one sealed. Neither shows the loss message.
  const Result r = Boot("-relaunch -game quit5 -cd");
  EXPECT_EQ(r.status, 0) << r.out;
  ExpectInOrder(r.out, {"Arg3:-cd\n", "probe: leaving after 5", "SaveBeforeLaunch() = 0x",
                        "hub: back from a classic program\n", "Arg4:-clb\n",
                        "ZOR2: LoadAfterLaunch\n", "LoadAfterLaunch() = 0x",
                        "probe: leaving after 5", "hub: back from a classic program\n"});
  EXPECT_EQ(r.out.find("cross-launch block not valid"), std::string::npos) << r.out;
  auto sum_after = [&](const std::string& key)
  {
    const size_t at = r.out.find(key);
    if (at == std::string::npos)
      return std::string();
    const size_t from = at + key.size();
    return r.out.substr(from, r.out.find('\n', from) - from);
  };
  const std::string sealed = sum_after("SaveBeforeLaunch() = 0x");
  EXPECT_FALSE(sealed.empty());
  EXPECT_EQ(sum_after("LoadAfterLaunch() = 0x"), sealed) << r.out;
}

TEST(FrameworkBoot, PacingOnNtscAndPal)
{
  struct Case
  {
    const char* args;
    std::vector<int> frames; // per pass, from the first
    const char* launch;
  };
  const Case cases[] = {
      {"-game quit12", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "[ '-dvd' '-clb']"},
      // 6 frames per 5 passes: the first of each five runs two, the first of them announced.
      {"-game quit12 -pal", {2, 1, 1, 1, 1, 2, 1, 1, 1, 1}, "[ '-dvd' '-clb' '-pal']"},
  };
  for (const Case& c : cases)
  {
    const Result r = Boot(c.args);
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> lines;
    for (size_t i = 0; i < c.frames.size(); i++)
      lines.push_back("probe: pass " + std::to_string(i) + " frames " +
                      std::to_string(c.frames[i]) + " skips " + std::to_string(c.frames[i] - 1) +
                      "\n");
    lines.push_back(std::string("ZOR2: LoadExecPS2('cdrom0:\\HUB.ELF;1', ") +
                    (std::string(c.launch).find("pal") != std::string::npos ? "3" : "2") + ", " +
                    c.launch + ");\n");
    ExpectInOrder(r.out, lines);
  }
}

TEST(FrameworkBoot, ArgumentsDecideMediaAndVideo)
{
  // The last media argument wins; an unknown argument is only reported.
  const Result r = Boot("-cd -hdd -dvd -bogus -game quit3 -pal");
  EXPECT_EQ(r.status, 0) << r.out;
  ExpectInOrder(r.out, {"ZOR2: Warning: unknown argument '-bogus'\n", "with DVD media [PAL-50]",
                        "ZOR2: sceCdMmode(SCECdDVD) returns 1\n",
                        "ZOR2: LoadExecPS2('cdrom0:\\HUB.ELF;1', 3, [ '-dvd' '-clb' '-pal']);\n"});
}
