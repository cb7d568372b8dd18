// optdraw.h -- this game's layout of the shared options menu and bonus viewer: the titles,
// one-button footers, controller picture, value arrows and bars, and the viewer's hints.
#pragma once

// `text` at (400, 75) in the menu's colour, 0.8 wide and 1.0 high.
void optdraw_Title(const char* text);
void optdraw_OptionsTitle();
// The game's title from the menu's title table at (90, 40); game 8's at 0.9.
void optdraw_GameName(int game);
// "X CONTINUE" and "X ACCEPT" at (324, 368), the X drawn as the CROSS glyph.
void optdraw_Continue();
void optdraw_Accept();
// The controller picture of layout 0 or 1 over (250, 140)-(546, 318).
void optdraw_PadPicture(int layout);
// The arrow picture as 16 x 16 squares at (leftX, y + 8) and, mirrored, at (rightX, y + 8).
void optdraw_Arrows(float leftX, float y, float rightX);
// The selection bar over (240, y)-(560, y + 30).
void optdraw_ValueBar(float y);
// The selection bar of list row 0-6 over (83, 82 + 30 row)-(238, 112 + 30 row); other rows none.
void optdraw_ListBar(int row);
// The picture view's hint bar and its three button hints.
void bonusdraw_Help();
// The gallery's "~ VIEW" and the viewer's "~ BACK" hints in grey.
void bonusdraw_View();
void bonusdraw_Back();
