// loader_draw.cpp -- the launcher's pictures: the main menu's layers (banner, item column,
// selection and title, cursor) and the extras screen with its ending and credits entries.
#include <cstdio>

#include "launcher/loader.h"
#include "port/ps2Helper.h"
#include "port/ps2pad.h"
#include "port/sprite.h"
#include "port/texture.h"

namespace
{
// Both the picture and shadow arrays have this many entries, and the frame counters wrap on it, so
// the counters stay within 0..30.
constexpr int CURSOR_FRAMES = 31;
constexpr int EXTRAS_BACK_FRAMES = 31;
constexpr uint32_t BUTTON_UP = 0x1000;
constexpr uint32_t BUTTON_DOWN = 0x4000;
constexpr uint32_t BUTTON_TRIANGLE = 0x0010;
constexpr uint32_t BUTTON_CROSS = 0x0040;
// The banner's quad on the layout screen.
constexpr float PRESS_X1 = 296, PRESS_Y1 = 159, PRESS_X2 = 552, PRESS_Y2 = 223;

// Texture indices.
int s_pauseMenu = -1;
// Indexed by item, 0..9.
int s_subGames[LOADER_ITEMS], s_subSel[LOADER_ITEMS], s_subTitle[LOADER_ITEMS];
int s_pressStart = -1;
int s_cursor[CURSOR_FRAMES], s_cursorShadow[CURSOR_FRAMES];
int s_extrasBack[EXTRAS_BACK_FRAMES];
int s_extraBack = -1, s_edBlue = -1, s_credBlue = -1, s_edRed = -1, s_credRed = -1;
int s_extra = -1, s_backLine = -1;

// Drawing state kept between frames.
struct Counter
{
  // One colour channel of the banner, sent as a vertex colour and packed into 8 bits, so it must
  // stay within 0..255.
  int value;
  int rising;
};
// Red, green and blue start at different points of the same up-and-down ramp, so the banner's hue
// drifts instead of only its brightness.
Counter s_banner[3] = {{20, 1}, {3, 1}, {115, 0}};
int s_menuCursorFrame = 0;
int s_extrasCursorFrame = 0;
int s_extrasBackFrame = 0;
// The time in seconds of the last background frame change.
float s_extrasBackTime = 0.0f;
int s_extrasChoice = 0;
// Holds 0, 1 or 2 and stays set until loaderClearExtrasRequest, so the screen can go on running
// while it waits to be picked up.
int s_extrasRequest = 0;

SprVertex V(float x, float y, float s, float t, float z = 10.0f, float r = 255.0f, float g = 255.0f,
            float b = 255.0f, float a = 255.0f)
{
  return SprVertex{x, y, z, r, g, b, a, s, t};
}

// A texture whose file was missing or damaged has no image: its picture is left out, where
// drawing would show whatever texture was bound before it.
bool Usable(int texture)
{
  // The index is tested first because -1 marks a texture not loaded yet and must not reach the
  // table lookup.
  return texture >= 0 && texGetEntry(texture)->image != nullptr;
}

// A quad A, B, C, D as triangles (A, B, C) and (B, D, C).
void Quad(int texture, const SprVertex& a, const SprVertex& b, const SprVertex& c,
          const SprVertex& d)
{
  if (!Usable(texture))
    return;
  sprDrawTexTriangle(texture, &a, &b, &c);
  sprDrawTexTriangle(texture, &b, &d, &c);
}

// The usual picture quad: x1..x2 wide, from y (t 0) up to top (t 1).
void PictureQuad(int texture, float x1, float x2, float y, float top)
{
  // Layout y grows downward, so y is the lower edge and top the smaller number: y 96 with top 8
  // covers rows 8 to 96.
  Quad(texture, V(x1, y, 0, 0), V(x2, y, 1, 0), V(x1, top, 0, 1), V(x2, top, 1, 1));
}

// A rectangle with t = 1 at its first corner and t = 0 at its second.
void Rect(int texture, float x1, float y1, float x2, float y2, float alpha = 255.0f)
{
  if (!Usable(texture))
    return;
  const SprVertex from = V(x1, y1, 0, 1, 10.0f, 255, 255, 255, alpha);
  const SprVertex to = V(x2, y2, 1, 0, 10.0f, 255, 255, 255, alpha);
  sprDrawTexSprite(texture, &from, &to);
}

// The direction turns only after the step, so values overshoot the limits a little. Red climbs
// from 20 by fives to 155, turns, falls to 15 and turns again. Green starts at 3 but is already
// rising, and later swings between 153 and 18.
void Step(Counter& c)
{
  c.value += c.rising ? 5 : -5;
  if (c.value >= 151)
    c.rising = 0;
  else if (c.value < 20)
    c.rising = 1;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------------
void loaderLoadMenuTextures()
{
  char name[32];
  s_pauseMenu = texLoad("pausemenu");
  for (int i = 0; i < LOADER_ITEMS; i++)
  {
    std::snprintf(name, sizeof(name), "subgames%d", i);
    s_subGames[i] = texLoad(name);
    std::snprintf(name, sizeof(name), "subsel%d", i);
    s_subSel[i] = texLoad(name);
    std::snprintf(name, sizeof(name), "subtitl%d", i);
    s_subTitle[i] = texLoad(name);
  }
}

void loaderLoadMenuPictures()
{
  char name[32];
  s_pressStart = texLoad("pressstart");
  for (int i = 0; i < CURSOR_FRAMES; i++)
  {
    // Frame numbers are zero-padded to two digits: frame 7 is "010007" and its shadow "s010007".
    std::snprintf(name, sizeof(name), "0100%02d", i);
    s_cursor[i] = texLoad(name);
    std::snprintf(name, sizeof(name), "s0100%02d", i);
    s_cursorShadow[i] = texLoad(name);
  }
}

void loaderLoadExtrasTextures()
{
  char name[32];
  for (int i = 0; i < EXTRAS_BACK_FRAMES; i++)
  {
    std::snprintf(name, sizeof(name), "optionback\\back00%02d", i);
    s_extrasBack[i] = texLoad(name);
  }
  s_extraBack = texLoad("extra_back");
  s_edBlue = texLoad("ed_blue");
  s_credBlue = texLoad("credblue");
  s_edRed = texLoad("edred");
  s_credRed = texLoad("credred");
  s_extra = texLoad("extra");
  s_backLine = texLoad("backline");
}

int loaderPauseMenuTexture()
{
  return s_pauseMenu;
}

// ---------------------------------------------------------------------------------------------
// Main menu layers
// ---------------------------------------------------------------------------------------------
void loaderDrawPressStart()
{
  // Draws with the current colour, then steps it. A frame that leaves the banner undrawn must call
  // loaderSkipPressStart itself to keep the colour cycle moving.
  const auto r = static_cast<float>(s_banner[0].value);
  const auto g = static_cast<float>(s_banner[1].value);
  const auto b = static_cast<float>(s_banner[2].value);
  Quad(s_pressStart, V(PRESS_X1, PRESS_Y2, 0, 0, 10, r, g, b),
       V(PRESS_X2, PRESS_Y2, 1, 0, 10, r, g, b), V(PRESS_X1, PRESS_Y1, 0, 1, 10, r, g, b),
       V(PRESS_X2, PRESS_Y1, 1, 1, 10, r, g, b));
  loaderSkipPressStart();
}

int loaderPressStartColour()
{
  // The starting colour 20, 3, 115 packs to 0x730314.
  return s_banner[0].value | s_banner[1].value << 8 | s_banner[2].value << 16;
}

void loaderSkipPressStart()
{
  for (Counter& c : s_banner)
    Step(c);
}

void loaderDrawItemColumn()
{
  // Item -1 leaves out selection and title, and the huge row limits let every column picture
  // through.
  loaderDrawColumnRows(-1, -1e9f, 1e9f);
}

void loaderDrawSelection(int item)
{
  if (item < 0 || item >= LOADER_ITEMS)
    return;
  const auto y = static_cast<float>(static_cast<int>(96.0f + 36.0f * static_cast<float>(item)));
  PictureQuad(s_subSel[item], 497, 604, y, y - 88);
  PictureQuad(s_subTitle[item], 63, 280, 140, 40);
}

// Pictures are 88 high but only 36 apart, so neighbours overlap and drawing order matters: the
// column goes first, the selection over it. With rows 100 to 200, item 0 (8 to 96) is skipped,
// items 1 to 5 are drawn, and item 6 (224 to 312) is skipped.
void loaderDrawColumnRows(int item, float top, float bottom)
{
  // A picture from y up to y - 88 is left out when it lies wholly above or below the rows.
  auto reaches = [&](float y, float height) { return y >= top && y - height <= bottom; };
  float y = 96.0f;
  for (int i = 0; i < LOADER_ITEMS; i++)
  {
    const auto iy = static_cast<float>(static_cast<int>(y));
    if (reaches(iy, 88))
      PictureQuad(s_subGames[i], 497, 604, iy, iy - 88);
    y += 36.0f;
  }
  if (item < 0 || item >= LOADER_ITEMS)
    return;
  // Must match the column's spacing above, so the selection lands exactly on its entry: item 3
  // gives 204 both ways.
  const auto sy = static_cast<float>(static_cast<int>(96.0f + 36.0f * static_cast<float>(item)));
  if (reaches(sy, 88))
    PictureQuad(s_subSel[item], 497, 604, sy, sy - 88);
  if (reaches(140, 100))
    PictureQuad(s_subTitle[item], 63, 280, 140, 40);
}

void loaderPressStartArea(float* x1, float* y1, float* x2, float* y2)
{
  *x1 = PRESS_X1;
  *y1 = PRESS_Y1;
  *x2 = PRESS_X2;
  *y2 = PRESS_Y2;
}

void loaderDrawCursor(int item)
{
  const auto y = static_cast<float>(static_cast<int>(37.0f + 36.0f * static_cast<float>(item)));
  const int f = s_menuCursorFrame;
  PictureQuad(s_cursor[f], 477, 502, y, y - 23);
  PictureQuad(s_cursorShadow[f], 477 - 5, 502 - 5, y + 4, y - 23 + 4);
  // The union of the cursor and its shadow, which sits 5 left and 4 down. For item 2, y is 109 and
  // the area is 472 to 502 by 86 to 113. If either offset changes, this rectangle must follow, or
  // the menu's partial update misses pixels.
  loaderMenuDrew(477 - 5, y - 23, 502, y + 4);
  s_menuCursorFrame = (f + 1) % CURSOR_FRAMES;
}

// ---------------------------------------------------------------------------------------------
// Extras screen
// ---------------------------------------------------------------------------------------------
void loaderDrawExtrasBackground()
{
  const float now = ps2GetSeconds();
  // Advances at most one frame per call, however late, so a full cycle takes at least 1.55
  // seconds.
  if (now - s_extrasBackTime > 0.05f)
  {
    s_extrasBackFrame = (s_extrasBackFrame + 1) % EXTRAS_BACK_FRAMES;
    s_extrasBackTime = now;
  }
  // Drawn back to front: the animated frame, the still picture, then the line and the heading.
  Rect(s_extrasBack[s_extrasBackFrame], 0, 0, 640, 448);
  Rect(s_extraBack, 0, 0, 640, 448);
  Rect(s_backLine, 295, 0, 359, 448, 256.0f);
  Rect(s_extra, 210, 81, 466, 145, 256.0f);
}

void loaderDrawExtrasItems(int choice)
{
  Rect(choice == 0 ? s_edRed : s_edBlue, 220, 145, 476, 209);
  Rect(choice == 1 ? s_credRed : s_credBlue, 220, 198, 476, 262);
  const float c = choice == 0 ? 160.0f : 220.0f;
  const int g = s_extrasCursorFrame;
  Rect(s_cursorShadow[g], 170, c, 206, c + 36);
  Rect(s_cursor[g], 170 + 5, c - 4, 206 + 5, c + 36 - 4);
  s_extrasCursorFrame = (g + 1) % CURSOR_FRAMES;
}

// Draws before reading the pad, so a changed choice shows on the next frame. With the pad removed
// the screen is still drawn but input is ignored.
int loaderExtrasScreen()
{
  // Restarted every frame, so idle time does not build up while this screen is open.
  loaderResetIdleTimer();
  loaderDrawExtrasBackground();
  loaderDrawExtrasItems(s_extrasChoice);
  if (padIsRemoved(0))
    return 0;
  // With two entries, up and down both just switch to the other one. Movement is tested first, so
  // it wins over triangle or cross in the same frame.
  if (padWasReleased(0, BUTTON_UP) || padStickStep(0) == 1 || padWasReleased(0, BUTTON_DOWN) ||
      padStickStep(0) == -1)
  {
    s_extrasChoice ^= 1;
    loaderPlaySound(LOADER_SOUND_CURSOR, 0);
  }
  else if (padWasReleased(0, BUTTON_TRIANGLE))
  {
    loaderPlaySound(LOADER_SOUND_LEAVE_EXTRAS, 0);
    return 1;
  }
  else if (padWasReleased(0, BUTTON_CROSS))
  {
    loaderPlaySound(LOADER_SOUND_CONFIRM, 0);
    // Confirming does not leave the screen: 0 is still returned, and the request is read through
    // loaderGetExtrasRequest.
    s_extrasRequest = s_extrasChoice == 0 ? 1 : 2;
  }
  return 0;
}

int loaderGetExtrasRequest()
{
  return s_extrasRequest;
}

void loaderClearExtrasRequest()
{
  s_extrasRequest = 0;
}

int loaderGetExtrasChoice()
{
  return s_extrasChoice;
}
