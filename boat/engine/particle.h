// particle.h -- the particle system: emitters whose particles live in one group per emitter and
// track sector (each group also listed in its sector, so the world drawing draws a sector's
// particles with it), and the 250-record loose-particle pool taken from both ends of one array.
// Fixed arrays and intrusive lists only; nothing is allocated per frame. The shared drawing
// path (orientation, lighting, view transform, side-plane test, clipping, projection) is here.
#pragma once

#include <cstdint>

#include "boat/engine/fn32.h"
#include "boat/engine/list.h"
#include "console/ee/memory.h"

struct Sector;
struct TmuTexture;
struct Emitter;
struct EmitterGroup;
struct PoolParticle;
struct ScreenVertex;

constexpr int PARTICLE_EMITTERS = 30;
constexpr int PARTICLE_GROUPS = 60;
constexpr int PARTICLE_PARTICLES = 500;
constexpr int PARTICLE_POOL = 250;
constexpr int PARTICLE_PASSES = 5;

constexpr uint32_t PARTICLE_DEAD = 0x1;    // Particle flags: released at the next refiling
constexpr uint32_t GROUP_NEW = 0x2;        // EmitterGroup flags: made by this frame's refiling
constexpr uint32_t POOL_SKIP_UPDATE = 0x1; // PoolParticle flags: the next update is skipped

// Orientation modes of an emitter's particles.
constexpr uint32_t PARTICLE_FIXED = 0;   // rolled in the XY plane
constexpr uint32_t PARTICLE_TURN_X = 1;  // turns about its X axis to the eye
constexpr uint32_t PARTICLE_UPRIGHT = 2; // upright, turns about its vertical to the eye
constexpr uint32_t PARTICLE_FACING = 3;  // faces the eye, rolled
constexpr uint32_t PARTICLE_STREAK = 4;  // stretched along its velocity

using EmitterUpdate = void (*)(Emitter* emitter);
using GroupDraw = void (*)(EmitterGroup* group);
// A pool particle's callbacks: the update returns non-zero to release the record.
using PoolUpdate = int (*)(PoolParticle* particle);
using PoolDraw = void (*)(PoolParticle* particle);

struct QuadVertex
{
  float x, y, z, u, v;
};

struct Emitter
{
  uint32_t flags;
  uint32_t mode;
  uint32_t pass;
  QuadVertex templ[4];
  QuadVertex viewQuad[4];
  uint32_t lit;
  float depthOffset;
  console::ee::Ptr32<TmuTexture> texture;
  console::ee::Ptr32<void> owner;
  Fn32<EmitterUpdate> update;
  Fn32<GroupDraw> draw;
  ListLink link;
  List groups; // link offset 36 of EmitterGroup
};

struct EmitterGroup
{
  uint32_t flags;
  console::ee::Ptr32<Sector> sector;
  console::ee::Ptr32<Emitter> emitter;
  List particles;
  ListLink sectorLink;  // offset 28: the sector cache's particle list
  ListLink emitterLink; // offset 36: the emitter's groups, or the free list
};
static_assert(sizeof(EmitterGroup) == 44);

struct Particle
{
  uint32_t flags;
  float x, y, z;
  float vx, vy, vz;
  float scaleX, scaleY;
  int32_t angle;
  float alpha;
  uint32_t age;
  float brightness;
  console::ee::Ptr32<void> owner;
  ListLink link;
};
static_assert(sizeof(Particle) == 64);

struct PoolParticle
{
  uint32_t flags;
  uint32_t word1;
  float x, y, z;
  float f[5]; // the fifth starts at 1.0 after a reset
  uint32_t word10;
  uint32_t age;
  uint32_t word12;
  float f13;
  uint32_t word14, word15;
  console::ee::Ptr32<Sector> sector;
  Fn32<PoolUpdate> update;
  Fn32<PoolDraw> draw;
};
static_assert(sizeof(PoolParticle) == 76);

// Pool state: records 0..lowCount-1 the low end, highTop+1..249 the high end.
extern int32_t particle_LowCount;
extern int32_t particle_HighTop;
extern int32_t particle_FreeCount;
extern PoolParticle particle_Pool[PARTICLE_POOL];
// New particles dropped since the last reset because every record was in use: emitter
// particles (particle_Emit) and pool particles (particle_Alloc).
extern uint32_t particle_EmitsDropped;
extern uint32_t particle_AllocsDropped;

int particle_Init();
void particle_Reset();
// A new emitter, or null when none is free or the texture does not load.
Emitter* particle_CreateEmitter(EmitterUpdate update, GroupDraw draw, uint32_t pass, uint32_t mode,
                                const char* textureName, uint32_t lit, int centred, float width,
                                float height);
void particle_FreeEmitter(Emitter* emitter);
// A new particle in the emitter's group for the sector of (x, z), or null.
Particle* particle_Emit(Emitter* emitter, float x, float y, float z);
void particle_UpdateEmitters();
// Draws a sector's groups (its cache record's particle list) in passes 0 to 4.
void particle_DrawSectorGroups(List* groups);
// Pushes the particle's transform on the model stack; the caller pops it.
void particle_PushMatrix(const Particle* particle, const EmitterGroup* group);
// The emitter's template quad as two triangles through the current model transform; with
// colourFromParticle the constant colour comes from the particle's brightness and alpha.
void particle_DrawQuad(Emitter* emitter, const Particle* particle, int colourFromParticle);

PoolParticle* particle_Alloc(const PoolParticle* templ, int fromLow);
void particle_UpdateAll();
// The pool particles of one end (1 the low end, 0 the high end) filed in the sector.
void particle_DrawPass(int lowEnd, Sector* sector);

// Side-plane test of a view-space triangle (x, y, z, u, v each): 0 invisible, else 1 with the
// planes it crosses in *mask (bit k plane k).
int particle_TestTriangle(const QuadVertex* a, const QuadVertex* b, const QuadVertex* c,
                          uint32_t* mask);
// Clips against the planes of mask and draws the result as a fan.
void particle_ClipAndDrawTriangle(const QuadVertex* a, const QuadVertex* b, const QuadVertex* c,
                                  uint32_t mask);
// A view-space vertex projected into a screen vertex.
void particle_Project(ScreenVertex* out, const QuadVertex& v);

// State for tests: active emitters, free groups and free particles.
uint32_t particle_ActiveEmitters();
uint32_t particle_FreeGroups();
uint32_t particle_FreeParticles();
// The particle's transform as last pushed.
extern struct Xform particle_Xform;
