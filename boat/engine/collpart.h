// collpart.h -- collision particles: six kinds, each one emitter with 45 short-lived sources
// started where hulls hit objects, each other or the water, and by world objects.
#pragma once

#include <cstdint>

#include "boat/engine/particle.h"

struct WorldOb;

// Of the simulation: the flags word of an object's physics data (0 without any; bit 1 lets it
// start collision particles, bit 2 leaves out the material's kinds), and the three colour
// components the current racer's record points to (null when none).
uint32_t physdata_FlagsOf(const WorldOb* ob);
const float* racer_SteamColour();
// Of the game flow: ticks per second / 60.
extern float gameloop_TicksPerFrame;

constexpr int COLLPART_KINDS = 6;
constexpr int COLLPART_SOURCES = 45;

constexpr uint32_t COLLSOURCE_ACTIVE = 0x1;
constexpr uint32_t COLLSOURCE_EXPIRES = 0x2; // inactive once its age reaches 4

struct CollSource
{
  uint32_t flags;
  float position[3];
  float velocity[3];
  float direction[3];
  float strength;
  float drift[3];
  uint32_t kind;
  uint32_t age;
  float accumulator;
  uint32_t scatter;
};

// A kind's pool record: its number, then its sources.
struct CollKindPool
{
  uint32_t kind;
  CollSource sources[COLLPART_SOURCES];
};

struct CollKind
{
  const char* texture;
  EmitterUpdate update;
  GroupDraw draw;
  uint16_t mode, pass;
  float width, height;
  float c[24]; // C6..C23 at c[6]..c[23]
};
extern const CollKind collpart_Kinds[COLLPART_KINDS];
extern CollKindPool collpart_Pools[COLLPART_KINDS];
extern Emitter* collpart_Emitters[COLLPART_KINDS];
extern int32_t collpart_Loaded;

void collpart_Load();
void collpart_Reset();
int collpart_Init();
void collpart_SpawnContact(WorldOb* ob, uint32_t material, const float* point, const float* normal,
                           float strength);
void collpart_SpawnBoatHit(WorldOb* ob, const float* point, const float* normal, uint32_t material,
                           float strength);
void collpart_SpawnHull(WorldOb* a, WorldOb* b, const float* point, const float* normal,
                        uint32_t material, float strength);
void collpart_SpawnBoatBoat(WorldOb* ob, WorldOb* other, const float* point, const float* normal,
                            uint32_t material, float strength);
void collpart_SpawnBoatSpray(const float* position, const float* direction, const float* velocity,
                             const float* baseVelocity, uint32_t kind, float strength);
void collpart_SpawnObject(const float* position, uint32_t seed, float strength);
// The kind a contact's material starts (-1 none), kind 0 for a hull flash.
int collpart_KindOfMaterial(uint32_t material);

void collpart_Update1(Emitter* e);
void collpart_Update2(Emitter* e);
void collpart_Update3(Emitter* e);
void collpart_Update4(Emitter* e);
void collpart_Update5(Emitter* e);
void collpart_Draw1(EmitterGroup* g);
void collpart_Draw2(EmitterGroup* g);
void collpart_Draw3(EmitterGroup* g);
void collpart_Draw4(EmitterGroup* g);
void collpart_Draw5(EmitterGroup* g);
// The constant colour of a particle under each draw (ARGB), for the draws and their tests.
uint32_t collpart_Colour(int draw, float brightness, float alpha);
