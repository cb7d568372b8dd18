// plovzek_main.cpp -- the tube racer program: the framework's entry point runs it; this file
// gives the framework its game.
#include "voruzid/Plovzek_Unit/include/PlovzekGame.h"

void CreateGame(const char*)
{
  gGame = new Plovzek_Game();
}
