// animob.h -- small scenery behaviours shared by the world-object classes: spinners (class 8
// and the objects of other classes that turn at a fixed rate) and the start frame rule of the
// animated objects that play without pause.
#pragma once

#include <cstdint>

#include "boat/engine/mesh3d.h"
#include "boat/engine/worldob.h"
#include "boat/sim/anim.h"

// The object's behaviour record of a spinner (level heap).
struct Spinner
{
  uint32_t angle; // counts up without wrap; the spin uses its low 16 bits
  uint32_t speed; // added every frame
  uint32_t flags;
  float base[9]; // the object's rotation when the spinner was made
};

enum : uint32_t
{
  SPINNER_OWN_AXIS = 0x40,   // axis code in bits 0-2; the object turns about its own axis
  SPINNER_WORLD_AXIS = 0x80, // axis code in bits 3-5; the object turns about the world axis
};

// Angle units per frame of speed variants 1-4 (2184, 436, 218, 109); 0 for any other variant,
// so that a spinner made with one stands still.
uint32_t spinner_Speed(int variant);
// Makes the object a spinner: a cleared record as its behaviour record, the first angle
// staggered by the instance number, spinner_Update as its update callback. A failed allocation
// leaves the object as it is.
void spinner_Create(uint32_t flags, WorldOb* ob, int variant, int instance);
void spinner_Update(WorldOb* ob);
// The rotation (Orient row form) of axis code 1-6 by the angle; 0 and 7 give nothing (false).
bool spinner_AxisRotation(float* rot, uint32_t code, int32_t angle);
// The class-8 handler: the subtype picks the flags and the speed variant; always 0.
int spinner_OnObject(WorldOb* ob, int instance);

// An object that plays an animation of its mesh, in a loop or with random pauses, and may move
// and turn along a motion track (class 12, subtypes 1-6 and 10-15, and other behaviours' own
// objects). Taken cleared from the level heap.
struct AnimatedOb
{
  uint32_t flags;
  float pauseMin;   // seconds; 0: no pauses
  float pauseRange; // seconds
  float pause;      // the current pause
  float pauseTime;  // paused so far
  AnimState anim;
  Mesh3dObject* stillMesh;
  Mesh3dObject* animMesh;
  uint32_t yaw;  // the heading at creation (low 16 bits)
  float base[3]; // the position at creation
  AnimTrack track;
};

enum : uint32_t
{
  ANIMOB_TWO_MESHES = 0x1,
  ANIMOB_HAS_ANIM = 0x2,
  ANIMOB_ANIMATING = 0x4,
  ANIMOB_MOVES = 0x8,
  ANIMOB_TURNS = 0x10,
};

// The flags and pauses of a kind; false for a kind that sets nothing up (0, 7, 8, 9, 16 and
// more, negative ones).
bool animob_KindSetup(int kind, uint32_t* flags, float* pauseMin, float* pauseRange, float* pause);
// Sets the record up for the kind: 1 on success and for kinds that set nothing up; 0 when the
// record or the mesh is null or an object the kind needs is missing.
int animob_Init(AnimatedOb* rec, Mesh3dObject* mesh, int kind, int instance, uint32_t yaw,
                const float* position);
// Loads the still and animated meshes (two-mesh kinds), the frame animation and the motion
// track the flags ask for, named from the mesh's name; 1 when all were there.
int animob_LoadMeshes(Mesh3dObject* mesh, AnimatedOb* rec);
// The per-frame step: the animation with its pauses, then the track's position and angles.
void animob_Update(AnimatedOb* rec, WorldOb* ob);
void animob_UpdateCallback(WorldOb* ob);
// The animated mesh posed at the current frame while animating, else the still mesh.
void anim_DrawObject(AnimatedOb* rec);
void animob_DrawCallback(WorldOb* ob);
// The class-12 handler of the animated kinds: always 0 (without a record or after a failed
// set-up the object stays still).
int animob_Create(WorldOb* ob, int instance);

// The first frame of an object animating without pause: staggered by the instance number and
// brought back into frames 1 .. frameCount - 1. An animation of fewer than two frames starts at
// frame 1.
int animob_StartFrame(int instance, int frameCount);

// A numbered series of meshes shown one after the other, two draws each (class 12, subtypes
// 20-22: 30, 45 and 60 meshes, named by the object's mesh name with characters 7-8 "00" ..).
constexpr int FLIPBOOK_MAX = 60;
struct FlipBook
{
  uint16_t counter;
  uint16_t count;
  console::ee::Ptr32<Mesh3dObject> meshes[FLIPBOOK_MAX];
};

// Meshes of a flip-book subtype, 0 for any other.
int flipbook_Count(int subtype);
// The first counter of the instance: 7 x instance reduced modulo the count (16-bit).
uint16_t flipbook_StartCounter(int instance, int count);
// 0 when the object became a flip-book or its record could not be had (it is added still); 1
// when its name is unreadable, its subtype unknown or a mesh is missing (it is not added).
int flipbook_Create(WorldOb* ob, int instance);
// Draws mesh counter / 2 and advances the counter (back to 0 at twice the count).
void flipbook_Draw(WorldOb* ob);
