// controls.cpp -- pad words, dead zones, button maps, the view latch and the latched edges.
#include "boat/game/controls.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "boat/engine/flow.h"
#include "boat/engine/padio.h"
#include "boat/game/attract.h"
#include "boat/game/coins.h"
#include "boat/game/credits.h"
#include "boat/game/hiscore.h"
#include "boat/game/lamps.h"
#include "boat/game/menu.h"
#include "boat/game/settings.h"
#include "car/portglue/optmenu.h"
#include "car/portglue/padq.h"
#include "car/profiles/mcsave.h"
#include "port/ps2pad.h"

// Turns two pads into per-player game controls in steps that build on each other.
// controls_ReadPadUnlock samples both pads into pad words and fires the start-button handler on
// new presses; controls_ReadPads calls it, then fills the sticks and mapped buttons of players 0
// and 1; controls_LatchPrevious, run after that, derives the press edges that controls_GetPressed
// reports and controls_ConsumePressed removes. The button map and the view button follow
// controls_CurrentPlayer, so the reading loop points it at each player in turn and then puts it
// back.
int32_t controls_CurrentPlayer;
Controls controls_Players[CONTROLS_PLAYERS];
ControlsLatched controls_Latched[2];
ControlsPad controls_Pads[2];

namespace
{
// Held-button bits of the pad library's two button bytes (first byte high).
constexpr uint32_t BTN_L2 = 0x0001;
constexpr uint32_t BTN_R2 = 0x0002;
constexpr uint32_t BTN_L1 = 0x0004;
constexpr uint32_t BTN_R1 = 0x0008;
constexpr uint32_t BTN_TRIANGLE = 0x0010;
constexpr uint32_t BTN_CIRCLE = 0x0020;
constexpr uint32_t BTN_CROSS = 0x0040;
constexpr uint32_t BTN_SQUARE = 0x0080;
constexpr uint32_t BTN_SELECT = 0x0100;
constexpr uint32_t BTN_START = 0x0800;
constexpr uint32_t BTN_UP = 0x1000;
constexpr uint32_t BTN_RIGHT = 0x2000;
constexpr uint32_t BTN_DOWN = 0x4000;
constexpr uint32_t BTN_LEFT = 0x8000;

constexpr float STEER_DEAD = 0.075f;
// This is 1 / (1 - 0.075), so a full deflection of 1 still comes out as 1 once the dead zone is
// taken off; the throttle pair below follows the same rule with 0.175.
constexpr float STEER_SCALE = 1.081081f;
constexpr float THROTTLE_DEAD = 0.175f;
constexpr float THROTTLE_SCALE = 1.212121f;

int32_t s_viewLatch[CONTROLS_PLAYERS];
int32_t s_viewState[CONTROLS_PLAYERS];
int32_t s_exitRequest;

// Subtracts the dead zone before scaling, so the output grows from 0 at the edge instead of
// jumping. Steering 0.5 gives (0.5 - 0.075) * 1.081081, about 0.459; -0.05 gives 0.
float DeadZone(float input, float dead, float scale)
{
  if (input > dead)
    return (input - dead) * scale;
  if (input < -dead)
    return (input + dead) * scale;
  return 0.0f;
}

int Player()
{
  return controls_CurrentPlayer >= 0 && controls_CurrentPlayer < CONTROLS_PLAYERS
             ? controls_CurrentPlayer
             : 0;
}
} // namespace

uint32_t controls_PadWordFromButtons(uint32_t b, int config)
{
  uint32_t word = 0;
  const std::pair<uint32_t, uint32_t> map[] = {
      {BTN_START, PADWORD_START},   {BTN_CROSS, PADWORD_CROSS},   {BTN_TRIANGLE, PADWORD_TRIANGLE},
      {BTN_SELECT, PADWORD_SELECT}, {BTN_SQUARE, PADWORD_SQUARE}, {BTN_LEFT, CONTROLS_LEFT},
      {BTN_RIGHT, CONTROLS_RIGHT},  {BTN_UP, CONTROLS_UP},        {BTN_DOWN, CONTROLS_DOWN},
      {BTN_CIRCLE, PADWORD_CIRCLE}, {BTN_L1, PADWORD_L1}};
  for (auto [button, bit] : map)
    if (b & button)
      word |= bit;
  // In configuration 0, holding L2 hides R1 from the pad word; in the other configurations L2 has
  // no effect here.
  if ((b & BTN_R1) && !(config == 0 && (b & BTN_L2)))
    word |= PADWORD_R1;
  return word;
}

namespace
{
// The start-button interrupt: enabled pad-word bits and the handler (nullptr: none).
uint32_t s_interruptMask = 0;
void (*s_interruptHandler)(uint32_t padWord) = nullptr;

void StartButtonHandler(uint32_t padWord)
{
  // Passing 0 keeps this extra look at the pad word from moving the view latch, which would
  // swallow the press that controls_ReadPads is about to map.
  const uint32_t game = controls_MapButtons(padWord, 0);
  if (game & 0x12)
    credits_OnStartButton();
  if (game & CONTROLS_START)
    std::printf("CONTROLS, THE START BUTTON IS NOT MAPPED TO A FUNCTION!\n");
}

// Newly pressed enabled bits fire the handler with the pad's word, as the cabinet's switch
// interrupts did.
void FireInterrupts()
{
  // Only a rising edge counts: a bit set now, clear in the last read and enabled. The handler gets
  // the whole word, including buttons merely held.
  for (const ControlsPad& pad : controls_Pads)
    if (s_interruptHandler && (pad.word & ~pad.lastWord & s_interruptMask))
      s_interruptHandler(pad.word);
}
} // namespace

void controls_SetButtonInterrupt(int enable, uint32_t gameButtons)
{
  uint32_t bits = 0;
  // Game bit 0x20 is watched as pad-word bit 0x8; the other three keep their value and any further
  // bits are ignored.
  const std::pair<uint32_t, uint32_t> map[] = {{0x2, 0x2}, {0x1, 0x1}, {0x10, 0x10}, {0x20, 0x8}};
  for (auto [game, bit] : map)
    if (gameButtons & game)
      bits |= bit;
  if (enable)
  {
    if (!s_interruptHandler)
    {
      s_interruptHandler = StartButtonHandler;
      s_interruptMask = bits;
    }
    else
    {
      s_interruptMask |= bits;
    }
    return;
  }
  s_interruptMask &= ~bits;
  if (!s_interruptMask)
    s_interruptHandler = nullptr;
}

uint32_t controls_InterruptMask()
{
  return s_interruptHandler ? s_interruptMask : 0;
}

int controls_ReadPadUnlock()
{
  mcRefreshStatus();
  padUpdatePorts();
  for (int p = 0; p < 2; ++p)
  {
    ControlsPad& pad = controls_Pads[p];
    pad.lastWord = pad.word;
    pad.word = 0;
    pad.leftX = pad.leftY = pad.rightY = 0.0f;
    pad.connected = padIsRemoved(p) ? 0 : 1;
    padio_Pads[p].connected = pad.connected;
    if (!pad.connected)
    {
      // A pad pulled out with a button down must not look like a release, which
      // optmenu_GamePadReleased and controls_StartReleased would pass on.
      pad.released = 0;
      padio_Pads[p].buttons = 0;
      continue;
    }
    uint8_t buffer[32];
    std::memcpy(buffer, g_padPorts[p].readBuffer, sizeof(buffer));
    // A centred stick byte of 128 gives 0.5. The vertical axes are turned over, so byte 0, the
    // top, becomes about 0.996 and 255 becomes 0.
    pad.leftX = static_cast<float>(buffer[6]) / 256.0f;
    pad.leftY = static_cast<float>(255 - buffer[7]) / 256.0f;
    pad.rightY = static_cast<float>(255 - buffer[5]) / 256.0f;
    const uint32_t raw = g_padPorts[p].buttons;
    pad.word = controls_PadWordFromButtons(raw, padio_GetActiveConfig(p));
    pad.released = pad.lastWord & ~pad.word;
    pad.lastRaw = raw;
    padio_Pads[p].buttons = pad.word;
    padio_Pads[p].steering = pad.leftX;
    padio_Pads[p].throttle = pad.leftY;
  }
  FireInterrupts();
  return 1;
}

void controls_ReadPads()
{
  controls_ReadPadUnlock();
  const int32_t saved = controls_CurrentPlayer;
  for (int p = 0; p < 2; ++p)
  {
    controls_CurrentPlayer = p;
    Controls& c = controls_Players[p];
    controls_SetSteer(&c, 2.0f * padio_GetAnalog(0) - 1.0f);
    controls_SetThrottle(&c, 2.0f * padio_GetAnalog(1) - 1.0f);
    c.buttons = controls_MapButtons(padio_GetButtons(), 1);
  }
  controls_CurrentPlayer = saved;
  s_exitRequest = 0;
}

void controls_LatchPrevious()
{
  for (int p = 0; p < 2; ++p)
  {
    ControlsLatched& l = controls_Latched[p];
    l.controls = controls_Players[p];
    // Uses the previous call's notHeld, so it must come before the next line. A button first seen
    // down shows in pressed once; on the next call its notHeld bit is clear and pressed drops it.
    l.pressed = l.notHeld & l.controls.buttons;
    l.notHeld = ~l.controls.buttons;
  }
}

void controls_SetSteer(Controls* c, float steering)
{
  c->steerRaw = steering;
  c->steer = DeadZone(steering, STEER_DEAD, STEER_SCALE);
}

void controls_SetThrottle(Controls* c, float throttle)
{
  c->throttleRaw = throttle;
  c->throttle = DeadZone(throttle, THROTTLE_DEAD, THROTTLE_SCALE);
}

void controls_SetSteerThrottle(Controls* c, float steering, float throttle)
{
  controls_SetSteer(c, steering);
  controls_SetThrottle(c, throttle);
}

void controls_Clear(Controls* c)
{
  std::memset(c, 0, sizeof(*c));
}

void controls_Copy(Controls* destination, const Controls* source)
{
  std::memcpy(destination, source, sizeof(*destination));
}

uint32_t controls_MapButtons(uint32_t w, int checkView)
{
  const int config = padio_GetActiveConfig(controls_CurrentPlayer);
  // These pass through unchanged, which needs the pad word and the game's button word to use the
  // same bits for them.
  uint32_t out = w & (PADWORD_START | CONTROLS_LEFT | CONTROLS_RIGHT | CONTROLS_UP | CONTROLS_DOWN);
  if (w & PADWORD_SELECT)
    out |= CONTROLS_ACTION2;
  uint32_t viewMask = 0;
  if (config == 10)
  {
    if (w & PADWORD_CROSS)
      out |= CONTROLS_ACTION1;
    if (w & PADWORD_TRIANGLE)
      out |= CONTROLS_BACK;
    return out;
  }
  if (config == 0)
  {
    out |= w & (PADWORD_CROSS | PADWORD_CIRCLE | PADWORD_R1 | PADWORD_L1);
    viewMask = PADWORD_TRIANGLE;
  }
  else
  {
    if (w & PADWORD_CROSS)
      out |= CONTROLS_ACTION3;
    if (w & PADWORD_CIRCLE)
      out |= CONTROLS_BACK | CONTROLS_ACTION4;
    if (w & PADWORD_R1)
      out |= CONTROLS_ACTION1;
    viewMask = PADWORD_L1;
  }
  if (checkView)
    out |= controls_CheckViewButton(w, viewMask);
  return out;
}

// CONTROLS_VIEW is returned once, on the first read of a press, while the view number moves on
// only at release and wraps 0, 1, 2, 0.
uint32_t controls_CheckViewButton(uint32_t padWord, uint32_t mask)
{
  const int p = Player();
  if (padWord & mask)
  {
    if (!s_viewLatch[p])
    {
      s_viewLatch[p] = 1;
      std::printf("view changed\n");
      if (s_viewState[p] >= 0 && s_viewState[p] <= 2)
        return CONTROLS_VIEW;
    }
    return 0;
  }
  if (s_viewLatch[p])
  {
    s_viewLatch[p] = 0;
    if (++s_viewState[p] > 2)
      s_viewState[p] = 0;
  }
  return 0;
}

int controls_ViewState(int player)
{
  return player >= 0 && player < CONTROLS_PLAYERS ? s_viewState[player] : 0;
}

// The first argument is ignored, so the caller gets every pressed bit and masks the result itself.
uint32_t controls_GetPressed(uint32_t, int player)
{
  return player == 0 || player == 1 ? controls_Latched[player].pressed : 0;
}

void controls_ConsumePressed(uint32_t mask, int player)
{
  if (player != 0 && player != 1)
    return;
  controls_Latched[player].pressed &= ~mask;
  // Clearing notHeld as well stops the next controls_LatchPrevious from reporting the same bits
  // again.
  controls_Latched[player].notHeld &= ~mask;
}

void controls_ConsumePressedP0(uint32_t mask)
{
  controls_ConsumePressed(mask, 0);
}

void controls_ClearPressed()
{
  controls_Latched[0].pressed = 0;
  // With notHeld at 0 the next latch reports nothing; a button already down has to be released and
  // pressed again to count.
  controls_Latched[0].notHeld = 0;
}

void controls_ClearPlayer0()
{
  controls_Clear(&controls_Players[0]);
}

void controls_CopyPlayer0(Controls* destination)
{
  controls_Copy(destination, &controls_Players[0]);
}

// The game's entry (0) of the pad helpers' vibration table.
void controls_SetVibration(float level)
{
  padio_SetVibrationValue(0, level);
}

float controls_GetVibration()
{
  return padio_GetVibrationValue(0);
}

int controls_StickStep(int pad)
{
  // A pad that is not there has its sticks cleared, which would read as held down.
  if (!padq_enabled || (pad != 0 && pad != 1) || !controls_Pads[pad].connected)
    return 0;
  const float y = controls_Pads[pad].rightY;
  // Reports the stick's position, not a change, so it repeats while held: up is 1, down is -1, and
  // a centred 0.496 gives 0.
  return y < 0.2f ? -1 : y > 0.8f ? 1 : 0;
}

// The port options menu reads pad 0's pad word.
uint32_t optmenu_GamePadReleased()
{
  return controls_Pads[0].released;
}

// True on the read where Start or Cross goes up on either pad.
int controls_StartReleased()
{
  if (!padq_enabled)
    return 0;
  constexpr uint32_t mask = PADWORD_START | PADWORD_CROSS;
  return ((controls_Pads[0].released | controls_Pads[1].released) & mask) != 0;
}

void lamp_ResetOff()
{
  lamp_Off(0x3f);
}

int controls_Init()
{
  std::memset(&controls_Latched[0], 0, sizeof(controls_Latched[0]));
  s_exitRequest = 0;
  for (Controls& c : controls_Players)
    controls_Clear(&c);
  lamp_ResetOff();
  // Each player starts at view 0 with the latch open, so the first press of the view button is
  // reported.
  std::memset(s_viewLatch, 0, sizeof(s_viewLatch));
  std::memset(s_viewState, 0, sizeof(s_viewState));
  controls_SetVibration(0.0f);
  return 1;
}

void controls_Shutdown()
{
  s_exitRequest = 0;
}

int controls_ExitRequested()
{
  return s_exitRequest;
}
