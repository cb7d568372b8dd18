// gfx.h -- the projection set-up and the start-up gamma step.
#pragma once

#include <cstdint>

struct ProjectionState
{
  float farZ;
  float nearZ;
  float depthScale; // 65535 d / farZ: a point at depth z projects with depthScale nearZ / z
  float halfWidth;
  float halfHeight;
  float widthF;
  float heightF;
  int32_t width;
  int32_t height;
  float screenOffsetX; // screen x = (d / z) x - screenOffsetX
  float screenOffsetY;
  float clipWindow[4];        // x min, x max, y min, y max
  float frustumNormals[6][3]; // inward: x below, x above, y below, y above, near, far
};

extern ProjectionState gfx_Projection;

// Fills gfx_Projection from a 16-bit horizontal field of view and the far distance, for the
// open screen mode's size.
void gfx_SetProjection(int32_t fov, float far);
// Takes the operator adjustments into the working copy, sets the gamma from adjustment 8 (a
// float word) and sets adjustment 15 to 1. Start-up entry, returns 1.
int gfx_ApplyGammaAdjustment();
