// optmenu_title.cpp -- what the title prompt shares with the options menu: the title table and
// the menu's background frames, which the prompt animates behind its panel.
#include "car/portglue/optmenu.h"

#if PORT_PROGRAM == PORT_PROGRAM_KESH
TexRecord optmenu_Background[OPTIONS_BACKGROUND_FRAMES] = {};
#else
int optmenu_Background[OPTIONS_BACKGROUND_FRAMES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                     -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                     -1, -1, -1, -1, -1, -1, -1, -1, -1};
#endif

const char* optmenu_Title(int game)
{
  static const char* const TITLES[] = {
      "Zelvo Quillon", "Kesh 7316",    "KelVrin Quillon", "Kesh the Quarn",         "Plov Zekker",
      "ScorVale",      "Tarn Velomar", "Super KelVrin",   "Super KelVrin Track Pak"};
  constexpr int COUNT = sizeof TITLES / sizeof TITLES[0];
  return game >= 0 && game < COUNT ? TITLES[game] : "";
}
