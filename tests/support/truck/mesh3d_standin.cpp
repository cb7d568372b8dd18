// mesh3d_standin.cpp -- the mesh renderer until it lands: its start-up entry and the mesh
// preparation the object system's type hooks call, recorded with the mesh's first word, and
// the draws, light sprites, surface plane and dynamic lights of world objects.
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

void mesh3d_DrawLod(void* mesh, int mode, int flag, uint32_t objectFlag)
{
  uint32_t first;
  std::memcpy(&first, mesh, 4);
  char call[80];
  std::snprintf(call, sizeof(call), "mesh3d_DrawLod %u %d %d %u", first, mode, flag, objectFlag);
  truck_support::Record(call);
}

void mesh3d_DrawLightSprites(void*)
{
  truck_support::Record("mesh3d_DrawLightSprites");
}

void mesh3d_SetSurfacePlane(const float*, const float*, const uint32_t*)
{
  truck_support::Record("mesh3d_SetSurfacePlane");
}

void mesh3d_AddDynamicLight(void*)
{
  truck_support::Record("mesh3d_AddDynamicLight");
}
