// render_standins.cpp -- recording stand-ins for mesh set-up, the renderer's light lists and
// the screen mode (640 x 480), until those modules are in; the reset also empties the real
// texture-memory manager, mesh memory and the mesh pipeline's queues.
#include "boat/engine/render_standins.h"

#include <cstring>
#include <string>

#include "boat/engine/util.h"
#include "console/ee/memory.h"

namespace
{
constexpr uint32_t MESH_SIZE = 1u << 20;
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
} // namespace

float mesh3d_Ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
int32_t mesh3d_DirLightCount;
MeshDirLight mesh3d_DirLights[4];
int32_t mesh3d_PointLightCount;
MeshPointLight mesh3d_PointLights[4];
int32_t worldob_NoPointLights;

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

void mesh3d_SetupLODs(void*, const char* name)
{
  Log("mesh3d_SetupLODs", name);
  if (s_log.onPrepare)
    s_log.onPrepare();
}

void mesh3d_CheckSceneMaterials(void*, const char* name)
{
  Log("mesh3d_CheckSceneMaterials", name);
}

void mesh3d_GetBounds(const void* mesh, float* lo, float* hi)
{
  // The bounds sit at byte 76 of a mesh: minimum corner, then maximum corner.
  const auto* words = reinterpret_cast<const float*>(static_cast<const uint8_t*>(mesh) + 76);
  std::memcpy(lo, words, 3 * sizeof(float));
  std::memcpy(hi, words + 3, 3 * sizeof(float));
}
