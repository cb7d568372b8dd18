// racectl_fuzz.cpp -- race control from any state a race or the operator data can hand it: a
// human and fifteen drones on the loop course with positions, headings, velocities, distances
// (any float, NaN and infinities too), controller kinds, pace modes, shadowed slots, orders,
// flags and lanes from the input, the place order, leader, clock, phase, track and laps, the
// difficulty set-up's values, and the operator block of win histories; then a few frames of
// driving, far flags, detail limit, pacing, slow-pace factors and race results. Race control
// must stay free of undefined behaviour (the sanitizers abort on any).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboattrack/boattrack_builder.h"
#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_target.h"

namespace
{
bool g_ready = false;
Orient g_start[RACER_COUNT];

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
  race_State.looped = 1;
  race_State.laps = 3;
  race_State.phase = 4;
  sector_LoadCache(boat_fakes::PlaceTrack(boattrack::TrackEntry(boattrack::LoopCourse())), 0);
  path_SetUpTrack();
  boat_game::SetupGame({2});
  boat_game::StartRace();
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    WorldOb* ob = r->worldOb.get();
    ob->body->OrientRef = &ob->orient;
    r->physBoat.body = ob->body;
    g_start[i] = ob->orient;
  }
}

using fuzz_bytes::Reader;

// Mostly a scaled value, sometimes any bit pattern.
float Any(Reader& r, float scale)
{
  if ((r.Byte() & 15) != 0)
    return r.Unit() * scale;
  return r.Bits();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  SetUp();
  Reader r{data, size};
  // The operator data: as much of the block as the input holds after a flag, zeros after it.
  uint8_t* block = opdata_WinHistoryBlock();
  std::memset(block, 0, RACECTL_WIN_BLOCK_BYTES);
  if (r.Byte() & 1)
  {
    const size_t take = r.Left() < RACECTL_WIN_BLOCK_BYTES ? r.Left() / 2 : RACECTL_WIN_BLOCK_BYTES;
    std::memcpy(block, r.Take(take), take);
  }
  racectl_StartupPacing();
  race_State.track = static_cast<int32_t>(r.Byte()) - 64;
  race_State.laps = static_cast<int32_t>(r.Byte() % 12) - 1;
  race_State.looped = static_cast<int32_t>(r.Byte() & 1);
  race_State.clock = Any(r, 300.0f);
  race_State.phase = static_cast<int32_t>(r.Byte() % 6);
  racectl_SetupDifficulty(static_cast<int>(r.Byte()) - 20, static_cast<int>(r.Byte() % 9) - 2,
                          static_cast<int>(r.Byte() & 1), static_cast<int>(r.Byte()) - 20,
                          Any(r, 1.0f), Any(r, 1.0f));
  racer_SetCatchUp(static_cast<int>(r.Byte() & 1));
  leadingHumanSlot = r.Byte();
  placeCount = static_cast<uint8_t>(r.Byte());
  for (uint8_t& p : placeOrder)
    p = static_cast<uint8_t>(r.Byte());
  racectl_State.paceStarted = static_cast<int32_t>(r.Byte() & 1);
  racectl_State.nextPaceUpdate = Any(r, 300.0f);
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* rec = racerList[i];
    WorldOb* ob = rec->worldOb.get();
    PhysBoat& b = rec->physBoat;
    ob->orient = g_start[i];
    orient_SetEuler(&ob->orient, static_cast<int32_t>(r.Byte() << 8), 0, 0);
    ob->orient.pos[0] += Any(r, 600.0f);
    ob->orient.pos[2] += Any(r, 600.0f);
    float* v = b.body->LinearVelocity_WS;
    v[0] = Any(r, 500.0f);
    v[2] = Any(r, 500.0f);
    PathSector* s = nullptr;
    if (path_FindSector(&s, ob->orient.pos[0], ob->orient.pos[2], nullptr) && s && (r.Byte() & 7))
      path_InitTracker(s, ob->orient.pos, &b.path);
    else
      b.path.sector = nullptr;
    b.path.distanceToGo = b.path.distanceToGo + Any(r, 20000.0f);
    b.path.lapDistanceToGo = Any(r, 8000.0f);
    b.path.startDistanceToGo = Any(r, 30000.0f);
    b.speedAdjust = Any(r, 1.5f);
    b.controlFlags = (b.controlFlags & ~0x2800u) | ((r.Byte() & 3u) << 11);
    b.visFlags = r.Byte() & 3u;
    rec->finishTime = Any(r, 300.0f);
    if (!(rec->flags & RACER_FLAG_HUMAN))
    {
      rec->controllerKind = static_cast<uint8_t>(r.Byte() % 7);
      rec->paceMode = static_cast<uint8_t>(r.Byte() % 4);
      rec->shadowedSlot = static_cast<uint8_t>(r.Byte());
      rec->droneOrder = static_cast<uint8_t>((r.Byte() & 1) ? r.Byte() : i - 1);
      const uint32_t styles[4] = {1, 2, 4, 1};
      rec->droneControl.routeStyle = styles[r.Byte() & 3];
      rec->droneControl.preferredLane = Any(r, 1.0f);
      rec->droneControl.lookAhead = Any(r, 400.0f);
    }
  }
  const int frames = 1 + static_cast<int>(r.Byte() % 6);
  for (int f = 0; f < frames; ++f)
  {
    racectl_UpdateAll();
    path_UpdateRacers();
    racectl_UpdateFarFlags();
    racectl_LimitDroneDetail();
    racectl_UpdatePacing();
    ++gameloop_FrameCounter;
    race_State.clock += 1.0f / 30.0f;
  }
  // Ambient controllers on a drone's tracker, race results and the rates.
  RacerRecord* d = racerList[1 + r.Byte() % 15];
  float steer = 0, throttle = 0;
  racectl_AmbientLeadTrack4(&racerList[0]->physBoat.path, &d->physBoat.path, &d->droneControl,
                            &steer, &throttle);
  racectl_AmbientFollow(nullptr, &d->physBoat.path, &d->droneControl, &steer, &throttle);
  for (int i = r.Byte() % 4; i > 0; --i)
    racectl_RecordResult(static_cast<int>(r.Byte() & 1), static_cast<int>(r.Byte() % 4));
  float a, b2;
  racectl_GetWinRates(static_cast<int>(r.Byte()) - 64, &a, &b2, nullptr, nullptr);
  // Back to a clean start for the next input.
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* rec = racerList[i];
    rec->worldOb->orient = g_start[i];
    rbody_StopMotion(rec->physBoat.body.get());
    rec->physBoat.path.lapsDone = 0;
    rec->finishTime = 0.0f;
  }
  std::memset(block, 0, RACECTL_WIN_BLOCK_BYTES);
  return 0;
}
