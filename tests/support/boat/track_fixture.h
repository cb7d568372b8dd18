// track_fixture.h -- puts a built 'H' entry into the level heap as the object loader would
// (a loaded-object header, the data, internal references turned into addresses), for tests,
// the fuzz target and the benchmark that need a track without a world data file.
#pragma once

#include <cstring>

#include "boat/engine/coll.h"
#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/objectid.h"
#include "boat/engine/obsys.h"
#include "boat/engine/sector.h"
#include "boat/engine/tripwire.h"
#include "boat/engine/worldcoll.h"
#include "boat/engine/worldlight.h"
#include "console/ee/memory.h"
#include "tests/support/boat/flow_fakes.h"
#include "tests/support/boat/sim_fakes.h"
#include "tools/mkr2/r2_builder.h"

namespace boat_fakes
{
// The track record in the level heap's low end, or null when the heap cannot hold it.
inline TrackRecord* PlaceTrack(const r2build::Entry& entry)
{
  const uint32_t size = static_cast<uint32_t>(entry.data.size());
  if (levelheap_BytesFree() < size + 64)
    return nullptr;
  auto* header = static_cast<LoadedObjectHeader*>(levelheap_Alloc(32 + size, 0));
  std::memset(static_cast<void*>(header), 0, sizeof(*header));
  header->kind = 'H';
  header->kindSize = (uint32_t('H') << 24) | (size & 0x00FFFFFF);
  auto* data = reinterpret_cast<uint8_t*>(header + 1);
  std::memcpy(data, entry.data.data(), size);
  const uint32_t base = console::ee::AddrOf(data);
  for (const r2build::Reference& r : entry.refs)
    if (r.name.empty() && r.place + 4 <= size)
    {
      uint32_t w;
      std::memcpy(&w, data + r.place, 4);
      w += base;
      std::memcpy(data + r.place, &w, 4);
    }
  return reinterpret_cast<TrackRecord*>(data);
}

// A fresh engine for collision work: the fakes with a level heap of heapSize, the sector, pool,
// tripwire, object-id and light modules, and the world pass with the game's pair filter and
// responses over a surface table where surfaces 1-9 are water.
inline void StartCollisionEngine(uint32_t heapSize)
{
  static uint8_t surfaces[256];
  Init(heapSize);
  ResetSim();
  sector_Init();
  coll_Init();
  worldcoll_InitList();
  tripwire_Init();
  objectid_Init();
  worldlight_InitHook();
  for (int i = 0; i < 256; ++i)
    surfaces[i] = i >= 1 && i <= 9 ? 1 : 0;
  worldcoll_Init(gamecoll_PairFilter, gamecoll_CollideObjects, gamecoll_CollideWorld, surfaces,
                 256);
}
} // namespace boat_fakes
