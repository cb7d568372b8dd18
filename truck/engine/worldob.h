// worldob.h -- world objects: every thing that moves or is drawn on its own (trucks, dynamic
// track objects, debris, puddles). A mesh placed by an Orient, a world bounding sphere with
// its sector membership, attached lights, sparks, an optional rigid body and collision record.
#pragma once

#include <cstdint>

#include "engine/list.h"
#include "engine/orient.h"
#include "truck/engine/tws.h"

struct Mesh;
struct RigidBody;
struct WorldLight;

constexpr uint32_t WOB_INACTIVE = 0x1;
constexpr uint32_t WOB_HIDDEN = 0x2;
constexpr uint32_t WOB_TRIPWIRES = 0x4;
constexpr uint32_t WOB_AT_REST = 0x10;
constexpr uint32_t WOB_FACES_CAMERA = 0x20;
constexpr uint32_t WOB_PLANE = 0x100;
// A dynamic object of the intermediate-object system (told of its sector changes).
constexpr uint32_t WOB_DYNAMIC = 0x400;
constexpr uint32_t WOB_MESH_FLAG = 0x1000;
constexpr uint32_t WOB_CALLBACK_ONLY = 0x2000;
constexpr uint32_t WOB_SKIP_UPDATE = 0x4000;
constexpr uint32_t WOB_GLOWS = 0x40000;
constexpr uint32_t WOB_LATE = 0x80000;
constexpr uint32_t WOB_NO_SPRITES = 0x80000000u;

struct WorldOb;
using WorldObUpdate = void (*)(WorldOb* ob);
using WorldObDraw = void (*)(WorldOb* ob);

struct WorldOb
{
  uint32_t flags;
  uint16_t classType;
  uint16_t instanceWord;
  uint32_t instanceValue;
  Ptr32<void> mesh;
  Ptr32<void> windgen; // a wind source the object drives (a racer's truck)
  Ptr32<RigidBody> body;
  Ptr32<void> record; // the class's own record (an animation's)
  Ptr32<void> collision;
  List lights; // at the light's list link
  uint32_t planeData[4];
  float planePoint[3];
  float planeNormal[3];
  Orient orient;
  float scale;
  float localSphere[4];
  TwsRecord membership;
  uint32_t frameStamp;
  ListLink activeLink;
  List sparks;
  Ptr32<void> update; // WorldObUpdate
  Ptr32<void> draw;   // WorldObDraw
  Ptr32<void> instance;
  Ptr32<void> owner; // the particle whose object-collision object this is
};
static_assert(sizeof(WorldOb) == 268);

// The intermediate-object system's header in front of a pooled object.
constexpr uint32_t WORLDOB_HEADER_BYTES = 24;
// The activity system's tail (delay and pending link) behind the object: 304 bytes a record.
constexpr uint32_t WORLDOB_RECORD_BYTES = 304;
static_assert(WORLDOB_HEADER_BYTES + sizeof(WorldOb) + 12 == WORLDOB_RECORD_BYTES);
constexpr uint32_t WORLDOB_POOL = 100;

extern List worldob_Active;

// Track load: an empty active list and the pool of 100; 0 when the heap cannot hold it.
int worldob_InitList();
// A pooled object (record + 24), 0 when the pool is empty.
WorldOb* worldob_Alloc();
void worldob_Free(WorldOb* ob);
void worldob_Init(WorldOb* ob);
// worldob_Init, then the mesh and its bounding sphere as the object's local sphere.
void worldob_InitWithMesh(WorldOb* ob, Mesh* mesh);
void worldob_Add(WorldOb* ob, Sector* sector);
void worldob_Remove(WorldOb* ob);
void worldob_RemoveAll();
// The sectors the object touches.
uint32_t worldob_UpdateBounds(WorldOb* ob, int force);
void worldob_UpdateAll(uint32_t frames);
void worldob_UpdateAttachedLights();
// Draws once a frame; an object filed in several visible sectors is drawn once.
void worldob_Draw(WorldOb* ob);
void worldob_DrawPlaced(WorldOb* ob);
// The world places of the sound emitters the object's instance carries, from its placement,
// handed to the sound engine; nothing for an instance without any.
void emitter_UpdatePositions(WorldOb* ob);
void worldob_DrawMesh(WorldOb* ob);
// The prime pass's draw: lit as worldob_Draw, the mesh alone.
void worldob_DrawPrime(WorldOb* ob);
void worldob_AddSectorLights(WorldOb* ob);
// For one draw: the object lit by the lights of its sectors and its sector's colour and light,
// or white off the track; the colour state and the light window are given back after it.
struct WorldObLighting
{
  explicit WorldObLighting(WorldOb* ob);
  ~WorldObLighting();
  WorldObLighting(const WorldObLighting&) = delete;
  WorldObLighting& operator=(const WorldObLighting&) = delete;
  uint32_t colour[9];
  uint32_t window;
};
void worldob_CheckTripwires(WorldOb* ob, Sector* from, Sector* to);
WorldLight* worldob_FindLight(WorldOb* ob, uint32_t id);
// The light joins the object's attached lights (kind 1 membership, owner the object).
void worldob_AttachLight(WorldOb* ob, WorldLight* light);
// A world light for each of the mesh's light definitions, attached to the object; 0 when the
// pool runs out (the lights made so far stay).
int worldob_CreateLights(WorldOb* ob, const Mesh* mesh);
void worldob_FreeLights(WorldOb* ob);
// Part of the game flow: receives (object, connection, forward) of every crossing.
using WorldObTripwireHandler = void (*)(WorldOb* ob, SectorConnection* connection, int forward);
void worldob_SetTripwireHandler(WorldObTripwireHandler handler);
int worldob_ModuleInit();
