// particle.h -- the truck racer's particles: records bound to the loaded track's particle
// types, whose four indices choose a work, collide, card-draw and mesh-draw function from fixed
// tables; the pool and the per-frame driver, death, the frame's card vertices and screen-area
// budget, sprites (particle.cpp); the work and collide functions (particlework.cpp); the card
// and mesh draws onto the translucency bins (particledraw.cpp); and emitters, live ones from a
// pool and the track's sector emitters (emitter.cpp). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/ee/memory.h"
#include "engine/list.h"
#include "engine/orient.h"
#include "engine/xform.h"

using console::ee::Ptr32;

struct ClipVertex;
struct Mesh;
struct TmuTexture;
struct WorldOb;

// 88 bytes, in the track object.
struct ParticleType
{
  uint8_t unused[40];
  uint32_t id;
  uint32_t defaultFlags; // of emitted particles without their own
  uint16_t frameCount;   // 0: never drawn
  int16_t collisionMesh;
  Ptr32<Ptr32<TmuTexture>> textures; // frameCount, or 0
  Ptr32<Ptr32<Mesh>> meshes;         // frameCount, or 0
  float gravity, drag, alphaLimit, sizeLimit, scaleLimit;
  int16_t cardDraw, meshDraw, work, collide;
};
static_assert(sizeof(ParticleType) == 88);

// Particle flags.
constexpr uint32_t PF_WORLD = 0x1;
constexpr uint32_t PF_OBJECTS = 0x6;
constexpr uint32_t PF_BOUNCE = 0x8;
constexpr uint32_t PF_DRAG = 0x10;
constexpr uint32_t PF_GRAVITY = 0x20;
constexpr uint32_t PF_DIE_ON_HIT = 0x40;
constexpr uint32_t PF_PARENT_POSITION = 0x100;
constexpr uint32_t PF_PARENT_ROTATION = 0x200;
constexpr uint32_t PF_SPIN3D = 0x400;
constexpr uint32_t PF_FACE_CAMERA_Y = 0x800;
constexpr uint32_t PF_RANDOM_FRAME = 0x1000;
constexpr uint32_t PF_PING_PONG = 0x2000;
constexpr uint32_t PF_PING_PONG_DIES = 0x4000;
constexpr uint32_t PF_LIT = 0x10000;
constexpr uint32_t PF_TRIANGLE = 0x20000;
constexpr uint32_t PF_ADDITIVE = 0x40000; // mode word 0x603
constexpr uint32_t PF_WHITE = 0x80000;
constexpr uint32_t PF_ALPHA_FACTOR = 0x100000;
constexpr uint32_t PF_SIZE_FACTOR = 0x200000;
constexpr uint32_t PF_ANGLE_ALONG_MOTION = 0x400000;
constexpr uint32_t PF_ANGLE = 0x800000;
constexpr uint32_t PF_SCALE_FACTOR = 0x4000000;
constexpr uint32_t PF_RECORD_BIT2 = 0x8000000;
constexpr uint32_t PF_RECORD_BIT1 = 0x10000000;
constexpr uint32_t PF_COLOR = 0x20000000;

// Particle state bits.
constexpr uint16_t PS_BACKWARDS = 0x1;
constexpr uint16_t PS_DYING = 0x2;
constexpr uint16_t PS_POOLED = 0x4;
constexpr uint16_t PS_IN_COLLIDE_HOOK = 0x10;
constexpr uint16_t PS_DEAD = 0x8000;

constexpr int16_t PARTICLE_ENDLESS = -32768;

struct Particle;
// Work, collide and draw functions and hooks: bit 0 of the result kills the particle.
using ParticleFn = uint32_t (*)(Particle* p);

struct Particle
{
  Ptr32<ParticleType> type;
  uint32_t flags;
  int16_t life, frame, frameDelay, frameTimer;
  float size, sizeDelta, scale, scaleDelta, alpha, alphaDelta;
  float gravity;
  Ptr32<Orient> parent;
  uint32_t userData;
  float spin;
  Ptr32<void> workHook, drawHook, collideHook; // ParticleFn
  uint16_t state;
  uint16_t angle;
  Orient orient;
  Ptr32<WorldOb> worldOb;
  Xform xform; // world transform of the last update; its translation the world position
  float angularVelocity[3];
  float velocity[3];
  float prevPosition[3];
  ListLink link;
  float screenArea;
  Ptr32<void> contact;
  float color[3]; // red, green, blue 0-1
};

struct ParticleFnEntry
{
  char name[32];
  ParticleFn fn;
};

constexpr int PARTICLE_POOL = 1024;
constexpr int PARTICLE_WORLDOBS = 4;
constexpr int PARTICLE_SLOTS = 1536;
constexpr int PARTICLE_SNAPSHOT = 2048;
constexpr int PARTICLE_SPRITES = 16;
constexpr int PARTICLE_EMITTERS = 32;
constexpr float PARTICLE_AREA_BUDGET = 750000.0f;

constexpr int PARTICLE_CARD_DRAWS = 4;
constexpr int PARTICLE_MESH_DRAWS = 1;
constexpr int PARTICLE_WORKS = 3;
constexpr int PARTICLE_COLLIDES = 1;
extern const ParticleFnEntry particle_CardDrawTable[PARTICLE_CARD_DRAWS];
extern const ParticleFnEntry particle_MeshDrawTable[PARTICLE_MESH_DRAWS];
extern const ParticleFnEntry particle_WorkTable[PARTICLE_WORKS];
extern const ParticleFnEntry particle_CollideTable[PARTICLE_COLLIDES];

// A sprite: the lighter record kept beside the particles (nothing here creates one).
struct ParticleSprite
{
  uint16_t flags; // bit 1 random frame
  uint16_t state; // bit 0 pool-owned
  Ptr32<ParticleType> type;
  int16_t life, frameDelay;
  float alpha, alphaDelta, size, sizeDelta;
  float position[3];
  ListLink link;
  int16_t frameTimer, frame;
};

// 216 bytes: the track's sector emitters and the live emitters of the pool.
struct ParticleEmitter
{
  uint32_t owner;
  uint32_t flags; // EF_*
  uint32_t particleFlags;
  Ptr32<ParticleType> type;
  float position[3];
  float velocity[3];
  uint16_t count;
  uint16_t state; // bit 0 dying, bit 1 pool-owned
  float gravity;
  float rate;
  float spin;
  int16_t life;
  uint8_t unused58[2];
  float spinAxis[3];
  Ptr32<void> callback; // uint32_t (*)(ParticleEmitter*)
  uint32_t ownerData;
  Ptr32<Orient> parent;
  uint8_t unused84[56];
  float direction[3];
  float speed;
  float spread; // quarter turns
  float size, sizeDelta, scale, scaleDelta;
  float alpha, alphaDelta;
  int16_t frameDelay;
  int16_t particleLife;
  Ptr32<void> workHook, drawHook, collideHook;
  int16_t countdown;
  uint16_t emitted;
  ListLink link;
  Ptr32<Particle> current;
};
static_assert(sizeof(ParticleEmitter) == 216);
static_assert(offsetof(ParticleEmitter, direction) == 140 &&
              offsetof(ParticleEmitter, link) == 204);

constexpr uint32_t EF_RANDOM = 0x1;
constexpr uint32_t EF_RANDOM_COUNT = 0x2;
constexpr uint32_t EF_FALLS = 0x10;
constexpr uint32_t EF_RANDOM_SIZES = 0x100;
constexpr uint32_t EF_RANDOM_ALPHA = 0x200;
constexpr uint32_t EF_RANDOM_LIFE = 0x800;
constexpr uint32_t EF_RANDOM_DELAY_SPEED = 0x1000;
constexpr uint32_t EF_RANDOM_START_FRAME = 0x2000;
constexpr uint32_t EF_OWN_FLAGS = 0x10000;
constexpr uint32_t EF_ENDS = 0x20000;
constexpr uint32_t EF_ENDS_BY_LIFE = 0x40000;
constexpr uint32_t EF_FOLLOW = 0x80000;
constexpr uint32_t EF_RANDOM_SPIN = 0x100000;
constexpr uint32_t EF_RANDOM_AXIS = 0x200000;
constexpr uint32_t EF_ROLLING = 0x400000;
constexpr uint32_t EF_ALWAYS = 0x1000000;

using EmitterFn = uint32_t (*)(ParticleEmitter* e);

extern List particle_Active;
extern List particle_Emitters;
extern List particle_Sprites;
// 1 while an emitter's per-update callback runs (flag EF_ALWAYS), else 0.
extern int particle_EmitterUpdate;
// The frame step of the current update (the frame clock's framesThisStep).
extern uint32_t particle_FrameStep;
// The frame's drawn card area.
extern float particle_FrameArea;
// The emission template particle_Emit starts from.
extern Particle particle_Template;
// The particle render state's index and the material the cards name as their colour source.
extern int16_t particle_StateIndex;

// ---- particle.cpp ----
int particle_Init();
void particle_ModuleReset();
ParticleType* particle_FindType(uint32_t id);
void particle_SetDefaults();
Particle* particle_Emit(ParticleType* type, const float pos[3], const float vel[3]);
Particle* particle_Add(Particle* p, int fromPool);
uint32_t particle_Kill(Particle* p);
void particle_UpdateAll();
ClipVertex* particle_AllocSlot();
void particle_FreeFrameSlots();
int particle_OverBudget(int excess, Particle* p);
// The type's texture or mesh of the particle's current frame, or null (no table, a frame past
// the count).
TmuTexture* particle_FrameTexture(const Particle* p);
Mesh* particle_FrameMesh(const Particle* p);
// What the tests and the probe read.
int particle_FreeCount();
int particle_SlotsUsed();

// ---- particlework.cpp ----
uint32_t particle_GenericWork(Particle* p);
uint32_t particle_DustWork(Particle* p);
uint32_t particle_SmokeWork(Particle* p);
uint32_t particle_GenericCollide(Particle* p);
// A value stepped by its delta over n ticks, as factor or amount, held at its limit.
float particle_StepValue(float value, float delta, float limit, uint32_t n, bool factor);

// ---- particledraw.cpp ----
uint32_t particle_DrawCard(Particle* p);
uint32_t particle_DrawDustCard(Particle* p);
uint32_t particle_DrawRotatedCard(Particle* p);
uint32_t particle_DrawStandingCard(Particle* p);
uint32_t particle_DrawMesh(Particle* p);
// Queues one view-space triangle on the translucency bins: mask -1 computes the side-plane
// mask; 1 handed on, 0 nothing queued.
int xlucent_AddTriangle(ClipVertex* tri[3], int mask);
int8_t xlucent_ClipMaskTriangle(const float pos[3][3]);
int particle_UpdateSprites();
int particle_DrawSprite(ParticleSprite* s);
int particle_FreeSprite(ParticleSprite* s);
// Called by the module reset: the sprite lists and pool.
void particle_ResetSprites();

// ---- emitter.cpp ----
ParticleEmitter* particle_AddEmitter(ParticleEmitter* e, int fromPool);
uint32_t particle_KillEmitter(ParticleEmitter* e);
void particle_UpdateEmitters();
void particle_UpdateEmitterArray(ParticleEmitter* array, int n);
uint32_t particle_UpdateEmitter(ParticleEmitter* e);
uint32_t particle_EmitFromEmitter(ParticleEmitter* e);
// Called by the module reset: the emitter lists and pool.
void particle_ResetEmitters();
