// hud.cpp -- the race sequence (phases, start checks, countdown, clock and time left, the end
// of the race), the boost timers and lamp, and the speedometer and boost gauge.
#include "boat/game/hud.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/rstate.h"
#include "boat/engine/text.h"
#include "boat/engine/tmu.h"
#include "boat/engine/worldob.h"
#include "boat/game/controls.h"
#include "boat/game/audio.h"
#include "boat/game/race.h"
#include "boat/game/racesound.h"
#include "boat/sim/flare.h"
#include "boat/game/nvram.h"
#include "boat/sim/boats.h"
#include "boat/sim/physstep.h"
#include "boat/sim/pickup.h"
#include "boat/sim/racer.h"

// Disarms the tripwires (boat/engine/tripwire.h, whose engine view of the racer record this file
// cannot include beside the simulation's).
void tripwire_ClearTriggered();
// The pause hooks' switch (the pause overlay may open once racing has begun).
void pause_Allow(int flag);

// Runs a race from fade-in to results and draws the instruments over it. Each hud_Update call lays
// the gauges out again if the shake changed, ticks the boost timers, then runs the handler for
// hudRacePhase; the handlers from intro to end fade move the phase on when phaseTimer or fade
// reaches its limit. The idle phase has no exit of its own, so hud_SetPhase or another writer of
// the phase word starts the sequence. hud_Draw reads the same hud_State and steps the needles as
// it draws them. hud_Reset must come before a race, because the stage flags are cleared there.
int32_t hudRacePhase;
float hud_TimeLeft;
float hud_TimeElapsed;
int32_t hud_Untimed;
int32_t hud_SecondPlayerWon;
HudState hud_State;
HudArt hud_Art;

namespace
{
// Marks lastPlace as unfilled, so Racing can store the first place it sees without announcing it.
constexpr uint32_t NO_PLACE = 8624;
constexpr uint32_t START_BOOST_EARNED = 0x400;
constexpr uint32_t HELD_AT_START = 0x10;
constexpr uint32_t LAMP_BOOST = 8;
constexpr uint32_t BOOST_BUTTON = 0x2;
// Needle angles at zero. The speed and boost needles swing to lower values from here, the engine
// needle to higher ones.
constexpr int32_t SPEED_REST = 23826;
constexpr int32_t ENGINE_REST = 26026;
constexpr int32_t BOOST_REST = 16384;

// The backdrop quad behind the speedometer: corner offsets, texels and grey levels.
struct BackdropCorner
{
  float x, y, u, v, grey;
};
constexpr BackdropCorner kBackdrop[4] = {{-41, -41, 172, 171, 150},
                                         {-41, 41, 172, 255, 35},
                                         {41, 41, 254, 255, 100},
                                         {41, -41, 254, 171, 255}};
// hud_Init fills the colour, texel and depth fields once; DrawSpeedometer rewrites position and
// alpha at each draw.
ScreenVertex s_quad[4];

// Layout points before the shake: speedometer, boost gauge, boost lamp.
constexpr float kSpeedo[2] = {-200, 142};
constexpr float kGauge[2] = {-211, 45};
constexpr float kLamp[2] = {-208, 30};

// The start checks: when (phase seconds) and whether the throttle must be held.
struct StartCheck
{
  float at;
  int held;
};
// Keep the times ascending: Countdown walks the table with one index and stops at the first entry
// not yet due. The length is repeated as a literal 6 in Countdown, hud_Init and hud_Reset, where a
// startCheck of 6 means no checks are left.
constexpr StartCheck kStartChecks[6] = {{0.2f, 0}, {1.1f, 1}, {1.2f, 1},
                                        {2.1f, 0}, {2.2f, 0}, {3.0f, 1}};

// Puts a coordinate on a sixteenth-of-a-unit grid. Truncation goes toward zero, so the sign
// matters: 1.04 gives 17/16 = 1.0625, while -1.04 gives -1.0.
float Snap(float v)
{
  return std::trunc(16.0f * v + 0.5f) / 16.0f;
}

bool TwoPlayerRace()
{
  return race_State.twoPlayer != 0;
}

// The unsigned cast and the modulo keep the index inside the table even if viewedHuman is
// negative.
RacerRecord* Current()
{
  return &racer_Table[static_cast<uint32_t>(race_State.viewedHuman) % RACER_COUNT];
}

// The needle slot of the current player: the second local player's own.
int Slot()
{
  return racer_Records[1] && Current() == racer_Records[1] ? 1 : 0;
}

// A two-player race lifts all three points by 90, so the speedometer goes from y 142 to 52.
// DrawBoostGauge then adds its own two-player offset to the gauge and lamp.
void Layout(float dx, float dy)
{
  if (TwoPlayerRace())
    dy -= 90.0f;
  HudState& s = hud_State;
  s.speedo[0] = Snap(kSpeedo[0] + dx), s.speedo[1] = Snap(kSpeedo[1] + dy);
  s.gauge[0] = Snap(kGauge[0] + dx), s.gauge[1] = Snap(kGauge[1] + dy);
  s.lamp[0] = Snap(kLamp[0] + dx), s.lamp[1] = Snap(kLamp[1] + dy);
}

// Moves by at most limit per call and lands exactly on the target once it is within reach, so a
// needle cannot overshoot.
int32_t StepToward(int32_t stored, int32_t target, int32_t limit)
{
  if (target > stored + limit)
    return stored + limit;
  if (target < stored - limit)
    return stored - limit;
  return target;
}

void FloorAtZero(float& timeLeft)
{
  if (timeLeft < 0.0f)
    timeLeft = 0.0f;
}

// Elapsed time advances on each call; the time left also needs countDown and a timed race, and
// stops at zero.
void TickClock(bool countDown)
{
  hud_TimeElapsed += gameloop_FrameTime;
  if (countDown && !hud_Untimed)
  {
    hud_TimeLeft -= gameloop_FrameTime;
    FloorAtZero(hud_TimeLeft);
  }
}

void TickBoosts()
{
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    if (!r)
      continue;
    // A finished racer's timer is no longer ticked. The substitute value 1 also fails the blink
    // test below, which keeps the lamp off.
    const int boosting =
        r->finishTime == 0.0f ? powerup_TickTimer(powerup_Timer(r), &r->controls) : 1;
    if (!(r->flags & RACER_FLAG_LOCAL))
      continue;
    // With boost in store but not running, the lamp is lit for three frames out of eight.
    if (boosting == 0 && r->pickupSeconds > 0.0f && gameloop_FrameCounter % 8 < 3)
      lamp_On(LAMP_BOOST);
    else
      lamp_Off(LAMP_BOOST);
  }
}

void Intro()
{
  HudState& s = hud_State;
  if (gameloop_FrameCounter > 1)
  {
    // The fade moves per frame, not per second: from 1.0 it takes about 25 frames to pass zero and
    // start the countdown.
    s.fade -= 0.04f;
    if (s.fade < 0.0f)
    {
      phys_ResetStart();
      hudRacePhase = HUD_COUNTDOWN;
      // Arms the start checks, which rest at 6. The countdownStage of 1 set below is likewise what
      // the one-second step in Countdown waits for.
      s.startCheck = 0;
      s.fade = 0.0f;
      audio_RestartZoneSoundA(0);
      audio_RestartZoneSoundB(0);
      s.phaseTimer = 0.0f;
      s.countdownStage = 1;
      s.messageTimer = 0.0f;
      hud_ShowMessage(1, HUD_MSG_THREE);
      if (freeRaceOffered)
        hud_ShowMessage(1, HUD_MSG_FREE_OFFER);
      audio_Announce(0);
      boats_ShowTrackingNumbers(1);
    }
  }
  hud_ShowMessage(1, HUD_MSG_CLOCK | HUD_MSG_TIME_LEFT | HUD_MSG_PLACE);
}

void Countdown()
{
  HudState& s = hud_State;
  s.phaseTimer += gameloop_FrameTime;
  // A loop rather than a single test, so a long frame skips no check: going from 1.0 s to 1.25 s
  // runs both the 1.1 and 1.2 entries. The index is tested first, so the table is never read past
  // its end.
  while (s.startCheck < 6 && s.phaseTimer >= kStartChecks[s.startCheck].at)
  {
    phys_CheckStartThrottle(kStartChecks[s.startCheck].held, s.startCheck == 5);
    // After the last check, each human who earned the start boost receives it as a pickup.
    // Clearing the bit first keeps it from being granted again.
    if (++s.startCheck == 6)
      for (uint32_t i = 0; i < racerCount; ++i)
      {
        RacerRecord* r = racerList[i];
        if (r && (r->flags & RACER_FLAG_HUMAN) && (r->physBoat.status & START_BOOST_EARNED))
        {
          r->physBoat.status &= ~START_BOOST_EARNED;
          powerup_OnCollect(nullptr, r->worldOb.get());
        }
      }
  }
  // Each step tests both the time and the stage, so it fires once. Because the steps are separate
  // tests in ascending order, a long frame can pass through several and still swap the messages
  // correctly.
  if (s.phaseTimer >= 1.0f && s.countdownStage == 1)
  {
    hud_ShowMessage(0, HUD_MSG_THREE);
    hud_ShowMessage(1, HUD_MSG_TWO);
    audio_Announce(1);
    s.countdownStage = 2;
  }
  if (s.phaseTimer >= 2.0f && s.countdownStage == 2)
  {
    hud_ShowMessage(0, HUD_MSG_TWO);
    hud_ShowMessage(1, HUD_MSG_ONE);
    audio_Announce(2);
    s.countdownStage = 3;
  }
  if (s.phaseTimer >= 2.1f && !s.classified)
  {
    phys_SampleStartThrottle();
    s.classified = 1;
  }
  // The sixth start check is also due at 3.0 s, so it has already run in this frame before the
  // start boost is applied.
  if (s.phaseTimer >= 3.0f)
  {
    phys_ApplyStartBoost();
    hud_ShowMessage(0, HUD_MSG_ONE);
    hud_ShowMessage(1, HUD_MSG_GO);
    audio_Announce(3);
    s.countdownStage = 4;
    s.phaseTimer = 0.0f;
    hudRacePhase = HUD_START;
    // Releases the boats: the hold bit is cleared for all listed racers at the moment the phase
    // changes.
    for (uint32_t i = 0; i < racerCount; ++i)
      if (racerList[i])
        racerList[i]->physBoat.controlFlags &= ~HELD_AT_START;
    audio_RestartZoneSoundA(1);
    audio_RestartZoneSoundB(1);
  }
  // Message time follows the countdown, and returns to 0 on the frame that shows GO because
  // phaseTimer was just cleared.
  s.messageTimer = s.phaseTimer;
}

void Start()
{
  HudState& s = hud_State;
  // The race clock starts with this phase, so the time GO stays on screen counts as race time.
  TickClock(true);
  s.phaseTimer += gameloop_FrameTime;
  if (s.phaseTimer >= 1.35f)
  {
    hudRacePhase = HUD_RACING;
    s.countdownStage = 0;
    hud_ShowMessage(0, HUD_MSG_GO);
    hud_ShowMessage(1, HUD_MSG_RACING);
    pause_Allow(0);
  }
}

// The messages taken down when racing ends: place, time left, clock, time extended, both boosters,
// split and the racing bit. Finish, winner and time-expired texts are not in the mask and stay up.
constexpr uint32_t RACE_MESSAGES = 0x1f830;

void Racing()
{
  HudState& s = hud_State;
  // Once a human has finished, the time left freezes while the elapsed clock runs on for the
  // others.
  TickClock(!s.humanFinished);
  if (!s.humanFinished && hud_TimeLeft <= 0.0f)
  {
    // Running out of time takes two stages: the first frame marks all racers out of time and
    // restarts phaseTimer, then 2.5 s pass before the end fade.
    if (!s.timeUpStage)
    {
      s.phaseTimer = 0.0f;
      s.timeUpStage = 1;
      racer_SetAllOutOfTime(1);
    }
    else
    {
      s.phaseTimer += gameloop_FrameTime;
      if (s.phaseTimer >= 2.5f)
      {
        s.fade = 0.0f;
        s.phaseTimer = 0.0f;
        tripwire_ClearTriggered();
        hudRacePhase = HUD_END_FADE;
        race_ClearPathTracking();
        hud_ShowMessage(1, HUD_MSG_TIME_EXPIRED);
        hud_ShowMessage(0, RACE_MESSAGES);
      }
    }
  }
  else if (!s.humanFinished)
  {
    // With fewer than two humans the viewed racer's place is watched, otherwise localHumanPlace. A
    // change is announced once, because the new place is stored first.
    const uint32_t watched = humanCount < 2 ? Current()->place : localHumanPlace;
    if (s.lastPlace == NO_PLACE)
      s.lastPlace = watched;
    else if (watched != s.lastPlace)
    {
      s.lastPlace = watched;
      audio_AnnounceRaceEvent(static_cast<int>(watched));
    }
  }
  else if (!s.finishStage)
  {
    s.phaseTimer = 0.0f;
    s.finishStage = 1;
  }
  else
  {
    s.phaseTimer += gameloop_FrameTime;
    if (s.phaseTimer >= 2.5f)
    {
      // The 2.5 s wait normally runs twice after a finish, first until the remaining racers are
      // marked out of time, then until the fade, about 5 s in all. If time had already run out,
      // timeUpStage is set and one wait is enough.
      if (!s.timeUpStage)
      {
        s.phaseTimer = 0.0f;
        s.timeUpStage = 1;
        racer_SetAllOutOfTime(1);
      }
      else
      {
        s.fade = 0.0f;
        hudRacePhase = HUD_END_FADE;
        s.phaseTimer = 0.0f;
        race_ClearPathTracking();
        // The race can end while the viewed racer is still on the water; a finishTime of zero
        // identifies that case.
        if (Current()->finishTime == 0.0f)
        {
          hud_ShowMessage(1, HUD_MSG_NOT_FINISHED);
          audio_PlayResultMusic(0);
        }
        hud_ShowMessage(0, RACE_MESSAGES);
      }
    }
  }
  s.messageTimer += gameloop_FrameTime;
}

void EndFade()
{
  HudState& s = hud_State;
  TickClock(!s.humanFinished);
  s.fade += 0.04f;
  if (s.fade >= 1.0f)
  {
    hudRacePhase = HUD_RESULTS;
    s.fade = 1.0f;
    // Sound 470 is the one hud_StartFlashes begins, so it fades out as the flashes are told to
    // stop.
    audio_FadeOutId(470, 3.0f);
    s.phaseTimer = 0.0f;
    hud_StopFlashes();
  }
  s.messageTimer += gameloop_FrameTime;
}

// Holds the results phase; nothing here leaves it, and the non-zero result tells the caller how
// the race ended. phaseTimer wraps at 2.5 s, while messageTimer keeps growing.
int32_t Results()
{
  HudState& s = hud_State;
  s.phaseTimer += gameloop_FrameTime;
  if (s.phaseTimer >= 2.5f)
    s.phaseTimer = 0.0f;
  if (s.phaseTimer >= 0.5f)
    hud_SetMessagesSteady();
  s.messageTimer += gameloop_FrameTime;
  return s.humanFinished ? HUD_HUMAN_FINISHED : HUD_TIME_EXPIRED;
}

// Art pointers are null until loaded and again after a failed load, so a missing sprite is
// skipped.
void Sprite(Mesh3dObject* mesh, int32_t angle, float x, float y)
{
  if (mesh)
    mesh3d_DrawSprite(mesh, angle, x, y, 1.0f, 1.0f);
}

void DrawSpeedometer()
{
  HudState& s = hud_State;
  const float alpha = s.tint[3];
  rstate_SetColorCombine(3, 1, 0, 1, 0);
  rstate_SetAlphaCombine(3, 4, 1, 0, 0);
  // Packs tint[4] into the top byte above white: 0.5 gives 127, so the constant is 0x7fffffff.
  rstate_SetConstantColor(static_cast<uint32_t>(255.0f * s.tint[4]) << 24 | 0xffffffu);
  if (hud_Art.backdrop)
  {
    tex_SetClamp(hud_Art.backdrop, 1, 1);
    tex_Bind(hud_Art.backdrop);
    for (int i = 0; i < 4; ++i)
    {
      // Layout points are measured from the screen's centre, as sprites are; raw vertices are not,
      // so the screen offset is taken off here.
      s_quad[i].x = Snap(s.speedo[0] + kBackdrop[i].x - gfx_Projection.screenOffsetX);
      s_quad[i].y = Snap(s.speedo[1] + kBackdrop[i].y - gfx_Projection.screenOffsetY);
      s_quad[i].a = 255.0f * alpha;
    }
    const ScreenVertex a[3] = {s_quad[0], s_quad[1], s_quad[2]};
    const ScreenVertex b[3] = {s_quad[0], s_quad[2], s_quad[3]};
    ps2draw_Sprite(a);
    ps2draw_Sprite(b);
  }
  const RacerRecord* r = Current();
  const int slot = Slot();
  // Each local player has a stored needle angle, so drawing one view does not drag the other's
  // needle.
  s.speedNeedle[slot] =
      hud_StepSpeedNeedle(s.speedNeedle[slot], r->speedometer, gameloop_FrameCounter);
  // Each needle is drawn twice: a half-transparent black copy turned by 750 as a shadow, then the
  // needle itself. The face comes last, over both.
  mesh3d_SetSpriteColor(0, 0, 0, 0.5f * alpha, 0);
  Sprite(hud_Art.speedNeedle, s.speedNeedle[slot] + 750, s.speedo[0], s.speedo[1]);
  mesh3d_SetSpriteColor(1, 1, 1, alpha, 0);
  Sprite(hud_Art.speedNeedle, s.speedNeedle[slot], s.speedo[0], s.speedo[1]);
  s.engineNeedle = hud_StepEngineNeedle(s.engineNeedle, r->tachometer, gameloop_FrameCounter);
  mesh3d_SetSpriteColor(0, 0, 0, 0.5f * alpha, 0);
  Sprite(hud_Art.engineNeedle, s.engineNeedle - 750, s.speedo[0], s.speedo[1]);
  mesh3d_SetSpriteColor(1, 1, 1, alpha, 0);
  Sprite(hud_Art.engineNeedle, s.engineNeedle, s.speedo[0], s.speedo[1]);
  mesh3d_SetSpriteColor(s.tint[0], s.tint[1], s.tint[2], alpha, s.tint[4]);
  Sprite(hud_Art.speedoFace, 0, s.speedo[0], s.speedo[1]);
}

void DrawBoostGauge()
{
  HudState& s = hud_State;
  const float alpha = s.tint[3];
  const bool two = TwoPlayerRace();
  // Moves the gauge across the screen in a two-player race: with the lift from Layout its point
  // goes from (-211, 45) to (189, 57).
  const float ox = two ? 400.0f : 0.0f, oy = two ? 102.0f : 0.0f;
  const RacerRecord* r = Current();
  const float b = r->pickupSeconds;
  const float gx = s.gauge[0] + ox, gy = s.gauge[1] + oy;
  if (b == 0.0f)
    mesh3d_SetSpriteColor(0.4f, 0.4f, 0.4f, alpha, 0);
  else
    mesh3d_SetSpriteColor(0.93f, 0.93f, 0.67f, alpha, 0);
  Sprite(hud_Art.gaugeDial, 0, gx + 3.0f, gy);
  const int slot = Slot();
  s.boostNeedle[slot] = hud_StepBoostNeedle(s.boostNeedle[slot], b);
  mesh3d_SetSpriteColor(0, 0, 0, 0.5f * alpha, 0);
  Sprite(hud_Art.gaugeNeedle, s.boostNeedle[slot] - 1000, gx, gy);
  if (b == 0.0f)
    mesh3d_SetSpriteColor(0.4f, 0.4f, 0.4f, alpha, 0);
  else
    mesh3d_SetSpriteColor(1, 1, 1, alpha, 0);
  Sprite(hud_Art.gaugeNeedle, s.boostNeedle[slot], gx, gy);
  mesh3d_SetSpriteColor(s.tint[0], s.tint[1], s.tint[2], alpha, s.tint[4]);
  Sprite(hud_Art.gaugeFace, 0, gx, gy);

  // The lamp: dim when empty, blinking (with a beep while the button is held) when nearly so.
  const float f = b / 18.0f;
  const uint32_t frame = gameloop_FrameCounter;
  const bool held = (r->controls.buttons & BOOST_BUTTON) && r->finishTime == 0.0f;
  bool shown = true;
  float red = 1, green = 0, blue = 0, a = alpha;
  if (b <= 0.0f)
    a = 0.1f * alpha;
  else if (f < 0.1f)
  {
    shown = frame % 8 < 5;
    // One beep per blink cycle, on the frame the lamp comes on, and only while an unfinished racer
    // holds the button.
    if (frame % 8 == 0 && held)
      audio_Call(42, 240, 0, 5, 110);
  }
  else if (f < 0.2f)
  {
    shown = frame % 16 < 9;
    if (frame % 16 == 0 && held)
      audio_Call(42, 255, 0, 5, 110);
  }
  else if (f < 0.33f)
  {
  }
  else if (f < 0.66f)
    red = 0.65f, green = 1.0f;
  else
    red = 0.2f, green = 1.0f, blue = 0.2f;
  if (shown)
  {
    mesh3d_SetSpriteColor(red, green, blue, a, 0);
    Sprite(hud_Art.gaugeLamp, 0, s.lamp[0] + ox, s.lamp[1] + oy);
  }
}

void DrawElements()
{
  if (!hud_State.elementsVisible)
    return;
  if (!TwoPlayerRace())
    hud_DrawRadarPanel(hud_State.tint);
  DrawSpeedometer();
  DrawBoostGauge();
}
} // namespace

// The dial is quadratic: the target lies 178.7345 * s * s / 275 below rest, so s = 137.5 moves the
// needle about 12288, a quarter of the 49152 sweep at 275. The sine adds a tremble of up to 1/160
// of the speed, and a step is limited to 1072 per call.
int32_t hud_StepSpeedNeedle(int32_t stored, float speed, uint32_t frame)
{
  float s = 0.85f * speed;
  s += 0.00625f * s * math_Sin(static_cast<int32_t>(4500u * frame));
  // A NaN is the one value unequal to itself; it is sent to zero before the conversion to an
  // integer, which would be undefined for it.
  s = s < 0.0f || !(s == s) ? 0.0f : (s > 275.0f ? 275.0f : s);
  const int32_t target = SPEED_REST - static_cast<int32_t>(178.7345f * (0.0036363637f * s) * s);
  return StepToward(stored, target, 1072);
}

// Linear, unlike the speed dial: 10000 swings the needle 15384 above rest. Negative input is
// mirrored to positive, NaN counts as zero, and the limit of 9230 lets a full swing finish in two
// calls.
int32_t hud_StepEngineNeedle(int32_t stored, float engine, uint32_t frame)
{
  float e = engine;
  e += 0.014285714f * e * math_Sin(static_cast<int32_t>(10000u * frame));
  if (!(e == e))
    e = 0.0f;
  if (e > 10000.0f)
    e = 10000.0f;
  if (e < 0.0f)
  {
    e = -e;
    if (e > 10000.0f)
      e = 10000.0f;
  }
  const int32_t target = ENGINE_REST + static_cast<int32_t>(1.5384f * e);
  return StepToward(stored, target, 9230);
}

int32_t hud_StepBoostNeedle(int32_t stored, float seconds)
{
  // An empty store, or a NaN, snaps the needle to rest without easing.
  if (!(seconds > 0.0f))
    return BOOST_REST;
  const float f = seconds / 18.0f < 1.0f ? seconds / 18.0f : 1.0f;
  // A full 18 s gives 16384 - 31858 = -15474, and 9 s gives 455. Capping the fraction at 1 keeps
  // the target within 16 bits.
  const auto target = static_cast<int16_t>(static_cast<int32_t>(16384.0f - 31858.0f * f));
  return math_LerpAngle(stored, target, 0.15f);
}

int hud_Init()
{
  std::memset(&hud_Art, 0, sizeof(hud_Art));
  for (int i = 0; i < 4; ++i)
  {
    ScreenVertex& v = s_quad[i];
    std::memset(&v, 0, sizeof(v));
    v.r = v.g = v.b = kBackdrop[i].grey;
    v.ooz = 1.0f;
    v.a = 255.0f;
    v.oow = 1.0f;
    v.s0 = v.s1 = kBackdrop[i].u;
    v.t0 = v.t1 = kBackdrop[i].v;
  }
  nvram_LoadBestTimes(&hud_State.bestCheckpoint[0][0]);
  hudRacePhase = HUD_IDLE;
  hud_State.startCheck = 6;
  hud_State.classified = 0;
  return 1;
}

void hud_Load()
{
  // Taken before the first load, so that a failure can release everything loaded since in one
  // call.
  const ObjectMark mark = obsys_GetMark();
  HudArt& art = hud_Art;
  art = HudArt{};
  bool ok = (art.backdrop = static_cast<TmuTexture*>(obsys_Load("THWHUD_BL20"))) != nullptr;
  if (ok)
  {
    const ObsysLoadPair sprites[] = {{reinterpret_cast<void**>(&art.speedoFace), "GHWSPDMFRH0"},
                                     {reinterpret_cast<void**>(&art.speedNeedle), "GHWSPDMNDH0"},
                                     {reinterpret_cast<void**>(&art.engineNeedle), "GHWSPDMNDH1"},
                                     {reinterpret_cast<void**>(&art.gaugeFace), "GHWBOOSFRH1"},
                                     {reinterpret_cast<void**>(&art.gaugeDial), "GHWBOOSDLH0"},
                                     {reinterpret_cast<void**>(&art.gaugeNeedle), "GHWBOOSNDH0"},
                                     {reinterpret_cast<void**>(&art.gaugeLamp), "GHWBOOSLTH0"},
                                     {nullptr, nullptr}};
    // The list ends at the null pair, and -1 is the result for a complete load.
    ok = obsys_LoadList(sprites) == -1;
  }
  if (ok)
  {
    hud_LoadRadar();
    hud_LoadMessageArt();
    if (game_Adjustments[2] != 0)
    {
      art.backdropPixels = obsys_LoadRaw("THWHUD_BL21", nullptr, nullptr);
      ok = art.backdropPixels != nullptr;
      if (ok)
        tex_SetSource(art.backdrop, art.backdropPixels);
    }
  }
  if (!ok)
  {
    std::printf("HUD: textures could not load, turning the hud off!\n");
    hud_UnloadRadar(); // its map and textures go with the release
    obsys_Release(mark);
    // The released memory held the art, so the pointers must be forgotten as well.
    art = HudArt{};
    // The release took the message art loaded before the failure with it: font 4 and the
    // digits must not be drawn from the freed memory.
    text_MarkFontUnloaded(4);
    hud_Messages.digitsLoaded = 0;
  }
  hud_State.hudOn = ok ? 1 : 0;
}

void hud_Reset()
{
  HudState& s = hud_State;
  hud_ResetTiming();
  // Differs from any normal brightness, so the next hud_Update is forced to work the tint out
  // again.
  s.brightness = -1.0f;
  s.engineNeedle = ENGINE_REST;
  s.speedNeedle[0] = s.speedNeedle[1] = SPEED_REST;
  s.boostNeedle[0] = s.boostNeedle[1] = BOOST_REST;
  s.phaseTimer = 0.0f;
  s.shakeX = s.shakeY = 0.0f;
  s.base[0] = s.base[1] = s.base[2] = 1.0f;
  s.tint[0] = s.tint[1] = s.tint[2] = s.tint[3] = 1.0f;
  s.tint[4] = 0.0f;
  s.fade = 1.0f;
  s.startCheck = 6;
  s.classified = 0;
  s.lastPlace = NO_PLACE;
  s.countdownStage = s.timeUpStage = s.finishStage = s.humanFinished = 0;
  s.elementsVisible = 1;
  Layout(0.0f, 0.0f);
  hud_InitFlashes();
  hudRacePhase = HUD_IDLE;
}

int hud_SetPhase(int32_t phase)
{
  hudRacePhase = phase;
  return 1;
}

int32_t hud_Update(float dx, float dy, float brightness)
{
  HudState& s = hud_State;
  if (dx != s.shakeX || dy != s.shakeY)
  {
    s.shakeX = dx;
    s.shakeY = dy;
    Layout(dx, dy);
  }
  hud_UpdateRadar(dx, dy);
  if (brightness != s.brightness)
  {
    s.brightness = brightness;
    for (int i = 0; i < 3; ++i)
      s.tint[i] = s.base[i] * brightness;
  }
  TickBoosts();
  switch (hudRacePhase)
  {
  case HUD_IDLE:
    // Once the fade is down this branch repeats on each idle frame, holding the timers at zero and
    // the messages cleared.
    if (gameloop_FrameCounter > 1)
    {
      s.fade -= 0.04f;
      if (s.fade < 0.0f)
      {
        s.fade = 0.0f;
        s.countdownStage = 0;
        s.phaseTimer = s.messageTimer = 0.0f;
        hud_ClearMessages();
      }
    }
    break;
  case HUD_INTRO:
    Intro();
    break;
  case HUD_COUNTDOWN:
    Countdown();
    break;
  case HUD_START:
    Start();
    break;
  case HUD_RACING:
    Racing();
    break;
  case HUD_END_FADE:
    EndFade();
    break;
  case HUD_RESULTS:
    return Results();
  default:
    break;
  }
  return HUD_RACE_RUNS;
}

void hud_Draw()
{
  HudState& s = hud_State;
  if (!s.hudOn)
    return;
  const bool two = TwoPlayerRace();
  if (!two)
  {
    // The viewed boat's lighting tints the panel. The colour indices run backwards, litColor[2]
    // feeding red; 0.045 is added and the sum capped at 1. Without an object the tint is white.
    const WorldOb* ob = Current()->worldOb.get();
    const float* c = ob ? ob->litColor : nullptr;
    s.base[0] = c ? std::fmin(1.0f, c[2] + 0.045f) : 1.0f;
    s.base[1] = c ? std::fmin(1.0f, c[1] + 0.045f) : 1.0f;
    s.base[2] = c ? std::fmin(1.0f, c[0] + 0.045f) : 1.0f;
    s.tint[4] = c ? c[3] : 0.0f;
  }
  else
  {
    s.base[0] = s.base[1] = s.base[2] = 1.0f;
    s.tint[4] = 0.0f;
  }
  for (int i = 0; i < 3; ++i)
    s.tint[i] = s.base[i];
  // The tint was just replaced by unscaled base colours, so the stored brightness is invalidated
  // to make hud_Update scale them again.
  s.brightness = -1.0f;

  rstate_Push();
  rstate_Reset();
  uint32_t saved[9];
  mesh3d_SaveColorState(saved);
  const int depth = gfx_SetDepthMode(3);
  switch (hudRacePhase)
  {
  case HUD_IDLE:
    glare_DrawOverlay();
    gfx_DrawScreenFade(0, s.fade);
    break;
  case HUD_INTRO:
    DrawElements();
    glare_DrawOverlay();
    gfx_DrawScreenFade(0, s.fade);
    break;
  case HUD_COUNTDOWN:
  case HUD_START:
  case HUD_RACING:
    DrawElements();
    glare_DrawOverlay();
    break;
  case HUD_END_FADE:
    DrawElements();
    glare_DrawOverlay();
    // Two-player races skip both this fade and the clear in the results phase.
    if (!two)
      gfx_DrawScreenFade(0, s.fade);
    break;
  case HUD_RESULTS:
    if (!two)
      gfx_ClearScreenNow();
    break;
  default:
    break;
  }
  // Messages are drawn after the fade so that it does not cover them. The range test keeps an
  // unknown phase value from drawing any.
  if (s.elementsVisible && hudRacePhase >= HUD_IDLE && hudRacePhase <= HUD_RESULTS)
    hud_DrawMessages(s.shakeX, s.shakeY + (two ? 10.0f : 0.0f), s.messageTimer);
  gfx_SetDepthMode(depth);
  rstate_Pop(1);
  mesh3d_RestoreColorState(saved);
  mesh3d_SetSpriteColor(1, 1, 1, 1, 0);
}
