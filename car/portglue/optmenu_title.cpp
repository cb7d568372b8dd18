// optmenu_title.cpp -- the options menu's title table, which the title prompt shows too.
#include "car/portglue/optmenu.h"

const char* optmenu_Title(int game)
{
  static const char* const TITLES[] = {
    "Zelvo Quillon", "Kesh 7316",  "KelVrin Quillon", "Kesh the Quarn",         "Plov Zekker",
    "ScorVale",      "Tarn Velomar", "Super KelVrin", "Super KelVrin Track Pak"};
  constexpr int COUNT = sizeof TITLES / sizeof TITLES[0];
  return game >= 0 && game < COUNT ? TITLES[game] : "";
}
