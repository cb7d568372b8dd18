// light.h -- the lights that sectors, world objects and trucks own, the 45 animated light
// colours stepped once a frame (flickers, pulses, a colour cycle, their delayed copies and the
// lightning flash), the lightning timing, and the light glows queued as translucent quads.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

enum LightType : uint8_t
{
  LIGHT_POINT = 0,
  LIGHT_DIRECTIONAL = 1,
  LIGHT_SPOT = 2,
  LIGHT_WHITE = 3, // directional, adds to the white channel only
};

constexpr uint8_t LIGHT_ENABLED = 0x01;
constexpr uint8_t LIGHT_KIND_MASK = 0x60; // 0x20 point, 0x40 directional, 0x60 spot
constexpr uint8_t LIGHT_ACTIVE = 0x80;    // in use for the object being lit
// Option bits of the mode byte the sector lights carry (the flag byte's 4, 8 and 32).
constexpr uint8_t LIGHT_MODE_OWN = 1; // colour mode 1: the light's own colour
constexpr uint8_t LIGHT_MODE_FULL = 0x02;
constexpr uint8_t LIGHT_MODE_NEGATIVE = 0x04;
constexpr uint8_t LIGHT_MODE_TWO_SIDED = 0x10;

// Colour triples are blue, green, red; setters take red, green, blue.
struct Light
{
  float position[3];
  float direction[3]; // from the lit point toward the light
  float range0, range1;
  float color[3];
  float intensity;
  uint32_t tag;
  uint8_t flags;
  uint8_t type;
  uint8_t colorMode; // 1 own colour, else an animation type
  uint8_t spotPower; // 0-6
  uint32_t cached;   // a template's owner at this place
  uint32_t viewStamp[2];
  // The lighting code's per-view values.
  float viewPos[3];
  float viewRange;
  float objPos[3];
  float objRange, objRange2, objInvRange2;
  float objDir[3];
  uint32_t reachMesh, reachStamp;
  uint8_t optFull, optNegative, optTwoSided, modeBits;
  uint32_t frameStamp;
  float scaledColor[3];
  float luminance;
  Ptr32<void> owner;
};
static_assert(sizeof(Light) == 156);

// A light as a sector or a world object describes it: the Light layout up to the owner, which
// it holds at the place of the cached-values word.
using LightTemplate = Light;

// Fifteen words a glow.
struct LightGlow
{
  uint32_t flags; // bit 0 directional, 1 facing scales, 2 faded; bits 16-31 its rotation
  int32_t kind;   // 1000-2000 blink
  float position[3];
  float direction[3];
  float color[3]; // blue, green, red
  float alpha;
  float size;
  float depthBias;
  float blinkTimer;
};
static_assert(sizeof(LightGlow) == 60);

constexpr int LIGHT_ANIM_TYPES = 45;
constexpr int LIGHT_TYPE_LIGHTNING = 36;
constexpr int LIGHT_GLOW_VERTICES = 450;
constexpr int LIGHT_GLOWS_MAX = LIGHT_GLOW_VERTICES / 4;

// {blue, green, red, strength} per animation type.
extern float light_AnimColor[LIGHT_ANIM_TYPES][4];
extern float light_SecondaryFlash;
// Set by the attract mode: glows keep their stored rotation.
extern int world_GlowFreeze;

void light_InitPoint(Light* l, float x, float y, float z, float range0, float range1);
void light_InitSpot(Light* l, float px, float py, float pz, float dx, float dy, float dz,
                    float range0, float range1);
void light_InitDirectional(Light* l, float dx, float dy, float dz);
void light_InitFromTemplate(void* ctx, Light* l, const LightTemplate* t);
void light_Refresh(Light* l);
void light_SetColor(Light* l, float r, float g, float b);
void light_SetIntensity(Light* l, float i);
void light_SetIntensityColor(Light* l, float i, float r, float g, float b);
void light_SetColorMode(Light* l, uint8_t mode);
void light_SetDirection(Light* l, float dx, float dy, float dz);
void light_PointAt(Light* l, float tx, float ty, float tz);
void light_Enable(Light* l, int on);
void light_SetSpotPower(Light* l, uint8_t power);
void light_SetTag(Light* l, uint32_t tag);

void light_Init();
void light_AnimateAll();
float light_GetAnimScale(int type, float value);
void light_GetScaledColor(float out[3], int type, const float color[3], float scale);

void light_SetLightningTiming(int minGap, int maxGap, int minLen, int maxLen);
void light_SetLightningStrength(float s);
void light_SetFlashScale(float k);
void light_UpdateLightning();
// What tests read: the gaps and flash lengths the last timing set, in frames.
void light_GetLightningTiming(int out[4]);

void light_DrawGlows(LightGlow* glows, int n);
// A sector's light sprites: glow records whose kind, when a light animation type (2-44), scales
// their alpha by that animation's strength for the draw.
void light_DrawSprites(LightGlow* sprites, uint32_t count);
void* light_SetGlowTexture(void* object, const char* name);
float light_SetGlowFade(float t);
void light_ResetGlowBuffer();
int light_GlowClipMask(int mask, const float center[3], float radius);
void light_SectorDone();
int light_ModuleInit();

// What tests read: the glow vertices used this frame and the glows dropped over the area.
int light_GlowVerticesUsed();
uint32_t light_GlowsDropped();
