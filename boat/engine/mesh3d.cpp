// mesh3d.cpp -- meshes' dynamic lighting.
#include "boat/engine/mesh3d.h"

#include <cmath>
#include <cstdio>

#include "boat/engine/flow.h"
#include "boat/engine/light.h"

float mesh3d_AmbientProducts[3];

namespace
{
Light* s_slots[MESH3D_LIGHT_SLOTS];
uint32_t s_first, s_count;
uint32_t s_quietUntil;

constexpr int kPreparedMax = 52;
Light* s_prepared[4][kPreparedMax];
int s_preparedCount[4];
int s_preparedTotal;

constexpr float kDark = 0.004f;
constexpr float kEps = 0.00001f;

float Pow(float c, int n)
{
  float r = 1.0f;
  for (int i = 0; i < n; ++i)
    r *= c;
  return r;
}

void ClearPrepared()
{
  for (int& c : s_preparedCount)
    c = 0;
  s_preparedTotal = 0;
}

float Clamp01(float v)
{
  return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
}

// (1/range²)(range² - k |d|²), for a light in range.
float Attenuation(const Light* l, float d2)
{
  return l->objectInvRange2 * (l->objectRange2 - l->falloff * d2);
}
} // namespace

int mesh3d_Init()
{
  mesh3d_ResetLightRange();
  s_quietUntil = 0;
  ClearPrepared();
  return 1;
}

void mesh3d_ResetLightRange()
{
  s_first = 0;
  s_count = 0;
}

uint32_t mesh3d_GetLightRange()
{
  return s_count | s_first << 16;
}

void mesh3d_SetLightRange(uint32_t range)
{
  s_count = range & 0xFFFF;
  s_first = range >> 16;
  // A packed range from elsewhere never reaches past the array.
  if (s_first > MESH3D_LIGHT_SLOTS)
    s_first = MESH3D_LIGHT_SLOTS;
  if (s_count > MESH3D_LIGHT_SLOTS - s_first)
    s_count = MESH3D_LIGHT_SLOTS - s_first;
}

void mesh3d_NextLightRange()
{
  s_first += s_count;
  s_count = 0;
}

int mesh3d_AddLight(Light* light)
{
  for (uint32_t i = 0; i < s_count; ++i)
    if (s_slots[s_first + i] == light)
      return 1;
  if (s_first + s_count >= MESH3D_LIGHT_SLOTS)
  {
    if (gameloop_FrameCounter > s_quietUntil)
    {
      std::printf("WARNING: More than %d dynamic lights\nlighting an object.\n", MESH3D_LIGHT_SLOTS);
      s_quietUntil = gameloop_FrameCounter + 30;
    }
    return 0;
  }
  s_slots[s_first + s_count++] = light;
  light->flags &= uint8_t(~(LIGHT_LOCAL | LIGHT_DIRECTED));
  switch (light->type)
  {
  case LIGHT_POINT:
    light->flags |= LIGHT_LOCAL;
    break;
  case LIGHT_SPOT:
    light->flags |= LIGHT_LOCAL | LIGHT_DIRECTED;
    break;
  default:
    light->flags |= LIGHT_DIRECTED;
    break;
  }
  return 1;
}

void mesh3d_PrepareWorldLights()
{
  ClearPrepared();
  for (uint32_t i = 0; i < s_count; ++i)
  {
    Light* l = s_slots[s_first + i];
    l->flags &= uint8_t(~LIGHT_ACTIVE);
    if (!(l->flags & LIGHT_ENABLED))
      continue;
    if (l->colorMode != 1 && l->colorStamp != gameloop_FrameCounter)
    {
      light_GetScaledColor(l->litColor, l->colorMode, l->color, l->intensity);
      l->luminance = (l->litColor[0] + l->litColor[1] + l->litColor[2]) / 3.0f;
      l->colorStamp = gameloop_FrameCounter;
    }
    if (l->litColor[0] <= kDark && l->litColor[1] <= kDark && l->litColor[2] <= kDark)
      continue;
    l->flags |= LIGHT_ACTIVE;
    // World coordinates: the object-space fields are the light's own.
    light_CopyVector(l->objectPos, l->position);
    l->objectRange = l->range;
    const float* d = l->direction;
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > 0.0f)
      for (int k = 0; k < 3; ++k)
        l->objectDir[k] = d[k] / len;
    else
      l->objectDir[0] = 1.0f, l->objectDir[1] = 0.0f, l->objectDir[2] = 0.0f;
    if (l->flags & LIGHT_LOCAL)
    {
      l->objectRange2 = l->range * l->range;
      l->objectInvRange2 = l->objectRange2 > 0.0f ? 1.0f / l->objectRange2 : 0.0f;
    }
    l->noNormalCopy = l->flags & LIGHT_NO_NORMAL;
    const int type = l->type <= LIGHT_HIGHLIGHT ? int(l->type) : int(LIGHT_POINT);
    s_prepared[type][s_preparedCount[type]++] = l;
    ++s_preparedTotal;
  }
}

int mesh3d_PreparedCount(int type)
{
  return s_preparedCount[type];
}

Light* mesh3d_Prepared(int type, int index)
{
  return s_prepared[type][index];
}

int mesh3d_PreparedTotal()
{
  return s_preparedTotal;
}

float mesh3d_SpotFactor(int code, float c)
{
  static const int kExp[7] = {3, 6, 9, 18, 27, 54, 81};
  return Pow(c, kExp[code < 0 ? 0 : code > 6 ? 6 : code]);
}

int mesh3d_SpecularExponent(float shininess)
{
  if (shininess < 0.3f)
    return 27;
  if (shininess < 0.6f)
    return 60;
  if (shininess < 0.8f)
    return 80;
  return 100;
}

void mesh3d_LightPointNoNormal(const float* point, float* out)
{
  mesh3d_PrepareWorldLights();
  float acc[4] = {mesh3d_AmbientProducts[0], mesh3d_AmbientProducts[1], mesh3d_AmbientProducts[2], 0};
  auto add = [&](const Light* l, float f) {
    for (int k = 0; k < 3; ++k)
      acc[k] += f * l->litColor[k];
  };
  auto dist = [&](const Light* l, float* d) {
    for (int k = 0; k < 3; ++k)
      d[k] = l->objectPos[k] - point[k];
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  };
  // A falloff above 1 turns the attenuation negative before the range: such a light adds
  // nothing there rather than taking light away.
  for (int i = 0; i < s_preparedCount[LIGHT_POINT]; ++i)
  {
    const Light* l = s_prepared[LIGHT_POINT][i];
    float d[3];
    const float d2 = dist(l, d);
    if (d2 > l->objectRange2)
      continue;
    const float att = Attenuation(l, d2);
    if (att > 0.0f)
      add(l, att);
  }
  for (int i = 0; i < s_preparedCount[LIGHT_DIRECTIONAL]; ++i)
    add(s_prepared[LIGHT_DIRECTIONAL][i], 1.0f);
  for (int i = 0; i < s_preparedCount[LIGHT_SPOT]; ++i)
  {
    const Light* l = s_prepared[LIGHT_SPOT][i];
    float d[3];
    const float d2 = dist(l, d);
    const float* L = l->objectDir;
    const float ld = L[0] * d[0] + L[1] * d[1] + L[2] * d[2];
    if (d2 > l->objectRange2 || ld <= kEps)
      continue;
    const float att = mesh3d_SpotFactor(l->spotCode, ld / std::sqrt(d2)) * Attenuation(l, d2);
    if (att >= kEps)
      add(l, att);
  }
  for (int i = 0; i < s_preparedCount[LIGHT_HIGHLIGHT]; ++i)
    acc[3] += s_prepared[LIGHT_HIGHLIGHT][i]->litColor[0];
  for (int k = 0; k < 4; ++k)
    out[k] = Clamp01(acc[k]);
}
