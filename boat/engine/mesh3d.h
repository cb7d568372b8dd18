// mesh3d.h -- meshes' dynamic lighting: the shared 50-slot list of lights gathered in ranges by
// the drawing code, the prepared lists by type, and lighting of single points.
#pragma once

#include <cstdint>

struct Light;

constexpr int MESH3D_LIGHT_SLOTS = 50;

// Empties the light list and the prepared lists; start-up table entry, returns 1.
int mesh3d_Init();
void mesh3d_ResetLightRange();
// count | first << 16.
uint32_t mesh3d_GetLightRange();
void mesh3d_SetLightRange(uint32_t range);
// Opens an empty range behind the current one (at first + count, so a nested range never
// overwrites the lights its outer ranges gathered).
void mesh3d_NextLightRange();
// 1 when the light is (or already was) in the current range, 0 when the list is full (warned
// at most once every 30 frames).
int mesh3d_AddLight(Light* light);

// The lights of the current range prepared for lighting in world coordinates, without an
// object to cull against: active lights sorted by type into the prepared lists.
void mesh3d_PrepareWorldLights();
// Prepared lists by type (point, directional, spot, highlight) and their counts.
int mesh3d_PreparedCount(int type);
Light* mesh3d_Prepared(int type, int index);
int mesh3d_PreparedTotal();

// Factor of a spot light's cone for cosine c by exponent code (a code above 6 takes 6).
float mesh3d_SpotFactor(int code, float c);
// Specular exponent by shininess.
int mesh3d_SpecularExponent(float shininess);

// Blue, green and red the CPU lighting starts from (the drawing colour's ambient products).
extern float mesh3d_AmbientProducts[3];

// Lights a point in world coordinates without a normal term: blue, green, red, W, each within
// 0.0-1.0.
void mesh3d_LightPointNoNormal(const float* point, float* out);
