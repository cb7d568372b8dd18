// eng_frame_bench.cpp -- the 3D engine's frame on the real clock: 1,500 scene objects of the
// game disk's probe library (boxes, signs, and some out of view), 4,000 triangles of which a
// tenth cross the view's edges and go through the clipper. BM_EngineFrame is the views' walk
// with the board's triangle calls (register writes and rasteriser, drained by a clear);
// BM_BoardTriangles the same count of small triangles through the calls alone: the engine's
// side is the difference. Goal: the engine's side under 2 ms (12% of a 60 Hz frame). Compare
// the CPU column, the image's thread: the wall clock also waits at the drain for the chip's
// drawing threads, which a loaded machine starves.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/glide/glide.h"
#include "cabinet/engine/edraw.h"
#include "cabinet/engine/elib.h"
#include "cabinet/engine/emsg.h"
#include "cabinet/engine/eobj.h"
#include "cabinet/engine/esvc.h"
#include "tests/arcade/kernel/cab_graphics.h"

namespace
{
constexpr uint32_t ARENA = 0x80100000;
constexpr int EDGE_BOXES = 40;

std::vector<uint8_t> Read(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint8_t* InArena(const std::vector<uint8_t>& b)
{
  auto* at = static_cast<uint8_t*>(eng::AllocMem(uint32_t(b.size())));
  std::memcpy(at, b.data(), b.size());
  return at;
}

void Start()
{
  CabOpenGraphics("real");
  eng::arena_setup(ARENA, 0x807FFFFC - ARENA - 0x800000);
  eng::engine_init();
  eng::msg_quiet(true);
  for (const char* lib : {"STATIC", "PROBE"})
  {
    const auto objects = Read(std::string(CONTENT) + "/" + lib + "/objects.rom");
    const auto textures = Read(std::string(CONTENT) + "/" + lib + "/textures.rom");
    eng::lib_attach(lib, InArena(objects), uint32_t(objects.size()), InArena(textures),
                    uint32_t(textures.size()));
  }
  const int32_t box = eng::MBOX_FindObject("BOX565", 0, -1, 0);
  const int32_t sign = eng::MBOX_FindObject("SIGN", 0, -1, 0);
  // 167 boxes (12 triangles) and 1,000 signs (2) in view, 333 boxes behind the camera; a
  // tenth of the triangles through the clipper.
  for (int i = 0; i < 1500; i++)
  {
    float p[3];
    int32_t model;
    if (i < 167)
    {
      model = box;
      // Centred on the left or right edge of the view (x = depth x the half angle's
      // tangent), so that about half of their triangles reach past it.
      const bool edge = i < EDGE_BOXES;
      p[2] = 100.0f + float(i % 11) * 8.0f;
      p[0] = edge ? (i & 1 ? 1.0f : -1.0f) * p[2] * 0.41421356f : float(i % 13 - 6) * 5.0f;
      p[1] = float(i % 7 - 3) * 4.0f;
    }
    else if (i < 1167)
    {
      model = sign;
      p[0] = float(i % 31 - 15) * 3.0f;
      p[1] = float(i % 17 - 8) * 2.5f;
      p[2] = 150.0f + float(i % 23) * 6.0f;
    }
    else
    {
      model = box;
      p[0] = float(i % 9) * 10.0f;
      p[1] = 0;
      p[2] = -50.0f - float(i % 7) * 10.0f;
    }
    eng::obj_create(model, p, nullptr, -1, 1);
  }
  const float eye[3] = {0, 0, 0};
  const float look[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  eng::view_set_camera(eye, look, 1);
}

void BM_EngineFrame(benchmark::State& state)
{
  static bool started = false;
  if (!started)
    Start();
  started = true;
  for (auto _ : state)
  {
    eng::draw_views();
    grBufferClear(0, 0, 0xFFFF); // the chip drains what the frame queued
  }
  state.counters["visible"] = float(eng::frame_stats().visible);
  state.counters["triangles"] = float(eng::frame_stats().triangles);
  state.counters["clipped"] = float(eng::frame_stats().clipped);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

void BM_BoardTriangles(benchmark::State& state)
{
  static bool started = false;
  if (!started)
    Start();
  started = true;
  eng::XVertex v[3] = {};
  const float xy[3][2] = {{100, 100}, {108, 100}, {100, 108}};
  for (int k = 0; k < 3; k++)
  {
    v[k].x = xy[k][0];
    v[k].y = xy[k][1];
    v[k].oow = v[k].oow2 = 0.01f;
    v[k].s0 = xy[k][0] * 0.01f;
    v[k].t0 = xy[k][1] * 0.01f;
  }
  for (auto _ : state)
  {
    for (uint32_t i = 0; i < 4000; i++)
      grDrawTriangleTmu0(&v[2], &v[1], &v[0]);
    grBufferClear(0, 0, 0xFFFF);
  }
}
BENCHMARK(BM_BoardTriangles)->Unit(benchmark::kMicrosecond);
} // namespace
