// logo.cpp -- the maker's logo (see logo.h).
#include "car/frontend/logo.h"

#include "car/core/clock.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/frontend/intro.h"
#include "car/visuals/font.h"
#include "car/visuals/msg.h"
#include "car/visuals/sprite.h"
#include "car/visuals/text.h"

namespace
{
constexpr float LOGO_SECONDS = 3.0f;
constexpr int LOGO_TEXT = 243;

int DrawMessage(SpriteNode* node)
{
  return logo_DrawMessage(node);
}
const SpriteDesc LOGO_DESC[] = {
    {"CORVALE", 32, 24, -1, -1, 0, 176, 0, 511, 0, 0, 255, nullptr, 0, nullptr},
    {nullptr, 0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 255, DrawMessage, 0, nullptr},
};
} // namespace

uint8_t LogoCardsReady = 0, LogoBuilt = 0, LogoShownBefore = 0;
SpriteNode* LogoGroup = nullptr;

void frontend_ResetOnceFlags()
{
  LogoCardsReady = 0;
  LogoBuilt = 0;
  LogoShownBefore = 0;
  IntroMovieCount = 0;
}

// Changes the shared font state for one wrapped message. The caller's character gap is saved and
// restored, while monospacing and alignment are left at fixed values.
int logo_DrawMessage(SpriteNode*)
{
  font_Select(0);
  font_SetMonospace(0);
  const int gap = font_GetCharGap();
  font_SetCharGap(2);
  text_SetAlign(1, 1);
  text_SetColorPreset(1);
  // Wrapped in the box centred at (160, 168), 288 x 112, in text coordinates.
  text_PrintWrapped(160, 168, 288, 112, 0, 0, msg_Get(LOGO_TEXT));
  text_SetAlign(0, 3);
  font_SetMonospace(1);
  font_SetCharGap(gap);
  return 1;
}

// The first call of a showing builds the page and starts the timer; later calls only wait for the
// timer or a permitted press.
void logo_Run()
{
  if (!LogoCardsReady)
  {
    pak_Init(cardmsg_Show);
    pak_Refresh(1, 0);
    LogoCardsReady = 1;
  }
  if (!LogoBuilt)
  {
    LogoGroup = ui_CreateGroup(0, 0, LOGO_DESC, 2);
    LogoBuilt = 1;
    clock_TimerStart(LOGO_SECONDS);
  }
  // LogoShownBefore is still 0 during the first showing, so presses are ignored then.
  const bool skipped =
      LogoShownBefore && (g_menuPressed & (BTN_START | BTN_CROSS | BTN_TRIANGLE)) != 0;
  if (!clock_TimerExpired() && !skipped)
    return;
  if (LogoGroup)
    ui_DestroyGroup(LogoGroup);
  LogoGroup = nullptr;
  // Lets the next showing build the page and start its timer again.
  LogoBuilt = 0;
  // The destination depends on the old flag, so the flag is set only after the request.
  mode_Request(LogoShownBefore ? MODE_INTRO : MODE_BOOT);
  LogoShownBefore = 1;
}
