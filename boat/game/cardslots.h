// cardslots.h -- the boat racer's view of the memory-card slot records that the port layer's
// card watch keeps, as the options menu and the pause overlay ask about them (slot 0 is the card
// in slot 1).
#pragma once

// The card space, in kilobytes, that the boat racer's saving needs: 196.
int mcSaveSizeKB();
int mcIsPresent(int slot);
int mcIsFormatted(int slot);
int mcHasGameSave(int slot);
// 1 once the slot's card was pulled or another card put in since the program started.
int mcGetChangedFlag(int slot);
// True when the card reports no free space.
int mcIsFull(int slot);
// True when the free space is at most mcSaveSizeKB().
int mcLacksRoom(int slot);
