// hudmsg.cpp -- the HUD's message layer: every race text and digit display, one bit of the
// message word each, with their blinking, timing and the checkpoint split's slide.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/rbody.h"
#include "boat/engine/text.h"
#include "boat/game/hud.h"
#include "boat/sim/racer.h"

// Callers switch messages on and off as bits in hud_Messages.flags, and hud_DrawMessages tests
// those bits and draws what is on. Drawing also moves time on: it advances the counters, slides
// the split, starts the low-time sounds and clears the bits of messages that have run out. Timing
// therefore follows the number of draw calls, and a second call in the same frame would make these
// messages run fast. hud_LoadMessageArt has to run first, since digit displays are skipped until
// their sprites are loaded.
HudMessages hud_Messages;

namespace
{
constexpr int HUD_FONT = 4;
constexpr uint32_t HUD_TEXT_FLAGS = TEXT_PROPORTIONAL | TEXT_CENTRE_X | TEXT_CENTRE_Y;

// Digits 0-9, the colon and the full stop.
Mesh3dObject* s_digits[12];

struct Rgb
{
  uint32_t r, g, b;
};
constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb RED{255, 0, 0};
constexpr Rgb BLUE{0, 0, 255};
constexpr Rgb ORANGE{255, 175, 0};
constexpr Rgb YELLOW{255, 255, 0};
constexpr Rgb MAGENTA{255, 0, 255};

bool TwoPlayerRace()
{
  return race_State.twoPlayer != 0;
}

RacerRecord* Current()
{
  // The unsigned cast and the remainder turn any viewedHuman, a negative one too, into a valid
  // index, so callers need no null check.
  return &racer_Table[static_cast<uint32_t>(race_State.viewedHuman) % RACER_COUNT];
}

// Visible on frames whose counter has the bit (1 << bit) set, always once the layer is steady.
bool Blink(int bit)
{
  // Bit b gives 2^b frames shown and 2^b hidden: bit 1 is two on and two off, bit 3 eight and
  // eight. A caller that waits for a hidden frame never gets one while steady is set.
  return hud_Messages.steady || (gameloop_FrameCounter & (1u << bit)) != 0;
}

void Text(const char* text, float x, float y, float scale, Rgb c)
{
  if (!text_SetFont(HUD_FONT))
    return;
  text_SetFlags(HUD_TEXT_FLAGS);
  text_SetColor(0, c.r, c.g, c.b);
  text_Scale = scale;
  text_Print(text, x, y);
}

// The 5 and 6 are the positions of format and of the first variable argument, so they must change
// if the parameters do. Text beyond 95 characters is cut off.
__attribute__((format(printf, 5, 6))) void Textf(float x, float y, float scale, Rgb c,
                                                 const char* format, ...)
{
  char line[96];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  Text(line, x, y, scale, c);
}

float CentreX()
{
  return gfx_Projection.halfWidth;
}

uint32_t Players()
{
  return humanCount;
}

// The current player's racer leads the race.
bool Leads()
{
  return leaderSlot == Current()->slot;
}

void Digits(float seconds, float x, float y, float scale)
{
  mesh3d_SetSpriteColor(1, 1, 1, 1, 0);
  hud_DrawTime(seconds, x, y, scale);
}

// The numeral keeps scale 1.5 until half a second before end, then shrinks evenly to half that.
// With end 0.85 the scale is 1.5 at t = 0.35 and 1.125 at t = 0.6. The bit is not cleared here; a
// numeral past its end is just no longer drawn.
void Countdown(uint32_t bit, const char* text, float end, float dx, float dy, float t)
{
  if (!(hud_Messages.flags & bit) || !(t < end))
    return;
  float scale = 1.5f;
  if (t > end - 0.5f)
    scale = (end + 0.5f - t) * 1.5f;
  const float y = 140.0f + dy + (TwoPlayerRace() ? 120.0f : 0.0f);
  Text(text, CentreX() + dx, y, scale, {255, 128, 0});
}

void Place(float dx, float dy)
{
  const bool two = TwoPlayerRace();
  const float ox = two ? -10.0f : 0.0f, oy = two ? 145.0f : 0.0f;
  const uint32_t place = Current()->place;
  const float x = (place < 10 ? 414.0f : 405.0f) + 75.0f;
  Textf(x + dx + ox, 165.0f + dy + oy, 0.75f, {0, 255, 255}, "%u\n", place);
  Text("OF\n", 445.0f + 75.0f + dx + ox, 174.0f + dy + oy, 0.35f, WHITE);
  const uint32_t field = Players() >= 2 ? Players() : racerCount;
  Textf(478.0f + 75.0f + dx + ox, 171.0f + dy + oy, 0.5f, {0, 128, 200}, "%u\n", field);
}

void TimeLeft(float dx, float dy)
{
  HudMessages& m = hud_Messages;
  const float r = hud_TimeLeft;
  const float x = CentreX() + dx, y = 25.0f + dy;
  constexpr float SCALE = 0.67f;
  if (r >= 99.0f)
  {
    Text("99\n", x, y, SCALE, ORANGE);
    return;
  }
  // The negated test also sends an undefined time here. Below this point r is at least 1 and under
  // 99, so the cast is well defined and n is 1 to 98.
  if (!(r >= 1.0f))
  {
    Text("00\n", x, y, SCALE, RED);
    return;
  }
  const int n = static_cast<int>(r);
  if (n >= 10)
  {
    Textf(x, y, SCALE, ORANGE, "%d\n", n);
    // Showing 10 or more arms the announcement at 9, which disarms it again. That limits it to one
    // per descent, and a time bonus that lifts the clock back to 10 allows another.
    m.nineArmed = 1;
    return;
  }
  const uint32_t frame = gameloop_FrameCounter;
  const bool visible = Blink(n >= 5 ? 3 : 2);
  if (visible)
    Textf(x, y, SCALE, RED, "0%d\n", n);
  // The sounds keep step with the blink. From 8 down to 5 both conditions meet on frames 9, 25,
  // 41, one call in 16 frames; below 5 on frames 5, 13, 21, one in 8. A steady layer is always
  // visible, which doubles both rates. At 9 nothing sounds after the announcement.
  if (n >= 5)
  {
    if (m.nineArmed && n == 9)
    {
      audio_Announce(57);
      m.nineArmed = 0;
    }
    else if (n < 9 && visible && frame % 8 == 1)
      audio_Call(18, 255, 0, 5, 110);
  }
  else if (visible && frame % 4 == 1)
    audio_Call(18, 255, 0, 5, 110);
}

void PlaceLine(float y)
{
  // Even a ten-digit place needs just 31 bytes with the terminator.
  char line[48];
  Text(hud_PlaceLine(Current()->place, line, sizeof(line)), CentreX(), y, 0.35f, WHITE);
}

void OverallRank(float scale, Rgb c)
{
  Textf(255.0f, 335.0f, scale, c, "OVERALL RANK: %u of %u\n", Current()->place, racerCount);
}

// Moves a split position 30% of the way to the goal, snapping within half a pixel; true once
// it is there.
bool Ease(float& x, float goal)
{
  // Over the split's 125 units, from 570 to 445, the gap shrinks to 0.7 of itself per call and
  // drops under 0.5 on the 16th. The snap then makes x equal to the goal, which the exact
  // comparison at the end relies on.
  x += 0.3f * (goal - x);
  if (std::fabs(goal - x) < 0.5f)
    x = goal;
  return x == goal;
}

// splitX holds the x of the best-time label, its digits, the your-time label and its digits, in
// that order. They start sliding in on frames 0, 6, 11 and 16, and the last arrives on frame 31,
// which ends slideMode 1. The parts then rest until they leave on frames 131, 136, 141 and 146.
// The last part starts last over the same distance, so its arrival on frame 161 can clear the
// message for all four.
void Split(float dx, float dy)
{
  HudMessages& m = hud_Messages;
  const int n = m.splitFrames++;
  if (m.slideMode == 1)
  {
    if (n >= 0)
      Ease(m.splitX[0], 445.0f);
    if (n > 5)
      Ease(m.splitX[1], 445.0f);
    if (n > 10)
      Ease(m.splitX[2], 445.0f);
    if (n > 15 && Ease(m.splitX[3], 445.0f))
      m.slideMode = 0;
  }
  else
  {
    if (n > 130)
      Ease(m.splitX[0], 570.0f);
    if (n > 135)
      Ease(m.splitX[1], 570.0f);
    if (n > 140)
      Ease(m.splitX[2], 570.0f);
    if (n > 145 && Ease(m.splitX[3], 570.0f))
    {
      m.slideMode = 0;
      m.flags &= ~HUD_MSG_SPLIT;
    }
  }
  Text(m.splitRecord ? "OLD TIME\n" : "BEST TIME\n", m.splitX[0] + 75.0f + dx, 200.0f + dy, 0.3f,
       MAGENTA);
  Text("YOUR TIME\n", m.splitX[2] + 75.0f + dx, 240.0f + dy, 0.3f, MAGENTA);
  // Sprite y runs opposite to text y: the lower row is 240 against 200 as text but -15 against 20
  // as digits. That is why dy is subtracted here and added for the labels.
  Digits(m.splitBest, m.splitX[1] + dx - 275.0f, 20.0f - dy, 0.65f);
  // The mask 5 leaves 0, 1, 4 or 5, so the test holds while bit 2 is clear: a record time shows
  // for four frames and hides for four.
  if (!m.splitRecord || (gameloop_FrameCounter & 5) < 3)
    Digits(m.splitTime, m.splitX[3] + dx - 275.0f, -15.0f - dy, 0.65f);
}

void FinishSummary()
{
  const HudMessages& m = hud_Messages;
  const RacerRecord* r = Current();
  const uint32_t place = r->place;
  const bool two = TwoPlayerRace();
  const float oy = two ? (Leads() ? 110.0f : 512.0f) : 0.0f;
  const Rgb colour = place == 1 ? BLUE : place == 2 ? RED : place == 3 ? YELLOW : Rgb{0, 255, 0};
  Textf(CentreX(), 195.0f + oy, 1.6f, colour, "%u\n", place);
  const char* suffix = place == 1 ? "ST\n" : place == 2 ? "ND\n" : place == 3 ? "RD\n" : "TH\n";
  Text(suffix, (place < 10 ? 315.0f : 330.0f) + 50.0f, 167.0f + oy, 0.45f, colour);
  if (two)
    return;
  Text("BEST TIME:\n", 218.0f, 297.0f, 0.33f, MAGENTA);
  Text("YOUR TIME:\n", m.newHighScore ? 150.0f : 190.0f, 265.0f, 0.33f, MAGENTA);
  Digits(m.bestTime, -30.0f, -47.0f, 0.6f);
  Text(m.initials, 377.0f, 298.0f, 0.33f, WHITE);
  // The time blinks when it beats bestTime, and an equal time stays still. newHighScore is a
  // separate condition: hud_PlayerFinished sets it for any rank in the table, so the banner can
  // appear over a time that does not blink.
  if (!(r->finishTime < m.bestTime) || Blink(2))
    Digits(r->finishTime, m.newHighScore ? -95.0f : -55.0f, -20.0f, 0.6f);
  if (m.newHighScore)
    Text("NEW HIGH SCORE!\n", 419.0f, 265.0f,
         0.33f + 0.04f * math_Cos(static_cast<int32_t>(4096u * (gameloop_FrameCounter % 16))),
         {0, 128, 255});
  if (Players() >= 2)
    OverallRank(0.33f, {128, 255, 0});
}

void FreeOffer()
{
  HudMessages& m = hud_Messages;
  const int n = ++m.scrollCount;
  // The line moves in from 668 to 255 by count 60, rests there until 80, then moves on to the
  // left. At count 146 x is -204, past the limit below, and the offer ends. The count runs even if
  // neither adjustment selects a text.
  const float x = n <= 60 ? 675.0f - 7.0f * n : n <= 80 ? 255.0f : 685.0f - 7.0f * (n - 19);
  const uint32_t forFirst = game_Adjustments[84], overall = game_Adjustments[16];
  if (forFirst != 0 && Players() >= forFirst)
    Text("WIN A FREE RACE FOR FINISHING 1ST!\n", x, 380.0f, 0.3f, WHITE);
  else if (overall != 0)
    Text("WIN A FREE RACE FOR FINISHING 1ST OVERALL!\n", x, 380.0f, 0.3f, WHITE);
  if (x < -200.0f)
    m.flags &= ~HUD_MSG_FREE_OFFER;
}

// A time-limited notice blinking on frame bit 1: counts its visible frames; on an invisible frame
// once the count reached the limit the count restarts and the notice ends (false).
template <typename Count> bool NoticeGoesOn(Count& count, int limit, bool* visible)
{
  *visible = Blink(1);
  if (*visible)
  {
    ++count;
    return true;
  }
  // The end waits for a hidden frame, so the count may pass the limit: with limit 35 and a start
  // on the first of two visible frames, it reaches 36. While steady is set there is no hidden
  // frame and the notice stays.
  if (count >= limit)
  {
    count = 0;
    return false;
  }
  return true;
}
} // namespace

namespace
{
// One line per message a race shows, as it comes on, with the frame: the race's text sequence
// can be followed in a headless run's log.
void LogShown(uint32_t bits)
{
  static const struct
  {
    uint32_t bit;
    const char* name;
  } names[] = {
      {HUD_MSG_THREE, "3"},
      {HUD_MSG_TWO, "2"},
      {HUD_MSG_ONE, "1"},
      {HUD_MSG_GO, "GO!"},
      {HUD_MSG_TIME_EXPIRED, "TIME EXPIRED!"},
      {HUD_MSG_WINNER, "WINNER!"},
      {HUD_MSG_FINISH, "finish summary"},
      {HUD_MSG_NOT_FINISHED, "DID NOT FINISH"},
      {HUD_MSG_TIME_EXTENDED, "TIME EXTENDED!"},
      {HUD_MSG_BOOSTER, "BOOSTER +4 SECS!"},
      {HUD_MSG_BIG_BOOSTER, "BOOSTER +9 SECS!"},
      {HUD_MSG_SPLIT, "checkpoint split"},
      {HUD_MSG_FREE_OFFER, "free race offer"},
      {HUD_MSG_FREE_WON, "YOU HAVE WON A FREE GAME!"},
      {HUD_MSG_OUT_OF_SYNC, "OUT OF SYNC"},
  };
  for (const auto& n : names)
    if (bits & n.bit)
      std::printf("HUD: %s at frame %u\n", n.name, gameloop_FrameCounter);
}
} // namespace

const char* hud_PlaceLine(uint32_t place, char* buffer, int size)
{
  const char* suffix = place == 1 ? "st" : place == 2 ? "nd" : place == 3 ? "rd" : "th";
  std::snprintf(buffer, static_cast<size_t>(size), "You were in %u%s place", place, suffix);
  return buffer;
}

void hud_ShowMessage(int on, uint32_t bits)
{
  HudMessages& m = hud_Messages;
  if (!on)
  {
    m.flags &= ~bits;
    return;
  }
  // The notices that restart their count are logged at each showing.
  LogShown(bits & (~m.flags | HUD_MSG_TIME_EXTENDED | HUD_MSG_BOOSTER | HUD_MSG_BIG_BOOSTER));
  // Both booster notices share boosterCount, so a new one removes the other and restarts the
  // count. This must come before the new bits are set, or it would erase them too.
  if (bits & (HUD_MSG_BOOSTER | HUD_MSG_BIG_BOOSTER))
  {
    m.flags &= ~(HUD_MSG_BOOSTER | HUD_MSG_BIG_BOOSTER);
    m.boosterCount = 0;
  }
  m.flags |= bits;
  if (bits & HUD_MSG_TIME_EXTENDED)
    m.extendedCount = 0;
  if (bits & HUD_MSG_FREE_OFFER)
    m.scrollCount = 0;
  // The estimate is taken once, at this moment, and drawing prints the stored value; otherwise the
  // figure would keep changing as the boat moves on.
  if (bits & HUD_MSG_NOT_FINISHED)
    m.lostBy = hud_EstimateLostBy(hud_TimeElapsed);
}

void hud_ClearMessages()
{
  // The sprites outlive a cleared message state, so their flag is carried over the memset; losing
  // it would stop all digit displays. steady is cleared, so hud_SetMessagesSteady has to follow a
  // clear, not precede it.
  const int32_t digits = hud_Messages.digitsLoaded;
  std::memset(&hud_Messages, 0, sizeof(hud_Messages));
  hud_Messages.digitsLoaded = digits;
}

void hud_SetMessagesSteady()
{
  hud_Messages.steady = 1;
}

void hud_ShowFinishTimes(uint8_t initial1, uint8_t initial2, uint8_t initial3, int32_t newHighScore,
                         float bestTime)
{
  HudMessages& m = hud_Messages;
  m.initials[0] = static_cast<char>(initial1);
  m.initials[1] = static_cast<char>(initial2);
  m.initials[2] = static_cast<char>(initial3);
  m.initials[3] = 0;
  m.newHighScore = newHighScore;
  m.bestTime = bestTime;
  LogShown(HUD_MSG_FINISH & ~m.flags);
  m.flags |= HUD_MSG_FINISH;
}

void hud_ShowCheckpointSplit(int32_t newRecord, float previousBest, float thisTime)
{
  HudMessages& m = hud_Messages;
  // A split that is still on screen starts again from the right with the new times. previousBest
  // is the time before this crossing, which is why a record is drawn beside the label OLD TIME.
  m.slideMode = 1;
  m.splitFrames = 0;
  for (float& x : m.splitX)
    x = 570.0f;
  m.splitRecord = newRecord;
  m.splitBest = previousBest;
  m.splitTime = thisTime;
  LogShown(HUD_MSG_SPLIT);
  m.flags |= HUD_MSG_SPLIT;
}

void hud_ShowOutOfSync(int unit)
{
  if (unit < 0 || unit > 3)
    return;
  // Units add up in this mask. Hiding the message through hud_ShowMessage clears its flag but not
  // the mask, so a later showing lists the earlier units as well.
  hud_Messages.linkUnits |= 1u << unit;
  LogShown(HUD_MSG_OUT_OF_SYNC & ~hud_Messages.flags);
  hud_Messages.flags |= HUD_MSG_OUT_OF_SYNC;
}

void hud_LoadMessageArt()
{
  text_Reset();
  text_LoadFont(HUD_FONT);
  hud_ClearMessages();
  static const char* const kNames[12] = {
      "GHWTIME__H0", "GHWTIME__H1", "GHWTIME__H2", "GHWTIME__H3", "GHWTIME__H4", "GHWTIME__H5",
      "GHWTIME__H6", "GHWTIME__H7", "GHWTIME__H8", "GHWTIME__H9", "GHWCOLN__H0", "GHWPERD__H0"};
  ObsysLoadPair list[13];
  for (int i = 0; i < 12; ++i)
  {
    s_digits[i] = nullptr;
    list[i] = {reinterpret_cast<void**>(&s_digits[i]), kNames[i]};
  }
  // The null pair ends the list, so the array needs one entry more than there are sprites.
  list[12] = {nullptr, nullptr};
  hud_Messages.digitsLoaded = obsys_LoadList(list) == -1 ? 1 : 0;
}

void hud_DrawTime(float seconds, float x, float y, float scale)
{
  if (!hud_Messages.digitsLoaded)
    return;
  // A negative or undefined time would give negative digits, which index no sprite.
  if (!(seconds > 0.0f))
    seconds = 0.0f;
  if (seconds > 100000.0f)
    seconds = 100000.0f;
  int32_t minutes = 0, secs = 0, hundredths = 0;
  math_SecondsToMinSecHund(&minutes, &secs, &hundredths, seconds);
  minutes = minutes > 99 ? 99 : minutes;
  secs = secs > 59 ? 59 : secs;
  hundredths = hundredths > 99 ? 99 : hundredths;
  // Entries 10 and 11 are the colon and the full stop in s_digits. 83.5 seconds is 1 minute, 23
  // seconds and 50 hundredths, giving 0, 1, 10, 2, 3, 11, 5, 0, drawn as 01:23.50.
  const int glyphs[8] = {minutes / 10,    minutes % 10,   10, secs / 10, secs % 10, 11,
                         hundredths / 10, hundredths % 10};
  // The pen's step after each sprite.
  const float steps[8] = {16, 9, 11, 16, 8, 13, 16, 0};
  for (int i = 0; i < 8; ++i)
  {
    if (s_digits[glyphs[i]])
      mesh3d_DrawSprite(s_digits[glyphs[i]], 0, x, y, 1.0f, scale);
    // The pen moves even when a sprite is absent, so the other digits keep their places.
    x += steps[i] * scale;
  }
}

// Estimates how many seconds the viewed player is behind the finished human leader: the distance
// still to cover over a blended speed. The further along the course, the more the present speed
// counts against the average so far. With D = 1000, d = 200, dL = 0, clock = 50 and v = 20, q is
// 0.8, s1 is 16 and s is 19.2, so the result is about 10.4 seconds. It is 0 for the leader, or
// while the leader has no finish time.
float hud_EstimateLostBy(float clock)
{
  const RacerRecord* player = Current();
  const RacerRecord* leader = &racer_Table[leadingHumanSlot % RACER_COUNT];
  if (player == leader || leader->finishTime == 0.0f)
    return 0.0f;
  // No race time yet: there is no pace to estimate from.
  if (!(clock > 0.0f) || !std::isfinite(clock))
    return 0.0f;
  const float d = player->physBoat.path.distanceToGo;
  const float D = player->physBoat.path.startDistanceToGo;
  const float dL = leader->finishDistance;
  float v = 0.0f;
  if (const RigidBody* body = player->physBoat.body.get())
  {
    const float* u = body->LinearVelocity_WS;
    v = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  }
  // Without a course length (the start and finish distances equal) the pace is the present
  // speed alone.
  const float span = D - dL;
  float q = std::fabs(span) > 1e-3f ? (D - d) / span : 1.0f;
  if (!std::isfinite(q))
    q = 1.0f;
  q = q < 0.0f ? 0.0f : (q > 1.0f ? 1.0f : q);
  // A boat behind its start point would give a negative average, which becomes 0. fmax also
  // returns its other argument for an undefined one.
  const float s1 = std::fmax(0.0f, (D - d) / clock);
  const float s2 = std::fmax(v, s1);
  float s = q * s2 + (1.0f - q) * s1;
  s = s < s1 ? s1 : (s > s2 ? s2 : s);
  if (!(s > 0.0f) || !std::isfinite(s))
    return clock;
  float lost = std::fmax(d - dL, 0.1f) / s;
  if (!std::isfinite(lost))
    lost = clock;
  return lost < 0.019f ? 0.019f : (lost > clock ? clock : lost);
}

void hud_DrawMessages(float dx, float dy, float t)
{
  HudMessages& m = hud_Messages;
  if (m.flags == 0)
    return;
  const bool two = TwoPlayerRace();
  const float cx = CentreX();
  const RacerRecord* r = Current();
  Countdown(HUD_MSG_THREE, "3\n", 0.85f, dx, dy, t);
  Countdown(HUD_MSG_TWO, "2\n", 1.85f, dx, dy, t);
  Countdown(HUD_MSG_ONE, "1\n", 2.85f, dx, dy, t);
  if (m.flags & HUD_MSG_GO)
    Text("GO!\n", cx + dx, 140.0f + dy + (two ? 120.0f : 0.0f), 1.5f, RED);
  if (m.flags & HUD_MSG_PLACE)
    Place(dx, dy);
  if ((m.flags & HUD_MSG_TIME_LEFT) && !two)
    TimeLeft(dx, dy);
  if (m.flags & HUD_MSG_TIME_EXPIRED)
  {
    Text("TIME\n", cx, 120.0f, 0.85f, BLUE);
    Text("EXPIRED!\n", cx, 170.0f, 0.85f, BLUE);
    PlaceLine(290.0f);
    if (Players() >= 2)
      OverallRank(0.3f, YELLOW);
  }
  if ((m.flags & HUD_MSG_WINNER) && Blink(2))
    Text("WINNER!\n", cx, 100.0f + (two ? (Leads() ? 110.0f : 500.0f) : 0.0f), 1.1f, YELLOW);
  if ((m.flags & HUD_MSG_NOT_FINISHED) && !two)
  {
    Text("DID NOT FINISH\n", cx, 120.0f, 0.85f, BLUE);
    Text("MAYBE NEXT TIME!\n", cx, 165.0f, 0.65f, BLUE);
    PlaceLine(250.0f);
    if (Players() >= 2)
    {
      OverallRank(0.3f, YELLOW);
      Textf(cx, 280.0f, 0.3f, {0, 255, 255}, "lost by %f seconds\n", static_cast<double>(m.lostBy));
    }
  }
  if (m.flags & HUD_MSG_CLOCK)
  {
    const float d = two ? 100.0f : 0.0f;
    // A finishTime of 0 means the racer is still under way, so the running clock is shown;
    // afterwards the display stays on the racer's own time.
    if (r->finishTime == 0.0f)
      Digits(hud_TimeElapsed, -150.0f + dx, 182.0f - d, 0.75f);
    else
      Digits(r->finishTime, -150.0f - dx, 182.0f + dy - d, 0.75f);
  }
  // In a two-player race the notice is neither drawn nor counted, so its bit stays set until
  // something else clears it.
  if ((m.flags & HUD_MSG_TIME_EXTENDED) && !two)
  {
    bool visible = false;
    if (!NoticeGoesOn(m.extendedCount, 35, &visible))
      m.flags &= ~HUD_MSG_TIME_EXTENDED;
    else if (visible)
    {
      Text("TIME\n", cx + dx, 120.0f + dy, 0.625f, {0, 255, 0});
      Text("EXTENDED!\n", cx + dx, 165.0f + dy, 0.625f, {0, 255, 0});
    }
  }
  for (const uint32_t bit : {HUD_MSG_BOOSTER, HUD_MSG_BIG_BOOSTER})
  {
    if (!(m.flags & bit) || two)
      continue;
    bool visible = false;
    if (!NoticeGoesOn(m.boosterCount, 30, &visible))
      m.flags &= ~bit;
    else if (visible)
      Textf(cx + dx, 355.0f + dy, 0.45f, WHITE, "BOOSTER +%d SECS!\n",
            bit == HUD_MSG_BOOSTER ? 4 : 9);
  }
  if ((m.flags & HUD_MSG_SPLIT) && !two)
    Split(dx, dy);
  if (m.flags & HUD_MSG_FINISH)
    FinishSummary();
  if (m.flags & HUD_MSG_FREE_OFFER)
    FreeOffer();
  // The unsigned product wraps cleanly at 32 bits, where a signed one would overflow in a long
  // session.
  if (m.flags & HUD_MSG_FREE_WON)
    Text("YOU HAVE WON A FREE GAME!\n", 255.0f, 370.0f,
         0.45f + 0.0185f * math_Sin(static_cast<int32_t>(8192u * gameloop_FrameCounter)), RED);
  if ((m.flags & HUD_MSG_OUT_OF_SYNC) && Blink(2))
  {
    int k = 0;
    // k counts the rows used, so the list has no gaps: units 1 and 3 appear at y 325 and 338.
    for (int unit = 0; unit < 4; ++unit)
      if (m.linkUnits & (1u << unit))
        Textf(400.0f, 325.0f + 13.0f * static_cast<float>(k++), 0.2f, RED,
              "OUT OF SYNC WITH UNIT %d\n", unit);
  }
  text_Flush();
}
