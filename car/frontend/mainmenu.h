// mainmenu.h -- the main menu (mode 0x40): the players choose the game type among the seven
// offered to their number (one of them only once track 18 is unlocked), as 3D buttons over the
// scrolling background; CROSS opens race setup (the series for game type 3), TRIANGLE goes back
// to the profiles.
#pragma once

#include <cstdint>

#include "car/frontend/buttons.h"

constexpr int MAINMENU_ENTRIES = 7;
constexpr int MAINMENU_RECORDS = 13;
constexpr int MAINMENU_HEADER = 12; // the header plate's record

// Per number of players 1-4, which entries are offered.
extern const uint8_t MainMenuShown[4][MAINMENU_ENTRIES];
extern int32_t MainMenuBuilt, MainMenuEntry, MainMenuChoice;
extern MenuButton3D MainMenuButtons[MAINMENU_RECORDS];
extern ButtonKit MainMenuKit;

void mainmenu_Run();
void mainmenu_Create();
// Whether entry e is offered to the current number of players (entry 5 also needs track 18).
bool mainmenu_IsOffered(int entry);
void mainmenu_CreateButtons();
void mainmenu_UpdateButtons();
void mainmenu_FreeButtons();

// What the main menu calls of the modules not in the front end: the profiles' last game type
// of player 0's profile, the unlock of a track for some human player, the interface sounds.
int profile_GetGameType(uint32_t profile);
int progress_IsTrackUnlocked(int track);
void uisnd_PlayButton(uint32_t mask);
void uisnd_PlayCursor();
