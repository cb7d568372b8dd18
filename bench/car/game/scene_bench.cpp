// scene_bench.cpp -- the car racer's 3D scene at the renderer's limits on the real clock: 600
// instances walked (600 draws, a tenth near enough to be clipped) over 100 textures, 45,000
// opaque vertices queued by texture and 5,000 transparent meshes (15,000 vertices) in the
// depth-sorted list, sent through DMA, VIF1, the microprogram and the GS in process. Two
// figures for one view: the main processor's side (the frame opened, rend_RenderFrame) and the
// frame through DMA, VIF1, VU1 and the GS until the path is idle; and four such views, a frame
// larger than one packet buffer, through to the idle path. Goals: one view under 1.5 ms and
// 16.7 ms; four views under 3.3 ms of the main processor's time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/inst.h"
#include "car/core/mdraw.h"
#include "car/core/obj.h"
#include "car/core/pkt.h"
#include "car/core/rend.h"
#include "car/core/res.h"
#include "car/core/tex.h"
#include "car/core/view.h"
#include "car/core/vu1.h"
#include "car/core/vu1prog.h"
#include "console/base/settings.h"
#include "console/ee/dma.h"
#include "console/ee/gs_lib.h"
#include "console/ee/heap.h"
#include "port/ps2File.h"
#include "port/ps2Helper.h"
#include "tests/support/car/render_start.h"
#include "tools/mkcarsets/object_builder.h"
#include "tools/mkcarsets/set_builder.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int SLOT = 40;
constexpr int TEXTURES = 100, TRANSLUCENT = 10;
constexpr int OPAQUE = 500, CLEAR = INST_MAX - OPAQUE; // instances
constexpr int CLEAR_MESHES = 50;                       // meshes of a transparent object
constexpr int RING_SEGMENTS = 44;                      // 90 vertices a strip

void Save(const fs::path& path, const carset::Bytes& bytes)
{
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

carset::Mesh Triangle(float size, const std::string& texture)
{
  carset::Mesh m;
  m.texture = texture;
  const float p[3][3] = {{-size, -size, 0}, {size, -size, 0}, {0, size, 0}};
  for (const auto& q : p)
  {
    carset::MeshVertex v;
    std::memcpy(v.pos, q, sizeof q);
    v.normal[0] = 0, v.normal[1] = 0, v.normal[2] = -1;
    v.colour[3] = 100;
    m.vertices.push_back(v);
  }
  return m;
}

std::string TextureName(int i)
{
  char name[8];
  std::snprintf(name, sizeof name, "T%02d", i);
  return name;
}

int64_t g_vertices = 0, g_clipped = 0;

bool Start()
{
  static int started = -1;
  if (started >= 0)
    return started == 1;
  started = 0;
  const fs::path root = fs::temp_directory_path() / ("car_scene_bench_" + std::to_string(getpid()));
  fs::create_directories(root / "ps2all");
  console::SetSetting("CONSOLE_HOST_ROOT", root.c_str());
  cartest::StartRenderer(true);

  // 100 textures, the last ten translucent, each owned by a picture as a linked set's are.
  std::vector<carset::Texture> textures;
  for (int i = 0; i < TEXTURES; ++i)
    textures.push_back({TextureName(i), 32, 32, 0, false, i >= TEXTURES - TRANSLUCENT});
  const carset::TexturePair pair = carset::BuildTextures(textures);
  Save(root / "ps2all" / "bench.tdd", pair.tdd);
  Save(root / "ps2all" / "bench.tdi", pair.tdi);
  tex_LoadSet(SLOT, "bench");
  if (!g_texFileSets[SLOT].refCount)
    return false;
  TexSet& texSet = *g_texFileSets[SLOT].set;
  cartest::OwnTexturesByPictures(texSet);

  // One object a model: rings of 90 vertices on the 90 opaque textures, and transparent objects
  // of 50 triangles on the ten translucent ones, shared by the instances.
  const uint8_t grey[4] = {128, 128, 128, 128};
  carset::ObjectSet objects;
  for (int i = 0; i < TEXTURES - TRANSLUCENT; ++i)
    objects.objects.push_back(
        {"M" + TextureName(i), {carset::RingMesh(12, 20, RING_SEGMENTS, grey, TextureName(i))}});
  for (int i = 0; i < TRANSLUCENT; ++i)
  {
    carset::Object o{"C" + TextureName(i), {}};
    for (int k = 0; k < CLEAR_MESHES; ++k)
      o.meshes.push_back(Triangle(4 + k, TextureName(TEXTURES - TRANSLUCENT + i)));
    objects.objects.push_back(o);
  }
  const carset::ObjectPair objPair = carset::BuildObjects(objects);
  Save(root / "ps2all" / "bench.odd", objPair.odd);
  Save(root / "ps2all" / "bench.odi", objPair.odi);
  if (!obj_LoadSet(SLOT, "bench", RES_FIRST_CAR))
    return false;
  obj_ResolveMaterials();
  const ObjectSet& set = *g_objFileSets[SLOT].set;

  // The models over the objects, registered as a linked set's (found by id, not by name).
  auto* models = static_cast<ModelRecord*>(heap_Alloc(nullptr, sizeof(ModelRecord) * set.count));
  std::memset(static_cast<void*>(models), 0, sizeof(ModelRecord) * set.count);
  for (int i = 0; i < set.count; ++i)
  {
    ModelRecord& m = models[i];
    std::memcpy(m.name, set.objects[i].name.get(), RES_NAME_SIZE);
    m.radius = 22.0f;
    m.lodCount = 1;
    m.lods[0].object = &set.objects[i];
  }
  g_modelSets[SLOT] = {models, set.count};
  DataSetSlot& s = g_dataSetSlots[SLOT];
  s.fileIndex = RES_FIRST_CAR;
  s.data = models;
  s.linked = s.hasDisplayData = 1;
  g_displaySetLimit = SLOT + 1;

  // Instances ahead of the camera on a grid of depths 600 to 3,600, a tenth of them at depths
  // 200 to 450 (inside the near guard: drawn on the clipping path).
  inst_ResetTables();
  cartest::OverheadCamera();
  CameraMatrix camera{};
  camera_GetViewCamera(0, &camera);
  const Matrix33& r = camera.rotation;
  // The tables' own transforms stop at 299: the placements' lie in main memory, as the area
  // trees' do.
  auto* transforms = static_cast<Transform*>(heap_Alloc(nullptr, sizeof(Transform) * INST_MAX));
  const auto place = [&](int i, float depth, float across, float up)
  {
    Transform* t = &transforms[i];
    t->orientation = {};
    t->orientation.at(0, 0) = t->orientation.at(1, 1) = t->orientation.at(2, 2) = 1.0f;
    t->position = {camera.position.x + depth * r.at(2, 0) + across * r.at(0, 0) + up * r.at(1, 0),
                   camera.position.y + depth * r.at(2, 1) + across * r.at(0, 1) + up * r.at(1, 1),
                   camera.position.z + depth * r.at(2, 2) + across * r.at(0, 2) + up * r.at(1, 2)};
    const int opaqueModels = TEXTURES - TRANSLUCENT;
    const int model = i < OPAQUE ? i % opaqueModels : opaqueModels + i % TRANSLUCENT;
    return inst_Add(uint16_t(SLOT << 10 | model), t, -1, 0);
  };
  for (int i = 0; i < INST_MAX; ++i)
  {
    const bool near = i % 10 == 0;
    const float depth = near ? 200.0f + float(i % 6) * 50.0f : 600.0f + float(i % 30) * 100.0f;
    const float across = (float(i % 7) - 3.0f) * depth * 0.12f;
    const float up = (float(i / 7 % 5) - 2.0f) * depth * 0.1f;
    if (place(i, depth, across, up) < 0)
      return false;
    g_vertices += i < OPAQUE ? 2 * (RING_SEGMENTS + 1) : 3 * CLEAR_MESHES;
    g_clipped += near;
  }
  g_viewports[0].farZ = 4000.0f;
  // The first frame's set-up, as the program's start-up screens give it.
  gs_StartFrame();
  gs_PresentFrame();
  console::ee::DmaWait(console::ee::DMA_VIF1);
  started = 1;
  return true;
}

double Ms(Clock::duration d)
{
  return std::chrono::duration<double, std::milli>(d).count();
}

void Send()
{
  g_vblankTarget = 0; // the figure is the work, not the wait for the display slot
  gs_PresentFrame();
  console::ee::DmaWait(console::ee::DMA_VIF1);
  sceGsSyncPath(0, 0);
}

void BM_CarSceneOneView(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the scene could not be set up");
    return;
  }
  g_numViews = 1;
  view_SetupRaceViews(1);
  g_viewports[0].farZ = 4000.0f;
  double mainMs = 0, sendMs = 0, worstSend = 0;
  uint64_t quadwords = 0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    gs_StartFrame();
    rend_RenderFrame(0);
    const auto t1 = Clock::now();
    quadwords = g_pktUsed;
    Send();
    const auto t2 = Clock::now();
    mainMs += Ms(t1 - t0);
    const double send = Ms(t2 - t1);
    sendMs += send;
    worstSend = std::max(worstSend, send);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["main_ms"] = mainMs / n;
  state.counters["send_ms"] = sendMs / n;
  state.counters["worst_send_ms"] = worstSend;
  state.counters["quadwords"] = static_cast<double>(quadwords);
  state.counters["vertices"] = static_cast<double>(g_vertices);
  state.counters["clipped"] = static_cast<double>(g_clipped);
  const MdrawRefusals& f = g_mdrawRefused;
  state.counters["refused"] =
      static_cast<double>(f.matrices + f.bucketEntries + f.buckets + f.transparent + f.trackNodes);
  state.counters["dropped"] = pkt_FrameDropped() ? 1 : 0;
}
BENCHMARK(BM_CarSceneOneView)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four views of the same scene: about 380,000 quadwords, more than one packet buffer holds, so
// the frame goes on in the other buffer and its first parts are sent while it is built. The
// stand-in runs a chain when it is kicked, on this thread: the figure is the whole frame, the
// main processor's side and the sending of every part, until the path is idle.
void BM_CarSceneFourViews(benchmark::State& state)
{
  if (!Start())
  {
    state.SkipWithError("the scene could not be set up");
    return;
  }
  g_numViews = 4;
  view_SetupRaceViews(4);
  for (int v = 0; v < 4; ++v)
    g_viewports[v].farZ = 4000.0f;
  double frameMs = 0;
  int parts = 0;
  bool dropped = false;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    g_vblankTarget = 0; // a part sent inside the frame shows the last frame first
    gs_StartFrame();
    rend_RenderFrame(0);
    parts = pkt_FrameContinued() + 1;
    dropped = dropped || pkt_FrameDropped();
    Send();
    frameMs += Ms(Clock::now() - t0);
  }
  state.counters["frame_ms"] = frameMs / static_cast<double>(state.iterations());
  state.counters["parts"] = parts;
  state.counters["dropped"] = dropped ? 1 : 0;
  g_numViews = 1;
  view_SetupRaceViews(1);
}
BENCHMARK(BM_CarSceneFourViews)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
