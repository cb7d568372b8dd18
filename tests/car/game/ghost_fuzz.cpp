// ghost_fuzz.cpp -- fuzz target over stored ghosts through the ghost race's set-up and replay: a
// flag byte (bit 0 the race at 50 ticks a second, bits 1-2 the ghosts chosen less one, mod 3, bit 3
// the first one's file damaged), then for each ghost its 84-byte header, a 2-byte length and that
// many bytes of tick data. The ghosts are stored, chosen and set up with the player's recording
// on track 0's route network, the field built and each car's type set up; then every human-list
// car plays through the countdown and past the ghosts' ends. A ghost that is used may only give
// inputs inside their ranges and a step length the race can divide by; nothing may be read
// outside the tick data, and a refused ghost's data must be freed.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "car/core/flow.h"
#include "car/core/gs.h"
#include "car/core/heap.h"
#include "car/core/mode.h"
#include "car/core/race.h"
#include "car/core/track.h"
#include "car/probe/standins/standins.h"
#include "car/sim/cartype.h"
#include "car/sim/ghostrec.h"
#include "car/sim/racer.h"
#include "car/sim/racesim.h"
#include "car/sim/route.h"
#include "console/ee/heap.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkcartrack/route_builder.h"

namespace
{
std::vector<uint8_t> g_routeBlock;

void Check(bool ok)
{
  if (!ok)
    std::abort();
}

// `n` ticks of a drive as the encoder writes them: steering both ways, the pedals, gears, a
// reset and the air button now and then.
std::vector<uint8_t> Drive(int n)
{
  std::vector<uint8_t> t(3 * n);
  for (int i = 0; i < n; i++)
  {
    CarState car{};
    car.steerInput = std::sin(float(i) / 9.0f);
    car.throttleInput = float(i % 16) / 15.0f;
    car.brakeInput = i % 40 < 5 ? 1.0f : 0;
    car.gearInput = static_cast<int8_t>(i % 6 - 1);
    car.resetRequest = i % 97 == 0;
    car.airControlButton = i % 13 == 0;
    const GhostTick k = ghost_EncodeTick(car);
    t[i] = k.control;
    t[n + i] = static_cast<uint8_t>(k.steering);
    t[2 * n + i] = k.pedals;
  }
  return t;
}

void Put(std::vector<uint8_t>& out, const GhostHeader& h, const std::vector<uint8_t>& ticks)
{
  const auto* p = reinterpret_cast<const uint8_t*>(&h);
  out.insert(out.end(), p, p + sizeof h);
  out.push_back(uint8_t(ticks.size()));
  out.push_back(uint8_t(ticks.size() >> 8));
  out.insert(out.end(), ticks.begin(), ticks.end());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        const int8_t choices[10] = {1, 3, 2, 2, 1, 4, 0, 0, 25, -10};
        for (int seed = 0; seed < 4; seed++)
        {
          std::vector<uint8_t> in = {uint8_t((seed & 1) | (seed == 3 ? 2 << 1 | 8 : 0))};
          for (int g = 0; g < (seed == 3 ? 3 : 1); g++)
          {
            GhostHeader h{};
            h.carType = static_cast<uint8_t>(3 * g + seed);
            h.transmission = static_cast<uint8_t>(g & 1);
            std::memcpy(h.choices, choices, sizeof choices);
            std::memcpy(h.name, "SEED", 4);
            h.secondsPerTick = seed == 2 ? 0.02f : seed == 1 ? 1.0f / 60 : 0.025f;
            h.finishTime = 90.5f;
            Put(in, h, Drive(120 + 40 * g));
          }
          fuzz_seeds::Write("ghosts" + std::to_string(seed), in);
        }
      });
  console::ee::InitHeap();
  heap_Init(500, 250);
  g_routeBlock = cartrack::BuildRoutes(0, false);
  g_routeData = g_routeBlock.data();
  route_NewBlock();
  route_Reset();
  route_Load();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  const uint8_t flags = data[0];
  size_t at = 1;
  const int ghosts = 1 + (flags >> 1 & 3) % 3;
  standins::ClearGhosts();
  std::vector<GhostEntry*> chosen;
  for (int g = 0; g < ghosts && at + sizeof(GhostHeader) + 2 <= size; g++)
  {
    GhostHeader h;
    std::memcpy(&h, data + at, sizeof h);
    at += sizeof h;
    size_t n = data[at] | size_t(data[at + 1]) << 8;
    at += 2;
    if (n > size - at)
      n = size - at;
    chosen.push_back(standins::StoreGhost(h, std::vector<uint8_t>(data + at, data + at + n),
                                          g == 0 && (flags & 8)));
    at += n;
  }

  g_secondsPerTick = flags & 1 ? 0.02f : 1.0f / 60;
  g_ticksPerSecond = flags & 1 ? 50 : 60;
  g_gameType = 2;
  g_gameMode = MODE_RACING;
  g_trackIndex = 0;
  g_raceRestart = 0;
  g_numPlayers = 1;
  g_raceOptions = {};
  g_raceOptions.laps = 3;
  car_ResetChoiceTables();
  for (int k = 0; k < GHOST_SLOTS; k++)
    g_ghostSlots[k] = k >= 1 && k - 1 < int(chosen.size()) ? chosen[k - 1] : nullptr;
  game_InitRaceField();
  race_InitCars();
  ghostrec_Init();
  race_BuildField();
  Check(g_numPlayers >= 1 && g_numPlayers <= GHOST_SLOTS && g_humanCarCount == g_numPlayers);
  for (GhostEntry* e : chosen)
  {
    bool used = false;
    for (int k = 1; k < g_numPlayers; k++)
      used = used || g_ghostSlots[k] == e;
    Check(used == (e->data != nullptr || (e->header->mode > 0 && e->header->count == 0)));
  }
  for (int s = 0; s < g_numPlayers; s++)
    car_SetupType(&g_cars[s]);

  uint32_t longest = 0;
  for (int k = 1; k < g_numPlayers; k++)
    longest = std::max(longest, g_ghostSlots[k]->header->count);
  for (int32_t tick = -12; tick < int32_t(longest) + 12; tick++)
  {
    g_raceTick = tick;
    for (int p = 0; p < g_numPlayers; p++)
    {
      float step = 0;
      const int answer = ghostrec_PlayTick(p, &step);
      Check(answer >= -1 && answer <= 1 && step > 0 && step <= 0.05f);
      const CarState& c = g_cars[p];
      Check(c.steerInput >= -128 / 127.0f && c.steerInput <= 1.0f);
      Check(c.throttleInput >= 0 && c.throttleInput <= 1.0f);
      Check(c.brakeInput >= 0 && c.brakeInput <= 1.0f);
      Check(c.gearInput >= -1 && c.gearInput <= 6);
    }
  }
  ghostrec_Finish();
  // The player never finishes here: his recording is freed.
  Check(g_ghostToSave == nullptr);
  for (GhostEntry* e : chosen)
    Check(e->data == nullptr);
  for (GhostEntry*& e : g_ghostSlots)
    e = nullptr;
  standins::ClearGhosts();
  return 0;
}
