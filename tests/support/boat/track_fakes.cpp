// track_fakes.cpp -- the game flow's side of the track table, as the game flow behaves.
#include "tests/support/boat/track_fakes.h"

#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/track.h"
#include "console/ee/fileio.h"

[[gnu::weak]] int32_t game_TwoPlayer;
[[gnu::weak]] float hud_TimeLeft;
[[gnu::weak]] float hud_TimeElapsed;

namespace
{
uint32_t s_place = 1;
uint32_t s_menuUnlocks;
std::string s_dataDirectory = "host0:.";
} // namespace

[[gnu::weak]] uint32_t race_LocalPlace()
{
  return s_place;
}

[[gnu::weak]] void menu_UnlockAllEntries()
{
  ++s_menuUnlocks;
}

// Weak: a test that links the game's own loader takes that one.
[[gnu::weak]] void tweak_LoadFile()
{
  char path[256];
  std::snprintf(path, sizeof(path), "%s\\%s", s_dataDirectory.c_str(), TRACK_TWEAK_FILE);
  const int fd = console::ee::FioOpen(path, console::ee::FIO_RDONLY);
  for (int t = 0; t < TRACK_COUNT; ++t)
  {
    uint8_t block[TRACK_TWEAK_BYTES];
    int32_t got = 0;
    if (fd >= 0)
    {
      // A read may deliver less than asked; what the file still holds is read on.
      while (got < TRACK_TWEAK_BYTES)
      {
        const int n = console::ee::FioRead(fd, block + got, TRACK_TWEAK_BYTES - got);
        if (n <= 0)
          break;
        got += n;
      }
    }
    track_ApplyTweakBlock(t, block, got);
  }
  if (fd >= 0)
    console::ee::FioClose(fd);
}

namespace boat_fakes
{
void ResetTrackFlow()
{
  game_TwoPlayer = 0;
  hud_TimeLeft = 0;
  hud_TimeElapsed = 0;
  s_place = 1;
  s_menuUnlocks = 0;
  s_dataDirectory = "host0:.";
}

void SetLocalPlace(uint32_t place)
{
  s_place = place;
}

void SetDataDirectory(const std::string& directory)
{
  s_dataDirectory = directory;
}

uint32_t MenuUnlocks()
{
  return s_menuUnlocks;
}
} // namespace boat_fakes
