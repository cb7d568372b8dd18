// rstate.cpp -- the render-state stack.
#include "boat/engine/rstate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/tmu.h"
#include "port/texture.h"

namespace
{
// Keeps a copy of the render state last sent to the graphics layer, so the setters can drop calls
// that would change nothing. rstate_Init issues the defaults unconditionally and saves them as
// level 0. After that a drawing routine pushes, changes what it needs and pops, and Restore sends
// the saved record back through the same filtering setters. The bound texture and its clamp are
// held by the tex_ functions, so a push asks for them and a pop binds them again.
constexpr RenderState kDefaults = {
    1, 5, {3, 8, 0, 1, 0}, 0, 6, 16, 0, 0, {5, 1, 0, 1, 0}, 0xFFFFFFFFu, 0, 0, nullptr,
};

// The setters compare against this copy, so a gr call made around them leaves it stale and a later
// setter may wrongly skip its own call.
RenderState s_current = kDefaults;
RenderState s_stack[RSTATE_STACK_DEPTH];
// Index of the next free level. It is 1 after rstate_Init, because level 0 then holds the
// defaults.
int s_depth;

bool Same5(const uint32_t* a, int f, int fa, int l, int o, int i)
{
  return a[0] == uint32_t(f) && a[1] == uint32_t(fa) && a[2] == uint32_t(l) &&
         a[3] == uint32_t(o) && a[4] == uint32_t(i);
}

void Set5(uint32_t* a, int f, int fa, int l, int o, int i)
{
  a[0] = uint32_t(f);
  a[1] = uint32_t(fa);
  a[2] = uint32_t(l);
  a[3] = uint32_t(o);
  a[4] = uint32_t(i);
}

void SetBlend(uint32_t src, uint32_t dst)
{
  if (s_current.blendSrc == src && s_current.blendDst == dst)
    return;
  s_current.blendSrc = src;
  s_current.blendDst = dst;
  grAlphaBlendFunction(int(src), int(dst), 0, 0);
}

void SetAlphaTestFunction(uint32_t f)
{
  if (s_current.alphaTestFunction == f)
    return;
  s_current.alphaTestFunction = f;
  grAlphaTestFunction(int(f));
}

void SetChromakeyValue(uint32_t v)
{
  if (s_current.chromakeyValue == v)
    return;
  s_current.chromakeyValue = v;
  grChromakeyValue(v);
}

// Puts the current state to rec, each item only when it differs.
void Restore(const RenderState& rec)
{
  // Going through the setters keeps s_current in step with what was issued, and lets the alpha
  // combine update texOpaqueOnly as well.
  SetBlend(rec.blendSrc, rec.blendDst);
  const uint32_t* a = rec.alphaCombine;
  rstate_SetAlphaCombine(int(a[0]), int(a[1]), int(a[2]), int(a[3]), int(a[4]));
  rstate_SetAlphaControlsITRGBLighting(int(rec.alphaControlsLighting));
  SetAlphaTestFunction(rec.alphaTestFunction);
  rstate_SetAlphaTestRef(rec.alphaTestRef);
  rstate_SetChromakeyMode(int(rec.chromakeyMode));
  SetChromakeyValue(rec.chromakeyValue);
  const uint32_t* c = rec.colorCombine;
  rstate_SetColorCombine(int(c[0]), int(c[1]), int(c[2]), int(c[3]), int(c[4]));
  rstate_SetConstantColor(rec.constantColor);
}
} // namespace

void rstate_Init()
{
  const RenderState& d = kDefaults;
  // The copy is set first and the gr calls below are unfiltered, since nothing is known yet about
  // the state the layer is in.
  s_current = d;
  grAlphaBlendFunction(int(d.blendSrc), int(d.blendDst), 0, 0);
  // Unfiltered and directly, so the opaque-only switch stays as it is.
  grAlphaCombine(int(d.alphaCombine[0]), int(d.alphaCombine[1]), int(d.alphaCombine[2]),
                 int(d.alphaCombine[3]), int(d.alphaCombine[4]));
  grAlphaControlsITRGBLighting(int(d.alphaControlsLighting));
  grAlphaTestFunction(int(d.alphaTestFunction));
  grAlphaTestReferenceValue(d.alphaTestRef);
  grChromakeyMode(int(d.chromakeyMode));
  grChromakeyValue(d.chromakeyValue);
  grColorCombine(int(d.colorCombine[0]), int(d.colorCombine[1]), int(d.colorCombine[2]),
                 int(d.colorCombine[3]), int(d.colorCombine[4]));
  ps2draw_SetConstantColor(d.constantColor);
  s_depth = 0;
  rstate_Push();
}

int rstate_InitDefaults()
{
  rstate_Init();
  return 1;
}

void rstate_Push()
{
  if (s_depth >= RSTATE_STACK_DEPTH)
  {
    // A program fault, never data: stop where it happens.
    std::fprintf(stderr, ">>> Render-state stack full: more than %d levels pushed.\n",
                 RSTATE_STACK_DEPTH);
    std::abort();
  }
  rstate_Capture(&s_stack[s_depth]);
  ++s_depth;
}

void rstate_Pop(int n)
{
  // With depth 3, popping 1 restores level 2 and leaves the depth at 2. Popping 3 or more restores
  // level 0 and leaves the depth at 0, so the next push overwrites that level.
  s_depth = n < s_depth ? s_depth - n : 0;
  const RenderState& rec = s_stack[s_depth];
  Restore(rec);
  if (rec.texture)
  {
    // A record saved with no texture bound leaves the present binding alone.
    tex_Bind(rec.texture);
    tex_SetClamp(rec.texture, int(rec.clampS), int(rec.clampT));
  }
}

int rstate_BeginTintedCards()
{
  // The depth mode is not part of RenderState, so the old one is returned and the caller must hand
  // it to rstate_EndTintedCards.
  const int depthMode = gfx_SetDepthMode(2);
  rstate_Push();
  rstate_Reset();
  rstate_SetAlphaTestRef(0);
  rstate_SetColorCombine(3, 1, 1, 1, 0);
  rstate_SetAlphaCombine(3, 1, 1, 1, 0);
  return depthMode;
}

void rstate_EndTintedCards(int depthMode)
{
  rstate_Pop(1);
  gfx_SetDepthMode(depthMode);
}

void rstate_Reset()
{
  TmuTexture* texture = s_current.texture;
  Restore(kDefaults);
  s_current.texture = texture;
}

void rstate_Capture(RenderState* record)
{
  // The copy below overwrites the record's clamp. Its old values are kept for the case where no
  // texture is bound and there is no clamp to ask for.
  const uint32_t clampS = record->clampS, clampT = record->clampT;
  *record = s_current;
  record->clampS = clampS;
  record->clampT = clampT;
  record->texture = tex_GetBound();
  if (record->texture)
  {
    int s = 0, t = 0;
    tex_GetClamp(record->texture, &s, &t);
    record->clampS = uint32_t(s);
    record->clampT = uint32_t(t);
  }
}

void rstate_SetConstantColor(uint32_t argb)
{
  if (s_current.constantColor == argb)
    return;
  s_current.constantColor = argb;
  ps2draw_SetConstantColor(argb);
}

void rstate_SetColorCombine(int function, int factor, int local, int other, int invert)
{
  if (Same5(s_current.colorCombine, function, factor, local, other, invert))
    return;
  Set5(s_current.colorCombine, function, factor, local, other, invert);
  grColorCombine(function, factor, local, other, invert);
}

void rstate_SetAlphaCombine(int function, int factor, int local, int other, int invert)
{
  if (Same5(s_current.alphaCombine, function, factor, local, other, invert))
    return;
  Set5(s_current.alphaCombine, function, factor, local, other, invert);
  // Changes only with a real change of the combine: 1 for the zero function, 0 for any other.
  texOpaqueOnly = function == GR_COMBINE_FUNCTION_ZERO ? 1 : 0;
  grAlphaCombine(function, factor, local, other, invert);
}

void rstate_SetAlphaTestRef(uint32_t value)
{
  // Cut to 8 bits before the comparison, so 0x1FF and 0xFF count as the same reference.
  const uint8_t v = uint8_t(value);
  if (s_current.alphaTestRef == v)
    return;
  s_current.alphaTestRef = v;
  grAlphaTestReferenceValue(v);
}

void rstate_SetAlphaControlsITRGBLighting(int flag)
{
  if (s_current.alphaControlsLighting == uint32_t(flag))
    return;
  s_current.alphaControlsLighting = uint32_t(flag);
  grAlphaControlsITRGBLighting(flag);
}

void rstate_SetChromakeyMode(int mode)
{
  if (s_current.chromakeyMode == uint32_t(mode))
    return;
  s_current.chromakeyMode = uint32_t(mode);
  grChromakeyMode(mode);
}

const RenderState& rstate_Current()
{
  return s_current;
}

int rstate_Depth()
{
  return s_depth;
}
