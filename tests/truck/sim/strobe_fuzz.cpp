// strobe_fuzz.cpp -- fuzz target over a strobe's class-argument word: the input's first 4 bytes
// are the word, then one byte an animation level for its type, then each byte a step of the
// frame counter before a work and a draw. No word may make the cycle divide by zero, leave the
// intensity outside 0 to 1 or not a number, or read or write outside the strobe's records.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_log.h"
#include "truck/engine/actsys.h"
#include "truck/engine/gfx.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/worldob.h"
#include "truck/sim/strobe.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
alignas(64) uint8_t g_heap[4096];
Mesh g_mesh;
LightDef g_defs[2];
WorldLight g_lights[2];
WorldOb g_ob;
R2Instance g_instance;

void WriteSeeds()
{
  struct Seed
  {
    uint32_t word;
    uint8_t level;
    std::vector<uint8_t> steps;
  };
  const Seed seeds[] = {
      {10 | 30u << 8, 0, {1, 4, 5, 15, 15, 200}},         // the plain cycle
      {6 | 18u << 8 | 3u << 16 | 3u << 21, 0, {1, 1, 1}}, // a chase lamp
      {0, 0, {1, 2, 3}},                                  // no cycle at all
      {20u << 8, 0, {0, 10, 10}},                         // no rise
      {8, 0, {4, 4}},                                     // no fall
      {36u << 26 | 5, 200, {1, 1}},                       // the lightning's type
      {1u << 26, 90, {7}},                                // type 1, its own colour
      {0xFFFFFFFFu, 255, {255, 255}},
  };
  int i = 0;
  for (const Seed& s : seeds)
  {
    std::vector<uint8_t> in(5);
    std::memcpy(in.data(), &s.word, 4);
    in[4] = s.level;
    in.insert(in.end(), s.steps.begin(), s.steps.end());
    fuzz_seeds::Write("word" + std::to_string(i++), in);
  }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 5 || size > 4096)
    return 0;
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  strobe_ModuleReset();
  light_Init();
  g_mesh = Mesh{};
  g_mesh.lightCount = 2;
  g_mesh.lights = g_defs;
  for (LightDef& d : g_defs)
    d = LightDef{}, d.intensity = 2.0f, d.range = 50.0f;
  g_ob = WorldOb{};
  g_ob.mesh = &g_mesh;
  list_Init(&g_ob.lights, WORLDLIGHT_LINK);
  for (WorldLight& l : g_lights)
    l = WorldLight{}, list_AddTail(&g_ob.lights, &l);
  g_instance = R2Instance{};
  std::memcpy(&g_instance.value, data, 4);
  // The animation types' levels as the light animation leaves them: 0 to 1.
  for (auto& c : light_AnimColor)
    c[0] = c[1] = c[2] = c[3] = static_cast<float>(data[4]) / 255.0f;
  gameloop_Clock.frameCounter = 0;
  Strobe_Init(&g_ob, &g_instance);
  const auto* d = static_cast<const StrobeData*>(g_ob.record.get());
  if (d == nullptr)
    std::abort();
  for (size_t i = 5; i < size; ++i)
  {
    gameloop_Clock.frameCounter += data[i];
    strobe_Work(&g_ob);
    if (!(d->intensity >= 0.0f && d->intensity <= 1.0f))
      std::abort();
    strobe_Draw(&g_ob);
    for (const WorldLight& l : g_lights)
      if (!std::isfinite(l.intensity) || !(l.range >= 1.0f))
        std::abort();
  }
  truck_support::TakeDebugLog();
  return 0;
}
