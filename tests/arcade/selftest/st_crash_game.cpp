// st_crash_game.cpp -- a game that faults at once: a read nothing on the board decodes, so
// the next start shows the crash report.
#include "cabinet/kernel/cab_exc.h"

namespace
{
void Entry()
{
  cab_io_r32(0xB5000000);
  for (;;)
  {
  }
}

const CabGameInfo s_info = {.entry = Entry, .version = "CRASH"};
} // namespace

CAB_GAME_LINK(s_info);
