// sprite.cpp -- sprite nodes and groups (see sprite.h).
#include "car/visuals/sprite.h"

#include "car/core/inst.h"
#include "car/core/model.h"
#include "car/core/res.h"
#include "car/core/services.h"
#include "car/visuals/draw2d.h"
#include "console/ee/memory.h"

// Hands out sprite nodes from a fixed pool and mirrors each one into a renderer element.
// ui_NewSprite takes a node, binds its picture by name and creates the element; later changes to a
// node's fields reach the element through ui_SyncSprite. ui_CreateGroup chains nodes from a table
// through their next links, and ui_DestroyGroup frees such a chain. ui_RunCallbacks calls the
// active nodes' callbacks, and an answer of 0 ends a node together with those linked after it.
const char UI_CUSTOM_DRAWN[] = "";

SpriteNode g_spriteNodes[UI_NODE_MAX];
// Holds each node once: entries below g_spriteNodeCount are active, the rest are free.
SpriteNode* g_spriteNodeList[UI_NODE_MAX];
int32_t g_spriteNodeCount = 0;

namespace
{
bool IsCustom(const SpriteNode* node)
{
  // Compares the address, not the text, so a node is custom-drawn only if it was given
  // UI_CUSTOM_DRAWN itself.
  return node->name == UI_CUSTOM_DRAWN;
}

// The renderer calls a custom-drawn element's picture word with its palette word, the node.
void DrawCustom(uint32_t nodeAddress)
{
  SpriteNode* node = console::ee::HostPtr<SpriteNode>(nodeAddress);
  if (node && node->draw)
    node->draw(node);
}

uint32_t Address(const void* p)
{
  return p ? console::ee::AddrOf(p) : 0;
}

int ActiveEntry(const SpriteNode* node)
{
  for (int i = 0; i < g_spriteNodeCount; i++)
    if (g_spriteNodeList[i] == node)
      return i;
  return -1;
}

void FreeNode(SpriteNode* node)
{
  const int i = ActiveEntry(node);
  if (i < 0)
    return; // not active: a group is destroyed once
  sprite_Free(node->element);
  node->element = -1;
  g_spriteNodeCount--;
  // The last active node fills the gap and the freed one takes its place just past the end.
  // Freeing entry 1 of 5 moves entry 4 to 1 and leaves the freed node at 4, so list order is not
  // creation order.
  g_spriteNodeList[i] = g_spriteNodeList[g_spriteNodeCount];
  g_spriteNodeList[g_spriteNodeCount] = node;
}

void LookUp(SpriteNode* node)
{
  uint16_t id = 0;
  // Touches only the picture and its id. Size, alpha and source rectangle stay, which is what
  // keepLook relies on.
  node->picture = model_FindPicture(node->name, &id, 0, g_displaySetLimit - 1);
  node->pictureId = node->picture ? id : 0;
}

void ResetPool()
{
  for (int i = 0; i < UI_NODE_MAX; i++)
    g_spriteNodeList[i] = &g_spriteNodes[i];
  g_spriteNodeCount = 0;
}
} // namespace

void ui_ResetSprites()
{
  // Comes before the pool reset: FreeNode skips nodes that are no longer in the active part of the
  // list.
  game_FreePadPrompt();
  ResetPool();
}

SpriteNode* ui_NewSprite(const char* name, int x, int y, int halve)
{
  if (!g_spriteNodeList[0])
    ResetPool(); // nodes taken before the first reset
  if (g_spriteNodeCount >= UI_NODE_MAX)
    return nullptr;
  SpriteNode* node = g_spriteNodeList[g_spriteNodeCount++];
  if (halve)
  {
    x /= 2;
    y /= 2;
  }
  *node = {};
  // The pointer is kept, not the text, and may be looked up again later, so the string must
  // outlive the node.
  node->name = name;
  node->x = static_cast<int16_t>(x);
  node->y = static_cast<int16_t>(y);
  node->callbackArg = UI_NO_WORD;
  node->userWord = UI_NO_WORD;
  ui_BindPicture(node);
  node->element =
      static_cast<int16_t>(sprite_Create(node->pictureId, nullptr, 0, node->x, node->y, -1, -1));
  ui_SyncSprite(node);
  return node;
}

void ui_BindPicture(SpriteNode* node)
{
  node->picture = nullptr;
  node->pictureId = 0;
  // The size stays 0 for a fill, a custom-drawn node or a picture that is not found; the caller
  // then has to set it.
  node->width = node->height = 0;
  node->drawData = nullptr;
  if (!node->name)
    node->drawData = g_draw2dFillColor;
  else if (!IsCustom(node))
  {
    LookUp(node);
    if (node->picture)
    {
      node->width = static_cast<int16_t>(node->picture->width);
      node->height = static_cast<int16_t>(node->picture->height);
    }
  }
  node->depthLayer = 0;
  // Alpha, depth layer and source rectangle go back to their defaults, so set them after binding,
  // not before.
  node->alpha = 255;
  node->srcTop = node->srcBottom = node->srcLeft = node->srcRight = -1;
}

void ui_SyncSprite(SpriteNode* node)
{
  const int e = node->element;
  sprite_SetPicture(e, node->pictureId, node->picture, Address(node->drawData), node->x, node->y,
                    node->width, node->height);
  // Must follow sprite_SetPicture, which is given the ordinary picture. The range test covers a
  // node without an element, such as the -1 FreeNode leaves.
  if (IsCustom(node) && e >= 0 && e < SPRITE_MAX)
    g_sprites[e].picture = node->draw ? Address(reinterpret_cast<const void*>(&DrawCustom)) : 0;
  sprite_SetSourceRect(e, node->srcTop, node->srcBottom, node->srcLeft, node->srcRight);
  sprite_SetLook(e, node->hidden, node->alpha, node->depthLayer);
  sprite_SetFlipX(e, node->flipX);
  sprite_SetCallback(e, IsCustom(node));
}

SpriteNode* ui_CreateGroup(int x, int y, const SpriteDesc* table, int count)
{
  SpriteNode* first = nullptr;
  SpriteNode* last = nullptr;
  for (int i = 0; i < count; i++)
  {
    const SpriteDesc& row = table[i];
    SpriteNode* node =
        ui_NewSprite(row.name, x + row.dx, y + row.dy, (row.flags & UI_DESC_SCREEN_PIXELS) != 0);
    if (!node)
    {
      // The pool ran out part-way: no half-built group is handed out.
      if (first)
        ui_DestroyGroup(first);
      return nullptr;
    }
    node->alpha = row.alpha;
    node->depthLayer = row.depthLayer;
    node->srcTop = row.srcTop;
    node->srcBottom = row.srcBottom;
    node->srcLeft = row.srcLeft;
    node->srcRight = row.srcRight;
    // A negative size in the table keeps the picture's own; 0 is taken as given.
    if (row.width >= 0)
      node->width = row.width;
    if (row.height >= 0)
      node->height = row.height;
    ui_SyncSprite(node);
    // Linked before its callback runs, so the stop below can find the node's predecessor.
    if (last)
      last->next = node;
    else
      first = node;
    last = node;
    if (IsCustom(node))
    {
      if (row.draw)
      {
        node->callbackArg = row.flags & ~UI_DESC_SCREEN_PIXELS;
        node->draw = row.draw;
        // DrawCustom receives this word as its node, so a second sync is needed once draw and
        // drawData are set.
        node->drawData = node;
        ui_SyncSprite(node);
      }
    }
    else if (row.callback)
    {
      node->callbackArg = row.flags & ~UI_DESC_SCREEN_PIXELS;
      node->callback = row.callback;
      // Called once while building. On 0 the remaining rows are skipped: if row 2 answers 0, the
      // group returned holds rows 0 and 1.
      if (row.callback(node) == 0)
      {
        // The builder stops; the node that answered is not kept.
        if (node == first)
        {
          ui_DestroyGroup(node);
          return nullptr;
        }
        ui_DestroyGroup(node);
        SpriteNode* before = first;
        // The predecessor still holds the freed node's address, which is only compared here.
        while (before->next != node)
          before = before->next;
        before->next = nullptr;
        return first;
      }
    }
  }
  return first;
}

void ui_DestroyGroup(SpriteNode* node)
{
  while (node)
  {
    // Read before the link is cleared. Only this node and those after it are freed; a node before
    // it keeps its link unless the caller clears it.
    SpriteNode* next = node->next;
    node->next = nullptr;
    FreeNode(node);
    node = next;
  }
}

void ui_RunCallbacks()
{
  for (int i = 0; i < g_spriteNodeCount;)
  {
    // The count is read anew each round, since a callback may create or free nodes.
    SpriteNode* node = g_spriteNodeList[i];
    if (node->callback && !IsCustom(node) && node->callback(node) == 0)
    {
      // The node before it in its group must not keep a link into freed nodes.
      for (int k = 0; k < g_spriteNodeCount; k++)
        if (g_spriteNodeList[k]->next == node)
          g_spriteNodeList[k]->next = nullptr;
      ui_DestroyGroup(node);
      continue; // entry i now holds another node
    }
    i++;
  }
}

void ui_SetSpritePicture(SpriteNode* node, const char* name, int keepLook)
{
  if (!node)
    return;
  node->name = name;
  if (keepLook)
    LookUp(node);
  else
    ui_BindPicture(node);
  ui_SyncSprite(node);
}

void ui_SetSpriteFrame(SpriteNode* node, int frame, int frameWidth, int frameHeight)
{
  if (!node || frameWidth <= 0 || frameHeight <= 0)
    return;
  if (!node->picture || node->picture->width == 0)
  {
    // The picture may not have been found when the node was bound, so the name is looked up once
    // more before giving up.
    ui_SetSpritePicture(node, node->name, 1);
    if (!node->picture || node->picture->width == 0)
      return;
  }
  const int width = node->picture->width;
  int columns = width / frameWidth;
  if (columns < 1)
    columns = 1;
  const int row = frame / columns, column = frame % columns;
  node->srcTop = static_cast<int16_t>(row * frameHeight);
  node->srcBottom = static_cast<int16_t>(node->srcTop + frameHeight - 1);
  // A flipped sprite counts columns from the other edge and skips the sheet's unused strip. With a
  // 130 wide sheet and 32 wide frames there are 4 columns and 2 spare pixels: frame 5 is row 1,
  // column 1, with left at 32, or at 2 + 2 * 32 = 66 when flipped.
  const int left =
      node->flipX ? width % frameWidth + (columns - column - 1) * frameWidth : column * frameWidth;
  node->srcLeft = static_cast<int16_t>(left);
  // Source edges are inclusive, hence the - 1: left 32 with width 32 ends at 63.
  node->srcRight = static_cast<int16_t>(left + frameWidth - 1);
  ui_SyncSprite(node);
}
