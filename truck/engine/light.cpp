// light.cpp -- lights, animated light colours, lightning and glows (see light.h).
#include "truck/engine/light.h"

#include <cmath>
#include <cstring>

#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/obsys.h"
#include "truck/engine/rand.h"
#include "truck/engine/view.h"
#include "truck/engine/xlucent.h"

// Animates the shared light colours and lightning, sets up lights, and draws glows as
// camera-facing quads. light_ModuleInit must run first, and light_AnimateAll then advances the
// lightning, the colour cycles and their delayed copies by one step a call. Lights and sprites
// read the result from light_AnimColor, whose entries hold blue, green, red and then a strength.
// Glows are moved into view space, culled, sized and passed as two triangles to the translucent
// renderer, using a vertex area and render state shared by all calls.
float light_AnimColor[LIGHT_ANIM_TYPES][4];
float light_SecondaryFlash = 0.0f;
int world_GlowFreeze = 0;

namespace
{
// A generated colour animation with its recent history. The ring has room for 180 steps, the
// longest length in s_cycles; index is the next slot to write, which after the first full round
// also holds the oldest step.
struct Cycle
{
  int type;
  int length;
  void (*generate)(float* out);
  float ring[180][4];
  int index;
};

// A type that replays the cycle named by base out of step. The delay counts slots forward from the
// oldest one in the ring, so a larger delay gives a more recent colour.
struct Delayed
{
  int type, delay, base;
};

struct Lightning
{
  float strength;
  // Both count calls of light_UpdateLightning: toNext until the next flash starts, left until the
  // current one ends.
  int toNext, left;
  float envelope;
  int minGap, maxGap, minLen, maxLen;
  float flashScale;
  int secondary;
};

struct Glows
{
  TmuTexture* texture;
  float fade, oneMinusFade;
  int16_t state;
  // The glows' own entry in the translucent state table, which is registered by address; state is
  // the index it was given.
  RenderState record;
  RenderState extra[2];
  Material material;
  ClipVertex area[LIGHT_GLOW_VERTICES];
  int used;
  uint32_t dropped;
  uint32_t warnedFrame;
};

Lightning s_lightning;
Glows s_glows;

uint32_t Frame()
{
  return gameloop_Clock.frameCounter;
}

// sin(k f): the angle k x f truncated to 32 bits, computed unsigned (the product overflows a
// signed word within a few minutes of frames); the sine repeats every 65536.
float SinKF(uint32_t k)
{
  return math_Sin(static_cast<int32_t>((k * Frame()) & 0xFFFF));
}

float SinAngle(uint32_t a)
{
  return math_Sin(static_cast<int32_t>(a & 0xFFFF));
}

// An angle from a float product: truncated toward zero to 64 bits, then to 32.
uint32_t FloatAngle(float k)
{
  // Beyond about 9.2e18 the conversion to 64 bits would be undefined. The negated test also
  // catches a NaN, since every comparison with one is false.
  const float a = k * gameloop_Clock.frameCounterF;
  if (!(std::fabs(a) < 9.2e18f))
    return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(a));
}

float AtMost1(float v)
{
  return v > 1.0f ? 1.0f : v;
}

float Waver2()
{
  // Six sines of unrelated speeds give a flicker with no visible period. Their sum lies within -6
  // to 6, so the value runs from 0.1 to 1.3 before the cap.
  const float sum =
      SinKF(5820) + SinKF(8580) + SinKF(12180) + SinKF(6660) + SinKF(10620) + SinKF(17940);
  return AtMost1(0.7f + 0.1f * sum);
}

// Channel 0 is not written, here as in other generators that skip a channel; it keeps the zero
// light_Init put there.
void GenWaver2(float* o)
{
  const float v = Waver2();
  o[3] = v, o[2] = v, o[1] = 0.4f * v;
}

void GenWaver6(float* o)
{
  const uint32_t f = Frame();
  auto terms = [f](uint32_t add)
  {
    // The weights add up to 0.2, so a stays within 0.6 to 1.0 and b within 0.2 to 0.6 and neither
    // needs a clamp. The 512 shifts b by under 3 degrees, so both waver almost together.
    return 0.025f * SinAngle(2076u * f + add) + 0.075f * SinAngle(3988u * f + add) +
           0.1f * SinAngle(5332u * f + add);
  };
  const float a = 0.8f + terms(0), b = 0.4f + terms(512);
  o[0] = a, o[1] = b, o[3] = (a + b) / 2.0f;
}

void GenWaver10(float* o)
{
  float a =
      0.7f + 0.1f * (2.0f * SinKF(7) + SinKF(6790) + SinKF(10010) + SinKF(14210) + SinKF(7770));
  float b = 0.35f + 0.08f * (SinKF(10670) + SinKF(15730));
  b = b < 0.2f ? 0.2f : (b > 1.0f ? 1.0f : b);
  // Red is held at 1.2 times green or more, so the hue cannot turn green: with b = 0.5 and a =
  // 0.4, a becomes 0.6.
  a = AtMost1(a > 1.2f * b ? a : 1.2f * b);
  o[2] = a, o[1] = b, o[3] = (a + b) / 2.0f;
}

void GenFire14(float* o)
{
  const float s1 = SinAngle(FloatAngle(259.5f)), s2 = SinAngle(FloatAngle(33288.5f));
  // The squared sines only add light, and only the last term can subtract. The value runs from
  // about 0.49 to 1.30 before the cap.
  const float v =
      AtMost1(0.65f + 0.45f * (0.55f * s1 * s1 + 0.55f * s2 * s2 + 0.35f * SinKF(51870)));
  o[3] = v, o[2] = v, o[1] = 0.84f * v, o[0] = 0.38f * v;
}

float Pulse()
{
  // 1024 a frame is a full turn in 64 frames; the absolute value folds that into one pulse every
  // 32.
  return std::fabs(SinKF(1024));
}

void GenPulse18(float* o)
{
  const float v = Pulse();
  o[3] = v, o[2] = v;
}

void GenPulse22(float* o)
{
  const float v = Pulse();
  o[3] = v, o[1] = 0.3f * v, o[0] = v;
}

void GenPulse26(float* o)
{
  const float v = Pulse();
  o[3] = v, o[2] = v, o[1] = 0.753f * v;
}

void GenRainbow30(float* o)
{
  // A full turn takes 128 frames. The channels sit a third of a turn apart (65536 / 3 = 21845),
  // and each is dark during the negative half of its sine.
  const uint32_t a = 512u * Frame();
  auto up = [](float v) { return v < 0.0f ? 0.0f : v; };
  o[3] = 1.0f;
  o[2] = up(SinAngle(a));
  o[1] = up(SinAngle(a + 21845));
  o[0] = up(SinAngle(a + 43690));
}

Cycle s_cycles[] = {
    {2, 120, GenWaver2, {}, 0},   {6, 150, GenWaver6, {}, 0},     {10, 120, GenWaver10, {}, 0},
    {14, 120, GenFire14, {}, 0},  {18, 120, GenPulse18, {}, 0},   {22, 120, GenPulse22, {}, 0},
    {26, 120, GenPulse26, {}, 0}, {30, 180, GenRainbow30, {}, 0},
};

// Each base must be the type of an entry in s_cycles, because light_AnimateAll uses the result of
// CycleOf without a null test.
constexpr Delayed DELAYED[] = {
    {3, 30, 2},    {4, 60, 2},    {5, 90, 2},   {7, 30, 6},   {8, 30, 6},   {9, 30, 6},
    {11, 30, 10},  {12, 60, 10},  {13, 90, 10}, {15, 30, 14}, {16, 60, 14}, {17, 90, 14},
    {19, 30, 18},  {20, 60, 18},  {21, 90, 18}, {23, 30, 22}, {24, 60, 22}, {25, 90, 22},
    {27, 30, 26},  {28, 60, 26},  {29, 90, 26}, {31, 30, 30}, {32, 60, 30}, {33, 90, 30},
    {34, 120, 30}, {35, 150, 30},
};

const Cycle* CycleOf(int type)
{
  for (const Cycle& c : s_cycles)
    if (c.type == type)
      return &c;
  return nullptr;
}

void Normalise(float* v)
{
  // A zero vector is left as it is, which avoids dividing by zero; a unit vector is left alone to
  // save the square root.
  const float d = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (d == 1.0f || d == 0.0f)
    return;
  const float k = 1.0f / math_Sqrt(d);
  for (int i = 0; i < 3; ++i)
    v[i] *= k;
}

void Rescale(Light* l, bool luminance)
{
  for (int i = 0; i < 3; ++i)
    l->scaledColor[i] = l->color[i] * l->intensity;
  if (luminance)
    l->luminance = (l->scaledColor[0] + l->scaledColor[1] + l->scaledColor[2]) / 3.0f;
}

void Touch(Light* l)
{
  // One behind the current frame, so the stamp cannot equal the frame in which the light was
  // changed.
  l->frameStamp = Frame() - 1;
}

// Sets colour mode 1, so it has to come before light_Refresh, which computes the scaled colour
// only in that mode.
void InitCommon(Light* l, uint8_t type, uint8_t flags)
{
  l->color[0] = l->color[1] = l->color[2] = 1.0f;
  l->intensity = 1.0f;
  l->flags = flags;
  l->type = type;
  l->colorMode = 1;
}
} // namespace

void light_InitPoint(Light* l, float x, float y, float z, float range0, float range1)
{
  l->position[0] = x, l->position[1] = y, l->position[2] = z;
  l->range0 = range0, l->range1 = range1;
  InitCommon(l, LIGHT_POINT, LIGHT_ENABLED);
  light_Refresh(l);
}

void light_InitSpot(Light* l, float px, float py, float pz, float dx, float dy, float dz,
                    float range0, float range1)
{
  l->position[0] = px, l->position[1] = py, l->position[2] = pz;
  l->direction[0] = dx, l->direction[1] = dy, l->direction[2] = dz;
  Normalise(l->direction);
  l->range0 = range0, l->range1 = range1;
  InitCommon(l, LIGHT_SPOT, LIGHT_ENABLED);
  l->spotPower = 4;
  light_Refresh(l);
}

void light_InitDirectional(Light* l, float dx, float dy, float dz)
{
  l->direction[0] = dx, l->direction[1] = dy, l->direction[2] = dz;
  Normalise(l->direction);
  InitCommon(l, LIGHT_DIRECTIONAL, LIGHT_ENABLED);
  light_Refresh(l);
}

void light_InitFromTemplate(void*, Light* l, const LightTemplate* t)
{
  if (t->type == LIGHT_POINT)
    light_InitPoint(l, 0, 0, 0, t->range0, t->range1);
  else if (t->type == LIGHT_SPOT)
    light_InitSpot(l, 0, 0, 0, 1, 0, 0, t->range0, t->range1);
  else
    return;
  // The initialisers above left the light white at intensity 1, so the template's values go in
  // after them. Colours are stored blue first, hence the reversed indices.
  light_SetIntensityColor(l, t->intensity, t->color[2], t->color[1], t->color[0]);
  light_SetColorMode(l, t->colorMode);
  light_SetSpotPower(l, t->spotPower);
  light_SetTag(l, t->tag);
  if (t->cached != 0)
  {
    // The owner's second word points back at its light.
    auto* owner = console::ee::HostPtr<uint32_t>(t->cached);
    owner[1] = console::ee::AddrOf(l);
  }
  // Has to follow the initialisers, because light_Refresh clears the owner.
  l->owner = Ptr32<void>(t->cached);
}

// Puts every stamp one behind its counter, so none of them matches the present view, stack or
// frame. It also drops the owner, so a caller that wants one must set it afterwards.
void light_Refresh(Light* l)
{
  l->cached = 0;
  l->owner = nullptr;
  l->viewStamp[0] = mstack_ViewChanges - 1;
  l->viewStamp[1] = mstack_StackChanges - 1;
  Touch(l);
  if (l->colorMode == 1)
    Rescale(l, true);
}

void light_SetColor(Light* l, float r, float g, float b)
{
  l->color[0] = b, l->color[1] = g, l->color[2] = r;
  Touch(l);
  if (l->colorMode == 1)
    Rescale(l, true);
}

void light_SetIntensity(Light* l, float i)
{
  l->intensity = i;
  Touch(l);
  if (l->colorMode == 1)
    Rescale(l, true);
}

void light_SetIntensityColor(Light* l, float i, float r, float g, float b)
{
  l->intensity = i;
  l->color[0] = b, l->color[1] = g, l->color[2] = r;
  Touch(l);
  if (l->colorMode == 1)
    Rescale(l, true);
}

void light_SetColorMode(Light* l, uint8_t mode)
{
  l->colorMode = mode;
  Touch(l);
  if (mode == 1)
    Rescale(l, false);
}

void light_SetDirection(Light* l, float dx, float dy, float dz)
{
  l->direction[0] = dx, l->direction[1] = dy, l->direction[2] = dz;
  Normalise(l->direction);
  // A new direction makes the view stamps stale; colour and frame stamp are left alone.
  l->viewStamp[0] = mstack_ViewChanges - 1;
  l->viewStamp[1] = mstack_StackChanges - 1;
}

void light_PointAt(Light* l, float tx, float ty, float tz)
{
  // The stored direction runs from the target back to the light: a light at (0, 10, 0) aimed at
  // the origin gets (0, 1, 0).
  light_SetDirection(l, l->position[0] - tx, l->position[1] - ty, l->position[2] - tz);
}

void light_Enable(Light* l, int on)
{
  l->flags = on ? (l->flags | LIGHT_ENABLED) : (l->flags & ~LIGHT_ENABLED);
  Touch(l);
}

void light_SetSpotPower(Light* l, uint8_t power)
{
  l->spotPower = power;
  Touch(l);
}

void light_SetTag(Light* l, uint32_t tag)
{
  l->tag = tag;
  Touch(l);
}

// ---- animation ----

void light_Init()
{
  // Clearing these channels matters because most generators write only some of them, and the rest
  // keep this zero for good.
  for (auto& e : light_AnimColor)
    e[0] = e[1] = e[2] = 0.0f;
  for (Cycle& c : s_cycles)
    c.index = 0;
}

// Every call moves the rings and the lightning on by one step, so the delays count calls. The
// cycles must run before the delayed types, which read the rings just written.
void light_AnimateAll()
{
  light_UpdateLightning();
  const float v = Waver2();
  light_AnimColor[39][3] = v, light_AnimColor[39][0] = v, light_AnimColor[39][1] = v,
  light_AnimColor[39][2] = v;
  light_AnimColor[37][3] = v, light_AnimColor[37][0] = v;
  light_AnimColor[38][3] = v, light_AnimColor[38][1] = v;
  for (Cycle& c : s_cycles)
  {
    float* out = light_AnimColor[c.type];
    c.generate(out);
    std::memcpy(c.ring[c.index], out, 16);
    if (++c.index == c.length)
      c.index = 0;
  }
  for (const Delayed& d : DELAYED)
  {
    const Cycle* base = CycleOf(d.base);
    // The index has already moved past the newest slot. With length 120, index 5 and delay 30,
    // slot 35 is read, written 89 calls ago; delay 90 reads slot 95, written 29 calls ago. Until a
    // ring has filled, unwritten slots give black.
    std::memcpy(light_AnimColor[d.type], base->ring[(base->index + d.delay) % base->length], 16);
  }
}

float light_GetAnimScale(int type, float value)
{
  if (type == 1)
    return value;
  // Type 1 means no animation and passes the value through; a type outside the table gives 0, so
  // the light goes dark.
  if (type < 0 || type >= LIGHT_ANIM_TYPES)
    return 0.0f;
  return value * light_AnimColor[type][3];
}

void light_GetScaledColor(float out[3], int type, const float color[3], float scale)
{
  static const float BLACK[3] = {};
  const float* src = type == 1                                ? color
                     : (type >= 0 && type < LIGHT_ANIM_TYPES) ? light_AnimColor[type]
                                                              : BLACK;
  for (int i = 0; i < 3; ++i)
    out[i] = src[i] * scale;
}

// ---- lightning ----

void light_SetLightningTiming(int minGap, int maxGap, int minLen, int maxLen)
{
  s_lightning.minGap = minGap, s_lightning.maxGap = maxGap;
  s_lightning.minLen = minLen, s_lightning.maxLen = maxLen;
}

void light_GetLightningTiming(int out[4])
{
  out[0] = s_lightning.minGap, out[1] = s_lightning.maxGap;
  out[2] = s_lightning.minLen, out[3] = s_lightning.maxLen;
}

void light_SetLightningStrength(float s)
{
  s_lightning.strength = s;
}

void light_SetFlashScale(float k)
{
  s_lightning.flashScale = k;
}

void light_UpdateLightning()
{
  Lightning& g = s_lightning;
  float level = 0.0f;
  // At strength 0 the countdown stands still too, and goes on from the same point once the
  // strength is set again.
  if (g.strength != 0.0f)
  {
    // The gap is measured from the start of one flash to the start of the next, since it keeps
    // counting while a flash is running.
    if (--g.toNext == 0)
    {
      g.toNext = rand_Range(g.minGap, g.maxGap);
      g.left = rand_Range(g.minLen, g.maxLen);
      g.envelope = 1.0f;
    }
    if (g.left > 0)
    {
      --g.left;
      // Light shows on odd frames only, which makes the flash stutter, while the envelope fades on
      // every frame: after 10 frames it is down to about 0.2.
      if (Frame() & 1)
        level = g.strength * g.envelope * (0.5f + 0.5f * SinKF(123456789));
      g.envelope *= 0.85f;
    }
  }
  light_SecondaryFlash = g.secondary ? g.flashScale * level : 0.0f;
  for (float& c : light_AnimColor[LIGHT_TYPE_LIGHTNING])
    c = level;
}

// ---- glows ----

int light_GlowClipMask(int mask, const float center[3], float radius)
{
  if (mask == 0)
    return 0;
  for (int i = 0; i < 4; ++i)
  {
    if (!(mask & (1 << i)))
      continue;
    const float* n = gfx_Projection.cullNormals[i];
    const float d = n[0] * center[0] + n[1] * center[1] + n[2] * center[2];
    if (d < -radius)
      return -1;
    if (d > radius)
      mask &= ~(1 << i);
  }
  return mask;
}

void light_DrawGlows(LightGlow* glows, int n)
{
  Glows& g = s_glows;
  // Done ahead of the early return, so even a call without glows or without a texture empties the
  // area.
  if (camera_BuildPass)
    g.used = 0;
  if (!g.texture || n < 1)
    return;
  // With an empty matrix stack the positions and directions are taken as already in view space.
  const Xform* camera = mstack_Depth > 0 ? &mstack_View[0] : nullptr;
  for (int k = 0; k < n; ++k)
  {
    LightGlow& glow = glows[k];
    float v[3];
    for (int i = 0; i < 3; ++i)
      v[i] = camera ? camera->mtx[i] * glow.position[0] + camera->mtx[i + 3] * glow.position[1] +
                          camera->mtx[i + 6] * glow.position[2] + camera->trans[i]
                    : glow.position[i];
    if (v[2] < 0.0f)
      continue;
    // Uses the full size; the steps below can only shrink the quad. The mask returned tells the
    // clipper which planes still matter.
    const int mask = light_GlowClipMask(255, v, 1.414214f * glow.size);
    if (mask == -1 || glow.alpha == 0.0f)
      continue;
    float intensity = 255.0f;
    if (glow.flags & 1)
    {
      // The view-space z of the glow's direction. Zero or more means it points away from the
      // camera or edge-on, so the glow is skipped; with flag 2 as well, it brightens the more
      // squarely it faces the camera.
      const float facing = camera ? camera->mtx[2] * glow.direction[0] +
                                        camera->mtx[5] * glow.direction[1] +
                                        camera->mtx[8] * glow.direction[2]
                                  : glow.direction[2];
      if (facing >= 0.0f)
        continue;
      if (glow.flags & 2)
        intensity = 255.0f * -facing;
    }
    float size = glow.size;
    if (v[2] <= 1000.0f)
    {
      // Close glows shrink so they do not fill the view: full size at depth 1000, a third at depth
      // 0. At 500 the factor is 0.5 + 0.33 x 0.5 = 0.665.
      const float near = 0.001f * v[2];
      size = glow.size * (near + 0.33f * (1.0f - near));
    }
    if (glow.flags & 4)
      intensity *= 1.0f - g.fade;
    if (glow.kind >= 1000 && glow.kind <= 2000)
    {
      // The blink timer has three phases. Negative is a dark pause counting up by 1 per call; 0
      // waits for a random start; positive grows by 1.6 a call and scales the size. From 0.1 it
      // passes 0.16, 0.26, 0.41 and 0.66, then exceeds 1 and a new random pause begins. A glow
      // culled above does not advance its timer.
      if (glow.blinkTimer < 0.0f)
      {
        glow.blinkTimer += 1.0f;
        if (glow.blinkTimer > -2.0f)
          glow.blinkTimer = 0.0f;
        continue;
      }
      if (glow.blinkTimer > 0.0f)
      {
        glow.blinkTimer *= 1.6f;
        if (glow.blinkTimer > 1.0f)
        {
          glow.blinkTimer = -300.0f * rand_Float();
          continue;
        }
      }
      else if (rand_Float() > 0.9f)
        glow.blinkTimer = 0.1f;
      size *= glow.blinkTimer;
    }
    int32_t angle;
    if (!world_GlowFreeze)
    {
      // The quad turns as the glow moves across the view. The angle is kept in the upper half of
      // the flags, so that while world_GlowFreeze is set the quad holds its last rotation.
      angle = 3 * math_Atan2(v[2], v[0]);
      glow.flags = (glow.flags & 0xFFFF) | (static_cast<uint32_t>(angle) << 16);
    }
    else
      angle = static_cast<int16_t>(glow.flags >> 16);
    // The area holds 112 glows a frame; the rest are dropped with one warning a frame.
    if (g.used + 4 > LIGHT_GLOW_VERTICES)
    {
      ++g.dropped;
      if (g.warnedFrame != Frame())
        debug_Print("WARNING: glow area full; glows dropped this frame.\n");
      g.warnedFrame = Frame();
      continue;
    }
    ClipVertex* c = &g.area[g.used];
    g.used += 4;
    // Angles at 65536 to a turn: 135, 45, -135 and -45 degrees. In this order the triangles 0-1-2
    // and 1-2-3 share the edge 1-2 and make up the square.
    static const int32_t CORNER[4] = {24576, 8192, -24576, -8192};
    static const float ST[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
      float sn, cs;
      math_SinCos(static_cast<int32_t>((static_cast<uint32_t>(angle) + CORNER[i]) & 0xFFFF), &sn,
                  &cs);
      ClipVertex& x = c[i];
      std::memset(&x, 0, sizeof(x));
      x.x = (v[0] + size * cs) * 0.91f;
      x.y = (v[1] + size * sn) * 0.91f;
      x.z = v[2] * 1.025f;
      x.s = 255.0f * ST[i][0], x.t = 255.0f * ST[i][1];
      x.r = 255.0f * glow.color[2], x.g = 255.0f * glow.color[1], x.b = 255.0f * glow.color[0];
      x.a = glow.alpha * intensity;
      x.screen.r = x.r, x.screen.g = x.g, x.screen.b = x.b, x.screen.a = x.a;
    }
    TranslucentContext& t = xlucent_Context;
    // The context is shared with other translucent drawing, so the queuing flag, state index and
    // record flags set here are put back after the two triangles.
    t.queuing = 1;
    t.mode = 1603;
    g.material.mode = 1603;
    g.material.texture = g.texture;
    t.colorSource = &g.material;
    t.texture = g.texture;
    // A mode start empties the state table: take the glows' place in it again.
    if (xlucent_StateAt(g.state) != &g.record)
      g.state = xlucent_RegisterState(&g.record);
    t.stateIndex = g.state;
    t.recordFlags = (static_cast<uint32_t>(static_cast<uint16_t>(glow.depthBias)) << 16) | 11;
    ClipVertex* a[3] = {&c[0], &c[1], &c[2]};
    xlucent_ClipTriangle(a, mask);
    ClipVertex* b[3] = {&c[1], &c[2], &c[3]};
    xlucent_ClipTriangle(b, mask);
    t.stateIndex = -1;
    t.recordFlags = 0;
    t.queuing = 0;
  }
}

void light_DrawSprites(LightGlow* sprites, uint32_t count)
{
  for (uint32_t k = 0; sprites != nullptr && k < count; ++k)
  {
    LightGlow& sprite = sprites[k];
    // A kind that names an animation scales the sprite's alpha by the animation's strength (a
    // lightning sprite shows only while the flash is lit); the blinking kinds are the glow's.
    const bool animated = sprite.kind >= 2 && sprite.kind < LIGHT_ANIM_TYPES;
    const float alpha = sprite.alpha;
    if (animated)
      sprite.alpha = light_GetAnimScale(sprite.kind, alpha);
    light_DrawGlows(&sprite, 1);
    // The stored alpha is restored, otherwise the scaling would build up from call to call.
    sprite.alpha = alpha;
  }
}

// A given object wins over a name; with neither, the current texture stays. The previous texture
// is returned so a caller can put it back. The render state holds its own pointer, which has to
// follow every change.
void* light_SetGlowTexture(void* object, const char* name)
{
  void* previous = s_glows.texture;
  if (object)
    s_glows.texture = static_cast<TmuTexture*>(object);
  else if (name)
    s_glows.texture = static_cast<TmuTexture*>(obsys_Load(name));
  s_glows.record.texture = s_glows.texture;
  return previous;
}

// Affects only glows with flag 4: 0 leaves them at full strength, 1 makes them invisible. Returns
// the earlier value for restoring.
float light_SetGlowFade(float t)
{
  const float previous = s_glows.fade;
  s_glows.fade = t;
  s_glows.oneMinusFade = 1.0f - t;
  return previous;
}

void light_ResetGlowBuffer()
{
  s_glows.used = 0;
}

void light_SectorDone() {}

// Needs the translucent renderer's default state and state table to be ready, as it copies the one
// and registers in the other. It returns 0 as soon as one of the extra states finds no place,
// before the glow setup. No glow is drawn until light_SetGlowTexture supplies a texture.
int light_ModuleInit()
{
  light_Init();
  Lightning& l = s_lightning;
  l.left = 0;
  // The first flash comes on the 30th update; later gaps are drawn from the timing set below.
  l.toNext = 30;
  l.strength = 1.0f;
  l.secondary = 1;
  l.envelope = 0.0f;
  // At scale 0 the secondary flash stays dark until light_SetFlashScale is called, although it is
  // switched on.
  l.flashScale = 0.0f;
  light_SecondaryFlash = 0.0f;
  for (RenderState& r : s_glows.extra)
  {
    r = xlucent_DefaultState;
    if (xlucent_RegisterState(&r) < 0)
      return 0;
  }
  s_glows.texture = nullptr;
  s_glows.record = xlucent_DefaultState;
  s_glows.record.texture = nullptr;
  s_glows.state = xlucent_RegisterState(&s_glows.record);
  light_SetLightningTiming(100, 300, 10, 15);
  light_ResetGlowBuffer();
  light_SetGlowFade(0.0f);
  s_glows.dropped = 0;
  return 1;
}

int light_GlowVerticesUsed()
{
  return s_glows.used;
}

uint32_t light_GlowsDropped()
{
  return s_glows.dropped;
}
