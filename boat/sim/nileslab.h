// nileslab.h -- the temple course's reacting scenery: the swinging slab that tints the scene,
// the circling light, the camera follower and the flicker of animated colour slots 17 and 18.
#pragma once

#include <cstdint>

struct WorldOb;
struct WorldLight;
struct Mesh3dObject;
struct MaterialDesc;
struct Sector;

struct NileSlab
{
  float brightness;
  float timer;
  int32_t angle1, angle2;
  int32_t state; // 0 idle, 1 armed, 2 opening, 3 swinging
  int32_t steamOn;
  uint8_t step;
  float pause;
  float c1[3], c2[3];
  WorldOb* ob;
};

struct NileLight
{
  int32_t state; // 0 idle, 1 armed, 2 dimming, 3 brightening, 4 circling
  float level;
  int32_t step;
  float home[3];
  WorldLight* light; // null when the pool had none free
  uint32_t startFrame;
  float drawBrightness;
  float cA[3], cB[3];
  WorldOb* ob;
};

constexpr int NILE_BRICKS = 25;
struct BrickState
{
  float velocity[3];
  int16_t angles[3];
  int16_t spins[3];
  int32_t splashed;
  float splashSize, splashRatio;
};
// The falling bricks: a pool of objects made once per track load; a free brick carries
// WORLDOB_REMOVED, and the world-object update frees one that has sunk (WORLDOB_SINKS).
struct BrickPool
{
  WorldOb* bricks;    // NILE_BRICKS, or null without the meshes
  BrickState* states; // one per brick
  int32_t setUp;
};
extern BrickPool nile_Bricks;

// The two flowing materials of the scenery mesh.
struct NileFlow
{
  Mesh3dObject* mesh;
  MaterialDesc* materials[2]; // 788 and 789, null when the mesh has none
  float offsets[2];
};
extern NileFlow nile_FlowState;

extern NileSlab* nile_Slab;
extern NileLight* nile_Light;
extern WorldOb* nile_Follower;
extern int32_t nile_Flicker;

// The module's colours are red, green, blue; the animated colour slots hold blue, green, red.
void nile_SlotRgb(float* rgb, int slot);
void nile_SetSlotRgb(int slot, const float* rgb);

int nile_CreateSlab(WorldOb* ob, int instance);
int nile_CreateLight(WorldOb* ob, int instance);
int nile_CreateFollower(WorldOb* ob, int instance);
void nile_UpdateSlab(WorldOb* ob);
void nile_UpdateLight(WorldOb* ob);
void nile_UpdateFollower(WorldOb* ob);
void nile_DrawSlab(WorldOb* ob);
void nile_DrawLight(WorldOb* ob);
void nile_UpdateFlicker();

// Sets the pool up once per track load from "GNXBRIC_AH0" and "GNXBRIC_AH1"; without both
// there are no bricks.
void brick_InitPool();
// Spawns up to count free bricks round (cx, cz) at cy + yOffset; the number spawned.
int brick_Spawn(const float* centre, int count, Sector* sector, float radius, float yOffset,
                float splashSize, float splashRatio);
void brick_Update(WorldOb* ob);

// Race start and every race update on the temple course.
void nile_InitFlow(Mesh3dObject* sceneryMesh);
void nile_UpdateFlow();
// Clears the slab, the light, the follower and the flicker (part of the class reset).
void nileslab_Reset();

// Tripwires 196, 197, 201/202 and 206.
void nile_OnSlabTripwire(WorldOb* crosser, int argument, int forward);
void nile_OnLightTripwire(WorldOb* crosser, int argument, int forward);
void nile_OnFollowerTripwire(WorldOb* crosser, int argument, int forward);
void nile_OnFlickerTripwire(WorldOb* crosser, int argument, int forward);
