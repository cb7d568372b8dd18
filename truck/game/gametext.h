// gametext.h -- game text items: strings that stay on screen by themselves, each with its font,
// scales, flags, colour, glide, blink, lifetime, callback and colour effects; pools of 128 items
// and 128 effects, updated by one process and drawn by the main loop in two passes.
#pragma once

#include <cstdint>

constexpr int GAMETEXT_POOL = 128;
constexpr int GAMETEXT_EFFECT_POOL = 128;
constexpr int GAMETEXT_RING = 258;
constexpr uint16_t GAMETEXT_MIN_SPACE = 64;

// Options.
constexpr uint32_t GT_CALL_BEFORE_DRAW = 0x1;
constexpr uint32_t GT_CALL_AFTER_GLIDE = 0x2;
constexpr uint32_t GT_NO_GLIDE = 0x4;
constexpr uint32_t GT_NOT_DRAWN = 0x8;
constexpr uint32_t GT_BLINK = 0x10;
constexpr uint32_t GT_ACTIVE = 0x20;
constexpr uint32_t GT_SECOND_PASS = 0x40;
constexpr uint32_t GT_LIFETIME = 0x80;
constexpr uint32_t GT_SCALE_Y = 0x100;
constexpr uint32_t GT_SHADOW = 0x200;
constexpr uint32_t GT_DRAW_ONCE = 0x400;
constexpr uint32_t GT_BLINK_FADE = 0x1000;
constexpr uint32_t GT_IMMEDIATE = 0x2000;
// States.
constexpr uint32_t GT_POOLED = 1;
constexpr uint32_t GT_GLIDE_DONE = 2;
constexpr uint32_t GT_BLINK_ON = 4;
constexpr uint32_t GT_DEAD = 8;

struct GameText;
struct GameTextEffect;

template <typename T> struct GameTextLink
{
  T* next;
  T* prev;
};

struct GameTextEffect
{
  float delta[4]; // blue, green, red, alpha
  float width;
  uint16_t type;
  float rate;
  uint32_t flags; // 1 taken from the pool
  float phase;
  float spark;
  float previousPhase;
  GameTextLink<GameTextEffect> link;
};

struct GameTextEffectList
{
  GameTextEffect* first;
  GameTextEffect* last;
};

using GameTextCallback = void (*)(GameText* item);

struct GameText
{
  char* string;
  uint32_t options;
  uint32_t state;
  uint8_t font;
  uint8_t motion;
  uint8_t tabShift;
  float scaleX;
  uint32_t textFlags;
  uint32_t layoutFlags;
  uint16_t blinkOn, blinkOff;
  int32_t lifetime;
  float scaleY;
  GameTextCallback callback;
  float colour[4];
  uint16_t length, capacity;
  float startX, startY, targetX, targetY;
  float glidePhase, glideRate;
  int32_t blinkCounter;
  float x, y;
  GameTextEffectList effects;
  GameTextLink<GameText> link;
};

extern GameText Gametext_Template;
extern GameText Gametext_aPool[GAMETEXT_POOL];
extern GameTextEffect Gametext_aEffectPool[GAMETEXT_EFFECT_POOL];

void gametext_ResetPools();
void gametext_ResetTemplate();
GameText* gametext_Create(GameText* record, int fromPool, int copyString);
GameText* gametext_CreateAt(const char* string, float x, float y);
void gametext_Free(GameText* item);
// Null when the effect pool is empty.
GameTextEffect* gametext_AddEffect(GameText* item, GameTextEffect* effect, int fromPool);
int gametext_Show(GameText* item);
int gametext_Hide(GameText* item);
// Copies the string into the item's own space (a new space when it does not fit); 0, or -1.
int gametext_SetString(GameText* item, const char* string);
int gametext_Width(GameText* item);
int gametext_StringWidthAt(const char* string, float scale);
int gametext_Height(GameText* item);
int gametext_RightX(GameText* item);
int gametext_CentreX(GameText* item);
// The process (its countdown record's callback form) and the draws.
void gametext_UpdateAll();
void gametext_DrawAll(int pass);
void gametext_DrawItem(GameText* item);
void gametext_UpdateMotion(GameText* item);
void gametext_ApplyEffects(GameText* item, float (*ring)[4]);
// Items on the active list and free pool records (for the frame's checks).
int gametext_ActiveCount();
