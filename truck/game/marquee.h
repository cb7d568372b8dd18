// marquee.h -- MARQUIS: lines of text written in a glyph texture onto a four-cornered panel and
// scrolled along it, cut cleanly at both sides; in the world (culled, depth-tested) or fixed to
// the screen (camera space, drawn over everything).
#pragma once

#include <cstdint>

struct TmuTexture;
struct RenderState;

constexpr uint16_t MARQUEE_SCREEN_FIXED = 1;
constexpr uint16_t MARQUEE_START_POSITION = 16000;

struct MarqueeCell
{
  float first[3], second[3]; // on the first and the second edge
  uint32_t stamp;            // the frame it was last projected in
  float camera[2][3];
  float screen[2][2];
  float scale[2], perspective[2];
};

struct Marquee
{
  uint16_t flags;
  uint16_t capacity;
  uint16_t length;
  float characterSize;
  float edgeLength;
  float span;
  char* text;
  float corners[4][3];
  float direction[3];
  MarqueeCell* cells;
  uint16_t position;
  uint16_t step;
  uint16_t textSpan;
  uint16_t end;
  float inverseStep;
  float centre[3];
};

extern int marquis_bWorldClip;
extern int Marquis_bEnabled;
extern RenderState Marquis_RenderState;

int marquis_ModuleInit();
void marquis_ModuleReset();
Marquee* marquis_New(const float corners[4][3], uint16_t capacity, float characterSize);
int marquis_SetText(Marquee* m, const char* text);
int marquis_SetPosition(Marquee* m, uint16_t position);
uint16_t marquis_GetPosition(const Marquee* m);
uint16_t marquis_GetWidth(const Marquee* m);
uint16_t marquis_GetCentreOffset(const Marquee* m);
uint16_t marquis_GetEnd(const Marquee* m);
uint16_t marquis_GetLeadIn(const Marquee* m);
int marquis_SetScreenFixed(Marquee* m);
int marquis_Draw(Marquee* m);
// The glyph cell of a character, -1 for none.
int marquis_Cell(char c);
