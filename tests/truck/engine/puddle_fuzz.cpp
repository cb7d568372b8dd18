// puddle_fuzz.cpp -- fuzz target over a puddle's inputs: its texture's name (the frame count
// comes from its eleventh character), the instance's puddle word and drift field, its wave
// record (any type, flags, amplitude, frequency, speed, transition) and placement, over a
// surface of 1 to 8 cells a side. The puddle is made, its coordinates animated and given back
// at frames far along the clock, its frames stepped, and heights asked at points in and round
// it; the wave record also animates the mesh as a wave surface. Nothing may be read outside
// the mesh, the frame list or the level heap, and each draw's copy must be given back.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/fuzz_target.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_main.h"
#include "tests/truck/engine/mesh_fixture.h"
#include "truck/engine/actsys.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/obsys.h"
#include "truck/engine/orient.h"
#include "truck/engine/puddle.h"
#include "truck/engine/tmu.h"
#include "truck/engine/wavegen.h"
#include "truck/engine/worldob.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
alignas(16) uint8_t g_heap[1 << 20];
TmuTexture g_texture;
WaveRecord g_wave;
R2Instance g_instance;
WorldOb g_ob;

// The input's layout: name (12), puddle word (4), drift (2), wave record (32), cells (1),
// yaw (2), scale (4), frame (4), then points (8 bytes each: x and z offsets).
constexpr size_t HEAD = 12 + 4 + 2 + 32 + 1 + 2 + 4 + 4;

void WriteSeeds()
{
  auto seed = [](const char* name, uint32_t word, uint16_t drift, uint16_t type, uint16_t flags,
                 float amplitude, uint8_t cells, float frame)
  {
    uint8_t b[HEAD + 16] = {};
    std::memcpy(b, name, std::strlen(name));
    std::memcpy(b + 12, &word, 4);
    std::memcpy(b + 16, &drift, 2);
    WaveRecord w{};
    w.flags = flags, w.type = type, w.amplitude = amplitude, w.frequency = 3000, w.speed = 900;
    w.secondType = 1, w.transitionFrames = 20, w.transitionStep = 0.05f;
    std::memcpy(b + 18, &w, 32);
    b[50] = cells;
    const float scale = 1.0f, offsets[4] = {0.5f, -0.25f, 7.0f, 0.0f};
    std::memcpy(b + 53, &scale, 4);
    std::memcpy(b + 57, &frame, 4);
    std::memcpy(b + HEAD, offsets, 16);
    return std::vector<uint8_t>(b, b + sizeof(b));
  };
  fuzz_seeds::Write("ping_pong", seed("TPUDDLEA__3", 1u << 31 | 20u << 24 | 3u << 18 | 4u,
                                      45u | 2u << 9, 0, 0, 0.012f, 6, 40.0f));
  fuzz_seeds::Write("looping",
                    seed("TPUDDLEB__2", 12u << 24 | 7u << 18 | 6u, 0, 2, 0, 0.01f, 5, 3.0e9f));
  fuzz_seeds::Write("letter_delay_0",
                    seed("TPUDDLEC__z", 63u << 24 | 63u << 18, 0x3fff, 1, 0x8006, 0.2f, 1, 0.0f));
}

void Run(const uint8_t* data, size_t size)
{
  truckmesh::MaterialSpec plain;
  plain.mode = 0;
  const int cells = 1 + data[50] % 8;
  Mesh* mesh = truck_test::PrepareMesh(truckmesh::Surface(6, 4, cells, 2, plain)).mesh;
  if (mesh == nullptr || !mesh3d_IsPrepared(mesh))
    return;
  g_texture = TmuTexture{};
  std::memcpy(g_texture.name, data, 12);
  g_texture.name[11] = '\0';
  mesh->materials[0].texture = &g_texture;
  std::memcpy(&g_wave, data + 18, 32);
  g_instance = R2Instance{};
  std::memcpy(&g_instance.value, data + 12, 4);
  std::memcpy(&g_instance.argument, data + 16, 2);
  g_instance.wave = &g_wave;
  worldob_Init(&g_ob);
  int16_t yaw;
  std::memcpy(&yaw, data + 51, 2);
  orient_SetRotationY(&g_ob.orient, yaw);
  std::memcpy(&g_ob.scale, data + 53, 4);
  if (!std::isfinite(g_ob.scale) || std::fabs(g_ob.scale) > 1e6f)
    g_ob.scale = 1.0f;
  g_ob.mesh = mesh;
  std::memcpy(g_ob.localSphere, mesh->bounds.centre, 12);
  g_ob.localSphere[3] = mesh->bounds.radius;
  puddle_Add(&g_ob, &g_instance);
  auto* p = static_cast<Puddle*>(g_ob.record.get());
  float frame;
  std::memcpy(&frame, data + 57, 4);
  void* mark = levelheap_GetEnd(1);
  for (int f = 0; p != nullptr && f < 40; ++f)
  {
    gameloop_Clock.frameCounterF = frame + static_cast<float>(f);
    puddle_AnimateTexCoords(p, mesh);
    puddle_RestoreTexCoords(mesh);
    if (levelheap_GetEnd(1) != mark)
      __builtin_trap(); // a draw's copy kept
    if (puddle_StepFrame(p))
    {
      if (p->frame >= p->frameCount)
        __builtin_trap();
      (void)p->textures.get()[p->frame].get();
    }
  }
  for (size_t at = HEAD; p != nullptr && at + 8 <= size && at < HEAD + 8 * 64; at += 8)
  {
    float d[2];
    std::memcpy(d, data + at, 8);
    float point[3] = {g_ob.orient.pos[0] + d[0], 0, g_ob.orient.pos[2] + d[1]};
    puddle_GetHeight(p, point);
    point[1] = 0;
    (void)puddle_FindAtPoint(point, &g_ob.membership);
  }
  // The same record as a wave surface, placed and in its own space.
  std::memcpy(&g_wave, data + 18, 32);
  for (int f = 0; f < 4; ++f)
  {
    gameloop_Clock.frameCounterF = frame + static_cast<float>(f);
    wave_AnimateMesh(&g_wave, mesh, (f & 1) ? &g_ob.orient : nullptr);
  }
}
} // namespace

int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < HEAD || size > (1u << 16))
    return 0;
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  truck_support::InitMeshMemory(1u << 20);
  obsys_Init();
  Run(data, size);
  wavegen_SetCurrent(nullptr);
  truck_support::TakeDebugLog();
  return 0;
}
