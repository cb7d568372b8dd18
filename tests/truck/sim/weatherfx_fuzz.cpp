// weatherfx_fuzz.cpp -- fuzz target over the weather's drawn effects: the input is a list of
// 9-byte calls (an operation byte, then two 32-bit values) under a camera looking along +z:
// a cloud object made from any argument word and scale, then drawn; the rain and the litter
// levels, the wind and the camera's speed set to any values the setters let through; litter
// meshes registered; the rain's and the litter's update and draw. No values may put more drops
// or pieces on the active lists than their pools hold, a piece on a mesh not registered, or
// read or write outside the records.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tests/support/truck/truck_view.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/actsys.h"
#include "truck/engine/genanim.h"
#include "truck/engine/level.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/particle.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
#include "truck/sim/weather.h"
#include "truck/sim/weatherfx.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
uint8_t g_heap[1 << 20];
View g_view;
WorldOb g_cloud;
R2Instance g_instance;
bool g_loaded = false;

enum Op : uint8_t
{
  CLOUD,
  RAIN,
  DEBRIS,
  WIND,
  SPEED,
  ADD_MESH,
  UPDATE,
  DRAW,
  OPS
};

void Load()
{
  sector_UnloadCache();
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  g_loaded = truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::LoopFixture())) != nullptr;
  light_Init();
  genanim_ModuleInit();
  particle_Init();
  weather_ModuleInit();
  gfx_SetProjection(16384, 100000.0f);
  truck_support::LookAt(&g_view, 0, 5, 0, 0, 5, 10);
}

std::vector<uint8_t> Call(uint8_t op, uint32_t a, uint32_t b)
{
  std::vector<uint8_t> c(9);
  c[0] = op;
  std::memcpy(&c[1], &a, 4);
  std::memcpy(&c[5], &b, 4);
  return c;
}

uint32_t Bits(float f)
{
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

void WriteSeeds()
{
  std::vector<std::vector<std::vector<uint8_t>>> seeds = {
      // A cloud of 63 puffs at every extent's most, scaled up, drawn on and on.
      {Call(CLOUD, 0xFFFFFFFFu, Bits(3.0f)), Call(DRAW, 0, 0), Call(DRAW, 0, 0), Call(DRAW, 0, 0)},
      // Full rain and litter at speed: the pools run full.
      {Call(RAIN, Bits(1.0f), 0), Call(DEBRIS, Bits(1.0f), 0), Call(WIND, Bits(1.0f), 0),
       Call(SPEED, Bits(40.0f), 0), Call(ADD_MESH, 0, 0), Call(ADD_MESH, 1, 0), Call(UPDATE, 0, 0),
       Call(DRAW, 0, 0), Call(UPDATE, 0, 0), Call(DRAW, 0, 0)},
      // Thin rain, a cloud of no puffs, a cloud of no scale.
      {Call(RAIN, Bits(0.2f), 0), Call(CLOUD, 0u, Bits(1.0f)), Call(CLOUD, 0x01800421u, 0),
       Call(UPDATE, 0, 0), Call(DRAW, 0, 0)},
  };
  int i = 0;
  for (const auto& calls : seeds)
  {
    std::vector<uint8_t> in;
    for (const auto& c : calls)
      in.insert(in.end(), c.begin(), c.end());
    fuzz_seeds::Write("calls" + std::to_string(i++), in);
  }
}

// Each mesh a box of one part: enough for the registration and the draw's bounds test.
Mesh g_meshes[WEATHER_DEBRIS_MESHES + 2];
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  Load();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (!g_loaded || size > 9 * 200)
    return 0;
  weather_ModuleReset();
  camera_State.current = &camera_State.defaultRecord;
  camera_State.speed = 0.0f;
  g_cloud = WorldOb{};
  // The clouds' records are given back with the input, as a level's are at its end.
  void* mark = level_GetMark();
  for (size_t at = 0; at + 9 <= size; at += 9)
  {
    const uint8_t op = data[at] % OPS;
    uint32_t a, b;
    float f, g;
    std::memcpy(&a, data + at + 1, 4);
    std::memcpy(&b, data + at + 5, 4);
    std::memcpy(&f, &a, 4);
    std::memcpy(&g, &b, 4);
    switch (op)
    {
    case CLOUD:
      g_cloud = WorldOb{};
      g_cloud.orient.pos[1] = 100.0f, g_cloud.orient.pos[2] = 500.0f;
      g_instance = R2Instance{};
      g_instance.value = a;
      // Scales as a track's instances give them: finite, within a thousand.
      g_instance.scale = std::isfinite(g) ? std::fmod(g, 1000.0f) : 1.0f;
      weather_CloudInit(&g_cloud, &g_instance);
      break;
    case RAIN:
      weather_SetRain(f);
      break;
    case DEBRIS:
      weather_SetDebrisLevel(f);
      break;
    case WIND:
      // The update turns the level into the strength; a fuzzer's value stands in for it.
      if (f >= 0.0f && f <= 1.0f)
        weather_State.windStrength = f;
      break;
    case SPEED:
      if (std::isfinite(f))
        camera_State.speed = std::fmod(std::fabs(f), 200.0f);
      break;
    case ADD_MESH:
      weather_AddDebrisMesh(&g_meshes[a % (WEATHER_DEBRIS_MESHES + 2)], nullptr);
      break;
    case UPDATE:
      weather_UpdateRain();
      weather_UpdateDebris();
      break;
    default:
      weather_DrawRain();
      if (g_cloud.record)
        weather_CloudDraw(&g_cloud);
      xlucent_Reset();
      particle_FreeFrameSlots();
      break;
    }
    if (weather_DropCount() > WEATHER_DROPS || weather_PieceCount() > WEATHER_PIECES ||
        weather_State.debrisMeshes > WEATHER_DEBRIS_MESHES)
      std::abort();
    for (const DebrisPiece* p = weather_Fx.activePieces.get(); p != nullptr; p = p->next.get())
      if (p->mesh >= weather_State.debrisMeshes)
        std::abort();
    if (const auto* c = static_cast<const OrthoCloud*>(g_cloud.record.get()); c && c->puffs > 63)
      std::abort();
  }
  xlucent_Reset();
  particle_FreeFrameSlots();
  level_Release(mark);
  camera_State.current = nullptr;
  truck_support::TakeDebugLog();
  return 0;
}
