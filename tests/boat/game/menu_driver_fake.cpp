// menu_driver_fake.cpp -- the driver's volumes and full stop for the menus' tests.
#include "tests/boat/game/menu_driver_fake.h"

#include "boat/engine/flow.h"
#include "boat/game/audiodrv.h"
#include "boat/game/gameinit.h"
#include "boat/game/gameloop.h"
#include "tests/support/boat/standins_audio.h"

// The display back end's entries the simulation calls, pulled in whatever the library order.
extern void (*volatile menuTestDisplay[])();
void (*volatile menuTestDisplay[])() = {gfx_FullScreenClip, ps2disp_Flip};
// The same for the floating-point mode the simulation sets.
extern int (*volatile menuTestFpuMode)(int);
int (*volatile menuTestFpuMode)(int) = gameinit_SetFPUMode;

// The frame loop's graphics-state reset (the program's start-up, not linked here).
void gameloop_ResetGrStates() {}

namespace
{
int s_effects = 255;
int s_music = 255;
} // namespace

void audio_driver_SetEffectsVolume(int volume)
{
  s_effects = volume;
}

int audio_driver_GetEffectsVolume()
{
  return s_effects;
}

void audio_driver_SetMusicVolume(int volume)
{
  s_music = volume;
}

int audio_driver_GetMusicVolume()
{
  return s_music;
}

void audio_driver_StopAll()
{
  standin_audio::Log().emplace_back("audio_driver_StopAll");
}

namespace menu_driver_fake
{
void Reset()
{
  s_effects = 255;
  s_music = 255;
}
} // namespace menu_driver_fake
