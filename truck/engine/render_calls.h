// render_calls.h -- what the object system and the start-up call in the engine modules that
// later land (the mesh renderer, the world geometry): declared here, defined by those modules;
// until they land tests/support/truck holds recording stand-ins.
#pragma once

#include <cstdint>

// The mesh renderer's preparation of a loaded mesh ('A' and 'G' objects, an 'H' object's mesh)
// that lies in the object's bytes (data, bytes): 1 prepared, 0 refused.
int mesh3d_PrepareMesh(void* mesh, const void* data, uint32_t bytes);
// The camera axes in world space (the view's inverse matrix) to the back end; null finishes.
void ps2view_SetCamera(const float* cameraAxes);
// The frame counter of the frame clock (gfx).
uint32_t frame_GetCounter();
// The mesh renderer's level-of-detail draw, light sprites, surface plane and dynamic lights.
void mesh3d_DrawLod(void* mesh, int mode, int flag, uint32_t objectFlag);
void mesh3d_DrawLightSprites(void* mesh);
void mesh3d_SetSurfacePlane(const float* point, const float* normal, const uint32_t* data);
void mesh3d_AddDynamicLight(void* light);

// Engine start-up entries of later modules, each non-zero on success.
int mesh3d_Init();
int light_ModuleInit();

// The game flow's positional sound emitters (212-byte records), which the world draw updates
// and silences.
int sound_UpdateEmitters(void* emitters, uint32_t count);
void sound_StopEmitters(void* emitters, uint32_t count);
