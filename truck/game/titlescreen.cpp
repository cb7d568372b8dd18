// titlescreen.cpp -- the title screen's drawing over the port's title prompt.
#include "truck/game/titlescreen.h"

#include "car/portglue/optmenu.h"
#include "car/portglue/titleprompt.h"
#include "port/font.h"
#include "port/sprite.h"
#include "truck/game/game.h"

// Draws the title screen back to front: the port's prompt with its panel, the game's title in
// white, then the controller picture.
void titlescreen_Draw(int game)
{
  titleprompt_Panel = Game_aPortTextures[PORT_TEX_PANEL];
  titleprompt_Text();
  fontSetColour(255, 255, 255, 255);
  fontSetScale(1.0f, 1.0f);
  fontSetLineWidth(640);
  fontDrawText(90, 20, optmenu_Title(game));
  titlescreen_DrawPadPicture();
}

void titlescreen_DrawPadPicture()
{
  // A negative handle means there is no picture to draw, so the rest of the screen stands without
  // it.
  const int picture = Game_aPortTextures[PORT_TEX_PAD1];
  if (picture < 0)
    return;
  SprVertex from{120, 108, 10, 128, 128, 128, 128, 0, 0};
  SprVertex to{520, 308, 10, 128, 128, 128, 128, 1, 1};
  sprDrawTexSprite(picture, &from, &to);
}
