// cardanim.h -- card animations (world-object class 3): flat textured cards that flip through
// a run of textures or fade their alpha, stepped once a frame; cards of one group step in
// lock-step whichever of them is drawn first. Filled in from the track's instances; texture
// sets built per track after its objects load. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "engine/list.h"

using console::ee::Ptr32;

struct Mesh;
struct R2Instance;
struct TmuTexture;
struct WorldOb;

struct CardTextureSet
{
  uint32_t count;
  Ptr32<Ptr32<TmuTexture>> textures;
  Ptr32<Mesh> mesh;
};
static_assert(sizeof(CardTextureSet) == 12);

struct CardFrameAnim
{
  uint8_t poolLink[8];
  ListLink groupLink;
  Ptr32<CardTextureSet> set;
  int16_t first;
  int16_t once;
  int16_t step; // 0 loops forward, +1 / -1 back and forth
  int16_t extraDelay;
  int16_t delay;
  int16_t group; // -1 none
  int16_t current;
  int16_t counter;
  int16_t firstRun;
  uint16_t pad;
};
static_assert(sizeof(CardFrameAnim) == 40);

struct CardFadeAnim
{
  uint8_t poolLink[8];
  ListLink groupLink;
  Ptr32<CardTextureSet> set;
  float unused;
  float low;
  float step;
  float value; // 0-255
  float alpha;
  int16_t extraDelay;
  int16_t delay;
  int16_t once;
  int16_t backAndForth;
  int16_t group;
  int16_t counter;
  int16_t firstRun;
  uint16_t pad;
};
static_assert(sizeof(CardFadeAnim) == 56);

constexpr uint32_t CARDANIM_POOL = 500;
constexpr int CARDANIM_GROUPS = 128;
constexpr uint32_t CARD_FADE = 1u << 30;
constexpr uint32_t CARD_GROUPED = 1u << 31;

int cardanim_ModuleInit();
// After a track's objects load: a texture set per name of the card-animation table.
void cardanim_LoadTextures();
void cardanim_Create(WorldOb* ob, R2Instance* instance);
// The record of the instance's card over that set (cardanim_Create finds the set by the mesh).
void cardanim_CreateWithSet(WorldOb* ob, R2Instance* instance, CardTextureSet* set);
void cardanim_DrawFrames(WorldOb* ob);
void cardanim_DrawFades(WorldOb* ob);

// One step of a record: 1 while it runs, 0 once a once-only record has finished.
int cardanim_StepFrame(CardFrameAnim* a);
int cardanim_StepFade(CardFadeAnim* a);
// The frame count an eleventh name character gives (0 for none).
uint32_t cardanim_FrameCount(char c);
const CardTextureSet* cardanim_FindSet(const Mesh* mesh);
float cardanim_FadeLevel(int k);
