// rstate.h -- the render-state stack: a copy of the blending, combine and alpha-test state last
// issued through the Glide-style layer, setters that issue only real changes, and a stack of 10
// saved states so a drawing routine can push, reset, set what it needs, draw and pop.
#pragma once

#include <cstdint>

struct TmuTexture;

struct RenderState
{
  uint32_t blendSrc;
  uint32_t blendDst;
  uint32_t alphaCombine[5]; // function, factor, local, other, invert
  uint32_t alphaControlsLighting;
  uint32_t alphaTestFunction;
  uint8_t alphaTestRef;
  uint32_t chromakeyMode;
  uint32_t chromakeyValue;
  uint32_t colorCombine[5];
  uint32_t constantColor; // ARGB
  uint32_t clampS, clampT;
  TmuTexture* texture;
};

constexpr int RSTATE_STACK_DEPTH = 10;

// Issues every default, depth 0, then pushes level 0.
void rstate_Init();
int rstate_InitDefaults();
// A push past the tenth level is a program fault: it stops with a message naming the limit.
void rstate_Push();
// Lowers the depth by n (to 0 when n is not below it) and restores that level.
void rstate_Pop(int n);
// Every item back to its default, issuing only what differs; texture and clamp left alone.
void rstate_Reset();
void rstate_Capture(RenderState* record);
// The set-up of textured cards tinted by the constant colour (spray, shadows): a push and a
// reset, every alpha passing, colour and alpha the constant colour times the texture, depth
// tested without writes. The end pops that level and gives the depth mode back.
int rstate_BeginTintedCards();
void rstate_EndTintedCards(int depthMode);

void rstate_SetConstantColor(uint32_t argb);
void rstate_SetColorCombine(int function, int factor, int local, int other, int invert);
void rstate_SetAlphaCombine(int function, int factor, int local, int other, int invert);
void rstate_SetAlphaTestRef(uint32_t value);
void rstate_SetAlphaControlsITRGBLighting(int flag);
void rstate_SetChromakeyMode(int mode);

// The current state and the depth (tests).
const RenderState& rstate_Current();
int rstate_Depth();
