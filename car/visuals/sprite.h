// sprite.h -- sprite nodes: a pool of 200 nodes, each owning one 2D element and mirroring its
// settings into it, built into linked groups from static descriptor tables, with per-frame
// callbacks and custom-drawn nodes. Positions are layout units (320 x 224).
#pragma once

#include <cstdint>

struct PictureRecord;
struct PopupBox;
struct SpriteNode;

// Answers 0 to remove its node and the nodes chained after it.
using SpriteCallback = int (*)(SpriteNode* node);
// Called by the renderer's 2D pass in place of drawing a picture.
using SpriteDrawFn = void (*)(SpriteNode* node);

// The names that are not pictures: none makes a plain fill, UI_CUSTOM_DRAWN a node drawn by its
// draw function.
extern const char UI_CUSTOM_DRAWN[];

constexpr int UI_NODE_MAX = 200;
constexpr uint32_t UI_NO_WORD = 0xFFFFFFFFu;
// Bit 31 of a descriptor's flags: the position is in screen pixels and is halved.
constexpr uint32_t UI_DESC_SCREEN_PIXELS = 0x80000000u;

struct SpriteNode
{
  const char* name;
  const void* drawData;   // a fill's colour {r, g, b, a}; a custom-drawn node itself
  PictureRecord* picture; // the picture found for name
  SpriteDrawFn draw;      // a custom-drawn node's draw function
  uint16_t pictureId;
  int16_t x, y;
  uint16_t depthLayer;
  int16_t width, height;
  uint8_t alpha;
  uint8_t flipX;
  int8_t hidden;
  int16_t srcTop, srcBottom, srcLeft, srcRight; // inclusive; -1 the picture's edge
  SpriteCallback callback;
  uint32_t callbackArg;
  uint32_t userWord;
  PopupBox* box; // the pop-up box a border node belongs to
  int16_t element;
  SpriteNode* next;
};

struct SpriteDesc
{
  const char* name; // none: a fill; UI_CUSTOM_DRAWN: drawn by draw
  int16_t dx, dy;
  int16_t width, height; // >= 0 replaces the picture's size
  int16_t srcTop, srcBottom, srcLeft, srcRight;
  uint16_t depthLayer;
  uint16_t unused;
  uint8_t alpha;
  SpriteCallback callback;
  uint32_t flags; // bit 31: UI_DESC_SCREEN_PIXELS; bits 0-30 become callbackArg
  SpriteDrawFn draw;
};

extern SpriteNode g_spriteNodes[UI_NODE_MAX];
extern SpriteNode* g_spriteNodeList[UI_NODE_MAX]; // the first g_spriteNodeCount are active
extern int32_t g_spriteNodeCount;

void ui_ResetSprites();
// Answers the group's first node, or none for count < 1, when the first row's callback answers
// 0, or when the pool runs out part-way (what was built is freed).
SpriteNode* ui_CreateGroup(int x, int y, const SpriteDesc* table, int count);
void ui_DestroyGroup(SpriteNode* node);
void ui_RunCallbacks();
SpriteNode* ui_NewSprite(const char* name, int x, int y, int halve);
void ui_BindPicture(SpriteNode* node);
void ui_SyncSprite(SpriteNode* node);
void ui_SetSpritePicture(SpriteNode* node, const char* name, int keepLook);
void ui_SetSpriteFrame(SpriteNode* node, int frame, int frameWidth, int frameHeight);
