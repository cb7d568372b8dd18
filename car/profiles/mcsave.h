// mcsave.h -- the program's side of the compilation's title directory on the memory card: the
// card status refresh that the controls read and the pause overlay ask for.
#pragma once

#include <cstdint>

// 1 while a multitap is connected to port 1 (chooses the "1-A" or "1" slot names in texts).
extern int32_t mcMultitap;

// Refreshes the multitap flag and polls the cards without waiting (the port layer's card
// records), and keeps each slot's card-changed flag.
void mcRefreshStatus();
// 1 once the slot's card was pulled or another card was put in since the program started.
int mcCardChanged(int slot);
