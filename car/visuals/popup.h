// popup.h -- pop-up boxes: a framed, translucent rectangle of five fill nodes (top border, left
// border, interior, right border, bottom border) in a table of 16 boxes. Layout units.
#pragma once

#include <cstdint>

#include "car/visuals/sprite.h"

constexpr int POPUP_MAX = 16;

struct PopupBox
{
  uint8_t inUse;
  uint8_t keep;           // left alone by popup_FreeAll unless it frees all
  uint8_t fillColor[4];   // red, green, blue, alpha
  uint8_t borderColor[4]; // red, green, blue, alpha
  SpriteNode* nodes[5];   // top, left, interior, right, bottom
};

extern PopupBox g_popups[POPUP_MAX];

// Answers none when all 16 boxes or the five nodes are not to be had.
PopupBox* popup_Create(int x0, int y0, int x1, int y1, int alpha, SpriteCallback callback,
                       uint32_t callbackArg, int keep);
void popup_SetRect(PopupBox* box, int x0, int y0, int x1, int y1);
void popup_SetColors(PopupBox* box, const uint8_t* fill, const uint8_t* border);
void popup_Free(PopupBox* box);
void popup_FreeAll(int all);
