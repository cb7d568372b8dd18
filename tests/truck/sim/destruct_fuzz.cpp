// destruct_fuzz.cpp -- fuzz target over a destructible's descriptor object: the input's first
// byte counts the hits that follow (two bytes each: the sphere struck, the closing speed), the
// rest is a record stream of the descriptor's keys, kinds and values (parents anywhere, parts
// past the limits, sphere lists of any text, groups the mesh lacks) read over the demo world's
// fence mesh. A descriptor that loads is made an object on a flat pad, struck, shocked, weighed
// and stepped through the collision pass; no value may make the load, the breaks or the shocks
// read or write outside the descriptor, the pools or the object's sphere list.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_track.h"
#include "tests/truck/sim/sim_fuzz.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/obsys.h"
#include "truck/engine/orient.h"
#include "truck/engine/rbody.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldcoll.h"
#include "truck/sim/destruct.h"
#include "truck/sim/gamecoll.h"

namespace
{
constexpr const char* NAME = "D_XFUZZED00";

const std::vector<uint8_t>& Pad()
{
  static const std::vector<uint8_t> bytes = []
  {
    mktrucktrack::Track t = mktrucktrack::LoopFixture();
    t.slabs = {{{{{260, 0, -120}, {260, 0, -10}, {340, 0, -10}, {340, 0, -120}}}, 0, 0}};
    t.collisionCell = 10.0f;
    return mktrucktrack::Build(t);
  }();
  return bytes;
}

truckworld::Entry FenceMesh()
{
  for (truckworld::Entry& e : truckworld::DemoWorld(nullptr))
    if (e.name == "AFENCE___P0")
      return e;
  return {};
}

void WriteSeeds()
{
  // The items of sim_fuzz::Stream over the part table: a record, then field and value.
  auto field = [](std::vector<uint8_t>& in, uint8_t index, uint32_t v)
  {
    in.push_back(1), in.push_back(index);
    for (int k = 0; k < 4; ++k)
      in.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  auto text = [](std::vector<uint8_t>& in, uint8_t index, const char* s)
  {
    in.push_back(1), in.push_back(index);
    in.push_back(static_cast<uint8_t>(std::strlen(s)));
    in.insert(in.end(), s, s + std::strlen(s));
  };
  auto f32 = [](float f)
  {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
  };
  // Two parts: the beam and a board on it, struck on the board and on the beam.
  std::vector<uint8_t> in = {2, 3, 120, 0, 250};
  in.push_back(0);
  field(in, 0, 0xFFFFFFFFu), field(in, 1, 2), field(in, 3, 4), field(in, 6, f32(60.0f));
  text(in, 14, "1,2,3");
  in.push_back(0);
  field(in, 0, 0), field(in, 2, 1), field(in, 3, 1), field(in, 5, f32(0.15f));
  field(in, 7, 1), field(in, 8, 1), field(in, 9, 4), text(in, 14, "4");
  fuzz_seeds::Write("beam_and_board", in.data(), in.size());
  // A part its own parent, a sphere listed twice and a part past the mesh's groups.
  std::vector<uint8_t> bad = {1, 0, 200};
  bad.push_back(0);
  field(bad, 0, 0), field(bad, 1, 3), text(bad, 14, "1,,1");
  bad.push_back(0);
  field(bad, 0, 0xFFFFFFFFu), field(bad, 2, 40);
  fuzz_seeds::Write("bad_parts", bad.data(), bad.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1 || size > 4096)
    return 0;
  const size_t hits = data[0] % 16;
  if (size < 1 + 2 * hits)
    return 0;
  const uint8_t* stream = data + 1 + 2 * hits;
  truckworld::Entry e;
  e.name = NAME;
  e.data = sim_fuzz::Stream(stream, size - 1 - 2 * hits, destruct_PartFieldTable());
  sim_fuzz::Open({e, FenceMesh()});
  gameloop_SetTickRate(2);
  gameloop_ResetFrameTiming();
  if (truck_support::LoadTrack(Pad()) == nullptr)
    __builtin_trap();
  gamecoll_SetHandlers();
  destruct_ModuleInit();
  destruct_ModuleReset();
  auto* mesh = static_cast<Mesh*>(obsys_Load("AFENCE___P0"));
  DestructDescriptor* d = destruct_LoadDescriptor(mesh, NAME);
  if (d != nullptr)
  {
    Orient o{};
    orient_SetEuler(&o, 0, 0, 0);
    o.pos[0] = 300.0f, o.pos[2] = -60.0f;
    ActsysObject* r = destruct_CreateDwob(d, d->top.get(), &o, 0xFFFFFFFFu, 0, 1.0f);
    if (r != nullptr && destruct_ImmdToDwob(r) != nullptr)
    {
      WorldOb* ob = r->Ob();
      static ObjColl other;
      for (size_t h = 0; h < hits; ++h)
      {
        DestructInstanceData* inst = destruct_DataOf(ob);
        if (inst == nullptr || inst->sphereCount == 0)
          break;
        inst->spheres[data[1 + 2 * h] % inst->sphereCount].flags |= COLL_SPHERE_HIT;
        other = ObjColl{};
        other.velocity[2] = 4.0f * data[2 + 2 * h];
        const float normal[3] = {0, 0, 1}, point[3] = {300, 1, -60}, push[3] = {0, 0, 0};
        destruct_Collide(inst->collision.get(), &other, point, normal, push, 0);
        gameloop_AdvanceFrame(1, 0);
        // Every live object weighed and stepped, then the pass.
        for (int i = 0; i < destruct_LiveCount(); ++i)
        {
          WorldOb* live = destruct_Live(i);
          if (live->flags & (WOB_INACTIVE | DESTRUCT_ASLEEP))
            continue;
          destruct_Work(live);
          if (live->record)
            rbody_Integrate(live->body.get(), 1);
        }
        objcoll_Update();
        if (!destruct_DataOf(ob))
          break;
      }
    }
  }
  destruct_RemoveAll();
  objcoll_RemoveAll();
  worldcoll_ClearHits();
  truck_support::TakeDebugLog();
  truck_support::TakeCalls();
  return 0;
}
