// weather_fuzz.cpp -- fuzz target over the weather's setters: the input is a list of 5-byte
// calls (an operation byte, then a 32-bit value read as a float or a word) over the loop
// fixture's sectors: the level setters, the tint, the storm's set-up, the wind parameters,
// adding and changing wind sources on three objects, the wind at a point and the update. No
// values may put a level outside 0 to 1, move the error ring past its 32 slots, make the reach
// of a source of finite size not finite, or read or write outside the module's records.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/fuzz_seeds.h"
#include "tests/support/truck/truck_log.h"
#include "tests/support/truck/truck_track.h"
#include "tools/mktrucktrack/track_builder.h"
#include "truck/engine/genanim.h"
#include "truck/engine/levelheap.h"
#include "truck/engine/light.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldob.h"
#include "truck/sim/camera.h"
#include "truck/sim/weather.h"

namespace
{
// In the static image: the records hold 32-bit addresses.
uint8_t g_heap[1 << 20];
WorldOb g_obs[3];
bool g_loaded = false;
std::vector<float> g_centre;

enum Op : uint8_t
{
  WIND,
  GUST,
  LOCAL,
  RAIN,
  FOG,
  DEBRIS,
  CLOUD,
  TINT0,
  TINT3 = TINT0 + 3,
  TINT_BAD,
  SETUP,
  PARAM0,
  PARAM4 = PARAM0 + 4,
  ADD0, // kinds 0-2 on objects 0-2: ADD0 + 3 x object + kind
  ADD8 = ADD0 + 8,
  SET_RADIUS,
  SET_STRENGTH,
  SET_AXIS,
  GET,
  UPDATE,
  OPS
};

void Load()
{
  sector_UnloadCache();
  levelheap_Init(g_heap, sizeof(g_heap), 0);
  g_loaded = truck_support::LoadTrack(mktrucktrack::Build(mktrucktrack::LoopFixture())) != nullptr;
  const auto c = mktrucktrack::SectorCentre(mktrucktrack::LoopFixture(), 5);
  g_centre = {c[0], 0.0f, c[1]};
  for (uint32_t i = 0; g_loaded && i < sector_Count; ++i)
    sector_Array[i].wind[0] = 0.6f, sector_Array[i].wind[1] = 0.8f;
  light_Init();
  genanim_ModuleInit();
  weather_ModuleInit();
}

std::vector<uint8_t> Call(uint8_t op, float v)
{
  std::vector<uint8_t> c(5);
  c[0] = op;
  std::memcpy(&c[1], &v, 4);
  return c;
}

std::vector<uint8_t> Call(uint8_t op, uint32_t v)
{
  std::vector<uint8_t> c(5);
  c[0] = op;
  std::memcpy(&c[1], &v, 4);
  return c;
}

void WriteSeeds()
{
  std::vector<std::vector<std::vector<uint8_t>>> seeds = {
      // A storm building: every level, the tint, a flash's set-up and updates.
      {Call(CLOUD, 1.0f), Call(WIND, 0.0f), Call(GUST, 1.0f), Call(SETUP, 1.0f), Call(TINT0, 0.5f),
       Call(TINT3, 1.0f), Call(UPDATE, 0u), Call(UPDATE, 0u), Call(GET, 0u)},
      // Sources of every kind near the point, changed, a falloff, the local sources off.
      {Call(PARAM0 + 1, 10u), Call(ADD0, 8.0f), Call(ADD0 + 4, 5.0f), Call(ADD0 + 8, 20.0f),
       Call(SET_RADIUS, 2.0f), Call(SET_STRENGTH, 3.0f), Call(SET_AXIS, 0x3F800000u), Call(GET, 0u),
       Call(PARAM0 + 2, 0u), Call(GET, 0u), Call(UPDATE, 0u)},
      // Values out of range, a falloff of 0, a bad parameter.
      {Call(WIND, 1.5f), Call(FOG, -1.0f), Call(RAIN, NAN), Call(TINT_BAD, 0.5f), Call(SETUP, 2.0f),
       Call(PARAM0 + 1, 0u), Call(PARAM4, 7u), Call(GET, 0u)},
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

bool Level(float v)
{
  return v >= 0.0f && v <= 1.0f;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(WriteSeeds);
  Load();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (!g_loaded || size > 5 * 400)
    return 0;
  weather_ModuleReset();
  camera_State.current = &camera_State.defaultRecord;
  for (int k = 0; k < 3; ++k)
  {
    g_obs[k] = WorldOb{};
    g_obs[k].orient.pos[0] = g_centre[0] + 3.0f * static_cast<float>(k);
    g_obs[k].orient.pos[1] = 2.0f;
    g_obs[k].orient.pos[2] = g_centre[2];
  }
  WindSource* last = nullptr;
  for (size_t at = 0; at + 5 <= size; at += 5)
  {
    const uint8_t op = data[at] % OPS;
    float f;
    uint32_t u;
    std::memcpy(&f, data + at + 1, 4);
    std::memcpy(&u, data + at + 1, 4);
    if (op <= CLOUD)
    {
      static int (*const SET[])(float) = {
          weather_SetWind, weather_SetGust,        weather_SetLocalWind, weather_SetRain,
          weather_SetFog,  weather_SetDebrisLevel, weather_SetCloudCover};
      SET[op](f);
    }
    else if (op <= TINT_BAD)
      weather_SetTint(op - TINT0, f);
    else if (op == SETUP)
      weather_Setup(f);
    else if (op <= PARAM4)
      weather_SetWindParam(op - PARAM0, u % 64);
    else if (op <= ADD8)
    {
      const int k = (op - ADD0) / 3;
      if (WindSource* s = weather_AddWindSource(&g_obs[k], static_cast<uint16_t>((op - ADD0) % 3),
                                                nullptr, std::fabs(f), 1.0f + 0.001f * (u & 0xFF)))
        last = s;
    }
    else if (op == SET_RADIUS)
      weather_SetWindSource(last, nullptr, f, WEATHER_KEEP);
    else if (op == SET_STRENGTH)
      weather_SetWindSource(last, nullptr, WEATHER_KEEP, f);
    else if (op == SET_AXIS)
    {
      const float axis[3] = {f, 1.0f, -f};
      weather_SetWindSource(last, axis, WEATHER_KEEP, WEATHER_KEEP);
    }
    else if (op == GET)
    {
      const float p[3] = {g_centre[0] + static_cast<float>(u % 40), static_cast<float>(u % 7),
                          g_centre[2]};
      weather_GetWind(nullptr, p);
    }
    else
      weather_Update();
    const WeatherModule& w = weather_State;
    for (float v : {w.wind, w.gust, w.localWind, w.rain, w.fog, w.cloudCover, w.storm, w.debris,
                    w.tint[0], w.tint[1], w.tint[2], w.tint[3]})
      if (!Level(v))
        std::abort();
    if (w.errorIndex >= WEATHER_ERRORS || !(w.falloff > 0.0f))
      std::abort();
    for (const WindSource* s = w.active.get(); s != nullptr; s = s->next.get())
      if (std::isfinite(s->radius) && std::fabs(s->radius) < 1e15f &&
          (!std::isfinite(s->reach2) || !std::isfinite(s->invReach2)))
        std::abort();
  }
  camera_State.current = nullptr;
  truck_support::TakeDebugLog();
  return 0;
}
