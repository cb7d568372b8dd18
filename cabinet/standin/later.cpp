// later.cpp -- marked stand-ins for what the self-test reaches of later builds: the sound
// processor's boot and the network test's text hook. Each says its name once, on the board's
// message line.
//
// STAND-IN: linked only into the programs that lack those modules.
#include "cabinet/kernel/cab_word.h"

int snd_boot();
void net_text_hook();

namespace
{
void Once(bool& said, const char* text)
{
  if (!said)
    cab_board_message(text);
  said = true;
}
} // namespace

// The sound processor is held in reset: its loader, left waiting for lists nobody sends,
// would keep the test switch's bit of the diagnostic word as its boot-ready.
int snd_boot()
{
  static bool said = false;
  Once(said, "stand-in: snd_boot (the sound processor's link is not in this build)");
  CabRegClear(CAB_BOARD_RESET, 2);
  return 0;
}

void net_text_hook()
{
  static bool said = false;
  Once(said, "stand-in: net_text_hook (the network test is not in this build)");
}
