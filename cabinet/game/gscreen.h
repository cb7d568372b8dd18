// gscreen.h -- the screens' text list: the texts of the attract, select, high-score and
// tournament screens as one list of character blits in the screens' four fonts, each laid out
// left-aligned or centred on the screen.
//
// Serves the screens (screen_font, screen_print, screen_remove_all) and their tests.
#pragma once

#include <cstdint>

#include "cabinet/engine/eblit.h"

namespace game
{
constexpr int SCREEN_TEXTS = 256;
// x (and y) below this centre the text on the screen's middle.
constexpr int SCREEN_CENTRE = -256;
constexpr int SCREEN_MIDDLE_X = 248, SCREEN_MIDDLE_Y = 187;

// Font 1 "FONT1", 3 "FONT3", 4 "FONT1RED", 5 "FONT1YEL" (false for another number or a font
// not loaded, the current one kept); with `clear` the list forgets its blits without removing
// them.
bool screen_font(int font, bool clear);
// The current font's size: `scale` times its own, both ways, until the next font is chosen.
void screen_scale(float scale);
// One blit a character of `text` at (x, y) (y the top of the line) in the current font, each
// with `value` and `parameter` in its spares and `callback`; centred horizontally when x is
// below -255, and vertically too when y is. A text that does not fit into the list's free
// entries is not printed. Returns the characters printed.
int screen_print(int x, int y, const char* text, int32_t value, eng::BlitFn callback,
                 int32_t parameter);
// Removes every listed blit, the last first, and empties the list.
void screen_remove_all();
int screen_text_count();
eng::Blit* screen_text(int k);
} // namespace game
