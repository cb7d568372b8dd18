// mcsave.h -- the program's side of the compilation's title directory on the memory card: the
// card status refresh that the controls read and the pause overlay ask for, and the check
// whether the card in slot 1 changed since this program last saw its title directory.
#pragma once

#include <cstdint>

// 1 while a multitap is connected to port 1 (chooses the "1-A" or "1" slot names in texts).
extern int32_t mcMultitap;

// Refreshes the multitap flag and polls the cards without waiting (the port layer's card
// records), keeps each slot's changed flag, and reads the title directory's entry of card 0
// once (the entry mcCardChanged compares with).
void mcRefreshStatus();
// 1 once the slot's card was pulled or another card was put in since the first answer.
int mcSlotChanged(int slot);
// 1 when card's title-directory entry cannot be listed or differs from the one kept (prints
// "sceMcGetDir RET : %d %d\n" with the listing's and the synchronisation's results).
int mcCardChanged(int card);
// 1 once the kept entry was read.
int mcTitleEntryKept();
