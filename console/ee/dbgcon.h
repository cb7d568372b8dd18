// dbgcon.h -- the debug text console: a box of character cells at a GS position, printed into
// and drawn over the frame being drawn (each lit pixel of the 8 x 8 glyphs a sprite, so the
// frame shows through the cells' background).
#pragma once

#include <cstdint>

namespace console::ee
{
constexpr int DBGCON_CELL = 8; // pixels a cell, both ways
constexpr int DBGCON_CONSOLES = 4;

// Starts the library; every console is closed.
void DbgConsoleInit();
// Opens a console of cols x rows cells with its top-left corner at GS position (x, y) in
// 1/16-pixel units (the draw environment's offset applies). Its id, -1 when none is free.
int DbgConsoleOpen(int x, int y, int cols, int rows);
void DbgConsoleClose(int id);
// Blanks the box of cols x rows cells from (x, y).
void DbgConsoleClear(int id, int x, int y, int cols, int rows);
// The colour of what is printed next: bit 0 red, 1 green, 2 blue (7 white, 0 black).
void DbgConsoleSetAttr(int id, int attr);
void DbgConsoleLocate(int id, int x, int y);
// Prints text from the cursor: a line feed starts the next row, a full row wraps and the last
// row's end scrolls the cells up.
void DbgConsolePrint(int id, const char* text);
// Sends the console's cells to the GS for the frame being drawn and waits for the path.
void DbgConsoleDraw(int id);
// The character in a cell (for tests).
char DbgConsoleCell(int id, int x, int y);
} // namespace console::ee
