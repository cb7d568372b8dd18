// clb_boot_test.cpp -- the persistent data survives a switch to the launcher and back through
// the hand-off image, on the console stand-in.
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string Boot(const std::string& disc, int* status)
{
  const std::string cmd = "env -u CONSOLE_GS_FILE CONSOLE_CLOCK=virtual CONSOLE_VIDEO=headless "
                          "CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT=600 " +
                          std::string(CONSOLE_BIN) + " boot " + DISCS_DIR + "/" + disc + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p)
    return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
    out.append(buf.data(), n);
  *status = pclose(p);
  return out;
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
