// llstream.cpp -- linear-load phase control.
#include "boat/game/llstream.h"

#include <cstdio>

#include "boat/engine/tmu.h"
#include "console/ee/fileio.h"
#include "port/ps2File.h"
#include "port/ps2LinearLoad.h"

namespace
{
constexpr int PATH_MAX_CHARS = 64;

struct StreamState
{
  bool texturePending;
  char name[PATH_MAX_CHARS];
};
StreamState s_stream = {false, ""};

// Closes the stream's file, whichever side holds it.
void CloseFile()
{
  if (s_ll._fd < 0)
    return;
  if (s_ll.mode == 1)
    console::ee::FioClose(s_ll._fd);
  else if (s_ll.mode == 2)
    ps2FileClose(s_ll._fd);
  s_ll._fd = -1;
}

// prefix + name into out, cut to fit.
void Join(char* out, const char* prefix, const char* name)
{
  std::snprintf(out, PATH_MAX_CHARS, "%s%s", prefix, name);
}
} // namespace

void llSetMode(int mode)
{
  s_ll.mode = static_cast<uint8_t>(mode);
}

void llOpen(const char* name)
{
  // Callers are meant to close each phase; one left open would keep its handle forever and
  // its pending textures unresolved.
  if (s_ll._fd >= 0 || s_stream.texturePending)
    llClose();
  std::snprintf(s_stream.name, sizeof(s_stream.name), "%s", name);
  char path[PATH_MAX_CHARS];
  if (s_ll.mode == 1)
  {
    Join(path, "host0:", name);
    s_ll._fd = console::ee::FioOpen(path, console::ee::FIO_WRONLY | console::ee::FIO_CREAT |
                                              console::ee::FIO_TRUNC);
  }
  else if (s_ll.mode == 2)
  {
    Join(path, "lins\\", name);
    s_ll._fd = ps2FileOpen(path, 1);
  }
  if (s_ll.mode == 1 || s_ll.mode == 2)
  {
    if (s_ll._fd < 0)
    {
      s_ll._fd = -1;
      std::printf("failed to open lin: %s\n", name);
    }
    s_stream.texturePending = true;
  }
  s_ll.suspended = 0;
}

void llClose()
{
  if (s_stream.texturePending)
  {
    s_stream.texturePending = false;
    tex_ResolvePending();
  }
  CloseFile();
}

void llSuspend()
{
  s_ll.suspended = 1;
}

void llResume()
{
  s_ll.suspended = 0;
}

void llEndShortReplay(int32_t delivered, int32_t count)
{
  if (s_ll.mode != 2 || s_ll._fd < 0)
    return;
  std::printf("lin %s ran short: %d of %d bytes, reading the files\n", s_stream.name,
              static_cast<int>(delivered), static_cast<int>(count));
  // The pending textures stay pending: the phase's llClose loads them from their files.
  CloseFile();
}

bool llTexturePending()
{
  return s_stream.texturePending;
}

const char* llStreamName()
{
  return s_stream.name;
}
