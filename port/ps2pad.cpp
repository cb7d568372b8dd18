// ps2pad.cpp -- the pad manager: port state machine, multitap mapping, port 1's edges and stick,
// vibration.
#include "port/ps2pad.h"

#include <cstdio>
#include <cstring>

#include "console/ee/kernel.h"
#include "console/ee/mtap.h"
#include "console/ee/pad.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"

PadPort g_padPorts[PAD_RECORDS];
int g_padMultitapConnected = 0;
int g_padMultitapMode = 0;

namespace
{
namespace ee = console::ee;

// The pad library transfers each port's data into its own aligned area.
alignas(64) uint8_t s_dmaAreas[PAD_RECORDS][ee::PAD_AREA_SIZE];
// The records polled each frame: the car racer's four players (ports 3 and 4 on a multitap's
// slots), the others' two.
constexpr int POLLED = PORT_PROGRAM == PORT_PROGRAM_KESH ? PAD_RECORDS : 2;
int s_ready[PAD_RECORDS];

uint32_t s_buttons = 0;
uint32_t s_prevButtons = 0;
int s_stickX = 0;
int s_stickY = 0;
int s_prevStickX = 0;
int s_prevStickY = 0;

int s_lastState = 0;
void (*s_idleHook)() = nullptr;
int s_vibrationEnabled = 1;

#if PORT_PROGRAM != PORT_PROGRAM_HUB
float s_lastSeconds = 0.0f;

// Per record: the buttons of the last read, those let go at this one, and the sticks.
struct PadEdges
{
  uint32_t lastButtons;
  uint32_t released;
  uint32_t pressed;
  uint8_t leftX, leftY, prevLeftX, prevLeftY, rightY;
};
PadEdges s_edges[PAD_RECORDS];
int s_portCheck = 1;

void ClearEdges(PadEdges& e)
{
  e = {};
  e.leftX = e.leftY = e.prevLeftX = e.prevLeftY = e.rightY = 128;
}

// After the record's read: the release mask and the stick bytes, or a cleared record while it
// has no controller.
void TrackEdges(int index)
{
  const PadPort& pad = g_padPorts[index];
  PadEdges& e = s_edges[index];
  if (pad.removed)
  {
    ClearEdges(e);
    return;
  }
  e.released = e.lastButtons & ~pad.buttons;
  e.pressed = pad.buttons & ~e.lastButtons;
  e.lastButtons = pad.buttons;
  e.prevLeftX = e.leftX;
  e.prevLeftY = e.leftY;
  e.leftX = pad.readBuffer[6];
  e.leftY = pad.readBuffer[7];
  e.rightY = pad.readBuffer[5];
}
#endif

void RestartIdle()
{
  if (s_idleHook)
    s_idleHook();
}

void MapRecords(bool multitap)
{
  for (int k = 0; k < PAD_RECORDS; k++)
  {
    g_padPorts[k].port = multitap ? 0 : k;
    g_padPorts[k].slot = multitap ? k : 0;
  }
}

void CloseAll()
{
  for (int k = 0; k < PAD_RECORDS; k++)
    padClose(k);
}

// A controller on port 1 has just become stable: follow a multitap that came or went. True
// when the records were re-mapped, which ends the pass.
bool CheckMultitap()
{
  if (g_padMultitapMode)
  {
    if (sceMtapGetConnection(0))
      return false;
    g_padMultitapMode = 0;
    CloseAll();
    ee::MtapPortClose(0);
    MapRecords(false);
    return true;
  }
  ee::MtapPortOpen(0);
  if (sceMtapGetConnection(0))
  {
    g_padMultitapMode = 1;
    CloseAll();
    MapRecords(true);
    return true;
  }
  ee::MtapPortClose(0);
  return false;
}

#if PORT_PROGRAM != PORT_PROGRAM_HUB
// True when the index is done for this frame (the alignment was just accepted).
bool DriveActuators(PadPort& pad, float elapsed)
{
  if (!pad.actuatorsReady)
  {
    static const uint8_t align[ee::PAD_ACTUATORS] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    if (ee::PadSetActAlign(pad.port, pad.slot, align) == 1)
    {
      pad.actuatorsReady = 1;
      return true;
    }
    return false;
  }
  uint8_t direct[ee::PAD_ACTUATORS] = {};
  if (pad.vibrationTime > 0.0f)
  {
    direct[0] = direct[1] = static_cast<uint8_t>(pad.vibrationLevel);
    pad.vibrationTime -= elapsed;
  }
  ee::PadSetActDirect(pad.port, pad.slot, direct);
  return false;
}
#endif
} // namespace

void padInit()
{
  g_padMultitapMode = 0;
  for (int k = 0; k < PAD_RECORDS; k++)
  {
    PadPort& pad = g_padPorts[k];
    pad.opened = 0;
    pad.actuatorsReady = 0;
    std::memset(pad.reserved, 0, sizeof(pad.reserved));
    pad.port = k;
    pad.slot = 0;
    // The frame a controller becomes stable takes its values from this buffer before the first
    // read: start it as a controller at rest, so that frame holds no button and no stick step.
    std::memset(pad.readBuffer, 0xFF, 4);
    std::memset(pad.readBuffer + 4, 0x80, 4);
  }
  ee::PadInit(0);
  ee::MtapInit();
  for (int& ready : s_ready)
    ready = 0;
#if PORT_PROGRAM != PORT_PROGRAM_HUB
  for (PadEdges& e : s_edges)
    ClearEdges(e);
#endif
}

void padUpdatePorts()
{
#if PORT_PROGRAM != PORT_PROGRAM_HUB
  const float now = ps2GetSeconds();
  const float elapsed = now - s_lastSeconds;
  s_lastSeconds = now;
#endif
  for (int index = 0; index < POLLED; index++)
  {
    PadPort& pad = g_padPorts[index];
    s_ready[index] = 0;
    if (!pad.opened)
    {
      if (pad.port >= 2)
        continue;
      if (ee::PadPortOpen(pad.port, pad.slot, s_dmaAreas[index]) != 1)
        continue;
      pad.opened = 1;
      pad.removed = 1;
    }
    int state;
    while ((state = ee::PadGetState(pad.port, pad.slot)) == PAD_STATE_BUSY)
    {
    }
    if (state == PAD_STATE_NONE)
      pad.removed = 1;
    if (state != PAD_STATE_STABLE)
      continue;
    if (!pad.removed)
    {
      if (ee::PadRead(pad.port, pad.slot, pad.readBuffer) > 0)
        pad.buttons = ~(static_cast<uint32_t>(pad.readBuffer[2]) << 8 | pad.readBuffer[3]) & 0xFFFF;
      else
        pad.buttons = 0;
    }
    else
    {
      pad.removed = 0;
      if (index == 0 && CheckMultitap())
        break;
    }
#if PORT_PROGRAM != PORT_PROGRAM_HUB
    if (DriveActuators(pad, elapsed))
      continue;
#endif
    if (ee::PadCurrentId(pad.port, pad.slot) == ee::PAD_ID_DIGITAL)
      ee::PadSetMainMode(pad.port, pad.slot, 1, 3);
    s_ready[index] = 1;
  }
  g_padMultitapConnected = sceMtapGetConnection(0);
#if PORT_PROGRAM != PORT_PROGRAM_HUB
  for (int index = 0; index < POLLED; index++)
    TrackEdges(index);
#endif
}

void padRead()
{
  padUpdatePorts();
  if (!s_ready[0])
    return;
  const PadPort& pad = g_padPorts[0];
  const uint32_t buttons = pad.buttons;
  const int x = pad.readBuffer[6] - 128;
  const int y = pad.readBuffer[7] - 128;
  ps2CheatUpdate(s_buttons, buttons);
  s_prevStickY = s_stickY;
  s_prevStickX = s_stickX;
  s_prevButtons = s_buttons;
  s_stickX = x;
  s_stickY = y;
  s_buttons = buttons;
  if (buttons)
    RestartIdle();
}

int padIsRemoved(int index)
{
  return g_padPorts[index].removed;
}

int padWasReleased(int /*index*/, uint32_t mask)
{
  return (s_prevButtons & mask) && !(s_buttons & mask) ? 1 : 0;
}

int padStickStep(int /*index*/)
{
  int step = 0;
  if (s_prevStickY < 101 && s_stickY >= 101)
    step = -1;
  else if (s_prevStickY >= -100 && s_stickY < -100)
    step = 1;
  if (step)
    RestartIdle();
  return step;
}

int padClose(int index)
{
  PadPort& pad = g_padPorts[index];
  if (!pad.opened)
    return 1;
  std::printf("Closing pad %d (%d/%d)", index, pad.port, pad.slot);
  if (ee::PadPortClose(pad.port, pad.slot) != 1)
  {
    std::printf("Close failed!");
    return 0;
  }
  pad.opened = 0;
  pad.actuatorsReady = 0;
  return 1;
}

#if PORT_PROGRAM != PORT_PROGRAM_KESH
void padWaitReady()
{
  for (int tries = 0; tries < 60; tries++)
  {
    padUpdatePorts();
    gsPktBeginFrame(1);
    s_lastState = ee::PadGetState(g_padPorts[0].port, g_padPorts[0].slot);
    if (s_lastState == PAD_STATE_NONE || s_lastState == PAD_STATE_STABLE)
      break;
    ee::WaitVBlankStart();
  }
  padUpdatePorts();
}
#endif

int padGetLastState()
{
  return s_lastState;
}

uint32_t padGetButtons()
{
  return s_buttons;
}
uint32_t padGetPrevButtons()
{
  return s_prevButtons;
}
int padGetStickX()
{
  return s_stickX;
}
int padGetStickY()
{
  return s_stickY;
}

void padSetIdleHook(void (*hook)())
{
  s_idleHook = hook;
}

void padq_SetVibrationEnabled(int enabled)
{
  s_vibrationEnabled = enabled;
}

int padq_VibrationEnabled()
{
  return s_vibrationEnabled;
}

void padq_Vibrate(int port, int strength)
{
  PadPort& pad = g_padPorts[port];
  if (!s_vibrationEnabled || pad.removed || pad.vibrationTime > 0.0f)
    return;
  pad.vibrationTime = 0.5f;
  pad.vibrationLevel = static_cast<uint8_t>(strength);
}

void padq_StopVibration(int port)
{
  if (!s_vibrationEnabled)
    return;
  g_padPorts[port].vibrationTime = 0.0f;
  g_padPorts[port].vibrationLevel = 0;
}

#if PORT_PROGRAM != PORT_PROGRAM_HUB
uint32_t padGetReleaseMask(int index)
{
  return index >= 0 && index < PAD_RECORDS ? s_edges[index].released : 0;
}

uint32_t padGetPressMask(int index)
{
  return index >= 0 && index < PAD_RECORDS ? s_edges[index].pressed : 0;
}

uint32_t padGetHeld(int index)
{
  return index >= 0 && index < PAD_RECORDS ? s_edges[index].lastButtons : 0;
}

void padGetSticks(int index, uint8_t* leftX, uint8_t* leftY, uint8_t* prevLeftX, uint8_t* prevLeftY,
                  uint8_t* rightY)
{
  static PadEdges centred = []
  {
    PadEdges e;
    ClearEdges(e);
    return e;
  }();
  const PadEdges& e = index >= 0 && index < PAD_RECORDS ? s_edges[index] : centred;
  *leftX = e.leftX;
  *leftY = e.leftY;
  *prevLeftX = e.prevLeftX;
  *prevLeftY = e.prevLeftY;
  *rightY = e.rightY;
}

int padIsMissing(int index)
{
  if (index < 0 || index >= PAD_RECORDS)
    return 1;
  return !g_padPorts[index].opened || g_padPorts[index].removed ? 1 : 0;
}

void padq_SetPortCheck(int on)
{
  s_portCheck = on ? 1 : 0;
}

int padq_PortCheck()
{
  return s_portCheck;
}
#endif
