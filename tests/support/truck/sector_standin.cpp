// sector_standin.cpp -- the world geometry's builder of a world file's 'F' entries until it
// lands (recorded; it answers the entry's data, so the tests see where it was read).
#include <cstdio>
#include <cstring>

#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

void* sectorgeo_Build(void* entryData)
{
  uint32_t first;
  std::memcpy(&first, entryData, 4);
  char call[64];
  std::snprintf(call, sizeof(call), "sectorgeo_Build %u", first);
  truck_support::Record(call);
  return entryData;
}
