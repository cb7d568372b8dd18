// worldob.h -- world objects: everything in the boat racer's world apart from the static
// track. Active objects sit on one list and are updated once a frame (callbacks, rigid bodies,
// bounds, sector membership, tripwire crossings, removal when they sink or leave the track);
// their attached lights follow them.
#pragma once

#include <cstdint>

#include "boat/engine/fn32.h"
#include "boat/engine/list.h"
#include "boat/engine/orient.h"
#include "boat/engine/tws.h"

struct RacerRecord;
struct RigidBody;
struct WorldColl;
struct Light;
struct WorldLight;
struct Sector;

enum : uint32_t
{
  WORLDOB_FROZEN = 0x0001,
  WORLDOB_HIDDEN = 0x0002,
  WORLDOB_TRIPWIRES = 0x0004,
  WORLDOB_FLOATS = 0x0008,
  WORLDOB_NO_INTEGRATE = 0x0010,
  WORLDOB_FACE_CAMERA = 0x0020,
  WORLDOB_MIRRORED = 0x0040,
  WORLDOB_DIRECTIONAL_ONLY = 0x0080,
  WORLDOB_SAMPLE_LIGHT = 0x0100,
  WORLDOB_SINKS = 0x0200,
  WORLDOB_KEEP_OFF_TRACK = 0x0400,
  WORLDOB_NO_PHYSICS = 0x0800,
  WORLDOB_SORTED_PASS = 0x4000,
  WORLDOB_REMOVED = 0x8000,
  WORLDOB_IN_VIEW = 0x10000, // set by the world collision in active-area mode
};

struct WorldOb;
using WorldObCallback = void (*)(WorldOb* ob);

struct WorldOb
{
  uint32_t flags;                        // 0
  uint32_t collisionId;                  // 1
  uint16_t obClass;                      // byte 8
  uint16_t obSubtype;                    // byte 10
  console::ee::Ptr32<void> mesh;         // 3
  console::ee::Ptr32<RacerRecord> racer; // 4
  console::ee::Ptr32<RigidBody> body;    // 5
  console::ee::Ptr32<WorldColl> coll;    // 6
  console::ee::Ptr32<void> rig;          // 7
  console::ee::Ptr32<void> sounds;       // 8
  List lights;                           // 9-12, link offset of WorldLight::link
  float litColor[4];                     // 13-16
  float samplePoint[3];                  // 17-19
  float lightNormal[3];                  // 20-22
  Orient orient;                         // 23-34
  float scale;                           // 35
  float sphere[4];                       // 36-39: local centre x, y, z and radius
  TwsRecord tws;                         // 40-54
  uint32_t drawStamp;                    // 55
  ListLink link;                         // 56-57
  Fn32<WorldObCallback> update;          // 58
  Fn32<WorldObCallback> draw;            // 59
};
static_assert(sizeof(WorldOb) == 240);

// The active list (link offset 224).
extern List worldob_Active;
// The pass counter the draw stamp starts from (the world-object drawing's).
extern uint32_t worldob_PassCounter;

void worldob_Init(WorldOb* ob);
void worldob_InitWithMesh(WorldOb* ob, void* mesh);
void worldob_SetSphere(WorldOb* ob, const void* mesh);
void worldob_InitList();
int worldob_Add(WorldOb* ob);
void worldob_Remove(WorldOb* ob);
void worldob_RemoveAll();
int worldob_UpdateBounds(WorldOb* ob, int force);
void worldob_UpdateAll(uint32_t steps);
void worldob_UpdateAttachedLights();
int worldob_CreateLights(WorldOb* ob, const void* mesh);
void worldob_AddLight(WorldOb* ob, WorldLight* light);
void worldob_FreeLights(WorldOb* ob);
void worldob_EnableLights(WorldOb* ob, int on);
void worldob_TripwireCallback(uint32_t id, int forward);

// ---- drawing ----------------------------------------------------------------------------------

// Start-up: the turn and water mirror transforms; returns 1.
int worldob_InitDraw();
// The stamp of the pass under way: the game loop's draw counter, or its pause counter while the
// game is paused.
uint32_t worldob_CurrentPass();
// Draws the objects filed in the camera sector's visible sectors: ordinary ones (without flag
// 0x4000) and/or flagged ones, unsorted or from far to near. Each object once a pass.
void worldob_DrawVisible(Sector* camera, int ordinary, int flagged, int sorted);
// Stamps and draws the object unless filtered out.
void worldob_Draw(WorldOb* ob, int ordinary, int flagged);
// Stamps and queues the object with its depth for the sorted pass unless filtered out; 0 when
// the sort array is full (the object then stays unstamped).
int worldob_QueueSorted(WorldOb* ob, int ordinary, int flagged);
// Draws the object with its sector's colour and lights and its mirror image in the water.
void worldob_DrawLit(WorldOb* ob);
// Draws the object under its own transform (turned to the camera, lit sample colour).
void worldob_DrawTransformed(WorldOb* ob);
// Adds the lights of the sectors the object touches to the current light range.
void worldob_AddSectorLights(WorldOb* ob);
// Builds the packets of every active object, lit as drawn, without drawing.
void worldob_PrebuildAll();
void worldob_PrebuildOne(WorldOb* ob);
