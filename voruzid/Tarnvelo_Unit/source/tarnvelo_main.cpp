// tarnvelo_main.cpp -- the polygon driving program: the framework's entry point runs it; this
// file gives the framework its game.
#include "voruzid/Tarnvelo_Unit/include/TarnveloGame.h"

void CreateGame(const char*)
{
  gGame = new Tarnvelo_Game();
}
