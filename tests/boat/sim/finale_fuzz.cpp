// finale_fuzz.cpp -- the finale's portal data: chains, rings and branches of sectors whose links
// carry any tripwire ids, through the stretch search, the race start and a run of the finale's
// steps over the stretch's water (its fade writes every stretch sector and their neighbours).
// The input's layout is temple::PortalSeeds()'s; the seeds are the temple course's own links.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/finale.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"
#include "tests/boat/support/game_standin.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/fuzz_bytes.h"
#include "tests/support/fuzz_seeds.h"
#include "tools/mkboattrack/temple_track.h"

namespace
{
using console::ee::Ptr32;

using fuzz_bytes::Reader;

bool Carries(const SectorLink& l, uint32_t id)
{
  for (uint32_t t : l.tripwire)
    if (t == id)
      return true;
  return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_seeds::WriteIfAsked(
      []
      {
        const char* names[] = {"stretch", "no_end_mark", "ring", "branch"};
        const std::vector<std::vector<uint8_t>> seeds = temple::PortalSeeds();
        for (size_t i = 0; i < seeds.size() && i < 4; ++i)
          fuzz_seeds::Write(names[i], seeds[i]);
      });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Reader in{data, size};
  boat_fakes::Init(1u << 20);
  boat_game::Reset();
  const uint32_t n = in.Byte();
  if (n < 1 || n > 60)
    return 0;
  auto* sectors = static_cast<Sector*>(level_AllocClear(sizeof(Sector) * n));
  auto* links = static_cast<SectorLink*>(level_AllocClear(sizeof(SectorLink) * n));
  auto* leave = static_cast<Ptr32<SectorLink>*>(level_AllocClear(8 * n));
  auto* arrive = static_cast<Ptr32<SectorLink>*>(level_AllocClear(8 * n));
  if (!sectors || !links || !leave || !arrive)
    std::abort();
  // Link i leads into sector i; sector i leaves through the input's onward link (and the one
  // after it when it branches).
  for (uint32_t i = 0; i < n; ++i)
  {
    for (uint32_t& t : links[i].tripwire)
      t = in.Word16();
    links[i].b = &sectors[i];
    const uint8_t onward = in.Byte(), flags = in.Byte();
    if (onward == 255)
      continue;
    const uint32_t count = (flags & 1) ? 2 : 1;
    sectors[i].leave = &leave[2 * i];
    sectors[i].leaveCount = count;
    for (uint32_t k = 0; k < count; ++k)
    {
      SectorLink* l = &links[(onward + k) % n];
      leave[2 * i + k] = l;
      if (!l->a)
        l->a = &sectors[i];
    }
  }
  // Arrivals (at most two a sector) for the links that leave some sector.
  for (uint32_t i = 0; i < n; ++i)
  {
    Sector* b = &sectors[i];
    if (links[i].a && b->arriveCount < 2)
    {
      b->arrive = &arrive[2 * i];
      arrive[2 * i + b->arriveCount++] = &links[i];
    }
  }
  TrackRecord track{};
  track.sectorCount = n;
  track.linkCount = n;
  track.links = links;

  Sector* stretch[FINALE_STRETCH_MAX];
  const int count = finale_FindStretch(&track, stretch);
  if (count < 0 || count > FINALE_STRETCH_MAX)
    std::abort();
  if (count > 0)
  {
    // The walk starts behind the first link carrying 198, follows single onward links and
    // ends at one carrying 199.
    const SectorLink* first = nullptr;
    for (uint32_t i = 0; i < n && !first; ++i)
      if (Carries(links[i], FINALE_STRETCH_START))
        first = &links[i];
    if (!first || stretch[0] != first->b.get())
      std::abort();
    for (int k = 0; k < count; ++k)
    {
      const Sector* s = stretch[k];
      if (s < sectors || s >= sectors + n || s->leaveCount != 1)
        std::abort();
      if (k + 1 < count && s->leave.get()[0]->b.get() != stretch[k + 1])
        std::abort();
    }
  }

  // The race start and the finale's steps over the stretch's water.
  sector_Track = &track;
  for (RacerRecord& r : racer_Table)
    r = RacerRecord{};
  worldob_InitList();
  finale_Init();
  finale_Start();
  if (finale_State.stretchCount != count)
    std::abort();
  finale_OnResetTripwire(nullptr, 0, 1);
  finale_OnStartTripwire(nullptr, 0, 1);
  for (int step = 0; step < 48; ++step)
  {
    ++gameloop_FrameCounter;
    finale_Update();
  }
  for (int k = 0; k < count; ++k)
    if (*water_SectorOpacity(stretch[k]) != finale_State.waterLevel)
      std::abort();
  finale_OnStormTripwire(nullptr, 0, 1);
  finale_Reset();
  for (int k = 0; k < count; ++k)
    if (*water_SectorOpacity(stretch[k]) != 1.0f)
      std::abort();
  worldob_RemoveAll();
  sector_Track = nullptr;
  return 0;
}
