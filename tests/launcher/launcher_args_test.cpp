// launcher_args_test.cpp -- the launcher's argument vectors per program family and its program
// paths, from the disc and from the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/loader.h"

namespace
{
// Builds the strings from the range argv to argv + argc, so tests compare text and length, not
// pointers. Each counted entry must be non-null.
std::vector<std::string> Vec(const LaunchArguments& a)
{
  return {a.argv, a.argv + a.argc};
}

using V = std::vector<std::string>;

TEST(LaunchArguments, PortProgramsByItemAndSettings)
{
  struct Case
  {
    int item, fromDisc, diskImage, pal, save;
    V want;
  };
  // An option that is off leaves an empty string in its slot, so the vector stays six long and
  // positions hold. Row {0, 0, 0, 1, 1}: no disc gives "-hdd", item 0 "-ll", no disk image
  // "-nodi", save "-vrv", pal "-pal".
  const Case cases[] = {
      {0, 1, 1, 0, 0, {"", "-ll", "", "-loader", "", ""}},
      {1, 1, 1, 0, 0, {"", "", "", "-loader", "", ""}},
      {2, 1, 1, 0, 1, {"", "-ll", "", "-loader", "-vrv", ""}},
      {3, 1, 1, 0, 1, {"", "", "", "-loader", "-vrv", ""}},
      {0, 0, 0, 1, 1, {"-hdd", "-ll", "-nodi", "-loader", "-vrv", "-pal"}},
      {1, 0, 1, 0, 0, {"-hdd", "", "", "-loader", "", ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Vec(loaderPortArguments(c.item, c.fromDisc, c.diskImage, c.pal, c.save)), c.want)
        << "item " << c.item << " disc " << c.fromDisc;
}

TEST(LaunchArguments, TwoGameAndClassicPrograms)
{
  EXPECT_EQ(Vec(loaderTwoGameArguments("kelvrin", 1, 0, 0)), (V{"", "-game", "kelvrin", "", ""}));
  EXPECT_EQ(Vec(loaderTwoGameArguments("kelvrint", 0, 1, 1)),
            (V{"-hdd", "-game", "kelvrint", "-clb", "-pal"}));
  EXPECT_EQ(Vec(loaderClassicArguments(1, 0, 0)), (V{"", "", ""}));
  // Here "-clb" takes the last slot, after "-pal"; the two-game vector has them the other way
  // round.
  EXPECT_EQ(Vec(loaderClassicArguments(1, 0, 1)), (V{"", "", "-clb"}));
  EXPECT_EQ(Vec(loaderClassicArguments(0, 1, 1)), (V{"-hdd", "-pal", "-clb"}));
}

TEST(LaunchArguments, ProgramPathsFromDiscAndHost)
{
  struct Case
  {
    int item;
    const char* disc;
    const char* host;
  };
  // Items 7 and 8 share one program file; only the name after "-game" tells them apart.
  const Case cases[] = {
      {0, "cdrom0:\\ZELVO.ELF", "host0:zelvo.elf"},
      {2, "cdrom0:\\KLVRN_VX.ELF", "host0:klvrn_vx.elf"},
      {3, "cdrom0:\\VTQ.ELF", "host0:vtq.elf"},
      {6, "cdrom0:\\TARNVELO.ELF", "host0:tarnvelo.elf"},
      {7, "cdrom0:\\KELVRIN.ELF", "host0:kelvrin.elf"},
      {8, "cdrom0:\\KELVRIN.ELF", "host0:kelvrin.elf"},
  };
  char path[LOADER_PATH_SIZE];
  for (const Case& c : cases)
  {
    // Both calls write the same buffer, so the disc path must be checked before the host path
    // replaces it.
    loaderProgramPath(path, loaderGameNames[c.item], 1);
    EXPECT_STREQ(path, c.disc);
    loaderProgramPath(path, loaderGameNames[c.item], 0);
    EXPECT_STREQ(path, c.host);
  }
}
} // namespace
