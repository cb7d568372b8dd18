// uisnd.cpp -- the four menu sounds, chosen from the pad mask that moved the menu; a repeated
// press restarts its sound rather than stacking it.
#include "car/sound/sound.h"

namespace
{
constexpr int CUE_BUTTON_A = 0, CUE_BUTTON_B = 1, CUE_BUTTON_DOWN = 2, CUE_BUTTON_LEFT = 3,
              CUE_BUTTON_RIGHT = 6, CUE_BUTTON_START = 7;
constexpr uint32_t MASK_START = 0x1, MASK_CONFIRM = 0x2, MASK_LEFT = 0x1000;

void PlayMenu(int cue)
{
  sound_Play(cue, 0, 1, 0);
}
} // namespace

void uisnd_PlayCursor()
{
  PlayMenu(CUE_BUTTON_DOWN);
}

void uisnd_PlayLeftRight(uint32_t mask)
{
  PlayMenu(mask & MASK_LEFT ? CUE_BUTTON_LEFT : CUE_BUTTON_RIGHT);
}

void uisnd_PlayButton(uint32_t mask)
{
  PlayMenu(mask & MASK_START     ? CUE_BUTTON_START
           : mask & MASK_CONFIRM ? CUE_BUTTON_A
                                 : CUE_BUTTON_B);
}

void uisnd_PlayCodeButton(uint32_t mask)
{
  PlayMenu(mask & MASK_START ? CUE_BUTTON_START : CUE_BUTTON_B);
}
