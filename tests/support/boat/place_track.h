// place_track.h -- puts a built 'H' entry into the level heap as the object loader would (a
// loaded-object header, the data, internal references turned into addresses). Apart from
// track_fixture.h so that the simulation's tests, whose racer records are their own, can use it.
#pragma once

#include <cstdint>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/obsys.h"
#include "boat/engine/sector.h"
#include "console/ee/memory.h"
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
} // namespace boat_fakes
