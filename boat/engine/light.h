// light.h -- the boat racer's lights (point, directional, spot and highlight), their set-up and
// changes, and the 31 animated colour slots recomputed every frame.
#pragma once

#include <cstdint>

struct Xform;

enum : uint8_t
{
  LIGHT_POINT = 0,
  LIGHT_DIRECTIONAL = 1,
  LIGHT_SPOT = 2,
  LIGHT_HIGHLIGHT = 3,
};

enum : uint8_t
{
  LIGHT_ENABLED = 0x01,
  LIGHT_NO_NORMAL = 0x02,
  LIGHT_LOCAL = 0x20,
  LIGHT_DIRECTED = 0x40,
  LIGHT_ACTIVE = 0x80,
};

// The light description a mesh object stores (64 bytes).
struct LightTemplate
{
  float position[3];
  float direction[3];
  float range;
  float falloff;
  float color[3]; // blue, green, red
  float intensity;
  uint32_t word;
  uint8_t flags;
  uint8_t type;
  uint8_t colorMode;
  uint8_t spotCode;
  uint8_t reserved[8];
};
static_assert(sizeof(LightTemplate) == 64);

struct Light
{
  float position[3];
  float direction[3]; // towards the light
  float range;
  float falloff;
  float color[3]; // blue, green, red
  float intensity;
  uint32_t templateWord;
  uint8_t flags;
  uint8_t type;
  uint8_t colorMode; // 1 own colour, n >= 2 animated slot n
  uint8_t spotCode;
  const void* cullObject;
  uint32_t cullStamp;
  uint32_t viewPosStamp;
  float viewPos[3];
  float viewRange;
  uint32_t viewDirStamp;
  float viewDir[3];
  uint32_t objectStamp;
  float objectPos[3];
  float objectRange, objectRange2, objectInvRange2;
  float objectDir[3];
  uint32_t colorStamp;
  float litColor[3]; // colour x intensity, blue, green, red
  float luminance;
  uint8_t noNormalCopy;
  uint8_t cullOut;     // the last object test (cullObject, cullStamp) failed
  uint8_t objectWorld; // the object-space fields were made for world coordinates
};

constexpr int LIGHT_COLOR_SLOTS = 31;
extern float light_ColorSlots[LIGHT_COLOR_SLOTS][3];

void light_InitPoint(Light* l, float x, float y, float z, float range, float falloff);
void light_InitDirectional(Light* l, float x, float y, float z);
void light_InitSpot(Light* l, float x, float y, float z, float dx, float dy, float dz, float range,
                    float falloff);
void light_InitDirectionalType3(Light* l, float x, float y, float z, float intensity);
// Every template type sets the light's type, vectors and flags (directional and highlight too).
void light_InitFromTemplate(void* worldObject, Light* l, const LightTemplate* t);
void light_Refresh(Light* l);
void light_Enable(Light* l, int on);
void light_SetPosition(Light* l, float x, float y, float z);
void light_SetDirection(Light* l, float x, float y, float z);
void light_SetColor(Light* l, float red, float green, float blue);
void light_SetIntensity(Light* l, float intensity);
void light_SetIntensityColor(Light* l, float intensity, float red, float green, float blue);
void light_SetColorMode(Light* l, int mode);
int light_SameSettings(int typeA, const float* a, int typeB, const float* b, float rangeA,
                       float rangeB);
void light_CopyVector(float* dst, const float* src);
// factor x (own colour for mode 1, else slot mode; a mode outside the slots reads black).
void light_GetScaledColor(float* out, int mode, const float* own, float factor);
int light_Init();
void light_AnimateColors();
