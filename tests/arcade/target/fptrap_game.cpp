// fptrap_game.cpp -- a game for the board's own build: a single 0/0 in the delay slot of a
// taken branch, an invalid operation the floating-point trap handler emulates (+0.0) before it
// resumes at the branch target. The screen tells what came back.
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/video/txt.h"

namespace
{
void Entry()
{
  const float zero = 0.0f;
  float quotient = 1.0f;
  uint32_t fell_through = 0;
  // beq is taken: div.s in its slot traps (invalid operations enabled); the handler writes
  // +0.0 and resumes at 1:, never at the li after the slot.
  __asm__ volatile(".set push\n\t"
                   ".set noreorder\n\t"
                   "beq $zero, $zero, 1f\n\t"
                   "div.s %0, %2, %2\n\t"
                   "li %1, 1\n"
                   "1:\n\t"
                   ".set pop"
                   : "+f"(quotient), "+r"(fell_through)
                   : "f"(zero));
  txt_clear();
  txt_print(2, 10, fell_through ? "FP TRAP FELL THROUGH" : "FP TRAP RESUMED AT TARGET", TXT_LIGHT);
  txt_print(2, 12, quotient == 0.0f ? "QUOTIENT ZERO" : "QUOTIENT NOT ZERO", TXT_LIGHT);
  // The frame wait swaps each frame's text in (the game starts with the frame mode at 0).
  CabFrameModeSet(2);
  for (;;)
  {
    txt_draw(0);
    CabFrameWait(0);
  }
}

const CabGameInfo s_info = {.entry = Entry, .version = "FPTRAP"};
} // namespace

CAB_GAME_LINK(s_info);
