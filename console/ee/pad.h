// pad.h -- the main processor's pad library: ports opened with their transfer areas, states,
// reads of the DualShock 2 data, controller modes, pressure mode and actuators.
//
// Serves scePadEnd and the pad calls below. Ports are 0-1, slots 0-3 (slots 1-3 through a
// multitap, mtap.h). A PadLibrary drives one hw::Pads; programs use the process-wide one
// through the free functions, tests make their own.
#pragma once

#include "console/hw/pads.h"

#include <cstdint>
#include <functional>

namespace console::ee
{
using hw::PAD_ACTUATORS;
using hw::PAD_AREA_ALIGN;
using hw::PAD_AREA_SIZE;
using hw::PAD_DATA_SIZE;
using hw::PAD_ID_ANALOG;
using hw::PAD_ID_DIGITAL;
using hw::PAD_STATE_DISCONN;
using hw::PAD_STATE_EXECCMD;
using hw::PAD_STATE_FINDCTP1;
using hw::PAD_STATE_FINDPAD;
using hw::PAD_STATE_STABLE;

class PadLibrary
{
public:
  // poll runs while a state query finds a command still running, so that time can pass for a
  // caller that loops on the state (the process-wide library polls the kernel's clock).
  PadLibrary(hw::Pads& pads, std::function<void()> poll);

  int Init(int mode); // 1
  int End();          // closes every port; 1
  // area: PAD_AREA_SIZE bytes of main memory (or the program's static data), PAD_AREA_ALIGN
  // aligned, that the port's data is transferred into each field. 1 opened, 0 refused.
  int PortOpen(int port, int slot, void* area);
  int PortClose(int port, int slot); // 1 closed, 0 not open
  int GetState(int port, int slot);  // PAD_STATE_*
  // Copies the port's PAD_DATA_SIZE bytes of data; PAD_DATA_SIZE, or 0 when nothing answers.
  int Read(int port, int slot, uint8_t* data);
  int CurrentId(int port, int slot); // PAD_ID_DIGITAL, PAD_ID_ANALOG, 0 when nothing answers
  // Main mode 1 analog, 0 digital; lock 3 locks the mode. 1 accepted, 0 refused (the pad is
  // not stable). The pad is busy (PAD_STATE_EXECCMD) for a few fields after each command.
  int SetMainMode(int port, int slot, int mode, int lock);
  int EnterPressMode(int port, int slot); // analog mode only
  int ExitPressMode(int port, int slot);
  // align[i]: the actuator direct byte i drives (0 small motor, 1 large motor, 0xFF none).
  int SetActAlign(int port, int slot, const uint8_t* align);
  // The six direct bytes, sent each frame; recorded and passed to the host's rumble.
  int SetActDirect(int port, int slot, const uint8_t* data);

private:
  bool Check(const char* call, int port, int slot) const;

  hw::Pads& m_pads;
  std::function<void()> m_poll;
  bool m_initialised = false;
};

// The process-wide library over hw::ProcessPads(). Its first use installs the field hook that
// feeds the pads, multitaps and cards from the host's input once per vertical blank.
PadLibrary& ProcessPadLibrary();

// The calls programs make, on the process-wide library.
int PadInit(int mode);
int PadPortOpen(int port, int slot, void* area);
int PadPortClose(int port, int slot);
int PadGetState(int port, int slot);
int PadRead(int port, int slot, uint8_t* data);
int PadCurrentId(int port, int slot);
int PadSetMainMode(int port, int slot, int mode, int lock);
int PadEnterPressMode(int port, int slot);
int PadExitPressMode(int port, int slot);
int PadSetActAlign(int port, int slot, const uint8_t* align);
int PadSetActDirect(int port, int slot, const uint8_t* data);
} // namespace console::ee

// Ends the pad library: every port is closed. 1.
extern "C" int scePadEnd(void);
