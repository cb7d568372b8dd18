// worldlight.h -- the world lights: a pool of 200 that world objects carry and terrain lights
// beside them, each filed in the sectors its range reaches (tws.h) so the sector renderer can
// add it to meshes.
#pragma once

#include <cstdint>

#include "engine/list.h"
#include "truck/engine/tws.h"

constexpr uint32_t WORLDLIGHT_AT_ORIGIN = 0x1;
constexpr uint32_t WORLDLIGHT_LIGHTS_OWNER = 0x2;
constexpr uint32_t WORLDLIGHT_GLOW = 0x10;
constexpr uint32_t WORLDLIGHT_NOT_TERRAIN = 0x40;
// Switched off (a racer's headlight): lights nothing. Above the definition's flag byte.
constexpr uint32_t WORLDLIGHT_OFF = 0x100;
constexpr uint8_t WORLDLIGHT_TYPE_FOLLOWS = 2; // the direction follows the owner

struct WorldLight
{
  float position[3];
  float direction[3];
  float range;
  float intensity;
  float colour[4];
  uint32_t id;
  uint8_t mode;
  uint8_t type;
  uint8_t colourSource; // the definition's: above 1 an animation type
  uint8_t pad;
  Ptr32<void> glow;
  Ptr32<void> owner; // a world object, or the world record for terrain lights
  TwsRecord membership;
  uint32_t flags;
  float localOffset[3];
  float localDirection[3];
  uint8_t reserved[268 - 160];
  ListLink link; // the free list or the owner's attached lights
};
static_assert(sizeof(WorldLight) == 276);

constexpr uint32_t WORLDLIGHT_POOL = 200;
constexpr uint32_t WORLDLIGHT_POOL_BYTES = WORLDLIGHT_POOL * sizeof(WorldLight);
constexpr uint32_t WORLDLIGHT_LINK = sizeof(WorldLight) - sizeof(ListLink);

// Track load: 0 when the level heap cannot hold the pool.
int worldlight_InitPool();
void worldlight_ResetPool();
// 0 when the pool is empty.
WorldLight* worldlight_Alloc();
void worldlight_Free(WorldLight* light);
void worldlight_Attach(WorldLight* light, void* owner);
// Files the light in the sectors of its position and range when they changed.
void worldlight_UpdateSectors(WorldLight* light);
void worldlight_ClearSectors(WorldLight* light);
// Colour, intensity, range, kind and the flags word from a light definition, its flag bits 4, 8
// and 32 as mode bits 2, 4 and 16; where it stands is the caller's.
void worldlight_SetFromDef(WorldLight* light, const LightDef& def);
// Called for every light made from a definition, terrain or object light (0: none).
using WorldLightHook = void (*)(WorldLight* light, const LightDef* def);
extern WorldLightHook worldlight_CreateHook;
int worldlight_ModuleInit();
uint32_t worldlight_FreeCount();
