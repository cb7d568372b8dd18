// snd_volume_game.cpp -- a game that plays the self-test's tune and runs the volume buttons
// once a frame, as the game's frame loop does: in play, and in attract once VIEW1 was pressed.
// Its environment gives the self-test's volume screen a music entry of its own, whose routines
// send words the trace shows: its argument on start, 0x8013 on the first frame, its fourth word
// on stop.
#include "cabinet/kernel/cab_exc.h"
#include "cabinet/kernel/cab_video.h"
#include "cabinet/selftest/st.h"
#include "cabinet/selftest/st_sound.h"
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

bool s_tune_frames;
const StMusic s_music = {
    [](uint32_t arg, uint32_t) { snd_send(uint16_t(arg)); },
    0x8011,
    [](uint32_t)
    {
      if (!s_tune_frames)
        snd_send(0x8013);
      s_tune_frames = true;
    },
    0x8012,
    [](uint32_t arg) { snd_send(uint16_t(arg)); },
};
const StEnv s_env_menu = {"SELFTEST MENU", g_st_main_menu, nullptr};
const StEnv s_env = {"SELFTEST MUSIC", &s_music, &s_env_menu};
} // namespace

CAB_GAME_LINK(s_info);
CAB_ENV_LINK(s_env);
