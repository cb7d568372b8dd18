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

struct Reader
{
  const uint8_t* p;
  size_t n;
  uint32_t U8()
  {
    if (!n)
      return 0;
    --n;
    return *p++;
  }
  float Unit() { return (static_cast<float>(U8()) - 127.5f) / 127.5f; } // -1..1
  // Mostly a scaled value, sometimes any bit pattern.
  float Any(float scale)
  {
    if ((U8() & 15) != 0)
      return Unit() * scale;
    uint32_t bits = U8() | (U8() << 8) | (U8() << 16) | (U8() << 24);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  SetUp();
  Reader r{data, size};
  // The operator data: as much of the block as the input holds after a flag, zeros after it.
  uint8_t* block = opdata_WinHistoryBlock();
  std::memset(block, 0, RACECTL_WIN_BLOCK_BYTES);
  if (r.U8() & 1)
  {
    const size_t take = r.n < RACECTL_WIN_BLOCK_BYTES ? r.n / 2 : RACECTL_WIN_BLOCK_BYTES;
    std::memcpy(block, r.p, take);
    r.p += take;
    r.n -= take;
  }
  racectl_StartupPacing();
  race_State.track = static_cast<int32_t>(r.U8()) - 64;
  race_State.laps = static_cast<int32_t>(r.U8() % 12) - 1;
  race_State.looped = static_cast<int32_t>(r.U8() & 1);
  race_State.clock = r.Any(300.0f);
  race_State.phase = static_cast<int32_t>(r.U8() % 6);
  racectl_SetupDifficulty(static_cast<int>(r.U8()) - 20, static_cast<int>(r.U8() % 9) - 2,
                          static_cast<int>(r.U8() & 1), static_cast<int>(r.U8()) - 20, r.Any(1.0f),
                          r.Any(1.0f));
  racer_SetCatchUp(static_cast<int>(r.U8() & 1));
  leadingHumanSlot = r.U8();
  placeCount = static_cast<uint8_t>(r.U8());
  for (uint8_t& p : placeOrder)
    p = static_cast<uint8_t>(r.U8());
  racectl_State.paceStarted = static_cast<int32_t>(r.U8() & 1);
  racectl_State.nextPaceUpdate = r.Any(300.0f);
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* rec = racerList[i];
    WorldOb* ob = rec->worldOb.get();
    PhysBoat& b = rec->physBoat;
    ob->orient = g_start[i];
    orient_SetEuler(&ob->orient, static_cast<int32_t>(r.U8() << 8), 0, 0);
    ob->orient.pos[0] += r.Any(600.0f);
    ob->orient.pos[2] += r.Any(600.0f);
    float* v = b.body->LinearVelocity_WS;
    v[0] = r.Any(500.0f);
    v[2] = r.Any(500.0f);
    PathSector* s = nullptr;
    if (path_FindSector(&s, ob->orient.pos[0], ob->orient.pos[2], nullptr) && s && (r.U8() & 7))
      path_InitTracker(s, ob->orient.pos, &b.path);
    else
      b.path.sector = nullptr;
    b.path.distanceToGo = b.path.distanceToGo + r.Any(20000.0f);
    b.path.lapDistanceToGo = r.Any(8000.0f);
    b.path.startDistanceToGo = r.Any(30000.0f);
    b.speedAdjust = r.Any(1.5f);
    b.controlFlags = (b.controlFlags & ~0x2800u) | ((r.U8() & 3u) << 11);
    b.visFlags = r.U8() & 3u;
    rec->finishTime = r.Any(300.0f);
    if (!(rec->flags & RACER_FLAG_HUMAN))
    {
      rec->controllerKind = static_cast<uint8_t>(r.U8() % 7);
      rec->paceMode = static_cast<uint8_t>(r.U8() % 4);
      rec->shadowedSlot = static_cast<uint8_t>(r.U8());
      rec->droneOrder = static_cast<uint8_t>((r.U8() & 1) ? r.U8() : i - 1);
      const uint32_t styles[4] = {1, 2, 4, 1};
      rec->droneControl.routeStyle = styles[r.U8() & 3];
      rec->droneControl.preferredLane = r.Any(1.0f);
      rec->droneControl.lookAhead = r.Any(400.0f);
    }
  }
  const int frames = 1 + static_cast<int>(r.U8() % 6);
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
  RacerRecord* d = racerList[1 + r.U8() % 15];
  float steer = 0, throttle = 0;
  racectl_AmbientLeadTrack4(&racerList[0]->physBoat.path, &d->physBoat.path, &d->droneControl,
                            &steer, &throttle);
  racectl_AmbientFollow(nullptr, &d->physBoat.path, &d->droneControl, &steer, &throttle);
  for (int i = r.U8() % 4; i > 0; --i)
    racectl_RecordResult(static_cast<int>(r.U8() & 1), static_cast<int>(r.U8() % 4));
  float a, b2;
  racectl_GetWinRates(static_cast<int>(r.U8()) - 64, &a, &b2, nullptr, nullptr);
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
