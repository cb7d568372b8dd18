// mtap.h -- the main processor's multitap library: a multitap's port opened and closed, and
// whether one is attached.
//
// Serves sceMtapGetConnection and the multitap calls below. Ports 0-1 (the console's
// controller ports 1 and 2); an open multitap port makes slots 1-3 of pad.h reachable.
#pragma once

#include "console/hw/pads.h"

namespace console::ee
{
class MtapLibrary
{
public:
  explicit MtapLibrary(hw::Pads& pads);

  int Init();                  // 1
  int PortOpen(int port);      // 1 opened (whether or not a multitap is attached), 0 refused
  int PortClose(int port);     // 1 closed, 0 not open
  int GetConnection(int port); // 1 a multitap is attached, 0 none (or an invalid port)

private:
  hw::Pads& m_pads;
  bool m_initialised = false;
};

// The process-wide library over hw::ProcessPads().
MtapLibrary& ProcessMtapLibrary();

int MtapInit();
int MtapPortOpen(int port);
int MtapPortClose(int port);
} // namespace console::ee

// 1 when a multitap is attached to the port, else 0.
extern "C" int sceMtapGetConnection(int port);
