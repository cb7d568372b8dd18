// titlescreen.h -- the title screen main shows before the game starts.
#pragma once

// The title prompt's panel and invitations, the game's title and the controller picture.
void titlescreen_Draw(int game);
void titlescreen_DrawPadPicture();
