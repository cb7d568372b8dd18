// steam.h -- steam, smoke and fire plumes: 35 slots, each an emitter of one of 11 plume types,
// placed by the track's effect records or by world objects. The plume callbacks (update and
// the two draws) belong to the game flow; they read the slot and the plume row below.
#pragma once

#include <cstdint>

#include "boat/engine/particle.h"

constexpr int STEAM_SLOTS = 35;
constexpr int STEAM_TYPES = 11;
constexpr uint32_t TRACK_EFFECT_RECORD_BYTES = 76;

// Track effect record flags.
constexpr uint32_t STEAM_LINE = 0x1;
constexpr uint32_t STEAM_RING = 0x2;
constexpr uint32_t STEAM_LIT = 0x4;
constexpr uint32_t STEAM_DISABLED = 0x8;

// The 76-byte track effect record.
struct SteamRecord
{
  uint8_t group;
  uint8_t type;
  uint16_t flags;
  float position[3];
  float extent[3];
  float direction[3];
  float width, height;
  float rate;
  float brightnessLow, brightnessHigh;
  float scaleFactor, alphaFactor, velocityFactor;
  int32_t spinDegrees;
};
static_assert(sizeof(SteamRecord) == TRACK_EFFECT_RECORD_BYTES);

struct SteamType
{
  const char* texture;
  EmitterUpdate update;
  GroupDraw draw;
  uint32_t mode, pass;
  float scaleSpread;  // S5
  float alphaBase;    // S6
  float alphaSpread;  // S7
  float speedBase;    // S8
  float speedSpread;  // S9
  int32_t spinSpread; // S10, angle units
};
extern const SteamType steam_Types[STEAM_TYPES];

struct SteamSlot
{
  Emitter* emitter; // null: free
  uint8_t group;
  uint8_t sequence;
  uint16_t flags;
  const SteamType* type;
  float position[3];
  float extent[3]; // a ring's radius in extent[0]
  float direction[3];
  float rate;
  float phase;
  float brightnessBase, brightnessRange;
  float scaleFactor, alphaFactor, velocityFactor;
  int32_t spin; // angle units per frame
};
extern SteamSlot steam_Slots[STEAM_SLOTS];

// Copies the record (it may be unaligned) and creates the plume.
void steam_CreateFromTrack(const void* record);
// Slot 0..34; -1 no slot free, -2 the emitter cannot be made (type outside 0..10 also -2).
int steam_Create(const SteamRecord* record);
void steam_SetPosition(const float* position, int slot);
void steam_EnableGroup(int on, int group);
void steam_Reset();
int steam_Init();

// The game flow's plume callbacks.
void steam_Update(Emitter* emitter);
void steam_Draw(EmitterGroup* group);
void steam_DrawAlt(EmitterGroup* group);
