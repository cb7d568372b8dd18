// render_calls.h -- what the object system and the start-up call in the engine modules that
// later land (the texture manager, the mesh renderer, the render back end, the world
// geometry): declared here, defined by those modules; until they land tests/support/truck holds
// recording stand-ins.
#pragma once

#include <cstdint>

// The texture manager's 88-byte entry; word 4 holds its kind (2 both units, 3 a material) or
// unit.
struct TmuTexture;
constexpr int TEX_KIND_WORD = 4;

TmuTexture* tex_Find(const char* name);
// Non-zero when placed; 0 when texture memory is exhausted.
int tex_LoadTexture(const char* name, uint32_t p20, uint32_t p24, uint32_t p16, const void* image,
                    int unit, const void* palette);
int tex_LoadTextureBothUnits(const char* name, uint32_t p20, uint32_t p24, uint32_t p16,
                             const void* image, const void* palette);
// Entries in use (10 bits of an ObjectMark).
uint32_t tex_Count();
void tex_ReleaseTo(uint32_t count, void* levelAddress);
void tex_ResetState();

// The mesh renderer's preparation of a loaded mesh ('A' and 'G' objects, an 'H' object's mesh).
void mesh3d_PrepareMesh(void* mesh);
// The builder of a world file's 'F' entry: its data in, the built structure or 0 out.
void* sectorgeo_Build(void* entryData);
// The packet-reference table's mark and release, the back end's sync and batch flush.
uint32_t pktref_Count();
void pktref_ReleaseTo(uint32_t mark);
void ps2disp_SyncPath();
void ps2draw_FlushBatch();
// The camera axes in world space (the view's inverse matrix) to the back end; null finishes.
void ps2view_SetCamera(const float* cameraAxes);
// The frame counter of the frame timing.
uint32_t frame_GetCounter();
// The mesh renderer's level-of-detail draw, light sprites, surface plane and dynamic lights.
void mesh3d_DrawLod(void* mesh, int mode, int flag, uint32_t objectFlag);
void mesh3d_DrawLightSprites(void* mesh);
void mesh3d_SetSurfacePlane(const float* point, const float* normal, const uint32_t* data);
void mesh3d_AddDynamicLight(void* light);
// The object-collision record release.
void objcoll_Release(void* record);

// Engine start-up entries of later modules, each non-zero on success.
int tex_EngineInit();
int mesh3d_Init();
int gfx_Init();
int light_ModuleInit();
int water_ModuleInit();
int worldcoll_ModuleReset();
int fog_Init();
int figure_ModuleInit();
int objcoll_ModuleInit();
int syscoll_Clear();
int particle_Init();
int skid_EngineInit();
int spark_EngineInit();
