// physstep_fuzz.cpp -- the physics step from any state a race can leave a boat in: controls,
// control and status bits, motion, hop, recovery and booster states, velocities and a turned
// placement, all from the input, then eight steps of two boats on the loop course's waves. The
// step must stay free of undefined behaviour (the sanitizers abort on any).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/list.h"
#include "boat/engine/math.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/track.h"
#include "boat/engine/worldob.h"
#include "boat/sim/path.h"
#include "boat/sim/physboat.h"
#include "boat/sim/physdata.h"
#include "boat/sim/physstep.h"
#include "boat/sim/water.h"
#include "tests/boat/support/boats_standin.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/place_track.h"
#include "tools/mkboattrack/boattrack_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int BOATS = 2;
constexpr int GRID = 12;
PhysBoat* g_boats[BOATS];
Orient g_start[BOATS];
bool g_ready = false;

void SetUp()
{
  if (g_ready)
    return;
  g_ready = true;
  boat_fakes::Init(16u << 20);
  boat_game::Reset();
  boat_boats::Reset();
  sector_Init();
  boat_game::RunStartup();
  water_Init();
  path_Startup();
  const boattrack::Course course = boattrack::LoopCourse();
  race_State.looped = 1;
  race_State.laps = 3;
  race_State.phase = 4;
  sector_LoadCache(boat_fakes::PlaceTrack(boattrack::TrackEntry(course)), 0);
  path_SetUpTrack();
  auto* data = static_cast<PhysData*>(level_AllocClear(sizeof(PhysData)));
  physdata_MakeDefaultRecord(data, 0);
  float x0, z0, x1, z1;
  boattrack::BandCentre(course, 2, &x0, &z0);
  boattrack::BandCentre(course, 3, &x1, &z1);
  for (int b = 0; b < BOATS; ++b)
  {
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    auto* rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
    auto* boat = static_cast<PhysBoat*>(level_AllocClear(sizeof(PhysBoat)));
    auto* pts = static_cast<float*>(level_AllocClear(GRID * GRID * 3 * sizeof(float)));
    for (int i = 0; i < GRID * GRID; ++i)
    {
      pts[3 * i] = -3.0f + 6.0f * static_cast<float>(i % GRID) / (GRID - 1);
      pts[3 * i + 1] = -1.0f;
      pts[3 * i + 2] = -8.0f + 16.0f * static_cast<float>(i / GRID) / (GRID - 1);
    }
    worldob_Init(ob);
    ob->scale = 1.0f;
    orient_SetRotationY(&ob->orient, math_Atan2(x1 - x0, z1 - z0));
    ob->orient.pos[0] = x0 + 12.0f * static_cast<float>(b % 4) - 18.0f;
    ob->orient.pos[2] = z0 + 20.0f * static_cast<float>(b / 4);
    ob->body = rb;
    const float lo[3] = {-3, -1, -8}, hi[3] = {3, 1, 8};
    float inv[9];
    rbody_CalcInertiaTensor(inv, lo, hi, 2 * data->MASS * 0.6f, 2 * data->MASS * 0.4f);
    rbody_Init(rb, &ob->orient, inv, 0, data->MASS, 0.0f);
    boat->body = rb;
    boat->worldOb = ob;
    boat->data = data;
    boat->dataChangeCount = data->changeCount;
    boat->hullPoints = pts;
    boat->hullPointCount = GRID * GRID;
    boat->hullPointWeight = 1.0f / (GRID * GRID);
    boat->useKind = 1;
    boat->controlFlags = PHYS_CTRL_COMPUTER;
    boat->motorVolume = boat->forwardLevel = boat->gravityScale = 1.0f;
    boat->capsizeTimer = 60;
    phys_UpdateSector(boat);
    PathSector* ps = nullptr;
    if (path_FindSector(&ps, ob->orient.pos[0], ob->orient.pos[2], nullptr))
      path_InitTracker(ps, ob->orient.pos, &boat->path);
    list_AddTail(&phys_State.list, boat);
    g_boats[b] = boat;
    g_start[b] = ob->orient;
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
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  SetUp();
  Reader r{data, size};
  phys_State.reducedPoints = static_cast<int32_t>(r.U8() & 1);
  phys_SetFeedbackBoat(g_boats[0]);
  phys_SetSoundState(g_boats[0], 0);
  for (int b = 0; b < BOATS; ++b)
  {
    PhysBoat* boat = g_boats[b];
    Orient where = g_start[b];
    orient_SetEuler(&where, static_cast<int32_t>(r.U8() << 8), static_cast<int32_t>(r.U8() << 8),
                    static_cast<int32_t>(r.U8() << 8));
    where.pos[1] = r.Unit() * 80.0f;
    phys_PlaceBoat(boat, &where);
    float* v = boat->body->LinearVelocity_WS;
    for (int i = 0; i < 3; ++i)
      v[i] = r.Unit() * 400.0f;
    boat->body->AngularMomentum_WS[1] = r.Unit() * 1e5f;
    boat->controlFlags =
        PHYS_CTRL_COMPUTER | ((r.U8() | (r.U8() << 8) | (r.U8() << 16)) & 0x3ffffu);
    boat->controlFlags &= ~(0x800u | 0x2000u | PHYS_CTRL_SKIP);
    boat->status = (r.U8() | (r.U8() << 8)) & 0xffffu;
    boat->motionState = static_cast<int32_t>(r.U8() % 3);
    boat->hopState = static_cast<int32_t>(r.U8() % 5);
    boat->hopFrames = static_cast<int32_t>(r.U8() % 5);
    boat->recoverState = static_cast<int32_t>(r.U8() % 3);
    boat->recoverRate = r.Unit() * 0.1f;
    boat->recoverTime = r.Unit();
    boat->boosterState = static_cast<int32_t>(r.U8() % 4);
    boat->speedAdjust = r.Unit();
    boat->spinRateA = r.Unit();
    boat->spinRateB = r.Unit();
    boat->spinAxisA[1] = 1.0f;
    boat->spinAxisB[2] = 1.0f;
    boat->capsizeTimer = static_cast<int32_t>(r.U8() % 70);
  }
  for (int frame = 0; frame < 8; ++frame)
  {
    for (int b = 0; b < BOATS; ++b)
    {
      g_boats[b]->steer = r.Unit();
      g_boats[b]->throttle = r.Unit();
      g_boats[b]->boostRequest = static_cast<int32_t>(r.U8() & 1);
    }
    if (r.U8() & 1)
      phys_NotifyCollision(g_boats[0], 1, static_cast<int>(r.U8() % 5), r.Unit());
    phys_UpdateAll();
    phys_UpdateEngineSound();
    gameloop_FrameCounter++;
  }
  return 0;
}
