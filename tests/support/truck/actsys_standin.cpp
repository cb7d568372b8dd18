// actsys_standin.cpp -- the intermediate-object system's sector-change notification until that
// system lands: recorded as "actsys_SectorChanged RECORD INDEX" (the record's address in hex).
#include <cstdio>

#include "console/ee/memory.h"
#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

void actsys_SectorChanged(void* record, int32_t sectorIndex)
{
  char call[64];
  std::snprintf(call, sizeof(call), "actsys_SectorChanged %x %d", console::ee::AddrOf(record),
                static_cast<int>(sectorIndex));
  truck_support::Record(call);
}
