// light.cpp -- lights and the animated colour slots.
#include "boat/engine/light.h"

#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "boat/engine/rand.h"
#include "boat/engine/view.h"
#include "console/base/fuzz_mark.h"

// Holds a table of shared colours that is animated once a frame, and sets up the lights that use
// either their own colour or one of these slots. light_AnimateColors computes six primary slots,
// records each in a ring of past frames, and fills the echo slots from older entries of those
// rings. Colours are stored blue, green, red. The light setters recompute the lit colour when
// colour mode 1 (own colour) is in force and set the cached stamps one behind the live counters,
// so that a comparison with the current stamp fails.
float light_ColorSlots[LIGHT_COLOR_SLOTS][3];

namespace
{
struct Primary
{
  int slot;
  int length;
  float (*history)[3];
  int write;
};

float s_hist2[120][3], s_hist6[150][3], s_hist10[180][3], s_hist19[30][3], s_hist23[120][3],
    s_hist27[120][3];
// The position in this table selects the case in RunPrimary and is the index the echoes refer to,
// so the three must stay in step. Each length must match the row count of its history array.
Primary s_primaries[6] = {
    {2, 120, s_hist2, 0},  {6, 150, s_hist6, 0},   {10, 180, s_hist10, 0},
    {19, 30, s_hist19, 0}, {23, 120, s_hist23, 0}, {27, 120, s_hist27, 0},
};

struct Echo
{
  int slot, offset, primary;
};
// The offset counts forward from the oldest entry, so a larger one means a shorter delay: length -
// 1 - offset frames. Slot 3 (length 120, offset 30) trails slot 2 by 89 frames, slot 5 (offset 90)
// by 29.
constexpr Echo kEchoes[18] = {
    {3, 30, 0},  {4, 60, 0},  {5, 90, 0},   {7, 37, 1},  {8, 37, 1},  {9, 37, 1},
    {11, 45, 2}, {12, 90, 2}, {13, 135, 2}, {20, 7, 3},  {21, 15, 3}, {22, 22, 3},
    {24, 30, 4}, {25, 60, 4}, {26, 90, 4},  {28, 30, 5}, {29, 60, 5}, {30, 90, 5},
};

struct Flicker
{
  int phase; // 0 steady, 1 flickering
  int steady, flicker;
};
Flicker s_flicker[2];
int s_flashCountdown, s_flashFrames;
float s_flashLevel;

float S(uint32_t x)
{
  // The callers' products may overflow without harm: unsigned arithmetic wraps at 2^32, a multiple
  // of 65536, so the low 16 bits kept here are still right.
  return math_Sin(int32_t(x & 0xFFFF));
}

void Stale(Light* l)
{
  l->viewPosStamp = view_Stamp - 1;
  l->viewDirStamp = view_Stamp - 1;
  l->cullStamp = mstack_Stamp - 1;
  l->objectStamp = mstack_Stamp - 1;
  l->cullObject = nullptr;
  l->colorStamp = gameloop_FrameCounter - 1;
}

void LitColor(Light* l)
{
  for (int i = 0; i < 3; ++i)
    l->litColor[i] = l->color[i] * l->intensity;
}

void LitAndLuminance(Light* l)
{
  LitColor(l);
  l->luminance = (l->litColor[0] + l->litColor[1] + l->litColor[2]) / 3.0f;
}

void Set3(float* v, float x, float y, float z)
{
  v[0] = x, v[1] = y, v[2] = z;
}

// White, intensity 1, enabled, own colour, stale, lit colour computed.
void Base(Light* l, uint8_t type)
{
  Set3(l->color, 1.0f, 1.0f, 1.0f);
  l->intensity = 1.0f;
  // Assigned, not or-ed: any other flag the light carried is dropped. The colour mode must be 1
  // before the lit colour is worked out from the light's own colour.
  l->flags = LIGHT_ENABLED;
  l->type = type;
  l->colorMode = 1;
  Stale(l);
  LitAndLuminance(l);
}

void ColorChanged(Light* l)
{
  if (l->colorMode == 1)
    LitAndLuminance(l);
  l->colorStamp = gameloop_FrameCounter - 1;
}

void RunFlicker(int variant, float* out, uint32_t f)
{
  Flicker& k = s_flicker[variant];
  float level;
  if (k.phase == 0)
  {
    // The frame on which a countdown runs out still shows the old phase's level. light_Init leaves
    // steady at 1, so the first call is steady and the second one flickers.
    if (--k.steady <= 0)
    {
      k.phase = 1;
      k.flicker = rand_Range(5, 25);
    }
    level = variant == 0 ? 0.15f : 1.0f;
  }
  else
  {
    if (--k.flicker <= 0)
    {
      k.phase = 0;
      k.steady = rand_Range(5, 15);
    }
    const float r = rand_Float();
    // Bit 1 of the frame counter swaps the range every two frames, between 0.25 to 0.5 and 0.5 to
    // 0.75.
    level = (f & 2) ? 0.5f + 0.25f * r : 0.25f + 0.25f * r;
  }
  Set3(out, level, level, level);
}

void RunPrimary(int index, float* c, uint32_t f)
{
  switch (index)
  {
  case 0:
  {
    float v = 0.7f + 0.1f * (S(5820u * f) + S(17940u * f) + S(10620u * f) + S(6660u * f) +
                             S(12180u * f) + S(8580u * f));
    // Six waves of 0.1 around 0.7 could reach 1.3, hence the cap. Element 0 is not written here
    // and keeps the zero from light_Init.
    v = v < 1.0f ? v : 1.0f;
    c[2] = v;
    c[1] = 0.4f * v;
    break;
  }
  case 1:
    // The amplitudes add up to 0.2, so blue stays within 0.6 to 1.0 and green within 0.2 to 0.6
    // with no cap.
    c[0] = 0.8f + 0.025f * S(2076u * f) + 0.075f * S(3988u * f) + 0.1f * S(5332u * f);
    c[1] = 0.4f + 0.025f * S(2076u * f + 512) + 0.075f * S(3988u * f + 512) +
           0.1f * S(5332u * f + 512);
    c[2] = 0.0f;
    break;
  case 2:
    c[2] = 0.75f + 0.075f * S(1038u * f) + 0.125f * S(1994u * f) + 0.05f * S(2666u * f);
    c[1] = 0.125f + 0.0375f * S(1038u * f + 10000) + 0.0625f * S(1994u * f + 10000) +
           0.025f * S(2666u * f + 10000);
    break;
  case 3:
  {
    // The new countdown is far longer than the 10 to 15 frames of a burst, so one burst has ended
    // before the next begins.
    if (--s_flashCountdown <= 0)
    {
      s_flashCountdown = rand_Range(50, 150);
      s_flashFrames = rand_Range(10, 15);
      s_flashLevel = 1.0f;
    }
    float v = 0.0f;
    if (s_flashFrames > 0)
    {
      --s_flashFrames;
      // Even frames are black, which makes the flash strobe, but the level decays on them too:
      // after two frames it is 0.85 x 0.85 = 0.7225.
      v = s_flashLevel * float(f & 1) * (0.5f + 0.5f * S((123456789u * f) % 65536u));
      s_flashLevel *= 0.85f;
    }
    Set3(c, v, v, v);
    break;
  }
  case 4:
    RunFlicker(0, c, f);
    break;
  default:
    RunFlicker(1, c, f);
    break;
  }
}
} // namespace

void light_InitPoint(Light* l, float x, float y, float z, float range, float falloff)
{
  Set3(l->position, x, y, z);
  l->range = range;
  l->falloff = falloff;
  Base(l, LIGHT_POINT);
}

void light_InitDirectional(Light* l, float x, float y, float z)
{
  Set3(l->direction, x, y, z);
  Base(l, LIGHT_DIRECTIONAL);
}

void light_InitSpot(Light* l, float x, float y, float z, float dx, float dy, float dz, float range,
                    float falloff)
{
  Set3(l->position, x, y, z);
  Set3(l->direction, dx, dy, dz);
  l->range = range;
  l->falloff = falloff;
  l->spotCode = 4;
  Base(l, LIGHT_SPOT);
}

void light_InitDirectionalType3(Light* l, float x, float y, float z, float intensity)
{
  Set3(l->direction, x, y, z);
  Base(l, LIGHT_HIGHLIGHT);
  // Base has just set the intensity to 1, so the caller's value can only go in afterwards, and the
  // lit colour and luminance must be computed again.
  l->intensity = intensity;
  LitAndLuminance(l);
}

void light_InitFromTemplate(void*, Light* l, const LightTemplate* t)
{
  // Directional and highlight templates are set up like the others: a fresh light's previous
  // type, vectors and flags are whatever its memory held.
  Set3(l->position, 0.0f, 0.0f, 0.0f);
  Set3(l->direction, 1.0f, 0.0f, 0.0f);
  l->range = t->range;
  l->falloff = t->falloff;
  const uint8_t type = t->type <= LIGHT_HIGHLIGHT ? t->type : uint8_t(LIGHT_POINT);
  if (type == LIGHT_SPOT)
    l->spotCode = 4;
  Base(l, type);
  light_Refresh(l);
  // Copied as stored, so the template's colour must already be in blue, green, red order.
  std::memcpy(l->color, t->color, sizeof l->color);
  l->intensity = t->intensity;
  // Has to come before the template's colour mode is set. Base left mode 1, so the luminance is
  // computed from the template's colour; with a slot mode already in place it would stay at the
  // 1.0 of Base's white.
  ColorChanged(l);
  light_SetColorMode(l, t->colorMode);
  l->spotCode = t->spotCode;
  l->templateWord = t->word;
}

void light_Refresh(Light* l)
{
  Stale(l);
  if (l->colorMode == 1)
    LitAndLuminance(l);
}

void light_Enable(Light* l, int on)
{
  if (!l)
    return;
  if (on)
    l->flags |= LIGHT_ENABLED;
  else
    l->flags &= uint8_t(~LIGHT_ENABLED);
}

void light_SetPosition(Light* l, float x, float y, float z)
{
  Set3(l->position, x, y, z);
  l->viewPosStamp = view_Stamp - 1;
  l->objectStamp = mstack_Stamp - 1;
}

void light_SetDirection(Light* l, float x, float y, float z)
{
  Set3(l->direction, x, y, z);
  l->viewDirStamp = view_Stamp - 1;
  l->objectStamp = mstack_Stamp - 1;
}

void light_SetColor(Light* l, float red, float green, float blue)
{
  // The arguments come red first but are stored blue first: (1, 0.5, 0) becomes {0, 0.5, 1}.
  Set3(l->color, blue, green, red);
  ColorChanged(l);
}

void light_SetIntensity(Light* l, float intensity)
{
  l->intensity = intensity;
  ColorChanged(l);
}

void light_SetIntensityColor(Light* l, float intensity, float red, float green, float blue)
{
  l->intensity = intensity;
  Set3(l->color, blue, green, red);
  ColorChanged(l);
}

void light_SetColorMode(Light* l, int mode)
{
  l->colorMode = uint8_t(mode);
  if (mode == 1)
    LitColor(l);
  l->colorStamp = gameloop_FrameCounter - 1;
}

int light_SameSettings(int typeA, const float* a, int typeB, const float* b, float rangeA,
                       float rangeB)
{
  if (typeA != typeB || rangeA != rangeB)
    return 0;
  // The vectors are compared for directional lights only; two lights of another type match on type
  // and range alone.
  if (typeA == LIGHT_DIRECTIONAL && (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]))
    return 0;
  return 1;
}

FUZZ_NO_HOOKS void light_CopyVector(float* dst, const float* src)
{
  dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
}

void light_GetScaledColor(float* out, int mode, const float* own, float factor)
{
  static const float kBlack[3] = {0, 0, 0};
  // Mode 1 means the light's own colour, so slot 1 cannot be reached through here. A mode outside
  // the table gives black.
  const float* c =
      mode == 1 ? own : (mode >= 0 && mode < LIGHT_COLOR_SLOTS ? light_ColorSlots[mode] : kBlack);
  for (int i = 0; i < 3; ++i)
    out[i] = factor * c[i];
}

int light_Init()
{
  std::memset(light_ColorSlots, 0, sizeof light_ColorSlots);
  for (Primary& p : s_primaries)
  {
    p.write = 0;
    // The zeroed rings keep an echo black until its delay has passed: slot 3 shows its first
    // colour on the 90th call.
    std::memset(p.history, 0, sizeof(float[3]) * size_t(p.length));
  }
  Set3(light_ColorSlots[17], 1.0f, 1.0f, 1.0f);
  Set3(light_ColorSlots[18], 1.0f, 1.0f, 1.0f);
  for (Flicker& k : s_flicker)
    k = Flicker{0, 1, 1};
  s_flashCountdown = 30;
  s_flashFrames = 0;
  s_flashLevel = 0.0f;
  return 1;
}

// Meant to run once a frame: the waves follow the frame counter, but the rings, flicker and flash
// countdowns advance with every call, so a second call in one frame would shorten the echo delays.
void light_AnimateColors()
{
  const uint32_t f = gameloop_FrameCounter;
  float w = 0.7f + 0.1f * (S(10620u * f) + S(12180u * f) + S(5820u * f) + S(6660u * f) +
                           S(8580u * f) + S(17940u * f));
  w = w < 1.0f ? w : 1.0f;
  light_ColorSlots[15][0] = w;
  light_ColorSlots[16][1] = w;
  for (int i = 0; i < 6; ++i)
  {
    Primary& p = s_primaries[i];
    float* c = light_ColorSlots[p.slot];
    RunPrimary(i, c, f);
    light_CopyVector(p.history[p.write], c);
    if (++p.write >= p.length)
      p.write = 0;
  }
  // Runs after all the primaries have advanced, when each write index points at the oldest entry;
  // the delays depend on that.
  for (const Echo& e : kEchoes)
  {
    const Primary& p = s_primaries[e.primary];
    light_CopyVector(light_ColorSlots[e.slot], p.history[(p.write + e.offset) % p.length]);
  }
  light_CopyVector(light_ColorSlots[14], light_ColorSlots[19]);
}
