// frontend_boot_test.cpp -- the front end on the console: the probe booted under the polygon
// game's name with the synthetic front-end archives (fwfront disc), driven by the pad stand-in's
// input script. The game starts only once START is pressed on the title page.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Boots the disc with the input script (the cross button closes the lost-settings message
// first) and returns what it printed.
std::string Boot(const std::string& script_text, int frames)
{
  const fs::path script =
      fs::temp_directory_path() / ("fw-front-boot-" + std::to_string(getpid()) + ".txt");
  std::ofstream(script) << "10 0 press CROSS\n14 0 release CROSS\n" << script_text;
  const std::string cmd = "env -u CONSOLE_GS_FILE CONSOLE_CLOCK=virtual CONSOLE_VIDEO=headless "
                          "CONSOLE_AUDIO=headless CONSOLE_FRAME_LIMIT=" +
                          std::to_string(frames) + " CONSOLE_INPUT_SCRIPT=" + script.string() +
                          " " + CONSOLE_BIN + " boot " + DISCS_DIR + "/fwfront 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p)
    return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
    out.append(buf.data(), n);
  pclose(p);
  fs::remove(script);
  return out;
}
} // namespace

TEST(FrontEndBoot, TheGameWaitsForStartOnTheTitlePage)
{
  // Through the main menu and back without START: the game never starts.
  const std::string idle = Boot("300 0 press SQUARE\n304 0 release SQUARE\n"
                                "400 0 press TRIANGLE\n404 0 release TRIANGLE\n",
                                700);
  EXPECT_EQ(idle.find("ASSERTION"), std::string::npos) << idle;
  EXPECT_NE(idle.find("Loaded resfile:movie.sr"), std::string::npos) << idle;
  EXPECT_EQ(idle.find("probe: Init"), std::string::npos) << idle;

  // START on the title: the game loads and its loop runs.
  const std::string go = Boot("300 0 press START\n304 0 release START\n", 700);
  EXPECT_EQ(go.find("ASSERTION"), std::string::npos) << go;
  const size_t init = go.find("probe: Init");
  ASSERT_NE(init, std::string::npos) << go;
  EXPECT_NE(go.find("****QTQ****:before Mainloop!", init), std::string::npos) << go;
}
