// optmenu.cpp -- the options menu's frame: the page list and its navigation, entering and
// leaving the pages, the background animation, the pictures, the drawing conventions and the
// menu sounds.
#include "car/portglue/optmenu.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "car/portglue/bonus.h"
#include "car/portglue/optmenu_local.h"
#include "car/portglue/padq.h"
#include "port/font.h"
#include "port/handoff.h"
#include "port/ps2Helper.h"
#include "port/sprite.h"
#include "port/texture.h"
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
#include "port/ps2pad.h"
#include "truck/game/optdraw.h"
#include "truck/game/pads.h"
#include "truck/game/sound.h"
#endif

OptionsMenu optmenu_State = {
    OPTIONS_PAGE_NONE,      0, 0, 0, 0, 0, 0.0f, 0, OPTIONS_CARD_UNCHECKED, 0, 0,
    OPTIONS_CARD_UNCHECKED, 0, 0};
// Picture handles, here and below: -1 means not loaded, and Picture draws nothing for a negative
// one.
int optmenu_Panel = -1;
int optmenu_Bar = -1;
int optmenu_Arrow = -1;
int optmenu_PadPictures[2] = {-1, -1};

namespace optmenu
{
// The record of the latest optmenu_Run call, null before the first. optmenu_SetAllAutosave writes
// through it, so the record must outlive the menu's use.
GameOptionInfo* g_record = nullptr;

namespace
{
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
// The boat racer's pad word.
constexpr uint32_t WORD_CROSS = 0x2, WORD_TRIANGLE = 0x4, WORD_LEFT = 0x20, WORD_RIGHT = 0x40,
                   WORD_UP = 0x80, WORD_DOWN = 0x100, WORD_R1 = 0x1000, WORD_L1 = 0x2000;
// Its menu sounds, all played with the same volume, pan, channel and priority.
constexpr int SOUND_CURSOR = 0x45, SOUND_BACK = 0x47, SOUND_SELECT = 0x43;
constexpr int SOUND_VOLUME = 255, SOUND_PAN = 155, SOUND_CHANNEL = 5, SOUND_PRIORITY = 110;
constexpr const char* PAD_PICTURES[2] = {"padzelvo1", "padzelvo2"};
#elif PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
// The truck racer's menu sounds, by the sound engine's hashed ids.
constexpr uint32_t SOUND_CURSOR = 0xa28dabbe, SOUND_SELECT = 0x9aac1c9d, SOUND_BACK = 0xcb1368e1;
constexpr const char* PAD_PICTURES[2] = {"padklvrn_vx1", "padklvrn_vx2"};
#else
constexpr uint32_t PADQ_L1 = 0x0004, PADQ_R1 = 0x0008;
constexpr const char* PAD_PICTURES[2] = {"padkesh1", "padkesh2"};
#endif

// A footer's text ("~" the button) and its glyph: the CROSS symbol or the TRIANGLE symbol.
struct FooterText
{
  const char* text;
  char glyph;
};
constexpr char GLYPH_CROSS = '\x80', GLYPH_TRIANGLE = '\x82';
// DrawFooter indexes this table with its Footer value, so the rows must keep the order of that
// enumeration. The "~" must stay the first character, as the glyph is written over it.
constexpr FooterText FOOTERS[] = {{"~ SELECT", GLYPH_CROSS},
                                  {"~ BACK", GLYPH_TRIANGLE},
                                  {"~ ACCEPT", GLYPH_CROSS},
                                  {"~ CANCEL", GLYPH_TRIANGLE},
                                  {"~ CONTINUE", GLYPH_CROSS}};

// The index is the row number optmenu_EnterPage switches on. A row added or moved here needs the
// same change there and in ROW_AUTOSAVE.
const char* const ROWS[] = {"Game Settings", "Controller Setup", "Save",         "Load",
                            "Reset Scores",  "Autosave",         "Bonus Content"};
constexpr int ROW_AUTOSAVE = 5;

// Frame 7 gives "op\back0007": 11 characters, which fit the caller's 16 bytes.
void BackgroundName(char* out, size_t size, int frame)
{
  std::snprintf(out, size, "op\\back00%02d", frame);
}
} // namespace

// Turns the build's own pad word into the shared role bits, so that the menu code is the same for
// each game. Buttons count when they are let go, not when pressed, and a step of the stick up or
// down is merged in as UP or DOWN. Several roles can be set at once; the caller decides which one
// wins.
uint32_t Released()
{
  uint32_t roles = 0;
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  const uint32_t word = optmenu_GamePadReleased();
  const int step = controls_StickStep(0);
  const struct
  {
    uint32_t bit;
    Button role;
  } MAP[] = {{WORD_UP, UP},       {WORD_DOWN, DOWN},         {WORD_LEFT, LEFT}, {WORD_RIGHT, RIGHT},
             {WORD_CROSS, CROSS}, {WORD_TRIANGLE, TRIANGLE}, {WORD_L1, L1},     {WORD_R1, R1}};
  for (const auto& m : MAP)
    if (word & m.bit)
      roles |= m.role;
#elif PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  // The game's pad words, read once a frame by its title loop.
  const uint32_t word = pads_Port(0).released;
  const int step = pads_StickFlickUpDown(0);
  const struct
  {
    uint32_t bit;
    Button role;
  } MAP[] = {{PADS_UP, UP},       {PADS_DOWN, DOWN},         {PADS_LEFT, LEFT}, {PADS_RIGHT, RIGHT},
             {PADS_CROSS, CROSS}, {PADS_TRIANGLE, TRIANGLE}, {PADS_L1, L1},     {PADS_R1, R1}};
  for (const auto& m : MAP)
    if (word & m.bit)
      roles |= m.role;
#else
  const uint32_t word = padq_Released(0, 0xFFFFFFFFu);
  const int step = padq_StickStepY(0);
  const struct
  {
    uint32_t bit;
    Button role;
  } MAP[] = {{PADQ_UP, UP},       {PADQ_DOWN, DOWN},         {PADQ_LEFT, LEFT}, {PADQ_RIGHT, RIGHT},
             {PADQ_CROSS, CROSS}, {PADQ_TRIANGLE, TRIANGLE}, {PADQ_L1, L1},     {PADQ_R1, R1}};
  for (const auto& m : MAP)
    if (word & m.bit)
      roles |= m.role;
#endif
  if (step == 1)
    roles |= UP;
  else if (step == -1)
    roles |= DOWN;
  return roles;
}

// Released with the stick's sideways steps added as LEFT and RIGHT. Released itself reports those
// two from the buttons alone.
uint32_t ReleasedWithStickX()
{
  uint32_t roles = Released();
  const int step = StickStepX();
  if (step == -1)
    roles |= LEFT;
  else if (step == 1)
    roles |= RIGHT;
  return roles;
}

#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
int StickStepX()
{
  return pads_StickFlickLeftRight(0);
}

int LeftStickXHeld()
{
  return pads_StickLeftRight(0);
}

int LeftStickYHeld()
{
  return pads_StickUpDown(0);
}

int RightStickYHeld()
{
  // The game's pad words keep the left stick only; the right stick's Y is the pad's byte 5,
  // 0 at the top.
  if (!pads_Port(0).connected)
    return 0;
  const int y = g_padPorts[0].readBuffer[5];
  // 0 to 50 is up, 205 to 255 is down, and the wide band between counts as centred.
  return y < 51 ? 1 : (y > 204 ? -1 : 0);
}
#else
int StickStepX()
{
  return padq_StickStepX(0);
}

int LeftStickXHeld()
{
  return padq_LeftStickXHeld(0);
}

int LeftStickYHeld()
{
  return padq_LeftStickYHeld(0);
}

int RightStickYHeld()
{
  return padq_RightStickYHeld(0);
}
#endif

void Text(float x, float y, const char* text, float scaleX, float scaleY)
{
  // A copy, because the loop below writes into the text; anything beyond 127 characters is cut.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%s", text);
  // "PlayStation" has 11 letters, so p[11] is the character behind it, which is replaced by the
  // font's character 0x7f: in "PlayStation 2" the blank goes and the 2 stays. At the end of the
  // text p[11] is the terminator and must be kept, or the string would run on.
  for (char* p = std::strstr(buffer, "PlayStation"); p; p = std::strstr(p + 1, "PlayStation"))
    if (p[11] != 0)
      p[11] = '\x7f';
  fontSetColour(240, 240, 240, 255);
  fontSetLineWidth(640);
  fontSetScale(scaleX, scaleY);
  fontDrawText(x, y, buffer);
}

void DrawFooter(Footer footer, float x)
{
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  // The one-button footers are the game's own drawing.
  if (x == FOOTER_SINGLE_X && footer == FOOTER_CONTINUE)
    return optdraw_Continue();
  if (x == FOOTER_SINGLE_X && footer == FOOTER_ACCEPT)
    return optdraw_Accept();
#endif
  // The table's text is constant, so the glyph goes into a copy. The longest, "~ CONTINUE", has 10
  // characters.
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%s", FOOTERS[footer].text);
  buffer[0] = FOOTERS[footer].glyph;
  fontSetColour(240, 240, 240, 255);
  fontSetLineWidth(640);
  fontSetScale(0.8f, 0.8f);
  fontDrawText(x, FOOTER_Y, buffer);
}

// Draws a picture over the rectangle from (x0, y0) to (x1, y1). The texture corners s0, t0 and s1,
// t1 go with those two points, so swapping s0 and s1 mirrors the picture.
void Picture(int picture, float x0, float y0, float x1, float y1, float s0, float t0, float s1,
             float t1)
{
  // A picture that failed to load or has been freed is left out, and the rest of the menu still
  // draws.
  if (picture < 0)
    return;
  // Full white: the sprite layer halves textured colours, so 255 modulates as 1.0.
  const SprVertex from{x0, y0, 0, 255, 255, 255, 255, s0, t0};
  const SprVertex to{x1, y1, 0, 255, 255, 255, 255, s1, t1};
  sprDrawTexSprite(picture, &from, &to);
}

void Bar(float x0, float y0, float x1, float y1)
{
  Picture(optmenu_Bar, x0, y0, x1, y1);
}

void ValueBar(float y)
{
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  optdraw_ValueBar(y);
#else
  Bar(240, y, 560, y + 30);
#endif
}

void Arrow(float x, float y, bool right)
{
  // One picture serves both directions: s running from 1 to 0 mirrors it for the right.
  if (right)
    Picture(optmenu_Arrow, x, y, x + 16, y + 16, 1, 0, 0, 1);
  else
    Picture(optmenu_Arrow, x, y, x + 16, y + 16);
}
} // namespace optmenu

using namespace optmenu;

// Puts the menu on its list with the cursor at the top and restarts the animation. The step and
// the page values are left alone, since optmenu_EnterPage sets what a page needs when it opens.
void optmenu_Reset()
{
  optmenu_State.page = OPTIONS_PAGE_LIST;
  optmenu_State.cursor = 0;
  optmenu_State.bgTime = ps2GetSeconds();
  optmenu_State.bgFrame = 0;
  bonus_ResetTimer();
}

// Overwrites the handles without freeing them, so each call needs optmenu_FreeTextures before the
// next one.
void optmenu_LoadTextures()
{
  optmenu_Panel = texLoad("opback");
  optmenu_Bar = texLoad("opbar");
  optmenu_Arrow = texLoad("oparrow");
  // The boat racer's title prompt has its own start picture; the menu loads none.
  for (int i = 0; i < 2; ++i)
    optmenu_PadPictures[i] = texLoad(PAD_PICTURES[i]);
  for (int i = 0; i < OPTIONS_BACKGROUND_FRAMES; ++i)
  {
    char name[16];
    BackgroundName(name, sizeof name, i);
    optmenu_Background[i] = texLoad(name);
  }
  bonus_LoadTextures();
}

void optmenu_FreeTextures()
{
  for (int* picture : {&optmenu_Panel, &optmenu_Bar, &optmenu_Arrow, &optmenu_PadPictures[0],
                       &optmenu_PadPictures[1]})
  {
    // The handle goes back to -1 in either case, so a second call frees nothing twice and a late
    // draw skips the picture.
    if (*picture >= 0)
      texFree(*picture);
    *picture = -1;
  }
  for (int& picture : optmenu_Background)
  {
    if (picture >= 0)
      texFree(picture);
    picture = -1;
  }
  bonus_FreeTextures();
}

int optmenu_IsOpen()
{
  // This is the card flag, not whether the menu is on screen: optmenu_EnterPage sets it for Save
  // and Load, and the list clears it on each call of optmenu_Run.
  return card_busy;
}

void optmenu_SetAllAutosave(int value)
{
  for (GameOptionInfo& record : g_handoffBlock.options)
    record.autosave = static_cast<uint32_t>(value);
  // The record in use need not be one of the hand-off block's, so it is written too. Before the
  // first optmenu_Run there is none.
  if (g_record)
    g_record->autosave = static_cast<uint32_t>(value);
}

// Kind 1 is a cursor move, 2 a selection and 4 going back; other kinds stay silent.
void optmenu_PlayMenuSound(int kind)
{
#if PORT_PROGRAM == PORT_PROGRAM_ZELVO
  const int sound = kind == 1   ? SOUND_CURSOR
                    : kind == 2 ? SOUND_SELECT
                    : kind == 4 ? SOUND_BACK
                                : -1;
  if (sound >= 0)
    audio_Call(sound, SOUND_VOLUME, SOUND_PAN, SOUND_CHANNEL, SOUND_PRIORITY);
#elif PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  // The ids are unsigned, so 0 rather than -1 stands for no sound.
  const uint32_t sound = kind == 1   ? SOUND_CURSOR
                         : kind == 2 ? SOUND_SELECT
                         : kind == 4 ? SOUND_BACK
                                     : 0;
  if (sound != 0)
    sound_Spawn(sound, 255, 128, 255, 1, nullptr);
#else
  (void)kind; // the car racer's build plays its cues through its own sound layer
#endif
}

void optmenu_DrawBackground()
{
  OptionsMenu& m = optmenu_State;
  const float now = ps2GetSeconds();
  // The animation goes by the clock, not by calls, but moves one picture at most per call: after a
  // pause of 0.2 seconds it advances by one, not four, because bgTime is set to the present time.
  if (now - m.bgTime > 0.05f)
  {
    m.bgFrame = m.bgFrame + 1 >= OPTIONS_BACKGROUND_FRAMES ? 0 : m.bgFrame + 1;
    m.bgTime = now;
  }
  // This build's pictures are stored top row first: t runs 0 at the top.
  if (m.bgFrame >= 0 && m.bgFrame < OPTIONS_BACKGROUND_FRAMES)
    Picture(optmenu_Background[m.bgFrame], 0, 0, 640, 448);
  // Drawn after the background so that it lies on top, with a border of 40 on each side of the 640
  // by 448 screen.
  Picture(optmenu_Panel, 40, 40, 600, 408);
}

// highlight counts from the first row shown, firstRow from the start of ROWS. With firstRow 1 and
// highlight 0 the bar lies at the top, behind "Controller Setup".
void optmenu_DrawList(int highlight, int firstRow, const GameOptionInfo* options)
{
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  optdraw_ListBar(highlight);
  constexpr float X = 85, SCALE_X = 0.84f, SCALE_Y = 0.86f;
  constexpr const char* ON = "%s:On";
  constexpr const char* OFF = "%s:Off";
#else
  // Rows are 30 apart: highlight 2 puts the bar from 142 to 172, around the text drawn at 140.
  if (highlight >= 0 && highlight < 7)
    Bar(83, 82 + 30.0f * highlight, 238, 112 + 30.0f * highlight);
  constexpr float X = 88, SCALE_X = 0.84f, SCALE_Y = 0.84f;
  constexpr const char* ON = "%s: On";
  constexpr const char* OFF = "%s: Off";
#endif
  float y = 80;
  for (int row = firstRow; row < 7; ++row, y += 30)
  {
    if (row == ROW_AUTOSAVE)
    {
      char text[32];
      // Without a record the row reads Off.
      std::snprintf(text, sizeof text, options && options->autosave ? ON : OFF, ROWS[row]);
      Text(X, y, text, SCALE_X, SCALE_Y);
    }
    else
      Text(X, y, ROWS[row], SCALE_X, SCALE_Y);
  }
}

void optmenu_DrawSelectBack()
{
  DrawFooter(FOOTER_SELECT, 354);
  DrawFooter(FOOTER_BACK, 450);
}

void optmenu_DrawAcceptCancel()
{
  DrawFooter(FOOTER_ACCEPT, 354);
  DrawFooter(FOOTER_CANCEL, 450);
}

// Opens the page of a row of ROWS, which is the list's cursor plus its first row. The record's
// settings are copied into value1 and value2, which the settings and controller pages share, so
// they must be loaded anew on each entry. An unknown row leaves the page as it is.
void optmenu_EnterPage(int row, GameOptionInfo* options)
{
  OptionsMenu& m = optmenu_State;
  // Cleared for every row first; only Save and Load set it again.
  card_busy = 0;
  switch (row)
  {
  case 0:
    m.page = OPTIONS_PAGE_GAME_SETTINGS;
    m.step = 0;
    // The record's field reserved0 holds the difficulty, despite its name.
    m.value1 = static_cast<int32_t>(options->reserved0); // difficulty
    m.value2 = static_cast<int32_t>(options->reserved1); // the game's own setting
    break;
  case 1:
    m.page = OPTIONS_PAGE_CONTROLLER;
    m.step = 0;
    m.value1 = static_cast<int32_t>(options->vibration);
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
    // The stored layout, so that the page shows its picture.
    m.value2 = static_cast<int32_t>(options->pad_config);
    // A negative layout becomes 0; no upper bound is applied here.
    if (m.value2 < 0)
      m.value2 = 0;
#else
    m.value2 = 0;
#endif
    // A stored value the page has no name for (above 1) shows as "On"; it is written back as
    // the player leaves it.
    if (m.value1 < 0)
      m.value1 = 0;
    if (m.value1 > 1)
      m.value1 = 1;
    break;
  case 2:
    m.page = OPTIONS_PAGE_SAVE;
    card_busy = 1;
    m.step = 0;
    break;
  case 3:
    m.page = OPTIONS_PAGE_LOAD;
    card_busy = 1;
    m.step = 0;
    break;
  case 4:
    m.page = OPTIONS_PAGE_RESET_SCORES;
    m.step = 0;
    break;
  case 5:
    m.page = OPTIONS_PAGE_AUTOSAVE;
    m.step = -1;
    break;
  case 6:
    m.page = OPTIONS_PAGE_BONUS;
    m.step = 0;
    break;
  default:
    break;
  }
}

// Called once for each frame while the menu is up: it draws, then reads the pad. It returns 1 only
// when TRIANGLE is let go on the list, which tells the caller to leave the menu; leaving a page
// just leads back to the list and returns 0. Because drawing comes first, a cursor move shows on
// the next call.
int optmenu_Run(int game, GameOptionInfo* options)
{
  OptionsMenu& m = optmenu_State;
  // Stored before any page runs, so that optmenu_SetAllAutosave reaches this record from inside a
  // page.
  g_record = options;
  // 1. The bonus viewer draws the whole screen itself.
  if (m.page == OPTIONS_PAGE_BONUS)
  {
    // A nonzero result means the viewer was left; the list is drawn from the next call on.
    if (bonus_Run(game, options))
      m.page = OPTIONS_PAGE_LIST;
    return 0;
  }
  // 2-5. Background, title, list and heading.
  optmenu_DrawBackground();
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  optdraw_GameName(game);
#else
  const float titleScale = game == 8 ? 0.9f : 1.0f;
  Text(90, 40, optmenu_Title(game), titleScale, titleScale);
#endif
  // Games below 4 have no "Game Settings" row. For game 2 the list starts at row 1 with 6 rows, so
  // cursor 0 opens row 1, the controller page.
  const int firstRow = game < 4 ? 1 : 0;
  const int rows = game < 4 ? 6 : 7;
  optmenu_DrawList(m.cursor, firstRow, options);
#if PORT_PROGRAM == PORT_PROGRAM_KLVRN_VX
  optdraw_OptionsTitle();
#else
  Text(400, 75, "OPTIONS", 0.8f, 1.0f);
#endif
  // 6. The list, or the open page.
  using Page = int (*)(int, GameOptionInfo*);
  // Indexed by the page number, so the order must follow the OPTIONS_PAGE_ values. The empty first
  // entry is not reached, as the range test below starts at the game settings; the bonus page was
  // dealt with above.
  static constexpr Page PAGES[] = {
      nullptr,          optmenu_GameSettingsPage, optmenu_VibrationPage, optmenu_SavePage,
      optmenu_LoadPage, optmenu_ResetScoresPage,  optmenu_AutosavePage};
  if (m.page == OPTIONS_PAGE_LIST)
  {
    card_busy = 0;
    optmenu_DrawSelectBack();
    const uint32_t roles = Released();
    // One action per call: with several roles set, UP comes before DOWN, then TRIANGLE, then
    // CROSS.
    if (roles & UP)
    {
      // The cursor wraps at both ends: with 6 rows, up from 0 goes to 5, and down from 5 goes to
      // 0.
      m.cursor = m.cursor - 1 < 0 ? rows - 1 : m.cursor - 1;
      optmenu_PlayMenuSound(1);
    }
    else if (roles & DOWN)
    {
      m.cursor = m.cursor + 1 >= rows ? 0 : m.cursor + 1;
      optmenu_PlayMenuSound(1);
    }
    else if (roles & TRIANGLE)
    {
      optmenu_PlayMenuSound(4);
      return 1;
    }
    else if (roles & CROSS)
    {
      optmenu_PlayMenuSound(2);
      // The page first runs on the next call, so the release that opened it is not also taken as
      // input by the page.
      optmenu_EnterPage(m.cursor + firstRow, options);
    }
  }
  else if (m.page >= OPTIONS_PAGE_GAME_SETTINGS && m.page <= OPTIONS_PAGE_AUTOSAVE)
  {
    // A nonzero result closes the page. The cursor was not touched, so the list comes back on the
    // row that opened it.
    if (PAGES[m.page](game, options))
      m.page = OPTIONS_PAGE_LIST;
  }
  return 0;
}
