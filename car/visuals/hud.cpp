// hud.cpp -- the race HUD's groups and frame driver, and the instruments and read-outs its
// element nodes draw over each view.
#include "car/visuals/hud.h"

#include <cmath>
#include <cstdlib>

#include "car/core/clock.h"
#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/input.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/view.h"
#include "car/frontend/gameopt.h"
#include "car/sim/cartype.h"
#include "car/sim/racer.h"
#include "car/visuals/font.h"
#include "car/visuals/msg.h"
#include "car/visuals/popup.h"
#include "car/visuals/sprite.h"
#include "car/visuals/text.h"

// Builds the race HUD as a group of sprite nodes and draws it through the functions attached to
// them. Plate nodes carry a callback that places, fades and hides a picture; custom-drawn nodes
// carry a draw function that prints the text of the views in one go. They meet through shared
// state: the position tables, the HUD switches, the race mode and the timers in g_hud.
// hud_ShowLapTime starts such a timer, DrawLapTime counts it down and DrawLapTimeBack fades its
// plate by it. Once hud_Build has run, it does nothing more until hud_Free clears the built mark.
HudState g_hud = {};
// DrawTimeLimit beeps once the remaining whole seconds reach this mark, then lowers it. Counting
// down from above 30, the beeps fall at 30, 5, 4, 3, 2, 1 and 0, and the mark ends at -1 so that 0
// does not repeat.
int32_t g_hudTimeLimitBeep = 30;
float g_hudRightWaySince[HUD_PLAYERS] = {};

namespace
{
constexpr float PI = 3.1415927f;
constexpr uint32_t MODE_RACE_STATE = 0x2000000;

// The HUD switches, at the index of the option that sets each.
enum Switch
{
  SHOW_SPEED = 5,
  SHOW_TACHO = 4,
  SHOW_CLOCKS = 2,
  SHOW_TIME_LIMIT = 3,
  SHOW_LAP_PLACE = 7,
  SHOW_GEAR = 8,
  METRIC_UNITS = 9,
  SHOW_WRONG_WAY = 18,
};

enum Font
{
  DIGIT_LG = 1,
  DIGIT_MD = 2,
  DIGIT_XL = 4,
  HUD_LG = 5,
  HUD_MD = 6,
  HUD_XL = 8,
  HUD_XXL = 9,
  MENU_LG = 10,
  MENU_MD = 11,
  MENU_SM = 12,
};

// Indexes into the table that msg_Get reads; an index the table does not hold prints as an empty
// string.
enum Message
{
  MSG_WRONG_WAY = 26,
  MSG_MPH = 213,
  MSG_KMH = 214,
  MSG_GEAR = 215,
  MSG_LAP = 217,
};

constexpr int PRESET_SHADOW = 0, PRESET_GREY = 1, PRESET_YELLOW = 14;

// {x, y} of views 0 to count - 1, a row per view count.
using ViewTable = int16_t[4][4][2];
// {x, y} a view count, for a display once a screen.
using CountTable = int16_t[4][2];

// Positions past a row's view count are left out and read as zero, so a view number has to be
// below the view count for its entry to mean anything.
constexpr ViewTable SPEED_AT = {{{30, 4}},
                                {{30, 4}, {30, 116}},
                                {{30, 4}, {290, 4}, {30, 116}},
                                {{30, 4}, {290, 4}, {30, 116}, {290, 116}}};
constexpr ViewTable TACHO_AT = {{{90, 4}},
                                {{90, 4}, {90, 116}},
                                {{70, 6}, {240, 6}, {70, 118}},
                                {{70, 6}, {240, 6}, {70, 118}, {240, 118}}};
constexpr ViewTable GEAR_AT = {{{96, 14}},
                               {{92, 10}, {92, 122}},
                               {{82, 10}, {264, 10}, {82, 122}},
                               {{82, 10}, {264, 10}, {82, 122}, {264, 122}}};
// In the four-view row the lower pair has the place at 200 and, in LAPS_AT, the laps above it at
// 190. It is not the upper pair moved down by 112, as in the other view tables.
constexpr ViewTable PLACE_AT = {{{280, 4}},
                                {{210, 4}, {210, 116}},
                                {{136, 4}, {184, 4}, {136, 116}},
                                {{136, 4}, {184, 4}, {136, 200}, {184, 200}}};
constexpr ViewTable LAPS_AT = {{{280, 34}},
                               {{210, 24}, {210, 136}},
                               {{132, 24}, {188, 24}, {132, 136}},
                               {{132, 24}, {188, 24}, {132, 190}, {188, 190}}};
constexpr ViewTable LAP_TIME_AT = {{{160, 200}},
                                   {{120, 88}, {120, 200}},
                                   {{80, 88}, {240, 88}, {80, 200}},
                                   {{80, 88}, {240, 88}, {80, 200}, {240, 200}}};
constexpr ViewTable WRONG_WAY_AT = {{{160, 112}},
                                    {{120, 56}, {120, 168}},
                                    {{80, 56}, {240, 56}, {80, 168}},
                                    {{80, 56}, {240, 56}, {80, 168}, {240, 168}}};
// The once-a-screen displays go where the views leave room: right of x 240 with two views, in the
// unused lower right quarter with three, and on the middle line x 160 with four.
constexpr CountTable TIME_LIMIT_AT = {{160, 4}, {272, 56}, {240, 112}, {160, 72}};
constexpr CountTable RACE_CLOCK_AT = {{272, 144}, {272, 144}, {240, 200}, {160, 136}};
constexpr CountTable MAP_AT = {{280, 112}, {280, 112}, {240, 168}, {160, 112}};

// The place digit's colour per view.
constexpr uint8_t PLAYER_COLOUR[4][3] = {
    {64, 128, 224}, {224, 64, 64}, {224, 224, 64}, {64, 224, 64}};

// The count is held to 1 to 4 because At subtracts one and uses the result as a table row; a count
// of zero would otherwise index before the table.
int Views()
{
  return g_numViews < 1 ? 1 : g_numViews > 4 ? 4 : g_numViews;
}
const int16_t* At(const ViewTable& t, int view)
{
  return t[Views() - 1][view & 3];
}
const int16_t* At(const CountTable& t)
{
  return t[Views() - 1];
}
bool On(int s)
{
  return g_hudSwitch[s] != 0;
}
bool Running()
{
  return (g_gameMode & MODE_RACING) != 0;
}
bool Attract()
{
  return (g_gameMode & MODE_ATTRACT) != 0;
}
bool Halted()
{
  return g_inRaceMenuState != 0;
}
int CarOf(int view)
{
  // A car number at or above CAR_SLOTS falls back to slot 0, so callers index the car and racer
  // arrays with a number below CAR_SLOTS.
  const int c = g_playerControls[view & 3].car;
  return c < CAR_SLOTS ? c : 0;
}
// A racer races until it is marked finished.
bool Races(int view)
{
  return g_carRacers[CarOf(view)].flow.finished != 1;
}
int FieldSize()
{
  return g_numRacers < CAR_SLOTS ? g_numRacers : CAR_SLOTS;
}

// Shows or hides the node at (x, y), syncing its element once.
void Place(SpriteNode* node, int x, int y, bool shown)
{
  // Position and flag are written before the sync so that the element takes them together. Unlike
  // hud_SetHidden this syncs even when the flag is unchanged, because the position may have moved.
  node->x = static_cast<int16_t>(x);
  node->y = static_cast<int16_t>(y);
  node->hidden = shown ? 0 : 1;
  ui_SyncSprite(node);
}
// Hidden, never called again this race.
int Remove(SpriteNode* node)
{
  hud_SetHidden(node, 1);
  // Dropping the callback makes the removal last: nothing here sets it again, so the node stays
  // hidden until hud_Build makes a new group from ELEMENTS.
  node->callback = nullptr;
  return 1;
}
// The plates' variant rule: the high digit 1 exists with one view, 2 with more; the low digit
// is the view. Answers false once the plate is removed.
bool Variant(SpriteNode* node, uint32_t arg)
{
  const uint32_t kind = arg >> 4, view = arg & 0xF;
  // Argument 0x21 is kind 2, view 1: it stays with two views or more and goes with one. Argument
  // 0x10 stays with one view only.
  const bool fits = (kind == 1) == (Views() == 1) && int(view) < g_numViews;
  if (!fits)
    Remove(node);
  return fits;
}

// The renderer runs the 2D pass once a HUD view; a custom-drawn display queues its text (which
// covers every view) on the first pass of a frame only.
bool FirstPass(SpriteNode* node)
{
  const uint32_t frame = static_cast<uint32_t>(g_frameCounter);
  // The node's user word holds the frame it last drew on. Draw functions call this before anything
  // else because some also advance state: a second run in one frame would count DrawLapTime's
  // timers down twice.
  if (node->userWord == frame)
    return false;
  node->userWord = frame;
  return true;
}

// The text pattern: depth layer 0, then each string's shadow and the string.
void Begin(int font, int horizontal, int vertical)
{
  font_SetDepthLayer(0.0f);
  font_Select(font);
  text_SetAlign(horizontal, vertical);
}
void End()
{
  text_SetAlign(0, 3);
  font_SetDepthLayer(-1.0f);
}
void Shadowed(int x, int y, int preset, const uint8_t* s)
{
  // The shadow goes first, one unit right and down, so that the string is printed over it.
  text_PrintAt(x + 1, y + 1, PRESET_SHADOW, s);
  text_PrintAt(x, y, preset, s);
}
void Shadowed(int x, int y, int preset, const char* s)
{
  Shadowed(x, y, preset, TextBytes(s));
}
// A segment digit: an unlit "8" under the digit; separators have none.
void Segment(int x, int y, int preset, char c)
{
  const char s[2] = {c, 0};
  if (c >= '0' && c <= '9')
    text_PrintAt(x, y, PRESET_SHADOW, TextBytes("8"));
  text_PrintAt(x, y, preset, TextBytes(s));
}
// The step from one digit to the next: the width of an 8 in the selected font plus one unit. The
// font has to be selected before the call.
int EightWidth()
{
  return font_CharWidth('8') + 1;
}
int ColonWidth()
{
  // The colon is measured with monospacing off, then the setting that was in force is put back so
  // that the caller's text is laid out as before.
  const int mono = font_SetMonospace(0);
  const int w = font_CharWidth(':') + 1;
  font_SetMonospace(mono);
  return w;
}
// A clock's characters from x, the pen moving half a digit and a separator after the characters
// before a separator.
void Clock(int x, int y, int preset, const char* chars, int count, int w8, int wc)
{
  for (int i = 0; i < count; i++)
  {
    Segment(x, y, preset, chars[i]);
    const bool beforeSeparator = i + 1 < count && (chars[i + 1] == ':' || chars[i + 1] == '.');
    const bool separator = chars[i] == ':' || chars[i] == '.';
    // With w8 10 and wc 6, "01:23" steps 10, 8, 8, 10. The two steps around a separator add up to
    // one digit and one separator, and the callers count on that sum when they centre the run.
    x += beforeSeparator || separator ? (w8 + wc) / 2 : w8;
  }
}
// Keeps only the last decimal figure, so callers pass a plainly divided value: 83 gives '3'. A
// negative n would give a character below '0', which is why the clocks clamp to zero first.
char Digit(int n)
{
  return static_cast<char>('0' + n % 10);
}

// Speedometer.
int SpeedFont()
{
  return Views() == 1 ? DIGIT_XL : DIGIT_LG;
}
// Takes the digit width from the font that DrawSpeed uses, so the plate stays two digit widths
// left of the digits' anchor whichever font the view count selects.
int DrawSpeedBack(SpriteNode* node)
{
  if (!Variant(node, node->callbackArg))
    return 1;
  const int v = node->callbackArg & 0xF;
  font_Select(SpeedFont());
  const int w = EightWidth(), one = Views() == 1 ? 1 : 0;
  node->alpha = 128;
  node->depthLayer = 1;
  Place(node, At(SPEED_AT, v)[0] - 2 * w + one, At(SPEED_AT, v)[1] + one,
        On(SHOW_SPEED) && Running() && Races(v));
  return 1;
}
void DrawSpeed(SpriteNode* node)
{
  if (!FirstPass(node))
    return;
  if (!On(SHOW_SPEED) || !Running())
    return;
  Begin(SpeedFont(), 1, 3);
  // The height is taken while the digit font is selected; the unit label needs it later to sit
  // under the digits, when its own font is the selected one.
  const int w = EightWidth(), h = text_FontHeight();
  for (int v = 0; v < g_numViews && v < 4; v++)
  {
    if (!Races(v))
      continue;
    // A speedometer value of 400 gives 100, then 120 mph after the 1.2 factor, or 193 km/h after
    // 1.61. The sign is dropped below, so a negative speed reads as positive.
    float s = float(g_carRacers[CarOf(v)].speedometer >> 2) * 1.2f;
    if (On(METRIC_UNITS))
      s *= 1.61f;
    s = std::fabs(s);
    const int x = At(SPEED_AT, v)[0], y = At(SPEED_AT, v)[1];
    // Selected again for each view because the unit label of the view before left MENU_SM
    // selected.
    font_Select(SpeedFont());
    // Digit keeps the last figure of each quotient: 193.2 gives 1, 19 and 193, drawn as 1, 9, 3.
    // Leading zeros are drawn, and from 1000 up only the last three figures appear.
    const int digits[3] = {int(s / 100.0f), int(s / 10.0f), int(s)};
    for (int k = 0; k < 3; k++)
      Segment(x - w + k * w, y, PRESET_YELLOW, Digit(digits[k]));
    font_Select(MENU_SM);
    Shadowed(x, y + h - 4, PRESET_GREY, msg_Get(On(METRIC_UNITS) ? MSG_KMH : MSG_MPH));
  }
  End();
}

// Tachometer and gear: only for a car that shifts by hand.
bool Manual(int view)
{
  return g_cars[CarOf(view)].automatic == 0;
}
// Serves both nodes of a view's dial: part 0 shows the upper half of the picture whole, part 1 the
// lower half cut off at the engine speed. Unlike the other plates, the argument's high digit is
// the view and its low digit the part.
int DrawTacho(SpriteNode* node)
{
  const int v = int(node->callbackArg / 16), part = int(node->callbackArg % 16);
  if (v >= g_numViews)
  {
    // A view that is not on screen but still belongs to a player is only hidden and keeps its
    // callback, so it can return when the view count grows. Past the player count the node is
    // removed.
    if (v >= g_numPlayers)
      return Remove(node);
    hud_SetHidden(node, 1);
    return 1;
  }
  const char* name = Views() == 1   ? "TACHOMETER_LG"
                     : Views() == 2 ? "TACHOMETER_MD"
                                    : "TACHOMETER_SM";
  if (node->name != name)
    ui_SetSpritePicture(node, name, 1);
  const int w = node->picture ? node->width : 0, h = node->picture ? node->height : 0;
  node->alpha = 254;
  if (part == 0)
  {
    // The source edges name the last row itself, so a picture 64 high gives rows 0 to 31 here and
    // 32 to 63 for the other part.
    node->srcTop = 0;
    node->srcBottom = static_cast<int16_t>(h / 2 - 1);
  }
  else
  {
    // 9.549305 is 60 / (2 pi), the factor from radians a second to turns a minute; after the 1.35
    // factor the bar is full at 10000. An engine speed of 400 gives 3820, then 5157, so f is about
    // 0.516 and a picture 101 wide is drawn up to column 51.
    float f = std::fabs(float(g_cars[CarOf(v)].engineSpeed) * 9.549305f * 1.35f * 0.0001f);
    f = f > 1.0f ? 1.0f : f;
    node->srcTop = static_cast<int16_t>(h / 2);
    node->srcBottom = static_cast<int16_t>(h - 1);
    node->srcLeft = 0;
    node->srcRight = static_cast<int16_t>(float(w - 1) * f);
  }
  Place(node, At(TACHO_AT, v)[0] - (w / 2) / 2, At(TACHO_AT, v)[1],
        On(SHOW_TACHO) && Running() && Manual(v) && Races(v));
  return 1;
}
void DrawGear(SpriteNode* node)
{
  if (!FirstPass(node))
    return;
  if (!On(SHOW_GEAR) || !Running())
    return;
  Begin(Views() == 1 ? MENU_LG : Views() == 2 ? MENU_MD : MENU_SM, 0, 3);
  for (int v = 0; v < g_numViews && v < 4; v++)
  {
    if (!Manual(v) || !Races(v))
      continue;
    const int x = At(GEAR_AT, v)[0], y = At(GEAR_AT, v)[1];
    const uint8_t* label = msg_Get(MSG_GEAR);
    // The label ends 4 units left of the anchor and the gear is printed 4 units right of it, so
    // the gap stays in one place however long the message is.
    Shadowed(text_RightX(label, x - 4), y, PRESET_GREY, label);
    const int gear = g_cars[CarOf(v)].gear;
    const char s[2] = {gear < 0 ? 'R' : gear == 0 ? 'N' : Digit(gear), 0};
    Shadowed(x + 4, y, PRESET_YELLOW, s);
  }
  End();
}

// Lap time and race clock share their font and widths.
int ClockFont()
{
  return Views() == 1 ? DIGIT_LG : DIGIT_MD;
}
int DrawLapTimeBack(SpriteNode* node)
{
  if (!Variant(node, node->callbackArg))
    return 1;
  const int v = node->callbackArg & 0xF;
  font_Select(ClockFont());
  const int w8 = EightWidth(), wc = ColonWidth();
  const float t = g_hud.lapShowTimer[v];
  // The last three seconds fade: 1.5 s left gives 96 of the plate's 192. DrawLapTime clamps the
  // timer at zero in the same call that lowers it, so the value stays within a byte.
  node->alpha = static_cast<uint8_t>(t < 3.0f ? 192.0f * t / 3.0f : 192.0f);
  node->depthLayer = 1;
  Place(node, At(LAP_TIME_AT, v)[0] - (7 * w8 + 2 * wc) / 2, At(LAP_TIME_AT, v)[1],
        !Attract() && On(SHOW_CLOCKS) && t > 0.0f && Races(v));
  return 1;
}
// Owns the countdown of lapShowTimer as well as the drawing. The early return for the clock switch
// also stops the countdown, so a timer started while the clocks are off keeps its time until they
// are on.
void DrawLapTime(SpriteNode* node)
{
  if (!FirstPass(node))
    return;
  if (Attract() || !On(SHOW_CLOCKS))
    return;
  Begin(ClockFont(), 1, 3);
  const int w8 = EightWidth(), wc = ColonWidth();
  for (int v = 0; v < g_numViews && v < 4; v++)
  {
    float& t = g_hud.lapShowTimer[v];
    // The countdown rests while the in-race menu is open, so a lap time on show is not used up
    // behind it.
    if (!Halted())
      t -= g_frameSeconds;
    if (t <= 0.0f || !Races(v))
    {
      t = 0.0f;
      continue;
    }
    font_SetAlpha(t < 3.0f ? 255.0f * t / 3.0f : -1.0f);
    // Whole milliseconds let each figure come from one integer division: 83.5 s is 83500 and reads
    // 01:23.500. The tens of seconds take % 6 because 8 steps of ten seconds are one minute and 20
    // s.
    int n = static_cast<int>(1000.0f * g_hud.lapTime[v]);
    n = n < 0 ? 0 : n;
    const char chars[9] = {Digit(n / 600000),    Digit(n / 60000), ':',
                           Digit(n / 10000 % 6), Digit(n / 1000),  '.',
                           Digit(n / 100),       Digit(n / 10),    Digit(n)};
    // From the first character to the last the pen moves six digit widths and two separator
    // widths; starting half of that to the left centres the run on the table position. The race
    // clock has one digit fewer, hence its five.
    Clock(At(LAP_TIME_AT, v)[0] - (6 * w8 + 2 * wc) / 2, At(LAP_TIME_AT, v)[1], TEXT_PULSE, chars,
          9, w8, wc);
  }
  // The fade stays in the font state, so it is undone before the next draw function prints.
  font_SetAlpha(-1.0f);
  End();
}
bool ClockShown()
{
  return !Attract() && Running() && On(SHOW_CLOCKS);
}
int DrawRaceClockBack(SpriteNode* node)
{
  // The two plates carry 1 for a single view and 2 for more; the one that does not match the view
  // count removes itself.
  if ((node->callbackArg == 1) != (Views() == 1))
    return Remove(node);
  font_Select(ClockFont());
  const int w8 = EightWidth(), wc = ColonWidth();
  node->alpha = 128;
  node->depthLayer = 1;
  Place(node, At(RACE_CLOCK_AT)[0] - (7 * w8 + 2 * wc) / 2, At(RACE_CLOCK_AT)[1] - 1, ClockShown());
  return 1;
}
void DrawRaceClock(SpriteNode* node)
{
  if (!FirstPass(node))
    return;
  if (!ClockShown())
    return;
  Begin(ClockFont(), 1, 3);
  const int w8 = EightWidth(), wc = ColonWidth();
  int n = static_cast<int>(1000.0f * g_raceTime);
  n = n < 0 ? 0 : n;
  // The tens of minutes wrap at six, so the clock starts over each hour: 3725.25 s shows 02:05.25,
  // not 62:05.25.
  const char chars[8] = {Digit(n / 600000 % 6), Digit(n / 60000), ':',
                         Digit(n / 10000 % 6),  Digit(n / 1000),  '.',
                         Digit(n / 100),        Digit(n / 10)};
  Clock(At(RACE_CLOCK_AT)[0] - (5 * w8 + 2 * wc) / 2, At(RACE_CLOCK_AT)[1], PRESET_GREY, chars, 8,
        w8, wc);
  End();
}

// Remaining time: only where the round ends when its timer runs out.
bool TimedRound()
{
  switch (g_gameType)
  {
  case 0:
  case 1:
  case 3:
    return false;
  case 4:
    return g_raceOptions.stuntRule != 1;
  case 6:
    return g_raceOptions.battleRule != 0;
  default:
    return true;
  }
}
void DrawTimeLimit(SpriteNode* node)
{
  if (!FirstPass(node))
    return;
  if (!Running() || !On(SHOW_TIME_LIMIT) || !TimedRound())
    return;
  int t = static_cast<int>(clock_TimerRemaining());
  t = t < 0 ? 0 : t;
  if (t < 31)
  {
    if (t <= g_hudTimeLimitBeep)
    {
      // Without this step t would stay at or below the mark, and the sound would start again on
      // each frame of the same second.
      g_hudTimeLimitBeep = g_hudTimeLimitBeep >= 6 ? 5 : g_hudTimeLimitBeep - 1;
      raceaudio_Play(54, 0, 2, 0);
    }
    // Bit 3 of the frame counter is set for 8 frames in 16, so the read-out flashes from 5 seconds
    // down. The return comes after the beep, so a blank frame does not lose the sound, and before
    // Begin, so no text state is left set.
    if (t < 6 && (g_frameCounter & 8))
      return;
  }
  else
    g_hudTimeLimitBeep = 30;
  const bool onMap = g_gameType == 4 && Views() >= 2;
  const int16_t* at = onMap ? At(MAP_AT) : At(TIME_LIMIT_AT);
  Begin(Views() == 1 ? HUD_XXL : Views() == 4 ? HUD_LG : HUD_XL, 1, onMap ? 1 : 3);
  const int w8 = EightWidth(), wc = ColonWidth();
  const char chars[5] = {Digit(t / 600), Digit(t / 60), ':', Digit(t / 10 % 6), Digit(t)};
  int x = at[0] - (3 * w8 + wc) / 2;
  for (int i = 0; i < 5; i++)
  {
    const char s[2] = {chars[i], 0};
    // A leading zero is not printed, but the pen still moves past it, so 9:59 keeps its figures
    // where those of 10:00 stood.
    if (i > 0 || chars[0] != '0')
      Shadowed(x, at[1], PRESET_YELLOW, s);
    x += i == 1 || i == 2 ? (w8 + wc) / 2 : w8;
  }
  End();
}

// A message's "%d"s in turn by a and b; the message is data, so nothing else in it converts.
void FormatNumbers(char* out, size_t size, const uint8_t* message, int a, int b)
{
  const int numbers[2] = {a, b};
  size_t n = 0;
  int used = 0;
  // Stops one byte short of the size so that the closing zero fits; a null message gives an empty
  // string.
  for (const uint8_t* m = message; m && *m && n + 1 < size; m++)
  {
    // With 2 and 3, "%d/%d" becomes "2/3". A third "%d" is copied as it stands, since there are
    // only two numbers to give.
    if (m[0] == '%' && m[1] == 'd' && used < 2)
    {
      n += size_t(text_Format(out + n, size - n, "%d", numbers[used++]));
      m++;
    }
    else
      out[n++] = static_cast<char>(*m);
  }
  out[n] = 0;
}

// Lap counter and place.
void DrawLapCounter(SpriteNode* node)
{
  if (!FirstPass(node))
    return;
  if (Attract() || !Running() || g_gameType == 1 || g_gameType == 5 || !On(SHOW_LAP_PLACE))
    return;
  Begin(Views() == 1 ? MENU_MD : MENU_SM, 1, 3);
  const int laps = g_raceOptions.laps;
  for (int v = 0; v < g_numViews && v < 4; v++)
  {
    const int done = g_carRacers[CarOf(v)].flow.lapsDone;
    // lapsDone counts whole laps, so the lap being driven is one more: with 3 laps and 1 done the
    // line gets 2 and 3. When all are done the line is left out, as it would read lap 4 of 3.
    if (done == laps || !Races(v))
      continue;
    char line[TEXT_FORMAT_BUFFER];
    FormatNumbers(line, sizeof line, msg_Get(MSG_LAP), done + 1, laps);
    Shadowed(At(LAPS_AT, v)[0], At(LAPS_AT, v)[1], PRESET_GREY, line);
  }
  End();
}
void DrawPlace(SpriteNode* node)
{
  if (!FirstPass(node))
    return;
  if (Attract() || !Running() || FieldSize() < 2 || g_gameType == 1 || !On(SHOW_LAP_PLACE))
    return;
  const int big = Views() == 1 ? HUD_XL : HUD_LG, small = Views() == 1 ? HUD_LG : HUD_MD;
  Begin(big, 0, 3);
  const int w = font_CharWidth('8');
  for (int v = 0; v < g_numViews && v < 4; v++)
  {
    const int car = CarOf(v);
    if (!car_IsRacing(car) || !Races(v))
      continue;
    const int x = At(PLACE_AT, v)[0] - w, y = At(PLACE_AT, v)[1];
    // racePosition counts from 0, so 0 prints as 1. Place and field size are one character each,
    // which holds for numbers up to 9.
    const char place[2] = {static_cast<char>('1' + g_carRacers[car].racePosition), 0};
    const char field[2] = {static_cast<char>('0' + FieldSize()), 0};
    font_Select(big);
    text_PrintAt(x + 1, y + 1, PRESET_SHADOW, TextBytes(place));
    // The order matters: the preset is set first and the view's own colour then replaces it.
    // text_Print takes no preset, unlike text_PrintAt, so the colour is kept for the digit.
    text_SetColorPreset(PRESET_GREY);
    font_SetColor(PLAYER_COLOUR[v][0], PLAYER_COLOUR[v][1], PLAYER_COLOUR[v][2], 255);
    text_Print(x, y, TextBytes(place));
    Shadowed(x + w, y, PRESET_GREY, "/");
    font_Select(small);
    Shadowed(x + 2 * w, y, PRESET_GREY, field);
  }
  End();
}

// Wrong way: after 2 s facing back along the track.
void DrawWrongWay(SpriteNode* node)
{
  if (!FirstPass(node))
    return;
  if (g_gameType == 5)
    return;
  font_SetDepthLayer(0.0f);
  text_SetAlign(1, 1);
  for (int v = 0; v < g_numViews && v < 4; v++)
  {
    // Holds the race time at which the view last failed the wrong-way test. One failed condition
    // moves it to now, so the car has to face back without a break: turned at 40.0 s, the warning
    // starts at 42.0.
    float& since = g_hudRightWaySince[v];
    // More than a quarter turn, to either side, counts as facing back.
    const bool back = std::fabs(g_carRacers[CarOf(v)].lostHeading) > 1.5707964f;
    if (!back || !Running() || !Races(v) || !On(SHOW_WRONG_WAY) || g_gameType == 1)
    {
      since = g_raceTime;
      continue;
    }
    if (g_raceTime - since < 2.0f)
      continue;
    font_Select(Views() == 1 ? MENU_LG : MENU_MD);
    font_SetAlpha(255.0f * text_GetPulse());
    Shadowed(At(WRONG_WAY_AT, v)[0], At(WRONG_WAY_AT, v)[1], PRESET_YELLOW, msg_Get(MSG_WRONG_WAY));
  }
  font_SetAlpha(-1.0f);
  End();
}

// A plate has a callback with an argument and no draw function; Custom is the reverse. Plates
// start at 0, 0 because their callbacks set the position.
constexpr SpriteDesc Plate(const char* name, uint32_t arg, SpriteCallback callback)
{
  return {name, 0, 0, -1, -1, -1, -1, -1, -1, 0, 0, 255, callback, arg, nullptr};
}
constexpr SpriteDesc Custom(SpriteDrawFn draw)
{
  return {UI_CUSTOM_DRAWN, 0, 0, -1, -1, -1, -1, -1, -1, 0, 0, 255, nullptr, 0, draw};
}

// Holds the plates for one view and for several together; those that do not fit remove themselves
// when their callback runs. Arguments are read in three ways: variant and view for the speed and
// lap-time plates, view and part for the tachometer, 1 or 2 for the race clock. The tachometers
// start on the large picture and DrawTacho swaps it by view count.
const SpriteDesc ELEMENTS[] = {
    Plate("SPEEDBG", 0x10, DrawSpeedBack),
    Plate("SPEEDBG2", 0x20, DrawSpeedBack),
    Plate("SPEEDBG2", 0x21, DrawSpeedBack),
    Plate("SPEEDBG2", 0x22, DrawSpeedBack),
    Plate("SPEEDBG2", 0x23, DrawSpeedBack),
    Custom(DrawSpeed),
    Plate("TACHOMETER_LG", 0x00, DrawTacho),
    Plate("TACHOMETER_LG", 0x01, DrawTacho),
    Plate("TACHOMETER_LG", 0x10, DrawTacho),
    Plate("TACHOMETER_LG", 0x11, DrawTacho),
    Plate("TACHOMETER_LG", 0x20, DrawTacho),
    Plate("TACHOMETER_LG", 0x21, DrawTacho),
    Plate("TACHOMETER_LG", 0x30, DrawTacho),
    Plate("TACHOMETER_LG", 0x31, DrawTacho),
    Custom(DrawGear),
    Custom(DrawTimeLimit),
    Plate("ELAPSEBG", 1, DrawRaceClockBack),
    Plate("ELAPSEBG2", 2, DrawRaceClockBack),
    Custom(DrawRaceClock),
    Custom(DrawPlace),
    Custom(DrawLapCounter),
    Plate("ELAPSEBG", 0x10, DrawLapTimeBack),
    Plate("ELAPSEBG2", 0x20, DrawLapTimeBack),
    Plate("ELAPSEBG2", 0x21, DrawLapTimeBack),
    Plate("ELAPSEBG2", 0x22, DrawLapTimeBack),
    Plate("ELAPSEBG2", 0x23, DrawLapTimeBack),
    Custom(DrawLapTime),
    Custom(DrawWrongWay),
};

const SpriteDesc FRAME_TWO[] = {
    {"MULTI_LOGO", 240, 0, -1, -1, -1, -1, -1, -1, 1, 0, 255, nullptr, 0, nullptr}};
const SpriteDesc FRAME_THREE[] = {
    {"MULTI_LOGO", 160, 112, 320, 220, 0, 219, 160, 479, 1, 0, 255, nullptr, 0, nullptr}};
} // namespace

void hud_Build()
{
  if (g_hud.built)
    return;
  // Cleared for each race because a lastSplit from the race before would be taken off the first
  // lap's time.
  for (int p = 0; p < HUD_PLAYERS; p++)
    g_hud.lapShowTimer[p] = g_hud.lapTime[p] = g_hud.lastSplit[p] = 0.0f;
  // With either mode bit set no group is made, yet built is still set below, so later calls do
  // nothing until hud_Free.
  if (!(g_gameMode & (MODE_RACE_STATE | MODE_ATTRACT)))
  {
    // A new frame replaces the pointer, and hud_Free leaves the old frame alone, so
    // hud_FreeSplitFrame has to run before the next race's build.
    if (g_numViews == 2)
      g_hud.splitFrame = ui_CreateGroup(0, 0, FRAME_TWO, 1);
    else if (g_numViews == 3)
      g_hud.splitFrame = ui_CreateGroup(0, 0, FRAME_THREE, 1);
    if (g_gameType != 4 && g_gameType != 6)
      g_hud.elements =
          ui_CreateGroup(0, 0, ELEMENTS, static_cast<int>(sizeof ELEMENTS / sizeof ELEMENTS[0]));
  }
  g_hud.built = 1;
}

void hud_Update()
{
  // The all-ones mode has each bit set and would pass the mask test, so it is ruled out
  // separately.
  if (g_gameMode == 0xFFFFFFFFu || !(g_gameMode & MODE_RACE_RUNNING_MASK))
    return;
  if (!Halted())
    g_hud.coinAngle += PI * g_frameSeconds;
}

// The collected-coin counts go here once the HUD coins and the progress counts are built.
void hud_DrawText() {}

void hud_Free()
{
  popup_FreeAll(1);
  if (g_hud.elements)
    ui_DestroyGroup(g_hud.elements);
  // Cleared so that a second call finds no group to destroy.
  g_hud.elements = nullptr;
  g_hud.built = 0;
}

void hud_FreeSplitFrame()
{
  if (g_hud.splitFrame)
    ui_DestroyGroup(g_hud.splitFrame);
  g_hud.splitFrame = nullptr;
}

void hud_ShowLapTime(int player, float splitTime)
{
  if (player < 0 || player >= HUD_PLAYERS)
    return;
  // Six seconds on show: three at full strength, then three of fading.
  g_hud.lapShowTimer[player] = 6.0f;
  // Split times are running totals, so a lap is the difference of two: 62.5 and then 121.0 gives
  // 58.5. The subtraction has to come before lastSplit is replaced.
  g_hud.lapTime[player] = splitTime - g_hud.lastSplit[player];
  g_hud.lastSplit[player] = splitTime;
}

int8_t hud_SetHidden(SpriteNode* node, int hidden)
{
  const int8_t h = static_cast<int8_t>(hidden);
  if (node->hidden != h)
  {
    node->hidden = h;
    ui_SyncSprite(node);
  }
  return h;
}
