// render_calls.h -- what the engine core's first modules call in the texture-memory manager,
// mesh memory, mesh set-up, the back end's view and the screen mode. The texture-memory manager
// is in (tmu.h); until the others are, boat_engine_standins (render_standins.cpp) answers them
// and records every call.
#pragma once

#include <cstdint>

struct Xform;

// ---- texture-memory manager: boat/engine/tmu.h -------------------------------------------------

#include "boat/engine/tmu.h"

// ---- mesh memory and the back end's view: boat/engine/ps2mesh.h ----------------------------

#include "boat/engine/ps2mesh.h"

// ---- mesh set-up ------------------------------------------------------------------------------

void mesh3d_SetupLODs(void* mesh, const char* name);
void mesh3d_CheckSceneMaterials(void* mesh, const char* name);
// The mesh's bounding box: minimum and maximum corners.
void mesh3d_GetBounds(const void* mesh, float* lo, float* hi);

// ---- back end and screen ----------------------------------------------------------------------

// The screen size and the gamma: boat/engine/gfx.h.
#include "boat/engine/gfx.h"
