// render_calls.h -- what the engine core's first modules call in the texture-memory manager,
// mesh memory, mesh set-up, the back end's view and the screen mode. boat_engine_standins
// (render_standins.cpp) records the mesh set-up calls for tests through mesh3d_SetupHook.
#pragma once

#include <cstdint>

struct Xform;

// ---- texture-memory manager: boat/engine/tmu.h -------------------------------------------------

#include "boat/engine/tmu.h"

// ---- mesh memory and the back end's view: boat/engine/ps2mesh.h ----------------------------

#include "boat/engine/ps2mesh.h"

// ---- mesh set-up: boat/engine/mesh3d.h -------------------------------------------------------

#include "boat/engine/mesh3d.h"

// ---- back end and screen ----------------------------------------------------------------------

// The screen size and the gamma: boat/engine/gfx.h.
#include "boat/engine/gfx.h"
