// race_world.h -- the benches' race on the demo track: the generated world's trucks from a disc
// archive, the demo loop, the road's surfaces gripping, and racers made from set-ups, racer 0
// this unit's human, each at full throttle steering a little.
#pragma once

#include <cmath>
#include <cstring>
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
#include "truck/engine/tws.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physdata.h"
#include "truck/sim/racer.h"
#include "truck/sim/rsound.h"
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
  rsound_ModuleInit(); // before the racers, whose creation sets up their sounds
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
// Puts racer `i` of a grid of rows of two on the road, `step` radians a row along and `across` ft
// between the two, facing along it and at rest, and starts its race.
inline void PlaceOnGrid(RacerRecord* r, int i, float step, float across)
{
  WorldOb* ob = r->truck.get();
  tws_Clear(&ob->membership);
  const float a = step * static_cast<float>(i / 2),
              rad = 6010.0f + across * static_cast<float>(i % 2);
  const float c = std::cos(a), s = std::sin(a);
  ob->orient.pos[0] = rad * c, ob->orient.pos[1] = 30.0f, ob->orient.pos[2] = rad * s;
  const float rot[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
  std::memcpy(ob->orient.rot, rot, sizeof(rot));
  PhysTruck* t = r->physics.get();
  const float zero[3] = {0, 0, 0};
  rbody_SetVelocities(&t->body, zero, zero);
  r->pathSector = nullptr;
  r->lap = 0, r->raceDistance = r->lapDistance = 0.0f;
  r->pickupFrames = 0;
  r->flags &= ~(RACER_PICKUP | RACER_RACING);
  r->step = nullptr;
  racer_InitWorldObject(r);
  racer_StartRace(r);
}
} // namespace truckbench
