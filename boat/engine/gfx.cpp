// gfx.cpp -- projection constants and the gamma start-up step.
#include "boat/engine/gfx.h"

#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/render_calls.h"

ProjectionState gfx_Projection;

void gfx_SetProjection(int32_t fov, float far)
{
  ProjectionState& p = gfx_Projection;
  const int32_t h = (fov >> 1) & 0xFFFF;
  const float s = math_Sin(h);
  const float c = math_Cos(h);
  int32_t w = 0, hgt = 0;
  gfx_GetScreenSize(&w, &hgt);
  p.width = w;
  p.height = hgt;
  p.widthF = static_cast<float>(w);
  p.heightF = static_cast<float>(hgt);
  p.halfWidth = p.widthF / 2;
  p.halfHeight = p.heightF / 2;
  const float d = p.halfWidth / (s / c);
  p.farZ = far;
  p.nearZ = far * (1.0f / 65535.0f);
  p.depthScale = 65535.0f * d * (1.0f / far);
  p.clipWindow[0] = 0;
  p.clipWindow[1] = p.widthF - 1;
  p.clipWindow[2] = 0;
  p.clipWindow[3] = p.heightF - 1;
  p.screenOffsetX = 1 - p.halfWidth;
  p.screenOffsetY = 1 - p.halfHeight;
  const float k = 1.0f / std::sqrt(p.halfHeight * p.halfHeight + d * d);
  const float normals[6][3] = {{c, 0, s},
                               {-c, 0, s},
                               {0, d * k, p.halfHeight * k},
                               {0, -d * k, p.halfHeight * k},
                               {0, 0, 1},
                               {0, 0, -1}};
  std::memcpy(p.frustumNormals, normals, sizeof(normals));
}

int gfx_ApplyGammaAdjustment()
{
  nvram_GetAdjustments(game_Adjustments);
  float gamma;
  std::memcpy(&gamma, &game_Adjustments[8], sizeof(gamma));
  gfx_SetGamma(gamma);
  game_Adjustments[15] = 1;
  return 1;
}
