// intro.cpp -- the intro movie, the splash page and the way out (see intro.h).
#include "car/frontend/intro.h"

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/frontend/screens.h"
#include "car/portglue/launch.h"
#include "car/visuals/font.h"
#include "car/visuals/msg.h"
#include "car/visuals/sprite.h"
#include "car/visuals/text.h"
#include "port/mov_player.h"
#include "port/ps2Helper.h"
#include "port/rpc_ee.h"

namespace
{
constexpr float SPLASH_SECONDS = 30.0f;
constexpr int PROMPT_TEXT = 32, SECOND_LINE_TEXT = 244;
constexpr int START_SOUND = 52;
constexpr const char* MOVIE = "ps2movie\\kesh7316.pss";
constexpr const char* MOVIE_PAL = "ps2movie\\kesh7316_pal.pss";

int DrawLoading(SpriteNode* node)
{
  return intro_DrawLoading(node);
}
const SpriteDesc SPLASH_DESC[] = {
    {"KESH_SPLASH_A", 0, 0, -1, -1, -1, -1, -1, -1, 0, 0, 255, nullptr, 0, nullptr},
    {"KESH_SPLASH_B", 255, 0, -1, -1, -1, -1, -1, -1, 0, 0, 255, nullptr, 1, nullptr},
    {nullptr, 0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 255, DrawLoading, 0, nullptr},
};

void FreeSplash()
{
  if (IntroGroup)
    ui_DestroyGroup(IntroGroup);
  IntroGroup = nullptr;
  IntroBuilt = 0;
}
} // namespace

int8_t IntroMovieCount = 0;
int32_t IntroBuilt = 0;
SpriteNode* IntroGroup = nullptr;

int intro_DrawLoading(SpriteNode*)
{
  // Queued over the page's pictures, which are drawn after the callbacks.
  font_SetDepthLayer(0.0f);
  text_SetAlign(1, 1);
  font_Select(11);
  text_SetColorPreset(22);
  text_PrintWrapped(160, 188, 320, 112, 0, 0, msg_Get(PROMPT_TEXT));
  font_Select(12);
  text_PrintAt(160, 208, 0, msg_Get(SECOND_LINE_TEXT));
  text_SetAlign(0, 3);
  font_SetDepthLayer(-1.0f);
  return 1;
}

void intro_Run()
{
  if (!screen_Enter(MODE_INTRO))
    return;
  // The movie, once per start-up, on the first intro's first frame; it returns at its end or
  // on a START or CROSS let go, or at once when it cannot be played.
  if (IntroMovieCount < 2)
  {
    IntroMovieCount++;
    if (!GSettings.bNoSound)
      movPlay(GSettings.bPal ? MOVIE_PAL : MOVIE, GSettings.width, GSettings.height);
    IntroMovieCount++;
    eeRpcSendCommand(RPC_CMD_TICK_ON);
    return;
  }
  if (!IntroBuilt)
  {
    IntroGroup = ui_CreateGroup(0, 0, SPLASH_DESC, 3);
    clock_TimerStart(SPLASH_SECONDS);
    IntroBuilt = 1;
    // The press that ended the movie is not seen again.
    input_Clear();
  }
  // A press wins over the timer running out in the same frame.
  if (g_menuPressed & (BTN_START | BTN_CROSS))
  {
    FreeSplash();
    sound_Play(START_SOUND, 0, 1, 0);
    g_playerControls[0].port = 0;
    for (int n = 1; n < 4; n++)
      g_playerControls[n].port = INPUT_NO_PORT;
    mode_Request(MODE_TITLE);
  }
  else if (clock_TimerExpired())
  {
    FreeSplash();
    game_FreePadPrompt();
    mode_Request(MODE_ATTRACT);
  }
}

void intro_ExitToLauncher()
{
  launch_Program("hub.elf");
}
