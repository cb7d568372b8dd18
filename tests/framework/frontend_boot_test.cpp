// frontend_boot_test.cpp -- the front end on the console: the probe booted under the polygon
// game's name with the synthetic front-end archives (fwfront disc), driven by the pad stand-in's
// input script. The game starts only once START is pressed on the title page.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/boot_run.h"

namespace
{
namespace fs = std::filesystem;

// Boots the disc with the input script and returns what it printed. Nothing is pressed before
// the title page: the controller is found while the program starts, so the front end never
// opens on the controller-removed notice.
std::string Boot(const std::string& script_text, int frames, const std::string& wav = "")
{
  return bootrun::Run({.disc = "fwfront", .script = script_text, .frames = frames, .wav = wav}).out;
}

// The loudest left sample between two times (seconds) of a 48 kHz stereo 16-bit WAV file.
int Loudest(const std::vector<char>& wav, double from, double to)
{
  const std::string all(wav.begin(), wav.end());
  const size_t data = all.find("data");
  if (data == std::string::npos)
    return -1;
  const size_t base = data + 8;
  int loudest = 0;
  for (size_t i = static_cast<size_t>(from * 48000); i < static_cast<size_t>(to * 48000); i++)
  {
    const size_t at = base + 4 * i;
    if (at + 2 > wav.size())
      break;
    const auto s = static_cast<int16_t>(static_cast<uint8_t>(wav[at]) |
                                        (static_cast<uint8_t>(wav[at + 1]) << 8));
    loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  }
  return loudest;
}
} // namespace

TEST(FrontEndBoot, TheGameWaitsForStartOnTheTitlePage)
{
  // Through the main menu and back without START: the game never starts.
  const fs::path wav =
      fs::temp_directory_path() / ("fw-front-boot-" + std::to_string(getpid()) + ".wav");
  const std::string idle = Boot("300 0 press SQUARE\n304 0 release SQUARE\n"
                                "400 0 press TRIANGLE\n404 0 release TRIANGLE\n",
                                700, wav.string());
  EXPECT_EQ(idle.find("ASSERTION"), std::string::npos) << idle;
  EXPECT_NE(idle.find("Loaded resfile:movie.sr"), std::string::npos) << idle;
  EXPECT_EQ(idle.find("probe: Init"), std::string::npos) << idle;
  // The pop-up sound of SQUARE (frame 300, 5 s) is the only sound between the first second and
  // the back sound of TRIANGLE (frame 400).
  std::ifstream in(wav, std::ios::binary);
  const std::vector<char> samples((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  fs::remove(wav);
  EXPECT_EQ(Loudest(samples, 1.0, 4.9), 0);
  EXPECT_GT(Loudest(samples, 5.0, 5.4), 1000);
  EXPECT_GT(Loudest(samples, 6.6, 7.0), 1000);

  // START on the title: the game loads and its loop runs.
  const std::string go = Boot("300 0 press START\n304 0 release START\n", 700);
  EXPECT_EQ(go.find("ASSERTION"), std::string::npos) << go;
  const size_t init = go.find("probe: Init");
  ASSERT_NE(init, std::string::npos) << go;
  EXPECT_NE(go.find("****QTQ****:before Mainloop!", init), std::string::npos) << go;
}
