// titleprompt.cpp -- the title stage's prompt page.
#include "car/portglue/titleprompt.h"

#include "car/portglue/optmenu.h"
#include "port/font.h"
#include "port/ps2Helper.h"

#if PORT_PROGRAM == PORT_PROGRAM_KESH
#include "car/core/rend2d.h"

// Draws the title stage's prompt page afresh on each call, from the background up to the text.
// titleprompt_Draw runs titleprompt_Text first, then adds the title and the controller picture
// over it. One timer in file state steps both the background animation and the fade of the
// invitations. Two sets of Picture and Background helpers hide whether a picture is a record or a
// texture index, and both skip one that isn't loaded.
TexRecord titleprompt_Panel = {"pgtex"};
TexRecord titleprompt_PadPicture = {"padkesh1"};
#else
#include "port/sprite.h"
#include "port/texture.h"

int titleprompt_Panel = -1;
int titleprompt_PadPicture = -1;
int titleprompt_PressStart = -1;
#endif

namespace
{
float s_lastSwitch = 0.0f;
int s_frame = 0;   // background frame 0-30
int s_alpha = 255; // invitations' alpha
int s_fadingIn = 0;

#if PORT_PROGRAM == PORT_PROGRAM_KESH
// A UI picture over the screen rectangle (x0, y0)-(x1, y1), untinted. The renderer counts its
// corners' y up from the screen's foot.
void Picture(TexRecord& picture, float x0, float y0, float x1, float y1)
{
  if (!picture.image)
    return; // not loaded
  PictureCorner from{}, to{};
  from.x = x0;
  // With y0 = 24 and y1 = 424, the corners become 424 and 24.
  from.y = 448 - y0;
  to.x = x1;
  to.y = 448 - y1;
  to.u = to.v = 1;
  from.red = from.green = from.blue = from.alpha = 255;
  to.red = to.green = to.blue = to.alpha = 255;
  rend_DrawPicture(&picture, &from, &to);
}

void Background(int frame)
{
  Picture(optmenu_Background[frame], 0, 0, 640, 448);
}
#else
void Picture(int texture, float x0, float y0, float x1, float y1)
{
  if (texture < 0)
    return;
  SprVertex from{x0, y0, 0, 128, 128, 128, 128, 0, 0};
  SprVertex to{x1, y1, 0, 128, 128, 128, 128, 1, 1};
  sprDrawTexSprite(texture, &from, &to);
}

// The options menu's background frame, full white (the sprite layer halves textured colours).
void Background(int frame)
{
  const int background = optmenu_Background[frame];
  if (background < 0)
    return;
  SprVertex from{0, 0, 0, 255, 255, 255, 255, 0, 0};
  SprVertex to{640, 448, 0, 255, 255, 255, 255, 1, 1};
  sprDrawTexSprite(background, &from, &to);
}
#endif
} // namespace

int titleprompt_Alpha()
{
  return s_alpha;
}

#if PORT_PROGRAM != PORT_PROGRAM_KESH
void titleprompt_LoadTextures()
{
  titleprompt_Panel = texLoad("pgtex");
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  titleprompt_PadPicture = texLoad("padzelvo1");
  // A failed load leaves a negative index, which must not reach texGetEntry.
  if (titleprompt_PadPicture >= 0)
    texGetEntry(titleprompt_PadPicture)->flags |= TEX_CLAMPED;
#endif
  // The truck racer's title screen draws its own controller picture.
  titleprompt_PressStart = texLoad("pressstart");
}

void titleprompt_FreePressStart()
{
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  // Only the pixels go here; the index keeps its value, while the other branch resets it to -1 so
  // that a repeated call does nothing.
  if (titleprompt_PressStart >= 0)
    texFreePixels(texGetEntry(titleprompt_PressStart));
#else
  if (titleprompt_PressStart >= 0)
    texFree(titleprompt_PressStart);
  titleprompt_PressStart = -1;
#endif
}
#endif

// The fade's alpha and direction are left alone, so the invitations carry on from where they were.
void titleprompt_ResetTimer()
{
  s_lastSwitch = ps2GetSeconds();
  s_frame = 0;
}

void titleprompt_Text()
{
  const float now = ps2GetSeconds();
  // At most one step is taken per call, so a long gap between calls is not caught up.
  if (now - s_lastSwitch > 0.05f)
  {
    s_frame = s_frame >= 30 ? 0 : s_frame + 1;
    s_lastSwitch = now;
    if (!s_fadingIn)
    {
      // From 255 the seventh step gives -25, held at 0; seven steps up then reach 280, held at
      // 255. A full blink thus takes 14 steps, at least 0.7 s.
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
  Background(s_frame);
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
  // titleprompt_Text leaves the font at the blinking alpha; without this the title would fade too.
  fontSetColour(255, 255, 255, 255);
  fontSetScale(1.0f, 1.0f);
  fontSetLineWidth(640);
  fontDrawText(90, 20, optmenu_Title(game));
  Picture(titleprompt_PadPicture, 120, 108, 520, 308);
}
