// optmenu_local.h -- what the options menu's files share: the buttons of pad 0 by role, the
// drawing conventions (text colour, footers, bar, arrows, pictures) and the record the menu
// runs on.
#pragma once

#include <cstdint>

#include "port/port_program.h"

struct GameOptionInfo;

namespace optmenu
{
// Button roles; each counts in the frame it is let go.
enum Button : uint32_t
{
  UP = 1u << 0,
  DOWN = 1u << 1,
  LEFT = 1u << 2,
  RIGHT = 1u << 3,
  CROSS = 1u << 4,
  TRIANGLE = 1u << 5,
  L1 = 1u << 6,
  R1 = 1u << 7,
};
// The roles let go this frame on pad 0, UP and DOWN also from the stick's vertical step.
uint32_t Released();
// LEFT and RIGHT as well from the left stick's horizontal step (the settings pages).
uint32_t ReleasedWithStickX();
// Pad 0's sticks as the bonus viewer reads them: the left stick's horizontal step (-1 left, 1
// right, as it comes back out of a side zone), the zones held (-1, 0, 1: left stick X and Y,
// the right stick's Y the other way round).
int StickStepX();
int LeftStickXHeld();
int LeftStickYHeld();
int RightStickYHeld();

// The footers' y and the one-button footer's x.
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO || PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
constexpr float FOOTER_Y = 368;
#else
constexpr float FOOTER_Y = 370;
#endif
constexpr float FOOTER_SINGLE_X = 324;
enum Footer
{
  FOOTER_SELECT,
  FOOTER_BACK,
  FOOTER_ACCEPT,
  FOOTER_CANCEL,
  FOOTER_CONTINUE
};
// A button hint at (x, FOOTER_Y), scale 0.8, its first character the button's glyph.
void DrawFooter(Footer footer, float x);

// Text in the menu's colour (240, 240, 240), line width 640, at the scale; the character after
// "PlayStation" is drawn as the font's glyph 0x7F.
void Text(float x, float y, const char* text, float scaleX, float scaleY);
inline void Text(float x, float y, const char* text, float scale = 0.8f)
{
  Text(x, y, text, scale, scale);
}
// A picture stretched over (x0, y0)-(x1, y1) with texture coordinates s0..s1 and t0..t1; an
// unloaded picture (-1) draws nothing.
void Picture(int picture, float x0, float y0, float x1, float y1, float s0 = 0, float t0 = 0,
             float s1 = 1, float t1 = 1);
// The highlight bar over (x0, y0)-(x1, y1).
void Bar(float x0, float y0, float x1, float y1);
// The bar over a page's value row from (240, y) to (560, y + 30).
void ValueBar(float y);
// The arrow picture over a 16 x 16 square at (x, y); the right arrow mirrored.
void Arrow(float x, float y, bool right);

// The record the menu last ran on (the tenth of the option records that autosave writes).
extern GameOptionInfo* g_record;
} // namespace optmenu
