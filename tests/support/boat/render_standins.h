// render_standins.h -- what the render calls' recording test support saw, for tests and the
// tools. Host-side bookkeeping only; the records the engine sees live in main memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "boat/engine/render_calls.h"
#include "boat/engine/xform.h"

struct StandinLog
{
  std::vector<std::string> calls; // "mesh3d_SetupLODs GNAME", ...
  // Called on every texture creation (through tex_CreateHook) and mesh set-up (to raise an
  // abort mid-load).
  void (*onPrepare)() = nullptr;
  // Mesh set-up only records the call and leaves the object alone (objects that are no meshes).
  bool recordOnly = false;
};

StandinLog& standins_Log();
// Empties the texture table (tex_Init with both units' full range), mesh memory (1 MB of static
// memory, meshmem_Init), the mesh pipeline's queues and the log.
void standins_Reset();
// Mesh memory's base and size.
void* standins_MeshBase();
uint32_t standins_MeshSize();
