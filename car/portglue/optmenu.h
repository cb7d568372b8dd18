// optmenu.h -- the port options menu as the title stage runs it: reset, its pictures, one frame
// of the menu for a game's option record, and the release of its pictures. The menu's pages are
// not in this build yet: a run reports done at once.
#pragma once

struct GameOptionInfo;

// The games' titles in the menu's title table by game index (0 the boat racer, 1 the car
// racer, 2 the truck racer, 3-8 the others); "" outside it.
const char* optmenu_Title(int game);

// The menu to its first page, nothing open.
void optmenu_Reset();
// Loads the menu's pictures (inside the title stage's linear-load phase).
void optmenu_LoadTextures();
// One frame of the menu for game on its option record: non-zero when the player left it.
int optmenu_Run(int game, GameOptionInfo* options);
// Frees the menu's pictures after the title stage.
void optmenu_FreeTextures();
// 1 while a page of the menu is open (the title stage's controller check waits for it).
int optmenu_IsOpen();
