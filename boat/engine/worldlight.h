// worldlight.h -- lights placed in the world and filed in the track's sectors through their
// sector-touch record: a pool of 200 for the lights attached to world objects, and the terrain
// lights made once per track from the terrain mesh's light templates.
#pragma once

#include <cstdint>

#include "boat/engine/light.h"
#include "boat/engine/list.h"
#include "boat/engine/tws.h"

enum : uint32_t
{
  WORLDLIGHT_FOLLOW_POSITION = 0x1, // templateFlags: takes only the owner's position
  WORLDLIGHT_LIGHTS_OWNER = 0x2,    // also lights its own owner
};

struct WorldLight
{
  Light light;
  TwsRecord tws; // kind 1, owner = this light; centre and radius from the light
  uint32_t templateFlags;
  float local[6];                 // the template's local position and direction
  ListLink link;                  // in the free pool or the owner's attached list
  console::ee::Ptr32<void> owner; // the world object, or the terrain mesh
};

constexpr uint32_t WORLDLIGHT_POOL = 200;
constexpr uint32_t WORLDLIGHT_LINK_OFFSET = offsetof(WorldLight, link);

// Called with (light, owner, template) after each world or terrain light is made; none unless
// something sets it.
extern void (*worldlight_CreateHook)(WorldLight* light, void* owner, const LightTemplate* t);

// Takes the pool from the level heap's high end: 1, or 0 with a message when the heap cannot
// hold it (no world lights are then made).
int worldlight_InitPool();
void worldlight_ResetPool();
WorldLight* worldlight_Alloc();
void worldlight_Free(WorldLight* light);
void worldlight_Attach(WorldLight* light, void* owner);
void worldlight_UpdateSectors(WorldLight* light);
int worldlight_InitHook();
void sector_CreateTerrainLights();
// The terrain lights made for the current track.
uint32_t worldlight_TerrainCount();
WorldLight* worldlight_Terrain(uint32_t i);
