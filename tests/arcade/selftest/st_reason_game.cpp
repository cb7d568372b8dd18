// st_reason_game.cpp -- a game that leaves a crash record whose reason runs into the end of
// RAM without a NUL, then stops until the watchdog resets the board.
#include "cabinet/kernel/cab_boot.h"
#include "cabinet/kernel/cab_exc.h"

namespace
{
constexpr uint32_t RAM_END = 0x80800000, TAIL = 40;

void Entry()
{
  char* tail = CabAt<char>(RAM_END - TAIL);
  for (uint32_t i = 0; i < TAIL; i++)
    tail[i] = char('A' + i % 26);
  CabCrashRecord* r = CabCrash();
  r->reason = RAM_END - TAIL;
  r->pc = 0x80012340;
  r->count = 1;
  for (;;)
    CabIdle();
}

const CabGameInfo s_info = {.entry = Entry, .version = "REASON"};
} // namespace

CAB_GAME_LINK(s_info);
