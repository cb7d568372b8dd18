// waterspray.h -- water spray: emitters (rows of emission points fixed to a world object, from
// the outlines of its spray mesh) release streak particles where the hull cuts the water; the
// particles fly under gravity and damping in a pool in the level heap and are drawn as
// camera-facing quads lit by their sector.
#pragma once

#include <cstdint>

struct Sector;
struct WorldOb;

constexpr int WATERSPRAY_EMITTERS = 100;
constexpr int WATERSPRAY_POINTS = 30;
constexpr uint32_t WATERSPRAY_DEFAULT_POOL = 200;
// Triangles one material of a spray mesh may hold.
constexpr int WATERSPRAY_MESH_TRIANGLES = 32;

struct SprayGroup
{
  int32_t count; // emitters sharing it; 0 free
  int32_t tilted;
  uint32_t tiltFrame;
  float tilt[9];
};

struct SprayEmitter
{
  int32_t kind;
  const uint32_t* visFlags;
  WorldOb* owner;
  SprayGroup* group;
  uint8_t inUse;
  uint8_t pointCount;
  uint8_t phase; // 0 or 1, 2 not active
  uint8_t countdown;
  const float* heightOffset;
  const float* scale;
  float points[WATERSPRAY_POINTS][6]; // local position, local outward normal
  float positions[2][WATERSPRAY_POINTS][2];
};

struct SprayParticle
{
  int32_t kind;
  uint32_t visFlags;
  float p[3], q[3];
  float vp[3], vq[3];
  float width, growth;
  Sector* sector;
  WorldOb* owner;
  float alpha;
  float distance; // squared ground-plane distance to the camera
  uint32_t notDrawn;
};

int waterspray_Startup();
// Sizes the pool (0: 200); the bytes taken, or 0 with no pool and capacity 0.
uint32_t waterspray_Init(uint32_t count);
void waterspray_SetTexture(void* texture);
SprayEmitter* waterspray_AddEmitter(int kind, const uint32_t* visFlags, WorldOb* owner, int count,
                                    const float* points, const float* heightOffset,
                                    const float* scale);
// The emitters of an owner from its spray mesh: in material 0 and 1 triangles that each have
// one corner at the origin, whose other two corners are segments joined into outlines round
// it. 1, or 0 with a message (emitters of outlines already added stay). The mesh's vertex
// count is header word 2. Everything the loading took goes back.
int waterspray_LoadMesh(const char* name, const uint32_t* visFlags, WorldOb* owner,
                        const float* heightOffset, const float* scale);
// The same over a mesh object already in memory (dataSize bytes from the object).
int waterspray_AddMeshEmitters(const void* mesh, uint32_t dataSize, const char* name,
                               const uint32_t* visFlags, WorldOb* owner, const float* heightOffset,
                               const float* scale);
// Once per frame: the particles move, then every emitter runs.
void waterspray_Update();
// The live particles in the listed sectors (sector addresses) through the current view.
void waterspray_Draw(const uint32_t* visible, uint32_t count);
// Calls of waterspray_Draw, wherever they come from (the race's view or the world drawing).
extern uint32_t waterspray_DrawCalls;
void waterspray_RemoveForObject(WorldOb* owner);
void waterspray_Reset();
// A cleared slot for a release at squared camera distance d with the owner's visibility flags
// (bit 1: its particles are never given up), or null when the pool keeps what it has.
SprayParticle* waterspray_TakeParticle(float d, uint32_t visFlags);
// Moves the particles (a particle dies out of the sectors, or under the water falling).
void waterspray_UpdateParticles();
// One emitter's frame: the activity test, the position buffer, and every second frame the
// releases of its points under the water.
void waterspray_RunEmitter(SprayEmitter* emitter);

// Inspection.
SprayEmitter* waterspray_Emitter(int index);
SprayParticle* waterspray_Particle(int index);
uint32_t waterspray_Capacity();
uint32_t waterspray_Live();
int waterspray_Farthest();
// The eye the last draw used (releases measure their distance from it); null: none yet.
const float* waterspray_Eye();
void* waterspray_Texture();
void waterspray_SetEye(const float* eye);
