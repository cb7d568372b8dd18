// fog.h -- the truck racer's fog: on/off as the render back end's request, the record in force
// (handed to the Glide-style layer only on change), a global scale the weather thins it by, and
// the blend of two sectors' records.
#pragma once

#include <cstdint>

struct FogSettings
{
  float red, green, blue; // 0..1
  uint8_t table[64];
};
static_assert(sizeof(FogSettings) == 76);

// The frame fog colour the back end takes at every frame start (fog_PublishColor).
extern float ps2draw_FogColour[3];

int fog_Init();
int fog_IsEnabled();
// Records the request with the back end; grFogMode only on a change. The previous state.
int fog_Enable(int on);
float fog_SetScale(float scale);
void fog_Blend(const FogSettings* a, const FogSettings* b, int force, float t);
// Everything when forced, else only a changed colour or table.
void fog_Apply(const FogSettings* record, int force);
void fog_PublishColor();
const FogSettings& fog_Current();
