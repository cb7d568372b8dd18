// world_draw_bench.cpp -- one frame of the world drawing over a busy stretch of track: a ring of
// 60 sectors (three textured terrain meshes of 200 triangles each a sector, every third sector
// mirrored, sector colours and directional lights blending, 30 terrain point lights), 180 world
// objects (boxes of 12 triangles; a quarter in the sorted pass, some turned to the camera, some
// mirrored, some carrying a light), the camera in sector 0 looking along the ring with 14
// sectors in its visible list. Timed apart on the real clock: the world drawing's
// main-processor side (`sector_RenderWorld` up to the frame packet's end), the frame through
// VIF1, the microprogram and the GS, and the track's bake; the set-up of the track is reported
// beside them.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/worldob.h"
#include "boat/engine/xform.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "port/dmaPkt.h"
#include "tests/boat/engine/mesh3d_fixture.h"
#include "tests/boat/engine/world_draw_fixture.h"
#include "tests/support/boat/sim_fakes.h"
#include "tools/mkr2/r2_track.h"

namespace
{
namespace ee = console::ee;
using Clock = std::chrono::steady_clock;

// Together these give 3 meshes x 10 x 10 quads x 2 triangles = 600 terrain triangles a sector,
// 36,000 for the ring. Terrain indexes its vertices with 16 bits: 60 x 3 bands of 11 x 11 vertices
// are 21,780, so larger values here have to keep that product under 65,536.
constexpr int SECTORS = 60, MESHES = 3, GRID = 10, OBJECTS = 180, TEXTURES = 8;
constexpr float R_IN = 2000.0f, R_OUT = 2600.0f;
constexpr float STEP = 2.0f * static_cast<float>(M_PI) / SECTORS;

float Seconds(Clock::time_point since)
{
  return std::chrono::duration<float>(Clock::now() - since).count();
}

// The ring closes through the indices: edge k is both the near edge of sector k and the far edge
// of sector k - 1, and sector 59 ends on edge 0, so 60 edges are enough for 60 sectors.
r2build::Track Ring()
{
  r2build::Track t;
  for (int k = 0; k < SECTORS; ++k)
  {
    r2build::TrackEdge e;
    e.dx = std::cos(STEP * static_cast<float>(k));
    e.dz = std::sin(STEP * static_cast<float>(k));
    e.flat = k % 2;
    t.edges.push_back(e);
  }
  t.lights.push_back({});
  t.lights.push_back({{0.3f, -1, 0.2f}, {1, 0.8f, 0.6f}, 1, 0, 1});
  t.lights.push_back({{-0.4f, -1, 0}, {0.6f, 0.7f, 1}, 0.8f, 0, 1});
  for (int k = 0; k < SECTORS; ++k)
  {
    r2build::TrackSector s;
    s.nearEdge = k;
    s.farEdge = (k + 1) % SECTORS;
    const float outline[4] = {R_IN, R_OUT, R_IN, R_OUT};
    const float outer[4] = {R_IN - 50, R_OUT + 50, R_IN - 50, R_OUT + 50};
    std::memcpy(s.outline, outline, sizeof(outline));
    std::memcpy(s.outer, outer, sizeof(outer));
    // Three sectors behind, the sector itself and ten ahead make 14 entries. SECTORS is added
    // before the remainder because k + v can be negative: for k = 0 and v = -3 the entry is 57.
    for (int v = -3; v <= 10; ++v)
      s.visible.push_back((k + v + SECTORS) % SECTORS);
    s.color[0] = 0.6f + 0.1f * static_cast<float>(k % 4);
    s.color[2] = 0.9f - 0.1f * static_cast<float>(k % 3);
    s.light = k % 3;
    t.sectors.push_back(s);
    t.links.push_back({k, (k + 1) % SECTORS, {}});
  }
  for (int i = 0; i < 30; ++i)
  {
    r2build::TrackLightTemplate l;
    // One light at the middle of each even sector, over the middle radius. The next sector begins
    // about 120 units along the arc, well inside the range of 250, so a light also reaches its
    // neighbours.
    const float a = STEP * (2.0f * static_cast<float>(i) + 0.5f);
    l.position[0] = 2300.0f * std::cos(a);
    l.position[1] = 30.0f;
    l.position[2] = 2300.0f * std::sin(a);
    l.range = 250.0f;
    l.color[0] = 0.4f, l.color[1] = 0.5f, l.color[2] = 0.6f;
    t.templates.push_back(l);
  }
  t.starts.push_back({2300, 0, 0, 0});
  return t;
}

// Three bands across each sector, each a GRID x GRID grid of textured quads in world
// coordinates with its bounding box.
r2build::Mesh Terrain()
{
  r2build::Mesh m;
  m.flags = MESH3D_WORLD_COORDS;
  m.normals = {{0, 1, 0}};
  m.sphere[3] = 3000.0f;
  for (int k = 0; k < SECTORS; ++k)
    for (int b = 0; b < MESHES; ++b)
    {
      const auto base = static_cast<uint16_t>(m.positions.size());
      float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
      for (int i = 0; i <= GRID; ++i)
        for (int j = 0; j <= GRID; ++j)
        {
          // At i = GRID the angle equals the next sector's at i = 0, so neighbours end on the same
          // edge line, each with its own copy of the vertices.
          const float a = STEP * (static_cast<float>(k) + static_cast<float>(i) / GRID);
          const float r = R_IN + (R_OUT - R_IN) *
                                     (static_cast<float>(b) + static_cast<float>(j) / GRID) /
                                     MESHES;
          const float p[3] = {r * std::cos(a), 2.0f * std::sin(0.7f * static_cast<float>(i + j)),
                              r * std::sin(a)};
          for (int c = 0; c < 3; ++c)
            lo[c] = std::fmin(lo[c], p[c]), hi[c] = std::fmax(hi[c], p[c]);
          m.positions.push_back({p[0], p[1], p[2]});
          m.pairs.push_back(
              {256.0f * static_cast<float>(i) / 4, 256.0f * static_cast<float>(j) / 4});
          m.colorNormals.push_back(0);
          m.colorWeights.push_back({0.3f, 0, 0, 0});
        }
      r2build::MeshPart part;
      r2build::MeshGroup g;
      g.texture = "TWB" + std::to_string((k + b) % TEXTURES);
      for (int i = 0; i < GRID; ++i)
        for (int j = 0; j < GRID; ++j)
        {
          // A row along j holds GRID + 1 vertices, so one step in i is 11 indices: in the first
          // quad the corners a, bb, c and d are base + 0, 11, 12 and 1.
          const auto v = [&](int di, int dj)
          { return static_cast<uint16_t>(base + (i + di) * (GRID + 1) + j + dj); };
          auto corner = [](uint16_t x) { return std::array<uint16_t, 3>{x, x, x}; };
          const auto a = corner(v(0, 0)), bb = corner(v(1, 0)), c = corner(v(1, 1)),
                     d = corner(v(0, 1));
          g.triangles.push_back({a[0], a[1], a[2], bb[0], bb[1], bb[2], c[0], c[1], c[2]});
          g.triangles.push_back({a[0], a[1], a[2], c[0], c[1], c[2], d[0], d[1], d[2]});
        }
      part.groups = {g};
      for (int c = 0; c < 3; ++c)
        part.sphere[c] = 0.5f * (lo[c] + hi[c]);
      part.sphere[3] =
          0.5f * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                           (hi[2] - lo[2]) * (hi[2] - lo[2]));
      for (int c = 0; c < 8; ++c)
        part.corners.push_back(
            {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]});
      part.sources[0] = 1;
      part.ownColors[0][0] = part.ownColors[0][1] = part.ownColors[0][2] = 0.2f;
      m.parts.push_back(part);
    }
  return m;
}

// A box of side 8 with 12 textured triangles; with a light template when lit.
r2build::Mesh Box(bool lit)
{
  r2build::Mesh m;
  const float s = 4.0f;
  for (int k = 0; k < 8; ++k)
    m.positions.push_back({(k & 1) ? s : -s, (k & 2) ? 2 * s : 0.0f, (k & 4) ? s : -s});
  m.pairs = {{0, 0}, {256, 0}, {256, 256}, {0, 256}};
  m.normals = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  m.colorNormals = {0, 1, 2, 3, 4, 5};
  m.colorWeights.assign(6, {0.5f, 0, 0, 0});
  r2build::MeshPart p;
  r2build::MeshGroup g;
  g.texture = lit ? "TWB1" : "TWB2";
  // Each row goes round one face by corner number, where bit 0 is +x, bit 1 the top and bit 2 +z.
  // The row order has to follow m.normals, since the row number is also the colour index: row 0
  // has the corners without bit 2 and takes normal (0, 0, -1).
  const int faces[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6},
                           {1, 5, 7, 3}, {2, 3, 7, 6}, {4, 5, 1, 0}};
  for (int f = 0; f < 6; ++f)
  {
    const int* q = faces[f];
    auto c = [&](int k, int pair) {
      return std::array<uint16_t, 3>{uint16_t(q[k]), uint16_t(f), uint16_t(pair)};
    };
    const auto a = c(0, 0), b = c(1, 1), d = c(2, 2), e = c(3, 3);
    g.triangles.push_back({a[0], a[1], a[2], b[0], b[1], b[2], d[0], d[1], d[2]});
    g.triangles.push_back({a[0], a[1], a[2], d[0], d[1], d[2], e[0], e[1], e[2]});
  }
  p.groups = {g};
  p.sphere[1] = s;
  p.sphere[3] = 2.0f * s;
  for (int k = 0; k < 8; ++k)
    p.corners.push_back({(k & 1) ? s : -s, (k & 2) ? 2 * s : 0.0f, (k & 4) ? s : -s});
  p.sources[0] = 1;
  p.ownColors[0][0] = 0.3f, p.ownColors[0][1] = 0.4f, p.ownColors[0][2] = 0.5f;
  m.parts = {p};
  m.sphere[1] = s;
  m.sphere[3] = 2.0f * s;
  m.corners = p.corners;
  if (lit)
  {
    r2build::MeshLight l;
    l.position[1] = 12.0f;
    l.range = 120.0f;
    l.type = 0;
    m.lights.push_back(l);
  }
  return m;
}

struct World
{
  // Null until Build has set up the track and its objects; Build tests it to return the same world
  // on later calls.
  Sector* camera = nullptr;
  View view;
  double setupMs = 0;
  uint32_t objects = 0, visibleObjects = 0, terrainTriangles = 0, mirrorTriangles = 0;
  // The end of mesh memory after the objects' packets and before the terrain's. BM_TrackBake goes
  // back to it before each bake.
  void* meshMemBeforeBake = nullptr;
};

// The camera is set from the inverse of the view's transform. The inversion works on a copy, so
// w.view stays as it is and every frame can start from it again.
void SetView(World& w)
{
  view_Set(&w.view);
  Xform toWorld;
  xform_Copy(&toWorld, &w.view.xform);
  xform_Invert(&toWorld);
  ps2view_SetCamera(&toWorld);
  ps2view_Load();
}

// Runs once and is shared by the benchmarks. The order matters: textures before the meshes that
// name them, the track before its objects, and the objects' packets before the memory mark is
// taken. A refused track ends the process.
World& Build()
{
  static World w;
  if (w.camera)
    return w;
  worlddraw::Start();
  boat_fakes::SetSimQuiet(true);
  // Mesh memory for the whole track's packets (the test support's is 1 MB).
  static void* meshMemory = ee::HeapAllocAligned(64, 8u << 20);
  meshmem_Init(meshMemory, 8u << 20);
  gfx_SetProjection(16384, 6000.0f);
  std::map<std::string, const void*> textures;
  for (int t = 0; t < TEXTURES; ++t)
  {
    const std::string name = "TWB" + std::to_string(t);
    textures[name] = meshtest::Texture(name.c_str(), 64, 64);
  }
  Mesh3dObject* kinds[2];
  for (int k = 0; k < 2; ++k)
  {
    kinds[k] = meshtest::Place(r2build::MeshEntry("GWBBOX_____", Box(k == 1)), textures);
    mesh3d_SetupLODs(kinds[k], "GWBBOX_____", meshtest::Size(kinds[k]));
  }
  const r2build::Track ring = Ring();
  std::vector<int> meshes(SECTORS, MESHES);
  const r2build::Mesh terrain = Terrain();
  const auto start = Clock::now();
  if (!worlddraw::LoadWithTerrain(ring, terrain, meshes, textures))
  {
    std::fprintf(stderr, "the ring track was refused\n");
    std::abort();
  }
  // Sectors 0, 3 and so on up to 57. With 57 to 59 and 0 to 10 visible, five mirrored sectors (57,
  // 0, 3, 6, 9) hold 3,000 of the 8,400 visible terrain triangles.
  for (int i = 0; i < SECTORS; ++i)
    if (i % 3 == 0)
      sector_Sectors[i].mirror = 1.0f;
  for (int i = 0; i < OBJECTS; ++i)
  {
    auto* ob = static_cast<WorldOb*>(levelheap_Alloc(sizeof(WorldOb), 1));
    std::memset(static_cast<void*>(ob), 0, sizeof(WorldOb));
    worldob_InitWithMesh(ob, kinds[i % 7 == 0 ? 1 : 0]);
    // Three objects a sector, at 0.3, 0.63 and 0.97 of its length: the offset of 0.3 keeps them
    // off the edges, where the sector holding an object would depend on rounding.
    const float a = STEP * (static_cast<float>(i) * SECTORS / OBJECTS + 0.3f);
    const float r = 2100.0f + 400.0f * static_cast<float>(i % 5) / 4.0f;
    ob->orient.pos[0] = r * std::cos(a);
    ob->orient.pos[2] = r * std::sin(a);
    ob->collisionId = static_cast<uint32_t>(i);
    uint32_t flags = 0;
    // The remainders by 4 are 1, 2 and 3, so no object gets two of these flags; those divisible by
    // 4, and half of those with remainder 2, get none.
    if (i % 4 == 1)
      flags |= WORLDOB_SORTED_PASS;
    if (i % 8 == 2)
      flags |= WORLDOB_FACE_CAMERA;
    if (i % 4 == 3)
      flags |= WORLDOB_MIRRORED;
    ob->flags = flags;
    worldob_Add(ob);
  }
  w.objects = OBJECTS;
  // The objects' packets first, so that a bake again takes only the terrain's.
  worldob_PrebuildAll();
  w.meshMemBeforeBake = meshmem_GetEnd(0);
  w.setupMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  w.camera = &sector_Sectors[0];
  const float eye[3] = {2300.0f * std::cos(0.5f * STEP), 40.0f, 2300.0f * std::sin(0.5f * STEP)};
  const float target[3] = {2300.0f * std::cos(4.0f * STEP), 0.0f, 2300.0f * std::sin(4.0f * STEP)};
  view_SetLookAt(&w.view, eye, target);
  SetView(w);
  vu1_LoadMicrocode();
  // The counts the frame holds.
  const Sector& cam = *w.camera;
  // Counted once, since the camera stays in place. The triangle formula repeats the layout of
  // Terrain, two a quad, and has to change with it.
  for (uint32_t i = 0; i < cam.visibleCount; ++i)
  {
    const Sector* s = sector_ListEntry(cam.visible.get()[i]);
    const uint32_t tris = s->meshCount * 2 * GRID * GRID;
    w.terrainTriangles += tris;
    if (s->mirror != 0.0f)
      w.mirrorTriangles += tris;
    w.visibleObjects += s->cache->objects.count;
  }
  return w;
}

// Quadwords in the latest frame's packet, read by Frame just before it closes the packet; Report
// shows the last value, not a mean.
uint32_t s_packetQw;

// The main processor's part of one frame, ending with the frame packet closed.
void Frame(World& w)
{
  ++gameloop_FrameCounter;
  gameloop_DrawCounter += 2;
  ps2disp_BeginFrame();
  SetView(w);
  mesh3d_ResetLightRange();
  sector_SetFade(1.0f);
  sector_RenderWorld(w.camera);
  s_packetQw = dmaPktCount();
  dmaPktEnd();
}

// Here seconds is the total over all iterations and goal is in milliseconds: 0.85 ms a frame
// against a goal of 1.7 gives a share of 0.5, and a share above 1 misses the goal.
void Report(benchmark::State& state, double seconds, const World& w, double goal)
{
  const double ms = seconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ms_per_frame"] = ms;
  state.counters["share_of_goal"] = ms / goal;
  state.counters["visible_sectors"] = w.camera->visibleCount;
  state.counters["terrain_triangles"] = w.terrainTriangles;
  state.counters["mirror_triangles"] = w.mirrorTriangles;
  state.counters["objects_listed"] = w.visibleObjects;
  state.counters["packet_qw"] = s_packetQw;
  state.counters["track_setup_ms"] = w.setupMs;
}

void BM_WorldDrawingMainProcessor(benchmark::State& state)
{
  World& w = Build();
  Frame(w); // the bake
  // Frame leaves the packet closed, so another has to be begun before the next Frame.
  dmaPktBegin();
  double total = 0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    Frame(w);
    total += Seconds(t0);
    state.PauseTiming();
    dmaPktBegin(); // not sent: the next frame takes the other buffer
    state.ResumeTiming();
  }
  Report(state, total, w, 1.7);
}
BENCHMARK(BM_WorldDrawingMainProcessor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldFrameThroughVif1Vu1AndGs(benchmark::State& state)
{
  World& w = Build();
  double total = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    Frame(w);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    // The order is needed: the DMA wait ends when the channel has handed over its data, but VIF1,
    // the microprogram and the GS can still be busy then, so sceGsSyncPath waits for them before
    // the time is taken.
    dmaPktKick();
    ee::DmaWait(ee::DMA_VIF1);
    sceGsSyncPath(0, 0);
    total += Seconds(t0);
    state.PauseTiming();
    dmaPktBegin();
    state.ResumeTiming();
  }
  Report(state, total, w, 16.7);
}
BENCHMARK(BM_WorldFrameThroughVif1Vu1AndGs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bake of the whole track (every sector's terrain and the objects' packets, which are kept).
void BM_TrackBake(benchmark::State& state)
{
  World& w = Build();
  Frame(w);
  dmaPktBegin();
  auto* terrain = static_cast<Mesh3dObject*>(sector_TerrainMesh);
  double total = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    // A zero packet marks a material as not baked. Clearing has to cover every entry of the
    // terrain: one left set would point into memory that is handed out again once the mark is put
    // back.
    for (uint32_t i = 0; i < terrain->meshCount; ++i)
    {
      const MeshRecord& m = ee::HostPtr<MeshRecord>(terrain->meshes)[i];
      auto* e = ee::HostPtr<MeshMaterialEntry>(m.entries);
      for (uint32_t j = 0; j < m.entryCount; ++j)
        e[j].packet = 0;
    }
    // Without this each pass would take further mesh memory until the 8 MB ran out. The objects'
    // packets were made before the mark, so they stay.
    meshmem_SetEnd(w.meshMemBeforeBake, 0);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    sector_BakeAll();
    total += Seconds(t0);
  }
  const double ms = total * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ms_per_bake"] = ms;
  state.counters["sectors"] = SECTORS;
  state.counters["terrain_triangles"] = SECTORS * MESHES * 2 * GRID * GRID;
  state.counters["track_setup_ms"] = w.setupMs;
}
BENCHMARK(BM_TrackBake)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
