// worldcoll_fuzz.cpp -- fuzz target over a track's collision grid and polygons: the first 8
// bytes seed the queries, the rest is a track object. On a track the set-up accepts, spheres
// of every size are swept through it, dropped onto it, lifted out of it and collided as sets,
// with the switches and filters on and off; then a sphere set meets the same polygons as an
// object's own collision data, turned and scaled. Nothing may be read or written outside the
// object and the level heap, and the hit list never grows past its 64.
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_fuzz.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mtx3.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldcoll.h"
#include "truck/engine/worldob.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
uint8_t g_heap[1 << 21];
WorldOb g_mover, g_other;
Mesh g_mesh;
MeshCollision g_collision;
CollSphere g_spheres[6];
CollSphereSet g_set;

using Rng = truck_support::FuzzRng;

// About the fixtures' rings: most spheres near the loop's 110 ft, some out at the demo's 6,000.
void Point(Rng& r, float* p)
{
  const float span = (r.Next() & 3) == 0 ? 7000.0f : 160.0f;
  p[0] = r.Signed(span);
  p[1] = r.Signed(30.0f) + 10.0f;
  p[2] = r.Signed(span);
}

float Radius(Rng& r)
{
  const uint32_t k = r.Next() % 8;
  return k == 0 ? 0.0f : k == 1 ? 300.0f * r.Unit() : 0.1f + 6.0f * r.Unit();
}

uint32_t s_calls;
void Displacement(float* out, const float*, uint32_t tag)
{
  ++s_calls;
  out[0] = 0.5f * static_cast<float>(tag % 3);
  out[1] = -2.0f;
  out[2] = -0.25f;
}

void Spheres(Rng& r, const float* around)
{
  g_set.count = 1 + r.Next() % 6;
  g_set.spheres = g_spheres;
  for (uint32_t i = 0; i < g_set.count; ++i)
  {
    CollSphere& s = g_spheres[i];
    s.flags = static_cast<uint16_t>(r.Next() & 2);
    s.index = static_cast<uint16_t>(i);
    s.radius = Radius(r);
    for (int k = 0; k < 3; ++k)
      s.centre[k] = around[k] + r.Signed(8.0f);
  }
}

void Object(Rng& r, WorldOb* ob)
{
  worldob_Init(ob);
  Point(r, ob->orient.pos);
  float axis[3] = {r.Signed(1.0f), 1.0f, r.Signed(1.0f)};
  const float ref[3] = {1.0f, 0.0f, 0.0f};
  mtx3_FromAxisY(ob->orient.rot, axis, ref);
  ob->scale = (r.Next() & 1) ? 1.0f : 0.25f + 3.0f * r.Unit();
  ob->localSphere[3] = Radius(r);
}

void Queries(Rng& r, const uint8_t* track)
{
  for (int q = 0; q < 24; ++q)
  {
    worldcoll_SetMaxClass(static_cast<uint8_t>(r.Next() % 5));
    static const uint32_t filter[3] = {1, 0, 1};
    worldcoll_SetClassFilter((r.Next() & 1) ? filter : nullptr, r.Next() % 4);
    worldcoll_SetCrossingContacts(static_cast<int>(r.Next() & 1));
    worldcoll_SetOneHitPerPolygon(static_cast<int>(r.Next() & 1));
    if ((r.Next() & 3) == 0)
      worldcoll_ClearHits();
    float p[3], d[3];
    Point(r, p);
    for (float& x : d)
      x = r.Signed((r.Next() & 1) ? 4.0f : 400.0f);
    const WorldCollDisplacement cb = (r.Next() & 1) ? Displacement : nullptr;
    switch (r.Next() % 6)
    {
    case 0:
      worldcoll_SweepSphere(p, d, cb, Radius(r));
      break;
    case 1:
    {
      WorldCollMover m;
      std::memcpy(m.position, p, 12);
      for (int k = 0; k < 3; ++k)
        m.previous[k] = p[k] - d[k];
      worldcoll_SweepMover(&m, p, (r.Next() & 1) ? d : nullptr, cb, Radius(r));
      break;
    }
    case 2:
      worldcoll_FindGroundHeight(p, Radius(r));
      break;
    case 3:
      worldcoll_LiftSphere(p, Radius(r));
      break;
    case 4:
      Object(r, &g_mover);
      Spheres(r, g_mover.orient.pos);
      worldcoll_CollideObject(&g_mover, d, &g_set, 1, cb);
      worldcoll_CollideSpheres(&g_mover, &g_set, 1, cb);
      break;
    default:
    {
      // The grid's own polygons as another object's collision data.
      std::memcpy(&g_collision.vertexCount, track + TRACK_COLL_VERTEX_COUNT, 4);
      std::memcpy(&g_collision.polygonCount, track + TRACK_COLL_POLYGON_COUNT, 4);
      uint32_t words[2];
      std::memcpy(&words[0], track + TRACK_COLL_VERTICES, 4);
      std::memcpy(&words[1], track + TRACK_COLL_POLYGONS, 4);
      g_collision.vertices = console::ee::HostPtr<float>(words[0]);
      g_collision.polygons = console::ee::HostPtr<CollPolygon>(words[1]);
      const uint32_t at = console::ee::AddrOf(&g_collision);
      std::memcpy(reinterpret_cast<uint8_t*>(&g_mesh) + MESH_COLLISION, &at, 4);
      Object(r, &g_other);
      g_other.mesh = &g_mesh;
      Object(r, &g_mover);
      std::memcpy(g_mover.orient.pos, g_other.orient.pos, 12);
      for (int k = 0; k < 3; ++k)
        g_mover.orient.pos[k] += r.Signed(40.0f);
      Spheres(r, (r.Next() & 1) ? g_mover.orient.pos : g_mover.localSphere);
      worldcoll_CollideWithObject(&g_mover, d, &g_set, static_cast<int>(r.Next() & 1), cb,
                                  &g_other);
      break;
    }
    }
    if (worldcoll_HitCount < 0 || worldcoll_HitCount > WORLDCOLL_HITS)
      __builtin_trap();
  }
}

void WriteSeeds()
{
  const std::vector<uint8_t> seed = {1, 2, 3, 4, 5, 6, 7, 8};
  mktrucktrack::Track loop = mktrucktrack::LoopFixture();
  loop.collisionCell = 5.0f;
  // Stacked floors and a thin wall by place 0, as the tests have them.
  loop.slabs = {{{{{104, 4, 0}, {108, 4, 0}, {108, 4, 4}, {104, 4, 4}}}, 0, 0},
                {{{{104, 8, 0}, {108, 8, 0}, {108, 8, 4}, {104, 8, 4}}}, 0, 1},
                {{{{114, 0, 4}, {114, 0, 0}, {114, 6, 0}, {114, 6, 4}}}, 0, 2}};
  const std::vector<uint8_t> bytes = mktrucktrack::Build(loop);
  fuzz_seeds::Write("loop", seed, bytes.data(), bytes.size());
  const std::vector<uint8_t> demo = mktrucktrack::Build(mktrucktrack::DemoLoop());
  fuzz_seeds::Write("demo", {9, 9, 9, 9, 0, 0, 0, 1}, demo.data(), demo.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  worldcoll_ModuleReset();
  worldcoll_ClearHits();
  truck_support::FuzzTrack(g_heap, data, size, Queries);
  worldcoll_ModuleReset();
  return 0;
}
