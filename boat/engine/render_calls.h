// render_calls.h -- what the engine core's first modules call in the texture-memory manager,
// mesh memory, mesh set-up, the back end's view and the screen mode. Until those modules are
// in, boat_engine_standins (render_standins.cpp) answers them and records every call.
#pragma once

#include <cstdint>

struct Xform;

// ---- texture-memory manager -------------------------------------------------------------------

// The manager's per-texture record; the loader only hands its address around.
struct TmuTexture;

// First record whose name equals name ignoring case, or null.
TmuTexture* tex_Find(const char* name);
// Number of records in the table (part of an ObjectMark).
uint32_t tex_Count();
// Keeps the first count records.
void tex_ReleaseTo(uint32_t count, void* heapAddress);
// Creates a texture: mip-mapped ("M"), on both units, on one unit (or -1: any). Null when
// texture memory is full.
TmuTexture* tex_DownloadKind0(const char* name, uint32_t width, uint32_t height, uint32_t format,
                              void* data, void* palette);
TmuTexture* tex_DownloadKind1(const char* name, uint32_t width, uint32_t height, uint32_t format,
                              void* data, void* palette);
TmuTexture* tex_DownloadKind2(const char* name, uint32_t width, uint32_t height, uint32_t format,
                              void* data, void* palette, int unit);
// The record's unit mode (0 or 1: that unit, 2 both, 3 split).
int32_t tex_UnitMode(const TmuTexture* texture);

// ---- mesh memory ------------------------------------------------------------------------------

void* meshmem_Alloc(uint32_t size, int end);
void* meshmem_GetEnd(int end);
void meshmem_SetEnd(void* address, int end);

// ---- mesh set-up ------------------------------------------------------------------------------

void mesh3d_SetupLODs(void* mesh, const char* name);
void mesh3d_CheckSceneMaterials(void* mesh, const char* name);
// The mesh's bounding box: minimum and maximum corners.
void mesh3d_GetBounds(const void* mesh, float* lo, float* hi);

// ---- back end and screen ----------------------------------------------------------------------

// Builds the back end's camera matrix from a camera-to-world transform.
void ps2view_SetCamera(const Xform* cameraToWorld);
// Writes the frame's view block.
void ps2view_Load();
// Width and height of the open screen mode.
void gfx_GetScreenSize(int32_t* width, int32_t* height);
// Sets the display gamma; returns the previous one.
float gfx_SetGamma(float gamma);
