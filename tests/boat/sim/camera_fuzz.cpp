// camera_fuzz.cpp -- the camera's shot operations from any script line: commands with any
// numbers (NaN, infinities, huge, negative), racers with and without boats, boats anywhere,
// camera points anywhere, saved shots, the victory orbit and paused frames, each followed by
// a few updates and view applications. Nothing may read outside the camera's tables or reach
// undefined behaviour (the sanitizers abort on any).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/camera.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "tests/boat/support/attract_standin.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboattrack/boattrack_builder.h"
#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_target.h"

namespace
{
constexpr uint32_t BOATS = 3; // racers 0..2 have boats, the others none
bool g_ready = false;
WorldOb* g_point = nullptr;
float g_home[BOATS][3];

void SetUp()
{
  if (g_ready)
    return;
  g_ready = true;
  boat_fakes::Init(8u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  boat_game::RunStartup();
  water_Init();
  path_Startup();
  boattrack::Course course = boattrack::LoopCourse();
  course.amplitude = 0.5f;
  sector_LoadCache(boat_fakes::PlaceTrack(boattrack::TrackEntry(course)), 0);
  path_SetUpTrack();
  auto* data = static_cast<PhysData*>(level_AllocClear(sizeof(PhysData)));
  physdata_MakeDefaultRecord(data, 0);
  float x = 0.0f, z = 0.0f;
  boattrack::BandCentre(course, 2, &x, &z);
  for (uint32_t slot = 0; slot < BOATS; ++slot)
  {
    RacerRecord& r = racer_Table[slot];
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    auto* rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
    worldob_Init(ob);
    ob->scale = 1.0f;
    ob->body = rb;
    ob->racer = &r;
    rb->OrientRef = &ob->orient;
    PhysBoat* boat = &r.physBoat;
    boat->body = rb;
    boat->worldOb = ob;
    boat->data = data;
    g_home[slot][0] = x + 4.0f * static_cast<float>(slot);
    g_home[slot][1] = 0.0f;
    g_home[slot][2] = z;
    r.worldOb = ob;
  }
  g_point = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
  chasecam_Startup();
}

using fuzz_bytes::Reader;

// Mostly numbers a script holds, sometimes anything a float can be.
float Number(Reader& r)
{
  switch (r.Byte() & 3)
  {
  case 0:
    return static_cast<float>(static_cast<int>(r.Byte()) - 64);
  case 1:
    return r.Bits();
  case 2:
    return (static_cast<float>(r.Byte()) - 127.5f) * 8.0f;
  default:
    return 0.0f;
  }
}

void PlaceBoats(Reader& r)
{
  for (uint32_t slot = 0; slot < BOATS; ++slot)
  {
    RacerRecord& rec = racer_Table[slot];
    WorldOb* ob = rec.worldOb.get();
    orient_SetEuler(&ob->orient, static_cast<int32_t>(r.Byte() << 8),
                    static_cast<int32_t>(r.Byte() << 8), static_cast<int32_t>(r.Byte() << 8));
    const bool far = r.Byte() == 255;
    for (int i = 0; i < 3; ++i)
      ob->orient.pos[i] = far ? Number(r) : g_home[slot][i] + Number(r) * 0.05f;
    ob->tws.x = ob->orient.pos[0];
    ob->tws.z = ob->orient.pos[2];
    rec.physBoat.yaw = static_cast<int32_t>(r.Byte() << 8);
    rec.physBoat.path.worldSector = sector_Find(nullptr, ob->orient.pos[0], ob->orient.pos[2]);
    chasecam_InitBoatState(&rec.physBoat.viewState);
    rec.physBoat.viewState.flags = r.Byte() & 3;
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  SetUp();
  // The game stand-in logs every projection a camera reset sets: each input starts with the
  // log empty (kept from input to input it filled 2 GB in a ten-minute campaign).
  boat_game::Log().clear();
  Reader r{data, size};
  camera_Reset();
  gameloop_PauseFlags[0] = 0;
  PlaceBoats(r);
  for (int step = 0; step < 12 && r.Left(); ++step)
  {
    const uint32_t what = r.Byte();
    if (what < 200)
    {
      float numbers[boat_attract::SCRIPT_NUMBERS];
      for (float& v : numbers)
        v = Number(r);
      boat_attract::RunCommand(static_cast<int>(what % 27), numbers);
    }
    else if (what < 215)
    {
      worldob_Init(g_point);
      g_point->obClass = 15;
      g_point->obSubtype = static_cast<uint16_t>(r.Byte() % 30);
      orient_SetEuler(&g_point->orient, static_cast<int32_t>(r.Word32()),
                      static_cast<int32_t>(r.Word32()), static_cast<int32_t>(r.Word32()));
      for (float& v : g_point->orient.pos)
        v = Number(r);
      camera_PointHandler(g_point);
    }
    else if (what < 225)
      camera_SaveShot(r.Word32());
    else if (what < 235)
      camera_StartVictoryOrbit(r.Byte() % 20, static_cast<int32_t>(r.Byte() << 8));
    else if (what < 245)
      gameloop_PauseFlags[0] ^= 1;
    else
      PlaceBoats(r);
    const uint32_t frames = r.Byte() % 4;
    for (uint32_t f = 0; f < frames; ++f)
    {
      gameloop_FrameCounter++;
      if (PhysBoat* followed = chasecam_GetBoat())
        chasecam_UpdateBoatState(followed);
      camera_Update();
      camera_ApplyView();
    }
  }
  gameloop_PauseFlags[0] = 0;
  return 0;
}
