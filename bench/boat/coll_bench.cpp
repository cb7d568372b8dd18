// coll_bench.cpp -- one race frame of the boat racer's world collision: 16 boats of 4 spheres
// and 150 floating objects move round a ring track of 125 sectors and 5,000 collision
// polygons (40 a sector: rim walls and the river bed). Timed per frame: every moving object's
// bounds and sector membership, the attached lights' moves and membership, and
// worldcoll_Update (pair search, responses, the world pass). Real clock; the simulation's
// handlers are the recording stand-ins with recording switched off.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "boat/engine/coll.h"
#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/objectid.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"
#include "boat/sim/racer.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/sim_fakes.h"
#include "tests/support/boat/track_fixture.h"
#include "tools/mkr2/r2_track.h"

namespace
{
// A STEP is about 0.0503 radians, so a sector is about 151 long at the inner rim and 171 at the
// outer.
constexpr int SECTORS = 125, BOATS = 16, FLOATS = 150;
constexpr float R_IN = 3000, R_OUT = 3400, STEP = 2 * static_cast<float>(M_PI) / SECTORS;

// Builds the ring flat in x and z with y up. Sector k lies between edges k and k + 1, and the last
// sector's far edge wraps to edge 0, which closes the loop.
r2build::Track RingTrack()
{
  r2build::Track t;
  for (int k = 0; k < SECTORS; ++k)
  {
    r2build::TrackEdge e;
    e.dx = std::cos(k * STEP);
    e.dz = std::sin(k * STEP);
    t.edges.push_back(e);
  }
  auto point = [](float angle, float r, float y) -> std::array<float, 3> {
    return {r * std::cos(angle), y, r * std::sin(angle)};
  };
  for (int k = 0; k < SECTORS; ++k)
  {
    r2build::TrackSector s;
    s.nearEdge = k;
    s.farEdge = (k + 1) % SECTORS;
    const float outline[4] = {R_IN, R_OUT, R_IN, R_OUT};
    std::memcpy(s.outline, outline, sizeof(outline));
    std::memcpy(s.outer, outline, sizeof(outline));
    // Each sector sees itself and two neighbours on either side. Adding SECTORS first keeps the
    // remainder from going negative: for k = 0 and d = -2 it gives 123.
    for (int d = -2; d <= 2; ++d)
      s.visible.push_back((k + SECTORS + d) % SECTORS);
    const float a0 = k * STEP, a1 = (k + 1) * STEP;
    auto tri = [&](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c)
    {
      // The index of the first corner is taken before the pushes. Triangles share no corners, so
      // the ring holds 5,000 x 3 = 15,000 vertices, which fits the 16-bit indices; a much finer
      // ring would not.
      const uint16_t v = static_cast<uint16_t>(t.vertices.size());
      t.vertices.push_back(a);
      t.vertices.push_back(b);
      t.vertices.push_back(c);
      s.polys.push_back(static_cast<uint16_t>(t.polys.size()));
      t.polys.push_back({{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)}, 12});
    };
    // Rim walls: 4 bands of two triangles on each rim (16).
    for (int b = 0; b < 4; ++b)
    {
      // The bands start at -20, -5, 10 and 25 and end at 40, so the walls reach below the bed at
      // -12 and leave no gap at its edge.
      const float y0 = -20 + 15.0f * static_cast<float>(b), y1 = y0 + 15;
      tri(point(a0, R_IN, y0), point(a0, R_IN, y1), point(a1, R_IN, y0));
      tri(point(a1, R_IN, y0), point(a0, R_IN, y1), point(a1, R_IN, y1));
      // The outer rim is wound the opposite way to the inner one, so that by the same right-hand
      // rule both walls face the water; the bed's triangles face up.
      tri(point(a0, R_OUT, y0), point(a1, R_OUT, y0), point(a0, R_OUT, y1));
      tri(point(a1, R_OUT, y0), point(a1, R_OUT, y1), point(a0, R_OUT, y1));
    }
    // The bed 12 below the water: 12 cells of two triangles across the sector (24).
    for (int c = 0; c < 12; ++c)
    {
      // A cell is 400 / 12, about 33.3, wide. One cell's r1 comes from the same expression as the
      // next cell's r0, so their edges meet exactly.
      const float r0 = R_IN + (R_OUT - R_IN) * static_cast<float>(c) / 12;
      const float r1 = R_IN + (R_OUT - R_IN) * static_cast<float>(c + 1) / 12;
      tri(point(a0, r0, -12), point(a1, r0, -12), point(a0, r1, -12));
      tri(point(a1, r0, -12), point(a1, r1, -12), point(a0, r1, -12));
    }
    t.sectors.push_back(s);
  }
  for (int k = 0; k < SECTORS; ++k)
    t.links.push_back({k, (k + 1) % SECTORS, {}});
  return t;
}

// Takes n zeroed records from the level heap. No constructor runs, so a field that must not be
// zero has to be set by the caller.
template <typename T> T* Make(uint32_t n = 1)
{
  void* p = levelheap_Alloc(static_cast<uint32_t>(sizeof(T) * n), 0);
  std::memset(p, 0, sizeof(T) * n);
  return static_cast<T*>(p);
}

// An object's place is kept as an angle and a radius, and x and z are worked out afresh from them
// each frame. A push from a collision response therefore cannot carry it off its circle, and the
// load stays alike from frame to frame.
struct Mover
{
  WorldOb* ob;
  float angle, radius, speed; // radians a frame
};

void BM_WorldCollFrame(benchmark::State& state)
{
  boat_fakes::StartCollisionEngine(16u << 20);
  boat_fakes::SetSimQuiet(true);
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HRING______", RingTrack()));
  if (!track || !sector_LoadCache(track, 0))
  {
    state.SkipWithError("track set-up failed");
    return;
  }
  // A mesh header with one light template (the boats' headlight).
  auto* mesh = Make<Mesh3dObject>();
  // One mesh and one light template serve all 16 boats.
  auto* light = Make<LightTemplate>();
  light->range = 120;
  light->type = 0;
  mesh->templateCount = 1;
  mesh->templates = console::ee::AddrOf(light);
  mesh->bounds.radius = 20;
  std::vector<Mover> movers;
  const float inv[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  auto body = [&](WorldOb* ob)
  {
    auto* b = Make<RigidBody>();
    rbody_Init(b, &ob->orient, inv, 0, 1, 0);
    ob->body = b;
  };
  for (int i = 0; i < BOATS; ++i)
  {
    auto* racer = Make<RacerRecord>();
    racer->flags = i == 0 ? RACER_HUMAN | RACER_LOCAL : 0;
    WorldOb* ob = Make<WorldOb>();
    worldob_InitWithMesh(ob, mesh);
    ob->flags = WORLDOB_TRIPWIRES | WORLDOB_KEEP_OFF_TRACK;
    ob->racer = racer;
    racer->worldOb = ob;
    body(ob);
    // The pack: pairs of boats two sectors apart, side by side 10 apart (their spheres touch).
    const Mover m{ob, static_cast<float>(i / 2) * 2 * STEP + 0.3f * STEP,
                  R_IN + (i % 2 ? 150.0f : 140.0f), 0.02f * STEP};
    // Boats 0 and 1 start 0.3 of the way into sector 0, boats 14 and 15 in sector 14, at radii
    // 3140 and 3150. At 0.02 STEP a frame a boat enters a new sector every 50 frames, so
    // membership keeps changing.
    movers.push_back(m);
    ob->orient.pos[0] = m.radius * std::cos(m.angle);
    ob->orient.pos[2] = m.radius * std::sin(m.angle);
    worldob_Add(ob);
    auto* spheres = Make<CollSphereList>();
    float* s = Make<float>(16);
    // A sphere is four floats, the radius first. The centres fall at -9, -3, 3 and 9, so with
    // radius 6 the hull spans -15 to 15, inside the mesh's bounding radius of 20. Boats 10 apart
    // overlap, since 6 + 6 is 12.
    for (int k = 0; k < 4; ++k)
    {
      s[4 * k] = 6;
      s[4 * k + 3] = -9.0f + 6.0f * static_cast<float>(k); // along the hull
    }
    spheres->count = 4;
    spheres->spheres = s;
    if (i < 2)
      racer_Records[i] = racer;
    gamecoll_AddBoat(racer, spheres);
  }
  // All the floating objects share this single sphere, whose radius equals their bounding radius
  // of 8.
  auto* one = Make<CollSphereList>();
  float* s1 = Make<float>(4);
  s1[0] = 8;
  one->count = 1;
  one->spheres = s1;
  for (int i = 0; i < FLOATS; ++i)
  {
    WorldOb* ob = Make<WorldOb>();
    worldob_Init(ob);
    ob->sphere[3] = 8;
    ob->flags = WORLDOB_KEEP_OFF_TRACK;
    body(ob);
    const Mover m{ob, static_cast<float>(i) * (2 * static_cast<float>(M_PI) / FLOATS),
                  R_IN + 40.0f + static_cast<float>((i * 37) % 320), 0.002f * STEP};
    // The radii run from 3040 to at most 3359, scattered by the step of 37: float 9 gets 333 % 320
    // = 13, so 3053. The floats turn at a tenth of the boats' rate, so the pack runs through them
    // and the pairs change.
    movers.push_back(m);
    ob->orient.pos[0] = m.radius * std::cos(m.angle);
    ob->orient.pos[2] = m.radius * std::sin(m.angle);
    worldob_Add(ob);
    // Half of them rafts that also meet the track, half small craft that do not.
    gamecoll_AddForId(i % 2 ? 35u : 36u, ob, nullptr, nullptr, one);
  }
  // The query count runs on from earlier work, so the loop's share is the difference from this
  // starting value.
  const uint64_t q0 = coll_Queries();
  uint64_t frames = 0;
  for (auto _ : state)
  {
    ++gameloop_FrameCounter;
    // Every object moves and refreshes its bounds before the lights and the collision pass run, so
    // no pair is tested with one object's new place against another's old one.
    for (Mover& m : movers)
    {
      m.angle += m.speed;
      m.ob->orient.pos[0] = m.radius * std::cos(m.angle);
      m.ob->orient.pos[2] = m.radius * std::sin(m.angle);
      worldob_UpdateBounds(m.ob, 0);
    }
    worldob_UpdateAttachedLights();
    worldcoll_Update();
    ++frames;
  }
  const double queries = static_cast<double>(coll_Queries() - q0);
  state.counters["coll_ObjectVsWorld/s"] = benchmark::Counter(queries, benchmark::Counter::kIsRate);
  state.counters["queries/frame"] = frames ? queries / static_cast<double>(frames) : 0;
  // This is the pair count left by the last update, not a mean over the run like queries/frame.
  uint32_t pairs;
  worldcoll_Pairs(&pairs);
  state.counters["pairs/frame"] = pairs;
  // Links in use at the end: the pool's size less what is still free.
  state.counters["sector links"] = TWS_POOL_LINKS - tws_FreeLinks();
}
BENCHMARK(BM_WorldCollFrame)->Unit(benchmark::kMillisecond);

// coll_ObjectVsWorld alone: one boat of 4 spheres against the walls and the bed.
void BM_ObjectVsWorld(benchmark::State& state)
{
  boat_fakes::Init(8u << 20);
  boat_fakes::ResetSim();
  boat_fakes::SetSimQuiet(true);
  sector_Init();
  coll_Init();
  worldcoll_InitList();
  TrackRecord* track = boat_fakes::PlaceTrack(r2build::TrackEntry("HRING______", RingTrack()));
  if (!track || !sector_LoadCache(track, 0))
  {
    state.SkipWithError("track set-up failed");
    return;
  }
  WorldOb* ob = Make<WorldOb>();
  worldob_Init(ob);
  ob->sphere[3] = 20;
  // The boat sits at the middle of sector 0, about 10 from the inner wall. The angle there is only
  // 0.025 radians, so -x in dir points almost straight at that wall, and the small -y part leans
  // toward the bed.
  ob->orient.pos[0] = (R_IN + 10) * std::cos(0.5f * STEP);
  ob->orient.pos[2] = (R_IN + 10) * std::sin(0.5f * STEP);
  worldob_Add(ob);
  auto* spheres = Make<CollSphereList>();
  float* s = Make<float>(16);
  for (int k = 0; k < 4; ++k)
  {
    s[4 * k] = 6;
    s[4 * k + 3] = -9.0f + 6.0f * static_cast<float>(k);
  }
  spheres->count = 4;
  spheres->spheres = s;
  const float dir[3] = {-1, -0.1f, 0};
  int hits = 0;
  // The object never moves between calls, so each iteration asks the same question and counts as
  // one query. Summing into hits keeps the result in use.
  for (auto _ : state)
    benchmark::DoNotOptimize(hits += coll_ObjectVsWorld(ob, dir, spheres, 0, nullptr));
  state.counters["queries/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["gathered"] = coll_HitCount();
}
BENCHMARK(BM_ObjectVsWorld);
} // namespace
