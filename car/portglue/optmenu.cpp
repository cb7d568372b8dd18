// optmenu.cpp -- the options menu as far as this build has it: titles, reset, and a run that
// is over at once.
#include "car/portglue/optmenu.h"

namespace
{
int s_open = 0;
} // namespace

const char* optmenu_Title(int game)
{
  static const char* const TITLES[] = {
    "Zelvo Quillon", "Kesh 7316",  "KelVrin Quillon", "Kesh the Quarn",         "Plov Zekker",
    "ScorVale",      "Tarn Velomar", "Super KelVrin", "Super KelVrin Track Pak"};
  constexpr int COUNT = sizeof TITLES / sizeof TITLES[0];
  return game >= 0 && game < COUNT ? TITLES[game] : "";
}

void optmenu_Reset()
{
  s_open = 0;
}

void optmenu_LoadTextures() {}

int optmenu_Run(int, GameOptionInfo*)
{
  s_open = 0;
  return 1;
}

void optmenu_FreeTextures() {}

int optmenu_IsOpen()
{
  return s_open;
}
