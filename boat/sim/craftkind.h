// craftkind.h -- the eight kinds of ambient craft, chosen by hull mesh name: their light bars
// of flashing glows, sirens, voice calls to the local player, hit sounds, flags and the coast
// guard's horn and flash lamp.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

struct Mesh3dObject;
struct Physicscraft;

constexpr int CRAFT_KINDS = 8;
enum CraftKindId
{
  CRAFT_P = 0,
  CRAFT_V,
  CRAFT_G,
  CRAFT_R,
  CRAFT_C,
  CRAFT_Y,
  CRAFT_A,
  CRAFT_J,
};

struct CraftKind
{
  const char* hullName;
  void (*setup)(Physicscraft* craft, int instance, int kind);
  void (*escortStart)(Physicscraft* craft);
  void (*escortEnd)(Physicscraft* craft);
  void (*update)(Physicscraft* craft);
  void (*draw)(Physicscraft* craft);
};
extern const CraftKind craftkind_Table[CRAFT_KINDS];

// The kind's own state (level heap, cleared); the fields a kind does not use stay 0.
struct CraftKindState
{
  uint32_t sirenOn;
  uint32_t sirenHold; // frames before the siren may start again
  uint32_t siren;     // speaker handle, 0 when none
  uint32_t horn;      // G
  console::ee::Ptr32<Mesh3dObject> glow;
  uint8_t phase[4];                       // per light, 0..23
  console::ee::Ptr32<Mesh3dObject> flash; // G
  console::ee::Ptr32<Mesh3dObject> flagMesh[16];
  uint32_t flagFrame; // 0..15
  uint32_t voiceHold; // frames before the next call may be tried
  uint32_t callIndex;
  uint32_t callsDone, hornOn, hornTimer, hornCycles; // G
  uint32_t voiceEnabled;                             // A
};

// The flash pattern: 24 alpha values by light phase.
extern const float craftkind_FlashPattern[24];
// The alpha of a phase (read modulo 24).
float craftkind_FlashAlpha(uint32_t phase);

// Start-up entries (each returns 1): the light transforms of the kinds with lights, and A's.
int craftkind_StartupP();
int craftkind_StartupV();
int craftkind_StartupG();
int craftkind_StartupR();
int craftkind_StartupC();
int craftkind_StartupY();
int craftkind_StartupA();
int craftkind_StartupJ();

// The kind table's row of a hull mesh name (ignoring case), or -1.
int craftkind_Find(const char* meshName);
