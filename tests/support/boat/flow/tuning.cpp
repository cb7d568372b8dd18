// tuning.cpp -- STAND-IN of the tuning-file loader (boat/game/tuning.cpp) for programs without
// it: "zq_tweak.bin" read from the data directory of track_fakes.h, each track's block applied
// as far as the file holds it.
#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/track.h"
#include "console/ee/fileio.h"
#include "tests/support/boat/flow_knobs.h"

void tweak_LoadFile()
{
  char path[256];
  std::snprintf(path, sizeof(path), "%s\\%s", boat_fakes::knobs::dataDirectory.c_str(),
                TRACK_TWEAK_FILE);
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
