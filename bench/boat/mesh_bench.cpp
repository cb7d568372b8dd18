// mesh_bench.cpp -- the mesh drawing of one frame of world objects: 300 objects, each a mesh
// object of 4 meshes with 3 levels of detail (at distances 15 and 35), placed over the view from
// 8 to 70 units, under 8 lights in range (4 point, 2 directional, 2 spot). Timed: the mesh
// drawing's own work per frame (level choice, clip tests, light preparation, material state,
// colour constants) up to and including the hand-over to the VU1 pipeline (object blocks and
// queued draws). The pipeline's queues are emptied between batches of 150 objects, outside the
// timing (a pass holds 700 object blocks). Real clock.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <map>
#include <cstdio>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"
#include "console/ee/memory.h"
#include "port/dmaPkt.h"
#include "tests/boat/engine/mesh3d_fixture.h"

namespace
{
namespace ee = console::ee;

constexpr int OBJECTS = 300, KINDS = 10, TEXTURES = 8;

// A box of side 2s with 12 triangles and its 8 corners, textured.
r2build::MeshPart Box(float s, float ox, const std::string& texture, uint16_t base)
{
  r2build::MeshPart p;
  r2build::MeshGroup g;
  g.texture = texture;
  const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                           {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  for (int f = 0; f < 6; ++f)
  {
    const auto* q = faces[f];
    auto c = [&](int k, int pair) {
      return std::array<uint16_t, 3>{uint16_t(base + q[k]), uint16_t(f), uint16_t(base / 2 + pair)};
    };
    auto a = c(0, 0), b = c(1, 1), d = c(2, 2), e = c(3, 3);
    g.triangles.push_back({a[0], a[1], a[2], b[0], b[1], b[2], d[0], d[1], d[2]});
    g.triangles.push_back({a[0], a[1], a[2], d[0], d[1], d[2], e[0], e[1], e[2]});
  }
  g.firstPair = base / 2; // four pairs per box
  g.pairCount = 4;
  p.groups = {g};
  p.sphere[0] = ox;
  p.sphere[3] = 1.75f * s;
  for (int k = 0; k < 8; ++k)
    p.corners.push_back({ox + ((k & 1) ? s : -s), (k & 2) ? s : -s, (k & 4) ? s : -s});
  p.sources[0] = 1;
  p.ownColors[0][0] = 0.2f, p.ownColors[0][1] = 0.3f, p.ownColors[0][2] = 0.4f;
  return p;
}

// One level: 4 boxes in a row, each its own mesh.
r2build::Mesh Level(float s, int kind)
{
  r2build::Mesh m;
  for (int b = 0; b < 4; ++b)
    for (int k = 0; k < 8; ++k)
      m.positions.push_back(
          {-3.0f + 2.0f * b + ((k & 1) ? s : -s), (k & 2) ? s : -s, (k & 4) ? s : -s});
  for (int b = 0; b < 4; ++b)
    for (const auto& uv : {std::array<float, 2>{0, 0}, {1, 0}, {1, 1}, {0, 1}})
      m.pairs.push_back(uv);
  m.normals = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  m.colorNormals = {0, 1, 2, 3, 4, 5};
  m.colorWeights.assign(6, {0.5f, 0, 0, 0});
  for (int b = 0; b < 4; ++b)
  {
    const std::string tex = "TMB" + std::to_string((kind + b) % TEXTURES);
    m.parts.push_back(Box(s, -3.0f + 2.0f * b, tex, static_cast<uint16_t>(8 * b)));
  }
  m.sphere[3] = 5.0f;
  m.corners = {{-4, -1, -1}, {4, -1, -1}, {-4, 1, -1}, {4, 1, -1},
               {-4, -1, 1},  {4, -1, 1},  {-4, 1, 1},  {4, 1, 1}};
  return m;
}

struct World
{
  std::vector<Mesh3dObject*> kinds;
  std::vector<Xform> places;
  Light lights[8];
};

World& Build()
{
  static World w;
  if (!w.kinds.empty())
    return w;
  meshtest::Start();
  std::map<std::string, const void*> textures;
  for (int t = 0; t < TEXTURES; ++t)
  {
    const std::string name = "TMB" + std::to_string(t);
    textures[name] = meshtest::Texture(name.c_str(), 32, 32);
  }
  for (int k = 0; k < KINDS; ++k)
  {
    Mesh3dObject* levels[3];
    for (int l = 0; l < 3; ++l)
      levels[l] = meshtest::Place(r2build::MeshEntry("GMB", Level(0.9f, k)), textures);
    levels[0]->next = ee::AddrOf(levels[1]);
    levels[1]->next = ee::AddrOf(levels[2]);
    levels[1]->lodDistance2 = 15.0f * 15.0f;
    levels[2]->lodDistance2 = 35.0f * 35.0f;
    for (int l = 2; l >= 0; --l)
      mesh3d_SetupLODs(levels[l], "GMB", meshtest::Size(levels[l]));
    w.kinds.push_back(levels[0]);
  }
  // Over the view: rows from 8 to 70 units, spread across the frustum.
  for (int i = 0; i < OBJECTS; ++i)
  {
    const float z = 8.0f + 62.0f * static_cast<float>(i % 30) / 29.0f;
    const float x = (static_cast<float>(i / 30) - 4.5f) * 0.18f * z;
    Xform xf;
    xform_RotYTrans(&xf, i * 2741, x, 0.3f * static_cast<float>(i % 7) - 1.0f, z);
    w.places.push_back(xf);
  }
  for (int i = 0; i < 4; ++i)
    light_InitPoint(&w.lights[i], -20.0f + 13.0f * i, 2.0f, 10.0f + 15.0f * i, 60.0f, 1.0f);
  light_InitDirectional(&w.lights[4], 0.3f, 1.0f, -0.4f);
  light_InitDirectional(&w.lights[5], -0.6f, 0.4f, 0.2f);
  light_InitSpot(&w.lights[6], 0, 12, 30, 0, 1, 0, 80, 1);
  light_InitSpot(&w.lights[7], 10, 10, 50, 0.2f, 1, 0, 80, 1);
  for (Light& l : w.lights)
    light_SetColor(&l, 0.3f, 0.3f, 0.3f);
  vu1_LoadMicrocode();
  return w;
}

void BM_MeshDrawingOf300Objects(benchmark::State& state)
{
  World& w = Build();
  double total = 0;
  uint32_t handed = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state)
  {
    auto start = Clock::now();
    ++gameloop_FrameCounter;
    Xform eye;
    xform_Identity(&eye);
    view_SetXform(&eye);
    mesh3d_ResetLightRange();
    for (Light& l : w.lights)
      mesh3d_AddLight(&l);
    for (int i = 0; i < OBJECTS; ++i)
    {
      mstack_Push(&w.places[static_cast<size_t>(i)]);
      mesh3d_DrawObjectLODs(w.kinds[static_cast<size_t>(i % KINDS)], 15, 0);
      mstack_Pop();
      if (i % 150 == 149)
      {
        total += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        handed += ps2mesh_ObjectCount();
        ps2mesh_ResetBuffers();
        dmaPktEnd();
        dmaPktBegin();
        state.ResumeTiming();
        start = Clock::now();
      }
    }
  }
  const double ms = total * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ms_per_frame"] = ms;
  state.counters["share_of_1ms_goal"] = ms / 1.0;
  state.counters["object_blocks_per_frame"] =
      static_cast<double>(handed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MeshDrawingOf300Objects)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
