// anim.cpp -- animation playback and motion tracks.
#include "boat/sim/anim.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"

// Checks, plays and draws animation objects, each one block of header, mesh records and runs of
// frame transforms, and copies motion tracks out of them. anim_Load validates the block and starts
// the state at frame 1; drawing poses the meshes at a frame and stepping wraps back to 1, so frame
// 0 is outside the loop. Track tables are separate allocations, so their source object can be
// released. The two billboard transforms are shared by the draws and rewritten before each push,
// and anim_Init must have filled their remaining words first.
Xform anim_BillboardY;
Xform anim_BillboardX;

namespace
{
constexpr uint32_t kXformBytes = sizeof(Xform);
constexpr uint32_t kRecordBytes = sizeof(AnimMeshRecord);

const uint8_t* Bytes(const void* p)
{
  return static_cast<const uint8_t*>(p);
}

// With two mesh records this is 8 + 2 * 116 = 240.
uint32_t FirstXformOffset(const AnimObject* a)
{
  return sizeof(AnimObject) + kRecordBytes * a->meshCount;
}

// The size the loader recorded for a loaded object.
uint32_t LoadedSize(const void* object)
{
  // The loader's header lies directly before the object; the low 24 bits of kindSize are the size,
  // and the top 8 are masked off.
  const auto* header = static_cast<const LoadedObjectHeader*>(object) - 1;
  return header->kindSize & 0x00FFFFFF;
}

void* LoadByName(const char* name)
{
  // Names are cut at 15 characters, and the zeroed array supplies the terminator.
  char upper[16] = {};
  for (int i = 0; i < 15 && name[i]; ++i)
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  if (!obsys_Exists(upper))
    return nullptr;
  return obsys_Load(upper);
}

void BillboardIdentity(Xform* xf)
{
  xform_Identity(xf);
  xf->kind = XFORM_ROTATION;
}

// A 16-bit angle of (y, x) brought into -32768..32767.
int32_t SignedAngle(float y, float x)
{
  // The mask gives 0..65535 and the upper half is then moved down: 49152 becomes -16384.
  int32_t a = math_Atan2(y, x) & 0xFFFF;
  return a >= 32768 ? a - 65536 : a;
}
} // namespace

int anim_Init()
{
  // The billboard setters write only the words of their own rotation, so the rest must already be
  // identity.
  BillboardIdentity(&anim_BillboardY);
  BillboardIdentity(&anim_BillboardX);
  return 1;
}

int anim_Check(const void* anim, uint32_t size)
{
  if (!anim || size < sizeof(AnimObject) || (reinterpret_cast<uintptr_t>(anim) & 3))
    return 0;
  AnimObject a;
  std::memcpy(&a, anim, sizeof(a));
  // The record table must fit before the loop reads offsets from it; 64-bit sums keep a huge
  // offset plus its run from wrapping past the size test.
  const uint64_t first = FirstXformOffset(&a);
  if (first > size)
    return 0;
  const uint64_t run = uint64_t(kXformBytes) * a.frameCount;
  for (uint32_t i = 0; i < a.meshCount; ++i)
  {
    uint32_t offset;
    std::memcpy(&offset, Bytes(anim) + sizeof(AnimObject) + kRecordBytes * i + 4, 4);
    if ((offset & 3) || offset < sizeof(AnimObject) || uint64_t(offset) + run > size)
      return 0;
  }
  // The track's source: the first mesh's frames right after the records.
  if (a.frameCount && first + run > size)
    return 0;
  return 1;
}

AnimState* anim_Load(const char* name, AnimState* state)
{
  if (!state || !name)
    return nullptr;
  auto* anim = static_cast<AnimObject*>(LoadByName(name));
  if (!anim || !anim_Check(anim, LoadedSize(anim)))
    return nullptr;
  auto* first = reinterpret_cast<AnimMeshRecord*>(anim + 1);
  state->anim = anim;
  state->firstMesh = first;
  state->curMesh = first;
  state->curXform =
      reinterpret_cast<Xform*>(reinterpret_cast<uint8_t*>(anim) + FirstXformOffset(anim));
  // An animation of fewer than two frames loads, but frame 1 is then out of range and
  // anim_DrawFrame draws nothing.
  state->frame = 1;
  return state;
}

int anim_NextFrame(AnimState* state)
{
  state->frame += 1;
  // With frameCount 4 the frames go 1, 2, 3, 1, and the step back to 1 is the one that returns 0.
  if (state->frame < static_cast<int32_t>(state->anim->frameCount))
    return 1;
  state->frame = 1;
  return 0;
}

void anim_SetBillboardX(Xform* xf, float y, float z)
{
  const float len = std::sqrt(y * y + z * z);
  // These defaults stand when the length is zero, avoiding a division by zero. For y = 3, z = 4
  // the length is 5, so c is 0.8 and s is 0.6.
  float c = 1.0f, s = 0.0f;
  if (len > 0.0f)
  {
    c = z / len;
    s = y / len;
  }
  xf->mtx[4] = xf->mtx[8] = c;
  xf->mtx[5] = s;
  xf->mtx[7] = -s;
  // The inverse of a rotation is its transpose, so the same c and s serve with the sine's signs
  // swapped.
  xf->invMtx[4] = xf->invMtx[8] = c;
  xf->invMtx[5] = -s;
  xf->invMtx[7] = s;
}

void anim_SetBillboardY(Xform* xf, float x, float z)
{
  const float len = std::sqrt(x * x + z * z);
  float c = 1.0f, s = 0.0f;
  if (len > 0.0f)
  {
    c = z / len;
    s = x / len;
  }
  xf->mtx[0] = xf->mtx[8] = c;
  xf->mtx[2] = -s;
  xf->mtx[6] = s;
  xf->invMtx[0] = xf->invMtx[8] = c;
  xf->invMtx[2] = s;
  xf->invMtx[6] = -s;
}

int anim_DrawFrame(Mesh3dObject* mesh, AnimState* state, int32_t frame)
{
  if (!mesh || !state || !state->anim)
    return 0;
  // 1. The packet-preparation pass only builds packets.
  const uint32_t buildOnly = mesh3d_SetBuildOnly(0);
  // The setter hands back the previous setting, so the flag is read by clearing it and must be put
  // back at once.
  mesh3d_SetBuildOnly(buildOnly);
  if (buildOnly)
  {
    mesh3d_BuildPackets(mesh);
    return 0;
  }
  AnimObject* anim = state->anim.get();
  // 2-3. A frame of the animation, an object in view.
  if (frame < 0 || frame >= static_cast<int32_t>(anim->frameCount))
    return 0;
  // The bounds are tested once for the whole object, and the result goes on to each mesh's draw.
  const int visible = mesh3d_ClipTest(&mesh->bounds, 15);
  if (visible < 0)
    return 0;
  auto* records = reinterpret_cast<AnimMeshRecord*>(anim + 1);
  auto* meshes = mesh->meshes ? console::ee::HostPtr<MeshRecord>(mesh->meshes) : nullptr;
  for (uint32_t i = 0; i < anim->meshCount; ++i)
  {
    AnimMeshRecord* rec = &records[i];
    // 4.1. The mesh it poses; a mesh the object lacks ends the draw.
    MeshRecord* target = nullptr;
    // Ids are compared as 16 bits and the first match wins. A null mesh table skips the search and
    // so ends the draw below.
    for (uint32_t m = 0; meshes && m < mesh->meshCount; ++m)
      if (meshes[m].id == static_cast<uint16_t>(rec->meshId))
      {
        target = &meshes[m];
        break;
      }
    if (!target)
      return 0;
    // 4.2. The frame's transform; an unknown kind is drawn (and kept) as a general one.
    auto* xf = reinterpret_cast<Xform*>(reinterpret_cast<uint8_t*>(anim) + rec->frameOffset +
                                        kXformBytes * static_cast<uint32_t>(frame));
    // This writes into the animation object itself, so later draws see the corrected kind.
    if (xf->kind < XFORM_GENERAL || xf->kind > XFORM_SCALE)
      xf->kind = XFORM_GENERAL;
    state->curMesh = rec;
    state->curXform = xf;
    // 4.3-4.4. Billboard mode from the mesh's flags.
    const int mode = target->meshFlags & 3;
    mstack_Push(xf);
    // Counts the pushes, since billboards make them vary from 2 to 4; mstack_PopN must take off
    // exactly as many.
    int pushed = 1;
    if (mode == 2 || mode == 3)
    {
      // Read after the frame transform is pushed, so the viewer's position is relative to the
      // posed mesh.
      const float* eye = mstack_ViewTop->invTrans;
      anim_SetBillboardY(&anim_BillboardY, eye[0], eye[2]);
      mstack_Push(&anim_BillboardY);
      ++pushed;
    }
    if (mode == 1 || mode == 3)
    {
      // The top is read afresh because in mode 3 the Y billboard is already on the stack, and this
      // tilt must follow that turn.
      const float* eye = mstack_ViewTop->invTrans;
      anim_SetBillboardX(&anim_BillboardX, eye[1], eye[2]);
      mstack_Push(&anim_BillboardX);
      ++pushed;
    }
    mstack_Push(&rec->base);
    ++pushed;
    mesh3d_DrawMeshCulled(mesh, target, visible, 1);
    mstack_PopN(pushed);
  }
  return 1;
}

int anim_DrawAndStep(Mesh3dObject* mesh, AnimState* state)
{
  if (!state || !state->anim)
    return -1;
  // A draw that returns 0 leaves the frame where it is, so the packet pass or an object out of
  // view does not advance the animation.
  if (anim_DrawFrame(mesh, state, state->frame) == 0)
    return -1;
  return anim_NextFrame(state) ? 2 : 1;
}

AnimTrack* anim_BuildTrack(const void* anim, uint32_t size, AnimTrack* track, int wantPositions,
                           int wantAngles)
{
  if (!track)
    return nullptr;
  // Cleared before any test can fail, so a failed build leaves a track for which both accessors
  // return null.
  track->count = track->frame = 0;
  track->positions = nullptr;
  track->angles = nullptr;
  if (!anim_Check(anim, size))
    return nullptr;
  AnimObject a;
  std::memcpy(&a, anim, sizeof(a));
  const uint8_t* source = Bytes(anim) + FirstXformOffset(&a);
  const uint32_t n = a.frameCount;
  if (wantPositions)
  {
    const uint32_t bytes = n * 12;
    // Each frame takes three 4-byte values, so 30 frames need 360 bytes; the free space is checked
    // before asking the heap.
    auto* table =
        bytes <= levelheap_BytesFree() ? static_cast<float*>(levelheap_Alloc(bytes, 1)) : nullptr;
    // A null table is a failure only when there are frames to store; zero frames still build an
    // empty track.
    if (!table && n)
      return nullptr;
    for (uint32_t k = 0; k < n; ++k)
      std::memcpy(table + 3 * k, source + kXformBytes * k + offsetof(Xform, trans), 12);
    track->positions = table;
  }
  if (wantAngles)
  {
    const uint32_t bytes = n * 12;
    auto* table =
        bytes <= levelheap_BytesFree() ? static_cast<int32_t*>(levelheap_Alloc(bytes, 1)) : nullptr;
    if (!table && n)
    {
      // A failed angle table also drops the positions, so the caller never gets half of what it
      // asked for.
      track->positions = nullptr;
      return nullptr;
    }
    for (uint32_t k = 0; k < n; ++k)
    {
      float m[9];
      std::memcpy(m, source + kXformBytes * k, sizeof(m));
      // For a turn about Y alone, m[6] is the sine and m[8] the cosine, as anim_SetBillboardY lays
      // them out. Heading stays in 0..65535, while pitch and roll are signed.
      table[3 * k] = math_Atan2(m[6], m[8]) & 0xFFFF;
      table[3 * k + 1] = SignedAngle(-m[7], m[4]);
      table[3 * k + 2] = SignedAngle(m[1], m[4]);
    }
    track->angles = table;
  }
  track->frame = 1;
  track->count = static_cast<uint16_t>(n);
  return track;
}

AnimTrack* anim_LoadTrack(const char* name, AnimTrack* track, int wantPositions, int wantAngles)
{
  if (!track)
    return nullptr;
  // Repeated here because a null name or a missing object returns without reaching
  // anim_BuildTrack.
  track->count = track->frame = 0;
  track->positions = nullptr;
  track->angles = nullptr;
  if (!name)
    return nullptr;
  // The object is only needed for the copy: it goes back with the object marks, while the
  // tables stay at the level heap's high end.
  const ObjectMark objects = obsys_GetMark();
  const ObjectMark meshMem = obsys_GetMeshMark();
  const void* anim = LoadByName(name);
  AnimTrack* result =
      anim ? anim_BuildTrack(anim, LoadedSize(anim), track, wantPositions, wantAngles) : nullptr;
  // Both marks were taken before the load, and they are released whether or not the build
  // succeeded.
  obsys_Release(objects);
  obsys_ReleaseMeshMem(meshMem);
  return result;
}

int anim_TrackStep(AnimTrack* track)
{
  // The result has the opposite sense to anim_NextFrame: here 1 means the track wrapped.
  track->frame = static_cast<uint16_t>(track->frame + 1);
  if (track->frame < track->count)
    return 0;
  track->frame = 1;
  return 1;
}

const float* anim_TrackPosition(const AnimTrack* track)
{
  // A track of fewer than two frames has no frame to stand on.
  if (!track || !track->positions || track->count < 2 || track->frame >= track->count)
    return nullptr;
  // Frame 3 starts at float 9. The pointer goes into the track's own table, so it is good only as
  // long as that table.
  return track->positions.get() + 3 * track->frame;
}

const int32_t* anim_TrackAngles(const AnimTrack* track)
{
  if (!track || !track->angles || track->count < 2 || track->frame >= track->count)
    return nullptr;
  return track->angles.get() + 3 * track->frame;
}
