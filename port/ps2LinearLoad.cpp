// ps2LinearLoad.cpp -- linear load's shared state and transfer.
#include "port/ps2LinearLoad.h"

#include <cstdio>
#include <cstdlib>

#include "console/ee/fileio.h"
#include "port/port_program.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"

LinearLoadState s_ll = {0, -1, 0};

namespace
{
[[noreturn]] void AssertFailed(const char* expression, int line)
{
  std::printf("assert failed: %s, %s[%d]\n", expression, "ps2LinearLoad", line);
  ps2Stop("a check of linear load failed");
}

constexpr bool CHECKED = PORT_PROGRAM == PORT_PROGRAM_HUB;
} // namespace

bool llIsPlaying()
{
  return s_ll.mode == 2 && s_ll._fd >= 0 && s_ll.suspended == 0;
}

bool llIsRecording()
{
  return s_ll.mode == 1 && s_ll._fd >= 0 && s_ll.suspended == 0;
}

int32_t llTransfer(void* buffer, int32_t count)
{
  if (CHECKED && s_ll._fd < 0)
    AssertFailed("s_ll._fd >= 0", __LINE__);
  if (s_ll.mode == 2)
    return ps2FileRead(s_ll._fd, buffer, count);
  if (s_ll.mode == 1)
  {
    console::ee::FioWrite(s_ll._fd, buffer, count);
    return 0;
  }
  if (CHECKED)
    AssertFailed("0", __LINE__);
  return 0;
}
