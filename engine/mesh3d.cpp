// mesh3d.cpp -- the mesh renderer's colour states, which both 3D racers keep alike.
#include "engine/mesh3d.h"

#include <cstring>

namespace
{
void SetColorOf(Mesh3dColorState& c, float red, float green, float blue, float intensity)
{
  c.red = red, c.green = green, c.blue = blue, c.intensity = intensity;
  c.ambient[0] = blue * intensity;
  c.ambient[1] = green * intensity;
  c.ambient[2] = red * intensity;
}

void SetAlphaOf(Mesh3dColorState& c, float alpha)
{
  c.alpha = alpha;
  c.packedAlpha = static_cast<uint32_t>(static_cast<int32_t>(alpha * 255.0f)) << 24;
}
} // namespace

Mesh3dColorState mesh3d_ColorState;
float* const mesh3d_AmbientProducts = mesh3d_ColorState.ambient;
Mesh3dColorState mesh3d_ColorState2;

void mesh3d_SetColor(float red, float green, float blue, float intensity)
{
  SetColorOf(mesh3d_ColorState, red, green, blue, intensity);
}

void mesh3d_GetColor(float* red, float* green, float* blue, float* intensity)
{
  const Mesh3dColorState& c = mesh3d_ColorState;
  *red = c.red, *green = c.green, *blue = c.blue, *intensity = c.intensity;
}

void mesh3d_SetAlpha(float alpha)
{
  SetAlphaOf(mesh3d_ColorState, alpha);
}

void mesh3d_SaveColorState(uint32_t* buffer)
{
  std::memcpy(buffer, &mesh3d_ColorState, sizeof mesh3d_ColorState);
}

void mesh3d_RestoreColorState(const uint32_t* buffer)
{
  std::memcpy(&mesh3d_ColorState, buffer, sizeof mesh3d_ColorState);
}

void mesh3d_SetColor2(float red, float green, float blue, float intensity)
{
  SetColorOf(mesh3d_ColorState2, red, green, blue, intensity);
}

void mesh3d_SetAlpha2(float alpha)
{
  SetAlphaOf(mesh3d_ColorState2, alpha);
}

void mesh3d_SaveColorState2(uint32_t* buffer)
{
  std::memcpy(buffer, &mesh3d_ColorState2, sizeof mesh3d_ColorState2);
}

void mesh3d_RestoreColorState2(const uint32_t* buffer)
{
  std::memcpy(&mesh3d_ColorState2, buffer, sizeof mesh3d_ColorState2);
}
