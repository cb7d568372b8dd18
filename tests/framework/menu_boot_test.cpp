// menu_boot_test.cpp -- the in-game menus on the console: the probe game, booted under the
// polygon game's name with its UI archive, driven by the pad stand-in's input script.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/boot_run.h"

namespace
{
using bootrun::ExpectInOrder;
using bootrun::Result;

// Boots the menu disc with the given arguments and input script.
Result Boot(const std::string& args, const std::string& script_text)
{
  return bootrun::Run({.disc = "fwmenu", .args = args, .script = script_text, .frames = 3000});
}
} // namespace

// Player 1 joins with START; pulling the pad opens the controller-removed notice, which CROSS
// closes once the pad is back; START then pauses with the pause menu, EXIT GAME asks, YES
// leaves for the launcher. Each menu grows from nothing to the panel's full width.
TEST(MenuBoot, RemovedPadThenPauseExitYes)
{
  const Result r = Boot("-game menu -cd", "200 0 press START\n206 0 release START\n"
                                          "300 0 unplug\n340 0 plug\n"
                                          "360 0 press CROSS\n364 0 release CROSS\n"
                                          "420 0 press START\n424 0 release START\n"
                                          "450 0 press DOWN\n454 0 release DOWN\n"
                                          "460 0 press DOWN\n464 0 release DOWN\n"
                                          "470 0 press DOWN\n474 0 release DOWN\n"
                                          "480 0 press CROSS\n484 0 release CROSS\n"
                                          "510 0 press DOWN\n514 0 release DOWN\n"
                                          "520 0 press CROSS\n524 0 release CROSS\n");
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::string> lines = {"Loaded resfile:uitar.sr\n", "****QTQ****:before Mainloop!\n",
                                    "needs pad:0 state=2\n"};
  for (int menu : {1, 0, 4})
  {
    lines.push_back("probe: menu " + std::to_string(menu) + " width 0\n");
    lines.push_back("probe: menu " + std::to_string(menu) + " width 252\n");
    lines.push_back("probe: menu " + std::to_string(menu) + " width 504\n");
  }
  lines.insert(lines.end(), {"probe: SaveScores\n", "ZOR2: - Launching cdrom0:\\HUB.ELF;1 -\n",
                             "hub: back from a classic program\n"});
  ExpectInOrder(r.out, lines);
  // The notice shrinks away before the pause menu opens: the game ran in between.
  const size_t notice_gone = r.out.find("probe: menu 1 width 51\n", r.out.find("menu 1 width 504"));
  EXPECT_LT(notice_gone, r.out.find("probe: menu 0 width 0\n")) << r.out;
  EXPECT_EQ(r.out.find("Missing ZOR2 resource"), std::string::npos);
}
