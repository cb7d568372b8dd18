// launch_kesh_test.cpp -- the car racer's launch request: "-ll" always, "-hdd" and "-nodi" from
// its own start-up flags whatever it was itself started with, and the path's case.
#include <gtest/gtest.h>

#include "car/portglue/launch.h"
#include "port/ps2Helper.h"

namespace
{
TEST(KeshLaunch, ArgumentsAndPathFromTheStartUpFlags)
{
  struct Case
  {
    int cd, di, ll;
    const char* file;
    const char* path;
    const char* args[LAUNCH_ARGS];
  };
  const Case cases[] = {
      {1, 1, 0, "hub.elf", "cdrom0:\\HUB.ELF", {"", "-ll", "", "-nologo"}},
      {0, 0, 0, "hub.elf", "host0:hub.elf", {"-hdd", "-ll", "-nodi", "-nologo"}},
      {1, 0, 1, "hub.elf", "cdrom0:\\HUB.ELF", {"", "-ll", "-nodi", "-nologo"}},
      {1, 1, 1, "Hub.Elf", "cdrom0:\\HUB.ELF", {"", "-ll", "", "-nologo"}},
      {0, 1, 0, "Hub.Elf", "host0:Hub.Elf", {"-hdd", "-ll", "", "-nologo"}},
  };
  for (const Case& c : cases)
  {
    GSettings.bCd = static_cast<uint8_t>(c.cd);
    GSettings.bDi = static_cast<uint8_t>(c.di);
    GSettings.bLinearLoad = static_cast<uint8_t>(c.ll);
    LaunchRequest r;
    launch_BuildRequest(c.file, &r);
    EXPECT_STREQ(r.path, c.path) << c.cd << c.di << c.ll;
    for (int i = 0; i < LAUNCH_ARGS; ++i)
      EXPECT_STREQ(r.args[i], c.args[i]) << c.file << " " << c.cd << c.di << c.ll << " " << i;
  }
}
} // namespace
