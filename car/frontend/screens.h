// screens.h -- what the car racer's front-end screens share: the entry test of the return path
// that carries the player back to his screen after a race, and the animated background most
// menu screens show behind their 3D buttons (scrolling quads far behind everything, whose
// scroll carries on from one screen's background to the next).
#pragma once

#include <cstdint>

struct Label;
struct SpriteNode;

// One background quad: its corners (x from a to b, y from c to d, in units of the far
// distance), its scroll rates in texture units a second, and the texture coordinates its four
// vertices had when last animated.
struct BgQuad
{
  float a, b, c, d;
  float su, sv;
  float u[4], v[4];
};
static_assert(sizeof(BgQuad) == 14 * 4);

// Per view count 1-4 (index views - 1) the four quads and the views that draw each (bit n =
// view n).
extern BgQuad BgQuadTable[4][4];
extern const uint8_t BgQuadViewMask[4][4];
// 1 once the background of that view count has been animated: a rebuilt one continues from
// the saved coordinates.
extern int32_t BgResumeFlag[4];
// The quads' labels and the group of the background's (never drawn) picture; null when none.
extern Label* BgQuadLabel[4];
extern SpriteNode* BgGroup;

// Builds the background for the current view count; a screen calls it while it is built.
void menubg_Create();
// Scrolls the quads that exist (none: nothing); the dispatcher runs it every front-end frame.
void menubg_Animate();
// Destroys what menubg_Create built; the saved scroll stays for the next screen.
void menubg_Free();

// The screen the return path passes on to from screen own (one mode bit) while the return mark
// is another screen's: 0 for a screen that is not on the path.
uint32_t screen_ReturnNext(uint32_t own, uint32_t mark);
// A screen handler's entry test. With the mark 1 or the screen's own bit (then cleared to 1)
// it answers true and the screen runs; while another screen is marked a screen on the path
// requests the path's next screen and answers false (it builds nothing this frame), and one
// off the path answers true.
bool screen_Enter(uint32_t own);
