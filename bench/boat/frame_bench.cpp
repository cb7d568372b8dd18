// frame_bench.cpp -- one world pass of the boat racer's render back end at its content limits:
// 700 object blocks (each lit by two directional and two point lights), 3,000 draws of 60,000
// lit vertices over 40 textures, a tenth of the triangles crossing the x = +w clip plane, the
// 640 x 448 screen covered about twice. Timed apart: the main processor's side (object blocks,
// queueing, flushes, call packets and texture selections into the frame packet) and the frame
// through VIF1, the microprogram and the GS (the chain sent and waited for). Real clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/mstack.h"
#include "boat/engine/ps2mesh.h"
#include "boat/engine/tmu.h"
#include "boat/engine/xform.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "console/ee/memory.h"
#include "port/dmaPkt.h"
#include "tests/boat/engine/backend_fixture.h"

namespace
{
namespace ee = console::ee;

constexpr int OBJECTS = 700, DRAWS = 3000, TEXTURES = 40;
constexpr float Z = 10.0f;

struct Scene
{
  std::vector<MeshMaterialEntry*> entries;
  std::vector<uint8_t*> materials;
  uint32_t vertices = 0, triangles = 0, crossing = 0;
};

uint32_t Texel(uint32_t x, uint32_t y)
{
  return 0x80000000u | ((x ^ y) & 8 ? 0xC0C0C0u : 0x606060u);
}

// Screen pixel offsets from the centre to a point at depth Z (camera looking along +z).
Ps2SourceVertex At(float sx, float sy, float u, float v)
{
  Ps2SourceVertex s{};
  s.pos[0] = sx * Z / 320.0f;
  s.pos[1] = -sy * Z / (320.0f * 0.93333334f);
  s.pos[2] = Z;
  s.normal[2] = -1.0f;
  s.uv[0] = u, s.uv[1] = v;
  s.rgba[0] = s.rgba[1] = s.rgba[2] = s.rgba[3] = 127;
  return s;
}

Scene& Build()
{
  static Scene scene;
  if (!scene.entries.empty())
    return scene;
  backtest::Reset();
  std::vector<TmuTexture*> textures;
  for (int t = 0; t < TEXTURES; ++t)
  {
    const std::string name = "TBENCH" + std::to_string(t);
    backtest::WriteTexture(name, 64, 64, Texel);
    static uint32_t data[4];
    textures.push_back(tex_DownloadKind2(name.c_str(), 64, 64, 0, data, nullptr, -1));
  }
  // Triangles of about 29 pixels: 20,000 of them cover 640 x 448 twice.
  const float leg = 7.6f;
  int placed = 0;
  for (int d = 0; d < DRAWS; ++d)
  {
    const uint32_t n = d < 2000 ? 21 : 18;
    const bool crossing = d % 10 == 0;
    // Patches in rows over the screen; a tenth straddle screen x = 600 (the x = +w plane).
    const float px = crossing ? 600.0f - leg : -320.0f + static_cast<float>((placed * 53) % 620);
    const float py = -224.0f + static_cast<float>((placed * 31) % 440);
    if (!crossing)
      ++placed;
    std::vector<Ps2SourceVertex> v;
    for (uint32_t k = 0; k < n / 3; ++k)
    {
      const float x0 = px + leg * static_cast<float>(k % 4),
                  y0 = py + leg * static_cast<float>(k / 4);
      v.push_back(At(x0, y0, 0, 0));
      v.push_back(At(x0 + leg, y0, 1, 0));
      v.push_back(At(x0, y0 + leg, 0, 1));
    }
    void* p = ps2mesh_BuildLitPackets(n, v.data(), nullptr, PS2MESH_LIST);
    auto* material = static_cast<uint8_t*>(ee::HeapAllocAligned(64, 64));
    std::memset(material, 0, 64);
    const uint32_t t = ee::AddrOf(textures[static_cast<size_t>(d) % TEXTURES]);
    std::memcpy(material + 20, &t, 4);
    auto* entry =
        static_cast<MeshMaterialEntry*>(ee::HeapAllocAligned(64, sizeof(MeshMaterialEntry)));
    *entry = MeshMaterialEntry{n / 3, 0, ee::AddrOf(material), ee::AddrOf(p)};
    scene.entries.push_back(entry);
    scene.materials.push_back(material);
    scene.vertices += n;
    scene.triangles += n / 3;
    scene.crossing += crossing ? n / 3 : 0;
  }
  mesh3d_Ambient[0] = mesh3d_Ambient[1] = mesh3d_Ambient[2] = 0.4f;
  mesh3d_Ambient[3] = 1.0f;
  mesh3d_DirLightCount = 2;
  for (int i = 0; i < 2; ++i)
  {
    mesh3d_DirLights[i] =
        MeshDirLight{{0.3f * static_cast<float>(i), 0.5f, -0.8f}, {0.4f, 0.4f, 0.4f}};
  }
  mesh3d_PointLightCount = 2;
  for (int i = 0; i < 2; ++i)
    mesh3d_PointLights[i] = MeshPointLight{
        {static_cast<float>(i) * 4.0f, 0.0f, Z}, {0.2f, 0.1f, 0.1f}, {25.0f, 1.0f, 1.0f / 25.0f}};
  vu1_LoadMicrocode();
  return scene;
}

uint32_t s_packetQw; // quadwords of the last pass's frame packet

// The main processor's part of one pass, ending with the frame packet closed.
void Pass(const Scene& s)
{
  ps2disp_BeginFrame();
  Xform camera;
  xform_Identity(&camera);
  ps2view_SetCamera(&camera);
  ps2view_Load();
  size_t d = 0;
  for (int o = 0; o < OBJECTS; ++o)
  {
    xform_Translation(mstack_ModelTop, 0, 0, 0);
    ps2mesh_BeginObject(0);
    const size_t last = s.entries.size() * static_cast<size_t>(o + 1) / OBJECTS;
    for (; d < last; ++d)
      ps2mesh_DrawMesh(s.entries[d], s.materials[d]);
  }
  ps2mesh_FlushStaging();
  ps2mesh_FlushOpaque();
  ps2mesh_FlushTranslucent();
  s_packetQw = dmaPktCount();
  dmaPktEnd();
}

void Report(benchmark::State& state, double seconds, const Scene& s)
{
  const double ms = seconds * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ms_per_pass"] = ms;
  state.counters["share_of_16.7ms"] = ms / 16.7;
  state.counters["vertices"] = s.vertices;
  state.counters["triangles"] = s.triangles;
  state.counters["crossing_triangles"] = s.crossing;
  state.counters["packet_qw"] = s_packetQw;
}

void BM_MainProcessorSide(benchmark::State& state)
{
  const Scene& s = Build();
  double total = 0;
  for (auto _ : state)
  {
    const auto t0 = std::chrono::steady_clock::now();
    Pass(s);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    // The packet is not sent: the next pass takes the other buffer.
    dmaPktBegin();
    state.ResumeTiming();
  }
  Report(state, total, s);
}
BENCHMARK(BM_MainProcessorSide)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameThroughVif1Vu1AndGs(benchmark::State& state)
{
  const Scene& s = Build();
  double total = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    Pass(s);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    dmaPktKick();
    ee::DmaWait(ee::DMA_VIF1);
    sceGsSyncPath(0, 0);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    dmaPktBegin();
    state.ResumeTiming();
  }
  Report(state, total, s);
}
BENCHMARK(BM_FrameThroughVif1Vu1AndGs)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
