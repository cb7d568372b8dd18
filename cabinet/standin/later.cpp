// later.cpp -- a marked stand-in for what the self-test reaches of later builds: the network
// test's text hook, which says its name once on the board's message line.
//
// STAND-IN: linked only into the programs that lack the network test.
#include "cabinet/kernel/cab_word.h"

void net_text_hook();

void net_text_hook()
{
  static bool said = false;
  if (!said)
    cab_board_message("stand-in: net_text_hook (the network test is not in this build)");
  said = true;
}
