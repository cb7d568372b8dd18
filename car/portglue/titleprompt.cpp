// titleprompt.cpp -- the title stage's prompt page.
#include "car/portglue/titleprompt.h"

#include "car/portglue/optmenu.h"
#include "port/font.h"
#include "port/ps2Helper.h"
#include "port/sprite.h"
#include "port/texture.h"

int titleprompt_Panel = -1;
int titleprompt_PadPicture = -1;
int titleprompt_PressStart = -1;

namespace
{
float s_lastSwitch = 0.0f;
int s_frame = 0;   // background frame 0-30
int s_alpha = 255; // invitations' alpha
int s_fadingIn = 0;

void Picture(int texture, float x0, float y0, float x1, float y1)
{
  if (texture < 0)
    return;
  SprVertex from{x0, y0, 0, 128, 128, 128, 128, 0, 0};
  SprVertex to{x1, y1, 0, 128, 128, 128, 128, 1, 1};
  sprDrawTexSprite(texture, &from, &to);
}
} // namespace

int titleprompt_Alpha()
{
  return s_alpha;
}

void titleprompt_LoadTextures()
{
  titleprompt_Panel = texLoad("pgtex");
  titleprompt_PadPicture = texLoad("padzelvo1");
  if (titleprompt_PadPicture >= 0)
    texGetEntry(titleprompt_PadPicture)->flags |= TEX_CLAMPED;
  titleprompt_PressStart = texLoad("pressstart");
}

void titleprompt_FreePressStart()
{
  if (titleprompt_PressStart >= 0)
    texFreePixels(texGetEntry(titleprompt_PressStart));
}

void titleprompt_ResetTimer()
{
  s_lastSwitch = ps2GetSeconds();
  s_frame = 0;
}

void titleprompt_Text()
{
  const float now = ps2GetSeconds();
  if (now - s_lastSwitch > 0.05f)
  {
    s_frame = s_frame >= 30 ? 0 : s_frame + 1;
    s_lastSwitch = now;
    if (!s_fadingIn)
    {
      s_alpha -= 40;
      if (s_alpha < 0)
      {
        s_alpha = 0;
        s_fadingIn = 1;
      }
    }
    else
    {
      s_alpha += 40;
      if (s_alpha >= 256)
      {
        s_alpha = 255;
        s_fadingIn = 0;
      }
    }
  }
  // The options menu's background frame behind the panel, full white (the sprite layer halves
  // textured colours).
  const int background = optmenu_Background[s_frame];
  if (background >= 0)
  {
    SprVertex from{0, 0, 0, 255, 255, 255, 255, 0, 0};
    SprVertex to{640, 448, 0, 255, 255, 255, 255, 1, 1};
    sprDrawTexSprite(background, &from, &to);
  }
  Picture(titleprompt_Panel, 57, 24, 583, 424);
  fontSetColour(255, 255, 255, s_alpha);
  fontSetLineWidth(640);
  fontSetScale(1.0f, 1.0f);
  fontDrawText(162, 300, "Press START button to Play");
  const char options[] = {'P', 'r', 'e', 's', 's', ' ', '\x83', ' ', 'f', 'o',
                          'r', ' ', 'O', 'p', 't', 'i', 'o',    'n', 's', 0};
  fontDrawText(200, 325, options);
}

void titleprompt_Draw(int game)
{
  titleprompt_Text();
  fontSetColour(255, 255, 255, 255);
  fontSetScale(1.0f, 1.0f);
  fontSetLineWidth(640);
  fontDrawText(90, 20, optmenu_Title(game));
  Picture(titleprompt_PadPicture, 120, 108, 520, 308);
}
