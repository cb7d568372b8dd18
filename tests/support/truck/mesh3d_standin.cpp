// mesh3d_standin.cpp -- the mesh renderer until it lands: its start-up entry and the mesh
// preparation the object system's type hooks call, recorded with the mesh's first word.
#include <cstdio>
#include <cstring>

#include "tests/support/truck/truck_log.h"
#include "truck/engine/render_calls.h"

int mesh3d_Init()
{
  return truck_support::EntryOk("mesh3d");
}

void mesh3d_PrepareMesh(void* mesh)
{
  uint32_t first;
  std::memcpy(&first, mesh, 4);
  char call[64];
  std::snprintf(call, sizeof(call), "mesh3d_PrepareMesh %u", first);
  truck_support::Record(call);
}
