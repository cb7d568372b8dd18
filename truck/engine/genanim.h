// genanim.h -- generic mesh animations (world-object class 8): keyframed part poses of meshes
// placed on a track (turning signs, swaying trees), with a frame range, a rate and a loop
// count, each level of detail with its own animation data object named after its mesh. The
// objects also live as intermediate objects of the activity system; tripwires and the weather
// control them through the registry of ids. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"

using console::ee::Ptr32;

struct ActsysObject;
struct Mesh;
struct R2Instance;
struct WorldOb;

struct GenAnimDirEntry
{
  int16_t tag;
  int16_t size; // the entry's bytes, these four included
  Ptr32<uint8_t> payload;
};
static_assert(sizeof(GenAnimDirEntry) == 8);

// A track's header in the animation data object; its key addresses filled in at load.
struct GenAnimTrack
{
  uint32_t translationCount;
  uint32_t rotationCount;
  uint32_t partId;
  Ptr32<struct GenAnimTranslationKey> translations;
  Ptr32<struct GenAnimRotationKey> rotations;
};
static_assert(sizeof(GenAnimTrack) == 20);

struct GenAnimTranslationKey
{
  int16_t first, end;
  float value[3];
  float change[3]; // per frame
};
static_assert(sizeof(GenAnimTranslationKey) == 28);

// Read as angles about x, y and z (16-bit units); rewritten at load as the quaternion in q.
struct GenAnimRotationKey
{
  int16_t frame, next;
  float q[4];
  float unused[2];
};
static_assert(sizeof(GenAnimRotationKey) == 28);

struct LightDef;

// A mesh light on an animated part: where it sits on the part, as loaded. The draw places the
// light in mesh space from the part's pose.
struct GenAnimLightBind
{
  uint32_t part; // the part's index in the mesh's part array
  float local[3];
  float localDirection[3];
  Ptr32<LightDef> light;
};
static_assert(sizeof(GenAnimLightBind) == 32);

struct InstanceEmitter;

// A positional sound emitter of the instance on an animated part: where it sits on the part, as
// loaded. The draw places it in the object's space from the part's pose.
struct GenAnimEmitterBind
{
  uint32_t part; // the part's index in the mesh's part array
  float local[3];
  Ptr32<InstanceEmitter> emitter;
};
static_assert(sizeof(GenAnimEmitterBind) == 20);

using GenAnimBeforeDraw = int (*)(WorldOb* ob, Mesh* mesh, struct GenAnimRecord* record);
using GenAnimPerPart = void (*)(WorldOb* ob, Mesh* mesh, struct GenAnimRecord* record,
                                uint32_t part);

constexpr int GENANIM_DIRECTORY = 25;
constexpr int GENANIM_POSE_ENTRIES = 25;
constexpr int GENANIM_REGISTRY = 50;
constexpr float GENANIM_FRAMES = 200.0f;

struct GenAnimRecord
{
  uint32_t directoryCount, trackCount, lightBindCount, emitterBindCount;
  uint32_t enabled;
  uint32_t loopCount; // counted down by the frame advance
  float rate, current, low, high;
  uint32_t weatherLoops;
  Ptr32<GenAnimLightBind> lightBinds;
  Ptr32<GenAnimEmitterBind> emitterBinds;
  GenAnimDirEntry directory[GENANIM_DIRECTORY];
  Ptr32<void> beforeDraw, perPart;
  Ptr32<Mesh> mesh;
  Ptr32<GenAnimRecord> next;     // the next lower level's
  Ptr32<GenAnimTrack> tracks[1]; // trackCount of them
};

// One entry of the pose buffer: six words (3-5 the evaluated translation), then a mtx4.
struct GenAnimPose
{
  float words[6];
  float m[16];
};
static_assert(sizeof(GenAnimPose) == 88);

// The current track's mirrored flag (the track settings'): poses are mirrored in x.
extern int genanim_TrackMirrored;
// Set for tracks whose packet-build pass animates as well.
extern int genanim_BuildPassAnimates;

int genanim_ModuleInit();
void genanim_ModuleReset();
void genanim_Init(WorldOb* ob, R2Instance* instance);
ActsysObject* genanim_InstToImmd(R2Instance* instance);
ActsysObject* genanim_ImmdToDwob(ActsysObject* immd);
ActsysObject* genanim_DwobToImmd(ActsysObject* dwob);
GenAnimRecord* genanim_FindById(uint32_t id);
// The animation of the mesh and its lower levels into *dest (0 when the mesh has no data).
// The record over an animation data object of `size` bytes in the image, its keys rewritten in
// place; null (with a message) when its entries run past its end or the heap is full.
GenAnimRecord* genanim_BuildRecord(uint8_t* data, uint32_t size, Mesh* mesh, const char* name);
void genanim_LoadMesh(const char* meshName, Ptr32<GenAnimRecord>* dest, Mesh* mesh,
                      R2Instance* instance);
int genanim_SetFrame(GenAnimRecord* r, float frame);
int genanim_SetFrameRange(GenAnimRecord* r, float low, float high);
int genanim_SetRate(GenAnimRecord* r, float rate);
int genanim_SetEnabled(GenAnimRecord* r, int flag);
int genanim_SetDrawCallback(GenAnimRecord* r, GenAnimBeforeDraw callback);
int genanim_SetLoopCount(GenAnimRecord* r, uint32_t count);
uint32_t genanim_GetLoopCount(const GenAnimRecord* r);
// Function 2 of the tripwire table: entry is the 16-byte function entry.
void genanim_TW_EntryPoint(void* crossing, const uint8_t* entry, int direction);
void genanim_Draw(WorldOb* ob);

// The frame advance and the pose of one track at a frame (exposed for their tests).
void genanim_Advance(GenAnimRecord* r);
void genanim_EvaluatePose(const GenAnimRecord* r, const GenAnimTrack* track, const Mesh* mesh,
                          float t, GenAnimPose* pose);
GenAnimPose* genanim_PoseBuffer();
