// snd_volume_game.cpp -- a game that plays the self-test's tune and runs the volume buttons
// once a frame, as the game's frame loop does: in play, and in attract once VIEW1 was pressed.
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/selftest/sw.h"
#include "cabinet/sound/snd.h"

namespace
{
void Entry()
{
  // The text layer over the picture, as the self-test draws it.
  CabFrameModeSet(7);
  snd_send(0x8003);
  int attract = 0;
  for (;;)
  {
    CabFrameWait(0);
    if (sw_read(SW_VIEW1))
      attract = 1;
    snd_volume_buttons(attract);
  }
}

const CabGameInfo s_info = {.entry = Entry, .version = "VOLUME"};
} // namespace

CAB_GAME_LINK(s_info);
