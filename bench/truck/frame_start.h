// frame_start.h -- what the truck racer's frame benches share: a world booted as the demo
// archive, the engine started and the draw path set up as the game's start-up leaves it, and a
// packet sent and waited for through VIF1, the microprogram and the GS.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "port/dmaPkt.h"
#include "port/ps2Helper.h"
#include "port/texture.h"
#include "tests/support/truck/truck_disc.h"
#include "tests/support/truck/truck_main.h"
#include "tools/mktruckdata/truck_world.h"
#include "truck/engine/gfx.h"
#include "truck/engine/ps2disp.h"
#include "truck/engine/ps2mesh.h"
#include "truck/engine/r2.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/vu1prog.h"

namespace truck_bench
{
using Clock = std::chrono::steady_clock;

// The world's files booted as the archive NAME, the engine started, "gd3.r2" opened and the
// 640 x 448 draw path ready; false when any of it fails.
inline bool StartDrawing(const char* name, const std::vector<truckworld::Entry>& world,
                         std::vector<mkgdf::Input>& files)
{
  std::string error;
  if (!truckworld::Files(world, &files, &error) || !truck_support::BootArchive(name, files) ||
      truck_support::StartEngine() != 1 || r2_Open("gd3.r2") != 0)
    return false;
  GSettings.width = 640;
  GSettings.height = 448;
  texInit();
  dmaPktInit();
  vu1_LoadMicrocode();
  ps2disp_SetBuffers(640, 448);
  ps2mesh_Init();
  tex_Init();
  gfx_SetProjection(16384, 100000.0f);
  return true;
}

inline double Ms(Clock::duration d)
{
  return std::chrono::duration<double, std::milli>(d).count();
}

// Sends the ready packet and waits until VIF1, the microprogram and the GS are done with it.
inline Clock::duration Send()
{
  const auto t = Clock::now();
  dmaPktKick();
  console::ee::DmaWait(console::ee::DMA_VIF1);
  sceGsSyncPath(0, 0);
  return Clock::now() - t;
}
} // namespace truck_bench
