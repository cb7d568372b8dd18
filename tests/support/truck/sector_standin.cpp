// sector_standin.cpp -- the sector module until it lands: its start-up entry, the cache unload
// of the engine's shut-down and the builder of a world file's 'F' entries (recorded; it answers
// the entry's data, so the tests see where it was read).
#include <cstdio>
#include <cstring>

#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int sector_Init()
{
  return truck_support::EntryOk("sector");
}

void sector_UnloadCache()
{
  truck_support::Record("sector_UnloadCache");
}

void* sectorgeo_Build(void* entryData)
{
  uint32_t first;
  std::memcpy(&first, entryData, 4);
  char call[64];
  std::snprintf(call, sizeof(call), "sectorgeo_Build %u", first);
  truck_support::Record(call);
  return entryData;
}
