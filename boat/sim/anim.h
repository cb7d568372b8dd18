// anim.h -- animation playback: a world-file animation object (per frame one transform per
// animated mesh of a mesh object) loaded into a playback record, stepped frame by frame and
// drawn posed, with camera-facing meshes; and motion tracks (a position and three angles per
// frame) built from one.
#pragma once

#include <cstdint>

#include "boat/engine/mesh3d.h"
#include "boat/engine/xform.h"
#include "console/ee/memory.h"

// The object's first eight bytes; the mesh records follow, then the frame transforms.
struct AnimObject
{
  uint16_t frameCount;
  uint16_t meshCount;
  uint32_t unread;
};
static_assert(sizeof(AnimObject) == 8);

struct AnimMeshRecord
{
  int32_t meshId;       // the 16-bit id of the mesh record it poses
  uint32_t frameOffset; // from the object's start to this mesh's frame-0 transform
  Xform base;           // the mesh's own placement, under the frame transform
};
static_assert(sizeof(AnimMeshRecord) == 116);

struct AnimState
{
  console::ee::Ptr32<AnimObject> anim;
  console::ee::Ptr32<AnimMeshRecord> firstMesh;
  console::ee::Ptr32<AnimMeshRecord> curMesh;
  console::ee::Ptr32<Xform> curXform;
  int32_t frame;
};

struct AnimTrack
{
  uint16_t count;
  uint16_t frame;
  console::ee::Ptr32<float> positions; // count x {x, y, z}, or null
  console::ee::Ptr32<int32_t> angles;  // count x {heading, pitch, roll}, or null
};

// The two camera-facing rotations drawing writes into (about Y, about X).
extern Xform anim_BillboardY;
extern Xform anim_BillboardX;

// Start-up entry: both billboards identity rotations. Returns 1.
int anim_Init();
// 1 when an animation object of `size` bytes holds its header, its mesh records and every
// mesh's run of frameCount transforms (4-byte aligned), else 0.
int anim_Check(const void* anim, uint32_t size);
// Loads the named animation (upper-cased) and fills the state at frame 1; null when the state
// is null, the object does not exist or does not hold what its header says.
AnimState* anim_Load(const char* name, AnimState* state);
// frame + 1: 1 while below frameCount, else frame 1 and 0.
int anim_NextFrame(AnimState* state);
// Draws the mesh object posed at `frame` under the current transform: 1 when every record was
// drawn (or culled), 0 when nothing more was drawn (packet pass, frame out of range, not
// visible, a mesh id the object lacks).
int anim_DrawFrame(Mesh3dObject* mesh, AnimState* state, int32_t frame);
// Draws the current frame and steps: -1 when nothing was drawn, 1 when it wrapped, else 2.
int anim_DrawAndStep(Mesh3dObject* mesh, AnimState* state);
// Builds a track from the named animation's first mesh; null when the track is null, the object
// does not exist or is malformed, or a table does not fit the level heap.
AnimTrack* anim_LoadTrack(const char* name, AnimTrack* track, int wantPositions, int wantAngles);
// The same from an animation object already in memory (`size` bytes).
AnimTrack* anim_BuildTrack(const void* anim, uint32_t size, AnimTrack* track, int wantPositions,
                           int wantAngles);
// frame + 1: 0 while below count, else frame 1 and 1.
int anim_TrackStep(AnimTrack* track);
const float* anim_TrackPosition(const AnimTrack* track);
const int32_t* anim_TrackAngles(const AnimTrack* track);
// The camera-facing rotation words for a viewer at (x, y, z) in the current local space; a
// viewer on the turning axis leaves the identity.
void anim_SetBillboardX(Xform* xf, float y, float z);
void anim_SetBillboardY(Xform* xf, float x, float z);
