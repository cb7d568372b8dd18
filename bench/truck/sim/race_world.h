// race_world.h -- the benches' race on the demo track: the generated world's trucks from a disc
// archive, the demo loop, the road's surfaces gripping, and racers made from set-ups, racer 0
// this unit's human, each at full throttle steering a little.
#pragma once

#include <string>
#include <vector>

#include "tests/support/truck/racer_standin.h"
#include "tests/support/truck/truck_disc.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktruckdata/truck_world.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/r2.h"
#include "truck/engine/rbody.h"
#include "truck/engine/shadow.h"
#include "truck/engine/worldcoll.h"
#include "truck/sim/physdata.h"
#include "truck/sim/racer.h"
#include "truck/sim/surface.h"
#include "truck/sim/truckanim.h"

namespace truckbench
{
// Loads the race and makes `count` racers into `setup`; the others are humans on other units
// (driven here by the same link record) when `othersHuman`, else drones. False when any part
// fails.
inline bool LoadRace(RacerSetupEntry* setup, int count, bool othersHuman)
{
  std::vector<mkgdf::Input> files;
  truckworld::DemoWorld(&files); // the demo textures' pictures
  std::string error;
  if (!truckworld::Files(truckworld::DemoWorld(nullptr), &files, &error) ||
      !truck_support::BootArchive("racerbench", files) || truck_support::StartEngine() != 1 ||
      r2_Open("gd3.r2") != 0)
    return false;
  truckanim_ModuleReset();
  shadow_ModuleInit();
  shadow_ModuleReset();
  bool loaded = truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::DemoLoop())) != nullptr;
  worldcoll_ModuleReset();
  rbody_InitPool();
  surface_ModuleInit();
  physdata_ModuleInit();
  for (int c = 0; c < 4; ++c) // the road, the verges and the walls' surfaces grip
  {
    SurfaceType* s = surface_GetType(c);
    s->peakFriction = 1.0f, s->slipFriction = 0.8f;
  }
  physics_LoadSurfaceFlags();
  racer_ModuleInit();
  gameloop_SetTickRate(2);
  truck_support::RacerStandins& s = truck_support::Racers();
  for (int i = 0; i < count; ++i)
  {
    const auto flags = static_cast<uint16_t>((i == 0 || othersHuman ? SETUP_HUMAN : 0) |
                                             (i == 0 ? SETUP_LOCAL : 0));
    setup[i] =
        RacerSetupEntry{flags, 0, static_cast<uint8_t>(i), static_cast<uint8_t>(i), {}, nullptr};
    setup[i].racer = racer_Create(&setup[i]);
    loaded = loaded && setup[i].racer;
    s.input[i].throttle = 1.0f;
    s.input[i].steering = 0.02f;
  }
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return loaded;
}
} // namespace truckbench
