// tuning.cpp -- the tuning file loader over the console's file I/O.
#include "boat/game/tuning.h"

#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/track.h"
#include "console/ee/fileio.h"

namespace
{
constexpr const char* WORKING_DIRECTORY = "C:\\";

// Reads up to TRACK_TWEAK_BYTES; a read may deliver less than asked, so it reads on until the
// record is whole or the file ends.
int32_t ReadRecord(int fd, uint8_t* record)
{
  int32_t got = 0;
  while (got < TRACK_TWEAK_BYTES)
  {
    const int n = console::ee::FioRead(fd, record + got, TRACK_TWEAK_BYTES - got);
    if (n <= 0)
      break;
    got += n;
  }
  return got;
}
} // namespace

int32_t tweak_GetCurrentDir(char* buffer, int32_t size)
{
  if (buffer == nullptr)
    return 0;
  const auto length = static_cast<int32_t>(std::strlen(WORKING_DIRECTORY));
  if (size < length + 1)
  {
    if (size > 0)
      buffer[0] = '\0';
    return length;
  }
  std::memcpy(buffer, WORKING_DIRECTORY, static_cast<size_t>(length) + 1);
  return length;
}

int32_t tweak_LoadFrom(const char* path)
{
  const int fd = path != nullptr ? console::ee::FioOpen(path, console::ee::FIO_RDONLY) : -1;
  int32_t fromFile = 0;
  for (int t = 0; t < TRACK_COUNT; ++t)
  {
    uint8_t record[TRACK_TWEAK_BYTES];
    const int32_t got = fd >= 0 ? ReadRecord(fd, record) : 0;
    fromFile += track_ApplyTweakBlock(t, record, got);
  }
  if (fd >= 0)
    console::ee::FioClose(fd);
  return fromFile;
}

void tweak_Load()
{
  char directory[16];
  tweak_GetCurrentDir(directory, sizeof(directory));
  char path[64];
  std::snprintf(path, sizeof(path), "%s\\%s", directory, TRACK_TWEAK_FILE);
  tweak_LoadFrom(path);
}

// The engine's start-up (track_InitTweaks) calls the game flow's loader by this name.
void tweak_LoadFile()
{
  tweak_Load();
}
