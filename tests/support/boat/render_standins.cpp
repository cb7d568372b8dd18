// render_standins.cpp -- the recording test support of the render calls: mesh set-up calls are
// logged through mesh3d_SetupHook; the reset empties the texture-memory manager, mesh memory and
// the mesh pipeline's queues.
#include "tests/support/boat/render_standins.h"

#include <cstring>
#include <string>

#include "boat/engine/util.h"
#include "console/ee/memory.h"

namespace
{
// Room for a whole field of thirteen player-kind boats with their effects.
constexpr uint32_t MESH_SIZE = 4u << 20;
alignas(64) uint8_t s_mesh[MESH_SIZE];
StandinLog s_log;

void Log(const char* what, const char* name)
{
  s_log.calls.push_back(std::string(what) + " " + (name ? name : ""));
}

void OnTextureCreated()
{
  if (s_log.onPrepare)
    s_log.onPrepare();
}

int OnMeshSetup(const char* what, const char* name)
{
  Log(what, name);
  if (s_log.onPrepare && std::strcmp(what, "mesh3d_SetupLODs") == 0)
    s_log.onPrepare();
  return s_log.recordOnly;
}
} // namespace

StandinLog& standins_Log()
{
  return s_log;
}

void standins_Reset()
{
  for (int u = 0; u < 2; ++u)
    tmu_SetUnitRange(u, 0, 0x100000);
  tex_Init();
  tex_CreateHook = OnTextureCreated;
  meshmem_Init(s_mesh, MESH_SIZE);
  ps2mesh_ResetBuffers();
  mesh3d_DirLightCount = 0;
  mesh3d_PointLightCount = 0;
  worldob_NoPointLights = 0;
  mesh3d_SetupHook = OnMeshSetup;
  s_log = StandinLog{};
}

void* standins_MeshBase()
{
  return s_mesh;
}

uint32_t standins_MeshSize()
{
  return MESH_SIZE;
}
