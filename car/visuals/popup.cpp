// popup.cpp -- pop-up boxes (see popup.h).
#include "car/visuals/popup.h"

#include <cstring>
#include <utility>

#include "car/core/inst.h"

// Keeps a fixed table of framed boxes, each drawn by five sprite nodes that use the box's two
// colours. popup_Create claims the first free entry, takes the nodes and leaves the geometry to
// popup_SetRect. The nodes hold pointers to the colours inside the entry, so an entry must stay in
// place while its nodes live. popup_SetRect, popup_SetColors and popup_Free ignore a null or
// unused box.
PopupBox g_popups[POPUP_MAX];

namespace
{
enum
{
  TOP,
  LEFT,
  INTERIOR,
  RIGHT,
  BOTTOM
};

void Place(SpriteNode* node, int x, int y, int w, int h)
{
  node->x = static_cast<int16_t>(x);
  node->y = static_cast<int16_t>(y);
  node->width = static_cast<int16_t>(w);
  node->height = static_cast<int16_t>(h);
}
} // namespace

PopupBox* popup_Create(int x0, int y0, int x1, int y1, int alpha, SpriteCallback callback,
                       uint32_t callbackArg, int keep)
{
  PopupBox* box = nullptr;
  for (PopupBox& b : g_popups)
    if (!b.inUse)
    {
      box = &b;
      break;
    }
  if (!box)
    return nullptr;
  if (x0 > x1)
    std::swap(x0, x1);
  if (y0 > y1)
    std::swap(y0, y1);
  const uint8_t a = static_cast<uint8_t>(alpha);
  const uint8_t fill[4] = {0, 0, 16, a}, border[4] = {0, 0, 192, a};
  std::memcpy(box->fillColor, fill, 4);
  std::memcpy(box->borderColor, border, 4);
  for (int n = 0; n < 5; n++)
  {
    // A null name gives a plain fill node. The fields set below reach its element only when
    // popup_SetRect syncs the nodes.
    SpriteNode* node = ui_NewSprite(nullptr, x0, y0, 0);
    if (!node)
    {
      // Not enough nodes: give back those taken and answer none.
      for (int k = 0; k < n; k++)
        ui_DestroyGroup(box->nodes[k]);
      *box = {};
      return nullptr;
    }
    node->alpha = a;
    node->drawData = n == INTERIOR ? box->fillColor : box->borderColor;
    node->callback = callback;
    node->callbackArg = callbackArg;
    node->userWord = 0;
    box->nodes[n] = node;
  }
  box->nodes[TOP]->box = box;
  box->keep = static_cast<uint8_t>(keep);
  // Must come before popup_SetRect, which returns at once for a box not in use.
  box->inUse = 1;
  popup_SetRect(box, x0, y0, x1, y1);
  for (SpriteNode* node : box->nodes)
    sprite_EnableFill(node->element);
  return box;
}

void popup_SetRect(PopupBox* box, int x0, int y0, int x1, int y1)
{
  if (!box || !box->inUse)
    return;
  if (x0 > x1)
    std::swap(x0, x1);
  if (y0 > y1)
    std::swap(y0, y1);
  // The right and bottom edges are exclusive: 10,20 to 110,60 gives w 100 and h 40, a right border
  // at x 109, a bottom border at y 59 and an interior of 98 by 38.
  const int w = x1 - x0, h = y1 - y0;
  Place(box->nodes[TOP], x0, y0, w, 1);
  Place(box->nodes[LEFT], x0, y0 + 1, 1, h - 2);
  Place(box->nodes[INTERIOR], x0 + 1, y0 + 1, w - 2, h - 2);
  Place(box->nodes[RIGHT], x0 + w - 1, y0 + 1, 1, h - 2);
  Place(box->nodes[BOTTOM], x0, y0 + h - 1, w, 1);
  for (SpriteNode* node : box->nodes)
    ui_SyncSprite(node);
}

void popup_SetColors(PopupBox* box, const uint8_t* fill, const uint8_t* border)
{
  if (!box || !box->inUse)
    return;
  std::memcpy(box->fillColor, fill, 4);
  std::memcpy(box->borderColor, border, 4);
  for (int n = 0; n < 5; n++)
  {
    SpriteNode* node = box->nodes[n];
    const uint8_t* colour = n == INTERIOR ? box->fillColor : box->borderColor;
    node->drawData = colour;
    node->alpha = colour[3];
    ui_SyncSprite(node);
  }
}

void popup_Free(PopupBox* box)
{
  if (!box || !box->inUse)
    return;
  for (SpriteNode*& node : box->nodes)
  {
    // The five nodes are not linked to one another, so each is destroyed as a group of its own.
    ui_DestroyGroup(node);
    node = nullptr;
  }
  box->inUse = 0;
}

void popup_FreeAll(int all)
{
  for (PopupBox& box : g_popups)
    if (box.inUse && (all || !box.keep))
      popup_Free(&box);
}
