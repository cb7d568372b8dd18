// physcoll_fuzz.cpp -- tables of contacts from the input: four boats of any racer class, charge,
// spin and recovery state, velocity and physics data (gravity and ramp guide as raw floats), four
// loose objects of any kind, flag word and effect, then up to 32 world contacts of any class and
// normal and pair contacts of a boat with any collider, with debris updates and frames between.
// The responses must stay free of undefined behaviour (the sanitizers abort on any).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "boat/engine/coll.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/worldcoll.h"
#include "boat/sim/chasecam.h"
#include "boat/sim/physcoll.h"
#include "tests/boat/support/game_standin.h"
#include "tests/boat/support/loop_race.h"
#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_target.h"

namespace
{
constexpr int BOATS = 4, OBJECTS = 4;
PhysBoat* g_boats[BOATS];
Orient g_start[BOATS];
WorldColl* g_colls[BOATS + OBJECTS];
Orient g_objectStart[OBJECTS];
PhysData* g_data[BOATS];
Mesh3dObject* g_hull = nullptr;
void* g_flash = nullptr;
bool g_ready = false;

WorldColl* Collider(WorldOb* ob, PhysBoat* boat)
{
  auto* rec = static_cast<WorldColl*>(level_AllocClear(sizeof(WorldColl)));
  auto* gc = static_cast<GameColl*>(level_AllocClear(sizeof(GameColl)));
  rec->owner = ob;
  rec->game = gc;
  gc->world = rec;
  gc->racerSub = boat;
  ob->coll = rec;
  return rec;
}

void SetUp()
{
  if (g_ready)
    return;
  g_ready = true;
  boat_boats::StartLoopRace(BOATS, g_boats, g_start);
  chasecam_Startup();
  for (int b = 0; b < BOATS; ++b)
  {
    // A data record of each boat's own, so that its raw values stay with it.
    g_data[b] = static_cast<PhysData*>(level_AllocClear(sizeof(PhysData)));
    std::memcpy(g_data[b], g_boats[b]->data.get(), sizeof(PhysData));
    g_boats[b]->data = g_data[b];
    g_colls[b] = Collider(g_boats[b]->worldOb.get(), g_boats[b]);
  }
  for (int i = 0; i < OBJECTS; ++i)
  {
    auto* ob = static_cast<WorldOb*>(level_AllocClear(sizeof(WorldOb)));
    worldob_Init(ob);
    ob->scale = i == 3 ? 2.0f : 1.0f;
    ob->orient = g_start[i];
    ob->orient.pos[2] += 20.0f;
    g_objectStart[i] = ob->orient;
    if (i != 2)
    {
      auto* rb = static_cast<RigidBody*>(level_AllocClear(sizeof(RigidBody)));
      const float lo[3] = {-2, -2, -2}, hi[3] = {2, 2, 2};
      float inv[9];
      rbody_CalcInertiaTensor(inv, lo, hi, 50.0f, 50.0f);
      rbody_Init(rb, &ob->orient, inv, 0, 100.0f, 0.0f);
      ob->body = rb;
    }
    g_colls[BOATS + i] = Collider(ob, nullptr);
  }
  g_hull = static_cast<Mesh3dObject*>(level_AllocClear(sizeof(Mesh3dObject)));
  g_flash = level_AllocClear(16);
}

using fuzz_bytes::Reader;

void Unit3(Reader& r, float* out)
{
  for (int i = 0; i < 3; ++i)
    out[i] = r.Unit();
  const float len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (len > 1e-3f)
    for (int i = 0; i < 3; ++i)
      out[i] /= len;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  SetUp();
  // The game stand-in logs every hit's sound call: each input starts with the log empty (kept
  // from input to input it grew by a few hundred bytes an input, 1.3 GB in ten minutes).
  boat_game::Log().clear();
  Reader r{data, size};
  physcoll_Startup();
  physcoll_FlashMesh = (r.Byte() & 1) ? g_flash : nullptr;
  chasecam_Follow((r.Byte() & 1) ? g_boats[0] : nullptr);
  g_hull->bounds.cornerCount = r.Byte() % 10;
  for (auto& c : g_hull->bounds.corners)
    for (float& v : c)
      v = r.Unit() * 8.0f;
  for (int b = 0; b < BOATS; ++b)
  {
    PhysBoat* boat = g_boats[b];
    phys_PlaceBoat(boat, &g_start[b]);
    boat->hullMesh = (r.Byte() & 1) ? g_hull : nullptr;
    GameColl* gc = g_colls[b]->game.get();
    gc->ident.type = COLL_RACER;
    gc->ident.racerKind = 1 + r.Byte() % 3;
    gc->ident.instanceBits = r.Byte() & 15;
    gc->ident.surface = r.Byte();
    boat->status = (r.Byte() << 8) & 0x3f00u;
    boat->recoverState = static_cast<int32_t>(r.Byte() % 3);
    if (r.Byte() & 1)
    {
      boat->motionState = 2;
      boat->body->Flags |= 0x8;
      const uint32_t cause = r.Byte() % (BOATS + OBJECTS + 1);
      boat->spinCause =
          cause < BOATS + OBJECTS ? static_cast<int32_t>(console::ee::AddrOf(g_colls[cause])) : 0;
    }
    boat->gravityScale = r.Unit();
    boat->collInvMass = (r.Byte() & 1) ? boat->body->InvMass : 0.0f;
    std::memcpy(boat->collInvInertia, boat->body->InvInertia_BS, sizeof(boat->collInvInertia));
    g_data[b]->GRAVITY_MIN = (r.Byte() & 1) ? r.Bits() : r.Unit() * 400.0f;
    g_data[b]->COLL_RAMP_GUIDE_EFFECT = (r.Byte() & 1) ? r.Bits() : r.Unit() * 40.0f;
    float* v = boat->body->LinearVelocity_WS;
    for (int i = 0; i < 3; ++i)
      v[i] = r.Unit() * 600.0f;
    std::memcpy(g_colls[b]->velocity, v, sizeof(g_colls[b]->velocity));
  }
  for (int i = 0; i < OBJECTS; ++i)
  {
    WorldColl* rec = g_colls[BOATS + i];
    WorldOb* ob = rec->owner.get();
    ob->orient = g_objectStart[i];
    ob->update = nullptr;
    if (ob->body)
      rbody_StopMotion(ob->body.get());
    GameColl* gc = rec->game.get();
    const uint32_t kinds[4] = {COLL_BUOY, COLL_FLOATING, COLL_BREAKAWAY, COLL_STATIC};
    gc->ident.type = kinds[r.Byte() % 4];
    gc->ident.instanceBits = r.Byte() & 15;
    gc->ident.surface = r.Byte();
    for (float& v : rec->velocity)
      v = r.Unit() * 100.0f;
  }
  for (int k = 0; k < 32 && r.Left(); ++k)
  {
    const uint32_t op = r.Byte();
    const int b = static_cast<int>(op % BOATS);
    WorldColl* self = g_colls[b];
    float n[3], point[3], push[3];
    Unit3(r, n);
    for (int i = 0; i < 3; ++i)
    {
      point[i] = self->owner->orient.pos[i] + r.Unit() * 10.0f;
      push[i] = r.Unit() * 2.0f;
    }
    if (op & 0x80)
    {
      CollHit hit{};
      std::memcpy(hit.point, point, sizeof(point));
      hit.surface = static_cast<uint8_t>(r.Byte());
      phys_CollideWorldObject(self, n, &hit);
    }
    else
    {
      const uint32_t o = r.Byte() % (BOATS + OBJECTS);
      WorldColl* other = g_colls[o == static_cast<uint32_t>(b) ? (o + 1) % BOATS : o];
      const float m[3] = {-n[0], -n[1], -n[2]};
      phys_CollideBoats(self, other, n, m, point, push);
    }
    if (op & 0x40)
    {
      for (int i = 0; i < OBJECTS; ++i)
      {
        WorldOb* ob = g_colls[BOATS + i]->owner.get();
        if (ob->update)
          ob->update.get()(ob);
      }
      gameloop_FrameCounter++;
    }
  }
  return 0;
}
