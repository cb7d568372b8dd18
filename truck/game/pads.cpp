// pads.cpp -- the pad reader over the port layer's pad records.
#include "truck/game/pads.h"

#include "car/profiles/mcsave.h"
#include "port/ps2pad.h"
#include "truck/game/game.h"

// Turns the raw state of two controller ports into held, pressed and released event bits and stick
// positions from 0 to just under 1. pads_Read must run once a frame before the queries, because
// edges and flicks compare this frame with the last. The menu and stick queries return 0 while
// this switch is off; pads_Read, pads_TakeStep and pads_Connected ignore it.
int Pads_bMenuInput = 1;

namespace
{
PadsPort s_ports[2] = {};
int s_step = 0;

struct BitMap
{
  uint32_t event, raw;
};
constexpr BitMap MAP[] = {
    {PADS_START, 0x800}, {PADS_CROSS, 0x40},   {PADS_TRIANGLE, 0x10}, {PADS_SQUARE, 0x80},
    {PADS_LEFT, 0x8000}, {PADS_RIGHT, 0x2000}, {PADS_UP, 0x1000},     {PADS_DOWN, 0x4000},
    {PADS_R1, 0x8},      {PADS_L1, 0x4},       {PADS_CIRCLE, 0x20},   {PADS_R2, 0x2},
    {PADS_L2, 0x1},      {PADS_SELECT, 0x100},
};

// Reports a flick only in the frame the stick crosses a threshold, so holding it does not repeat.
// A stick byte up to 51 is below 0.2 and one from 205 is above 0.8.
int Flick(float now, float before)
{
  if (now < 0.2f && before > 0.2f)
    return -1;
  if (now > 0.8f && before < 0.8f)
    return 1;
  return 0;
}

// The connection test matters because pads_Read zeroes stickX on an absent pad, which would
// otherwise read as full left.
bool Live(int pad)
{
  return Pads_bMenuInput && pad >= 0 && pad < 2 && s_ports[pad].connected;
}
} // namespace

uint32_t pads_EventBits(uint32_t raw)
{
  uint32_t bits = 0;
  for (const BitMap& m : MAP)
    if (raw & m.raw)
      bits |= m.event;
  return bits;
}

void pads_Read()
{
  mcRefreshStatus();
  padUpdatePorts();
  for (int p = 0; p < 2; ++p)
  {
    PadsPort& s = s_ports[p];
    // The old values must be saved before the lines below clear them, or no edge could be found.
    s.previousStickX = s.stickX;
    s.previousStickY = s.stickY;
    s.previousHeld = s.held;
    s.previousDirectionHeld = s.directionHeld;
    s.stickX = s.driveAxis = 0.0f;
    s.directionHeld = s.held = 0;
    const PadPort& port = g_padPorts[p];
    s.connected = port.opened && !port.removed;
    if (!s.connected)
    {
      // A press caught at the pull would otherwise repeat every frame the pad is away.
      s.lastButtons = 0;
      s.pressed = s.released = 0;
      continue;
    }
    const uint32_t raw = port.buttons;
    uint8_t data[32];
    for (int i = 0; i < 32; ++i)
      data[i] = port.readBuffer[i];
    s.stickX = static_cast<float>(data[6]) / 256.0f;
    // The vertical bytes are subtracted from 255, which reverses their direction: byte 0 becomes
    // about 0.996 and byte 255 becomes 0. The pause menu takes the drive axis from the same byte
    // as stickY.
    s.driveAxis = static_cast<float>(255 - (Game_bPauseMenu ? data[7] : data[5])) / 256.0f;
    s.stickY = static_cast<float>(255 - data[7]) / 256.0f;
    s.held = pads_EventBits(raw);
    s.directionHeld = s.held & (PADS_UP | PADS_DOWN);
    // Compares the whole button word, so holding left steps once, but pressing cross while left is
    // held (0x8000 to 0x8040) steps again. Right overrides left, and the second port overrides the
    // first.
    if ((s.held & PADS_LEFT) && raw != s.lastButtons)
      s_step = -1;
    if ((s.held & PADS_RIGHT) && raw != s.lastButtons)
      s_step = 1;
    s.pressed = s.held & ~s.previousHeld;
    s.released = s.previousHeld & ~s.held;
    s.lastButtons = raw;
  }
}

const PadsPort& pads_Port(int port)
{
  // Masking keeps the index within the array: port 2 gives port 0.
  return s_ports[port & 1];
}

int pads_TakeStep()
{
  // Taking the step clears it, so a second caller gets 0 until pads_Read sets another. An untaken
  // step waits across frames.
  const int step = s_step;
  s_step = 0;
  return step;
}

void pads_EnableMenuInput()
{
  Pads_bMenuInput = 1;
}

void pads_DisableMenuInput()
{
  Pads_bMenuInput = 0;
}

int pads_MenuStart()
{
  return Pads_bMenuInput && (s_ports[0].pressed & (PADS_START | PADS_R1)) ? 1 : 0;
}

int pads_MenuAcceptBack()
{
  if (!Pads_bMenuInput)
    return 0;
  // Cross wins when both buttons go down in the same frame.
  if (s_ports[0].pressed & PADS_CROSS)
    return 1;
  return (s_ports[0].pressed & PADS_TRIANGLE) ? 2 : 0;
}

int pads_MenuLeftRight()
{
  if (!Pads_bMenuInput)
    return 0;
  if (s_ports[0].pressed & PADS_LEFT)
    return -1;
  return (s_ports[0].pressed & PADS_RIGHT) ? 1 : 0;
}

int pads_MenuUpDown()
{
  if (!Pads_bMenuInput)
    return 0;
  if (s_ports[0].pressed & PADS_UP)
    return -1;
  return (s_ports[0].pressed & PADS_DOWN) ? 1 : 0;
}

int pads_MenuTriangle()
{
  return Pads_bMenuInput && (s_ports[0].pressed & PADS_TRIANGLE) ? 1 : 0;
}

int pads_OptionsHeld()
{
  return Pads_bMenuInput && (s_ports[0].held & PADS_SQUARE) ? 1 : 0;
}

int pads_StartOrCrossHeld()
{
  if (!Pads_bMenuInput)
    return 0;
  // Unlike the other menu button queries, this accepts either port.
  const uint32_t both = s_ports[0].held | s_ports[1].held;
  return (both & (PADS_START | PADS_CROSS)) ? 1 : 0;
}

int pads_DriveAxisSign(int pad)
{
  if (!Live(pad))
    return 0;
  const float a = s_ports[pad].driveAxis;
  return a < 0.2f ? -1 : (a > 0.8f ? 1 : 0);
}

int pads_StickUpDown(int pad)
{
  if (!Live(pad))
    return 0;
  // Low stickY gives 1 here, while pads_StickFlickUpDown gives -1 for a flick to the same end.
  const float y = s_ports[pad].stickY;
  return y < 0.2f ? 1 : (y > 0.8f ? -1 : 0);
}

int pads_StickLeftRight(int pad)
{
  if (!Live(pad))
    return 0;
  const float x = s_ports[pad].stickX;
  return x < 0.2f ? -1 : (x > 0.8f ? 1 : 0);
}

int pads_StickFlickLeftRight(int pad)
{
  if (!Live(pad))
    return 0;
  return Flick(s_ports[pad].stickX, s_ports[pad].previousStickX);
}

int pads_StickFlickUpDown(int pad)
{
  // Needs no connection test: pads_Read leaves stickY alone on an absent pad, so the current and
  // previous values match and no flick results.
  if (!Pads_bMenuInput || pad < 0 || pad > 1)
    return 0;
  return Flick(s_ports[pad].stickY, s_ports[pad].previousStickY);
}

int pads_Connected()
{
  // With both pads connected the result is 48.
  return (s_ports[0].connected ? 16 : 0) | (s_ports[1].connected ? 32 : 0);
}
