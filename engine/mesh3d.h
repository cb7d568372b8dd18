// mesh3d.h -- the mesh renderer's drawing colour states, set, saved and restored alike by both
// 3D racers: the first (the boat racer's only one; the truck racer's ambient colour) and a twin
// (the truck racer's added colour). Drawers bracket their draws with a save and a restore.
#pragma once

#include <cstdint>

// A drawing colour state, saved and restored as 9 words.
struct Mesh3dColorState
{
  float intensity;
  float blue, green, red;
  float alpha;
  float ambient[3];     // blue, green, red: colour x intensity
  uint32_t packedAlpha; // alpha x 255 in the top byte
};
static_assert(sizeof(Mesh3dColorState) == 36);

void mesh3d_SetColor(float red, float green, float blue, float intensity);
void mesh3d_GetColor(float* red, float* green, float* blue, float* intensity);
void mesh3d_SetAlpha(float alpha);
void mesh3d_SaveColorState(uint32_t* buffer);
void mesh3d_RestoreColorState(const uint32_t* buffer);
void mesh3d_SetColor2(float red, float green, float blue, float intensity);
void mesh3d_SetAlpha2(float alpha);
void mesh3d_SaveColorState2(uint32_t* buffer);
void mesh3d_RestoreColorState2(const uint32_t* buffer);

// The drawing colour state (its ambient products are the base of all lighting).
extern Mesh3dColorState mesh3d_ColorState;
// Blue, green and red the CPU lighting starts from: mesh3d_ColorState.ambient.
extern float* const mesh3d_AmbientProducts;
extern Mesh3dColorState mesh3d_ColorState2;
