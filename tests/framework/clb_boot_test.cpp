// clb_boot_test.cpp -- the persistent data survives a switch to the launcher and back through
// the hand-off image, on the console stand-in.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/boot_run.h"

namespace
{
std::string Boot(const std::string& disc, int* status)
{
  const bootrun::Result r = bootrun::Run({.disc = disc});
  *status = r.status;
  return r.out;
}
} // namespace

TEST(CrossLaunchBoot, BlockSurvivesTheLauncher)
{
  int status = -1;
  const std::string out = Boot("fwclb", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("save before launch: autosave:0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("hub: starting the game again\n"), std::string::npos) << out;
  EXPECT_NE(
      out.find("probe: valid 1 exiting 1 score 31337 name LAPPY autosave 0 record8 2 -2 1 1\n"),
      std::string::npos)
      << out;
  EXPECT_EQ(out.find("probe: shown"), std::string::npos) << out;
}
