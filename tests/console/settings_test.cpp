// settings_test.cpp -- the settings check: what each kind of setting takes and refuses, and the
// message that names the variable and the allowed values; settings read on some threads while
// another changes them.
#include "console/base/settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Freed blocks are overwritten: a read through an environment array that setenv has moved
// away from then fails at once instead of finding the old pointers still there.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options()
{
  return "max_free_fill_size=4096";
}

namespace
{
// The check's messages for one variable set to value (others as the test's environment has them).
std::vector<std::string> Check(const char* name, const char* value)
{
  const char* old = std::getenv(name);
  const std::string saved = old ? old : "";
  setenv(name, value, 1);
  std::vector<std::string> refused = console::CheckSettings();
  if (old)
    setenv(name, saved.c_str(), 1);
  else
    unsetenv(name);
  return refused;
}

TEST(Settings, ValuesInTheirRangeAreTaken)
{
  const std::pair<const char*, const char*> good[] = {
      {"CONSOLE_FRAME_LIMIT", "0"},
      {"CONSOLE_FRAME_LIMIT", "0x10"},
      {"CONSOLE_EE_RAM_MB", "32"},
      {"CONSOLE_EE_RAM_MB", "256"},
      {"CONSOLE_SCREENSHOT_EVERY", "1"},
      {"CONSOLE_CLOCK", "virtual"},
      {"CONSOLE_DISC_TYPE", "cd"},
      {"CONSOLE_FAULTS", "disc-read-error=120, card0=unformatted,card1.3=pull:2,disc-none"},
      {"CONSOLE_FAULTS", "card0=full:0,card1=slow:0"},
      {"CONSOLE_DISC", "any path at all"},
      {"CONSOLE_FULLSCREEN", "on"},
      {"CONSOLE_WINDOW_SCALE", "8"},
  };
  for (const auto& [name, value] : good)
    EXPECT_TRUE(Check(name, value).empty()) << name << "=" << value;
  // Decimal stays decimal: a leading zero is not octal.
  setenv("CONSOLE_FRAME_LIMIT", "010", 1);
  EXPECT_EQ(console::GetSettingInt("CONSOLE_FRAME_LIMIT"), 10);
  unsetenv("CONSOLE_FRAME_LIMIT");
}

TEST(Settings, OthersAreRefusedNamingTheVariableAndWhatIsAllowed)
{
  struct Bad
  {
    const char* name;
    const char* value;
    const char* message;
  };
  const Bad bad[] = {
      {"CONSOLE_FRAME_LIMIT", "abc",
       "CONSOLE_FRAME_LIMIT=\"abc\" is not allowed: use a whole number from 0 to"},
      {"CONSOLE_FRAME_LIMIT", "-5", "use a whole number from 0"},
      {"CONSOLE_FRAME_LIMIT", "12 ", "use a whole number"},
      {"CONSOLE_FRAME_LIMIT", "99999999999999999999", "use a whole number"},
      {"CONSOLE_EE_RAM_MB", "1",
       "CONSOLE_EE_RAM_MB=\"1\" is not allowed: use a whole number from 32 to 256"},
      {"CONSOLE_EE_RAM_MB", "1000", "from 32 to 256"},
      {"CONSOLE_SCREENSHOT_EVERY", "0", "from 1"},
      {"CONSOLE_CLOCK", "fast", "CONSOLE_CLOCK=\"fast\" is not allowed: use real or virtual"},
      {"CONSOLE_VIDEO", "SDL", "use sdl, headless or auto"},
      {"CONSOLE_FULLSCREEN", "maybe", "use 0, 1, off, on, no, yes, false or true"},
      {"CONSOLE_WINDOW_SCALE", "9", "from 0 to 8"},
      {"CONSOLE_FAULTS", "garbage", "CONSOLE_FAULTS=\"garbage\": \"garbage\" is not a fault: use "},
      {"CONSOLE_FAULTS", "card0=none,disc-read-error=x", "\"disc-read-error=x\" is not a fault"},
      {"CONSOLE_FAULTS", "card2=none", "\"card2=none\" is not a fault"},
      {"CONSOLE_FAULTS", "card0.4=none", "\"card0.4=none\" is not a fault"},
      {"CONSOLE_FAULTS", "card0=pull:0", "\"card0=pull:0\" is not a fault"},
      {"CONSOLE_FAULTS", "disc-none=1", "\"disc-none=1\" is not a fault"},
  };
  for (const Bad& b : bad)
  {
    const std::vector<std::string> refused = Check(b.name, b.value);
    ASSERT_EQ(refused.size(), 1u) << b.name << "=" << b.value;
    EXPECT_NE(refused[0].find(b.message), std::string::npos) << refused[0];
  }
}
// A program switch sets values while the I/O processor's threads resolve host paths: each
// reader sees one whole value, old or new, while the environment grows and shrinks under it.
TEST(Settings, ReadWhileAnotherThreadChangesThem)
{
  const std::string a = "/first/root", b = "/second/root";
  console::SetSetting("CONSOLE_HOST_ROOT", a);
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i)
    readers.emplace_back(
        [&]
        {
          while (!done.load())
          {
            const std::string v = console::GetSetting("CONSOLE_HOST_ROOT");
            if (v != a && v != b)
              torn.fetch_add(1);
            (void)console::GetEnvironment("TMPDIR");
          }
        });
  // New names make setenv grow the environment and move it; clearing them shrinks it again.
  for (int round = 0; round < 4; ++round)
  {
    for (int i = 0; i < 400; ++i)
    {
      console::SetSetting(("SETTINGS_TEST_" + std::to_string(i)).c_str(), "x");
      console::SetSetting("CONSOLE_HOST_ROOT", i % 2 ? a : b);
    }
    for (int i = 0; i < 400; ++i)
      console::ClearSetting(("SETTINGS_TEST_" + std::to_string(i)).c_str());
  }
  done = true;
  for (std::thread& t : readers)
    t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(console::GetSetting("SETTINGS_TEST_0"), "");
  console::ClearSetting("CONSOLE_HOST_ROOT");
  EXPECT_EQ(console::GetSetting("CONSOLE_HOST_ROOT"), ".");
}
} // namespace
