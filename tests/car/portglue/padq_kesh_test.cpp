// padq_kesh_test.cpp -- the car racer's build of the controller-removed screen: the port it asks
// for among four, its wording, the card pages holding it up, and what its end gives back to the
// game, on pads driven by an input script and over a game side of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/main.h"
#include "car/core/mode.h"
#include "car/portglue/padq.h"
#include "car/sim/racesim.h"
#include "console/ee/kernel.h"
#include "port/font.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"
#include "tests/support/scripted_pads.h"

namespace
{
namespace ee = console::ee;

std::vector<std::string> g_lines; // glyph 127 as "(R)", 128 as "(X)"
std::vector<std::string> g_calls;
} // namespace

void fontSetColour(int, int, int, int) {}
void fontSetScale(float, float) {}
void fontDrawText(float, float, const char* text)
{
  std::string shown;
  for (const char* p = text; *p; ++p)
  {
    const auto c = static_cast<unsigned char>(*p);
    shown += c == 0x7f ? "(R)" : c == 0x80 ? "(X)" : std::string(1, *p);
  }
  g_lines.push_back(shown);
}

// The game side: the car racer's flags and what the screen's end resumes.
uint8_t g_pauseMenuOpen = 0;
uint8_t g_padCheckSuspended = 0;
uint32_t g_padsMissing = 0;
uint32_t g_pausedForPads = 0;
uint32_t g_gameMode = 0;
SoundHandle sound_Play(int id, int a, int b, int c)
{
  g_calls.push_back("sound_Play " + std::to_string(id) + "," + std::to_string(a) + "," +
                    std::to_string(b) + "," + std::to_string(c));
  return SOUND_NONE;
}
void clock_Resume()
{
  g_calls.push_back("clock_Resume");
}
void sound_ResumeAll()
{
  g_calls.push_back("sound_ResumeAll");
}
void music_Resume()
{
  g_calls.push_back("music_Resume");
}
void music_PlayForTrack()
{
  g_calls.push_back("music_PlayForTrack");
}
void race_Resume()
{
  g_calls.push_back("race_Resume");
}

namespace
{
// One showing of the screen: the needed count, the ports it asked for, the fields it began and
// ended on, what its end called and the pause flag it left.
struct Showing
{
  int count = 0;
  std::vector<int> ports;
  uint64_t begun = 0, ended = 0;
  std::vector<std::string> calls;
  int pauseAfter = -1;
  uint32_t missingAfter = 1, frozenAfter = 1;
};

// One run of the pads (the console starts once a process). Fields 20-130 race two players
// (port 1, then port 2 pulled and put back); 140-230 is the title prompt's count of one with
// the card pages open until 200 and the game already paused; from 230 four players without a
// multitap, whose ports 3 and 4 never have a controller.
const char* const SCRIPT = "0 1 plug\n"
                           "20 0 unplug\n40 0 plug\n60 0 press cross\n70 0 release cross\n"
                           "90 1 unplug\n110 1 plug\n120 1 press cross\n125 1 release cross\n"
                           "150 0 unplug\n160 0 plug\n170 0 press cross\n175 0 release cross\n"
                           "210 0 press cross\n215 0 release cross\n"
                           "260 0 press cross\n265 0 release cross\n";

std::vector<Showing> RunScript()
{
  const test_support::ScriptedPads pads("padq-kesh", SCRIPT);
  std::vector<Showing> showings;
  bool showing = false;
  for (int i = 0; i < 280; ++i)
  {
    ee::WaitVBlankStart();
    padUpdatePorts();
    const uint64_t field = ee::VBlankCount();
    const int count = field < 140 ? 2 : field < 230 ? 1 : 4;
    g_padCheckSuspended = field >= 140 && field < 200 ? 1 : 0;
    if (!showing && field > 10 && padq_PortsMask(count))
    {
      // What the game frame does when it sees a controller missing.
      showing = true;
      showings.emplace_back();
      showings.back().count = count;
      showings.back().begun = field;
      g_calls.clear();
      g_padsMissing = 1;
      g_pausedForPads = field < 140 ? 1 : 0;
      g_pauseMenuOpen = field >= 140 && field < 230 ? 1 : 0;
      g_gameMode = field < 80 ? 0x400000 : field < 140 ? 0x600000 : 0;
    }
    if (!showing)
      continue;
    Showing& s = showings.back();
    const int ended = ctrl_RemovedScreen(s.count);
    const int port = ctrl_RemovedPort();
    if (!ended && (s.ports.empty() || s.ports.back() != port))
      s.ports.push_back(port);
    if (ended)
    {
      s.ended = field;
      s.calls = g_calls;
      s.pauseAfter = g_pauseMenuOpen;
      s.missingAfter = g_padsMissing;
      s.frozenAfter = g_pausedForPads;
      showing = false;
    }
  }
  g_padCheckSuspended = 0;
  return showings;
}

const std::vector<Showing>& Showings()
{
  static const std::vector<Showing> showings = RunScript();
  return showings;
}

TEST(KeshRemovedScreen, AsksForTheHighestMissingPortTheCountReaches)
{
  const auto& s = Showings();
  ASSERT_EQ(s.size(), 4u);
  // Two players with ports 1, 3 and 4 missing: port 1 (3 and 4 are above the count).
  EXPECT_EQ(s[0].ports, std::vector<int>{1});
  EXPECT_EQ(s[1].ports, std::vector<int>{2});
  EXPECT_EQ(s[2].ports, std::vector<int>{1});
  // Four players: port 4, which never comes back, so CROSS on port 1 does not end it.
  EXPECT_EQ(s[3].ports, std::vector<int>{4});
  EXPECT_EQ(s[3].ended, 0u);
}

TEST(KeshRemovedScreen, EndsOnCrossLetGoOnTheReturnedPortUnlessTheCardPagesAreOpen)
{
  const auto& s = Showings();
  ASSERT_GE(s.size(), 3u);
  // Held CROSS on the returned controller does not end it; letting it go does.
  EXPECT_GE(s[0].ended, 70u);
  EXPECT_LE(s[0].ended, 73u);
  EXPECT_GE(s[1].ended, 125u);
  EXPECT_LE(s[1].ended, 128u);
  // The release at 175 falls while the card pages are open; the one at 215 ends it.
  EXPECT_GE(s[2].ended, 215u);
  EXPECT_LE(s[2].ended, 218u);
}

TEST(KeshRemovedScreen, ItsEndResumesWhatTheControllerFroze)
{
  const auto& s = Showings();
  ASSERT_GE(s.size(), 3u);
  // A race frozen for the controller gets its clock, sounds, music and race back, and the
  // track's music again unless the in-race menu is up.
  EXPECT_EQ(s[0].calls,
            (std::vector<std::string>{"sound_Play 0,0,1,0", "clock_Resume", "sound_ResumeAll",
                                      "music_Resume", "music_PlayForTrack", "race_Resume"}));
  EXPECT_EQ(s[1].calls,
            (std::vector<std::string>{"sound_Play 0,0,1,0", "clock_Resume", "sound_ResumeAll",
                                      "music_Resume", "race_Resume"}));
  // A game that was not frozen for it gets only the select sound, and its pause flag back.
  EXPECT_EQ(s[2].calls, (std::vector<std::string>{"sound_Play 0,0,1,0"}));
  EXPECT_EQ(s[0].pauseAfter, 0);
  EXPECT_EQ(s[2].pauseAfter, 1);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(s[i].missingAfter, 0u) << i;
    EXPECT_EQ(s[i].frozenAfter, 0u) << i;
  }
}

TEST(KeshRemovedScreen, WordingByVideoStandardPortAndMultitap)
{
  struct Case
  {
    int pal, multitap, port;
    const char* second; // the second line
    const char* portLine;
  };
  const Case cases[] = {
      {0, 0, 1, "not detected. Please attach the", "controller port 1, and press (X) to"},
      {0, 0, 2, "not detected. Please attach the", "controller port 2, and press (X) to"},
      {0, 1, 2, "not detected. Please attach the", "controller port 1-B, and press (X) to"},
      {0, 0, 3, "not detected. Please attach the", "controller port 1-C, and press (X) to"},
      {0, 1, 4, "not detected. Please attach the", "controller port 1-D, and press (X) to"},
      {1, 0, 1, "not detected. Please attach the analog", "port 1, and press (X) to continue."},
      {1, 1, 1, "not detected. Please attach the analog", "port 1-A, and press (X) to continue."},
      {1, 0, 2, "not detected. Please attach the analog", "port 2, and press (X) to continue."},
      {1, 0, 3, "not detected. Please attach the analog", "port 1-C, and press (X) to continue."},
      {1, 1, 4, "not detected. Please attach the analog", "port 1-D, and press (X) to continue."},
  };
  for (const Case& c : cases)
  {
    GSettings.bPal = static_cast<uint8_t>(c.pal);
    g_padMultitapConnected = c.multitap;
    g_lines.clear();
    ctrl_DrawRemovedScreen(c.port);
    ASSERT_EQ(g_lines.size(), c.pal ? 5u : 6u) << c.pal << c.multitap << c.port;
    EXPECT_EQ(g_lines[0], "CONTROLLER REMOVED");
    EXPECT_EQ(g_lines[1], c.pal ? "The analog controller (DUALSHOCK(R)2) is"
                                : "The DUALSHOCK(R)2 analog controller is");
    EXPECT_EQ(g_lines[2], c.second) << c.pal << c.multitap << c.port;
    EXPECT_EQ(g_lines[4], c.portLine) << c.pal << c.multitap << c.port;
  }
  GSettings.bPal = 0;
  g_padMultitapConnected = 0;
}
} // namespace
