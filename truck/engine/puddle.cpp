// puddle.cpp -- puddles: creation from the instance, the per-draw wave and texture-coordinate
// animation, frame stepping, and the height and point queries.
#include "truck/engine/puddle.h"

#include <cmath>
#include <cstring>

#include "truck/engine/actsys.h"
#include "truck/engine/flow.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/obsys.h"
#include "truck/engine/orient.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/sector.h"
#include "truck/engine/tmu.h"
#include "truck/engine/wavegen.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xform.h"

namespace
{
// One puddle is animated at a time: the coordinates it replaced and the mark before its copy.
struct Animating
{
  Ptr32<float> saved;
  // Null while no copy is in use; puddle_RestoreTexCoords then does nothing.
  void* mark = nullptr;
};
// Each puddle_AnimateTexCoords must be matched by a restore before the next one, which would
// otherwise overwrite the saved pointer and lose the mesh's own coordinates.
Animating s_anim;

// Calls f on the mesh and on each coarser level linked from it. The count bounds the walk even if
// the links form a ring.
template <typename F> void EachLevel(Mesh* m, F&& f)
{
  for (uint32_t n = 0; m != nullptr && n < MESH3D_LOD_LINKS; m = m->nextLod.get(), ++n)
    f(m);
}

int WaveType(const Puddle* p)
{
  // Without a wave record the type is 0 and, in Intensity, the amplitude is 0, so callers need no
  // null test.
  return p->wave ? p->wave->type : 0;
}

float Intensity(const Puddle* p)
{
  return p->wave ? p->wave->amplitude : 0.0f;
}

// The texture frames: a name whose tenth character is '1'..'9' is the last of that many + 1
// frames ('0'..'8' before it). Anything else ('z' would give 75) is no animation.
// False when the frame list does not fit: the heap is released to the mark, record and all.
bool LoadFrames(Puddle* p, Mesh* mesh, void* mark)
{
  if (mesh->materialCount == 0 || !mesh->materials)
    return true;
  TmuTexture* own = mesh->materials[0].texture.get();
  if (!own)
    return true;
  const char c = own->name[10];
  if (c < '1' || c > '9')
    return true;
  // With '3' at index 10 the count is 4: frames 0 to 2 are loaded under '0' to '2', and the mesh's
  // own texture becomes frame 3.
  const uint32_t count = static_cast<uint32_t>(c - '0') + 1;
  if (level_BytesFree() < 4 * count)
  {
    debug_Print("puddle_Add: Not enough memory to allocate texture animation\n");
    level_Release(mark);
    return false;
  }
  auto* frames = static_cast<Ptr32<TmuTexture>*>(level_Alloc(4 * count));
  char name[13] = {};
  // The thirteenth byte stays zero and ends the name even when all 12 copied characters are in
  // use.
  std::memcpy(name, own->name, 12);
  for (uint32_t k = 0; k + 1 < count; ++k)
  {
    name[10] = static_cast<char>('0' + k);
    auto* t = static_cast<TmuTexture*>(obsys_Load(name));
    // A missing frame shows the mesh's own picture rather than none.
    frames[k] = t != nullptr ? t : own;
  }
  frames[count - 1] = own;
  p->frameCount = count;
  p->textures = frames;
  // Every level starts on frame 0, matching the frame number that Decode sets; until now they
  // showed the last picture.
  EachLevel(mesh,
            [&](Mesh* m)
            {
              if (m->materialCount != 0 && m->materials)
                m->materials[0].texture = frames[0].get();
            });
  return true;
}

// Unpacks the instance's two words. With no instance both are 0, which gives no wobble, no drift
// and a frame delay of 0.
void Decode(Puddle* p, uint32_t word, uint16_t drift)
{
  p->frameDelay = p->frameCounter = static_cast<int8_t>(word & 0x3f);
  p->frame = 0;
  p->animFlags = (word >> 31) ? PUDDLE_PING_PONG : 0;
  p->unused[0] = static_cast<float>(((word >> 6) & 0x3f) + 1) / 16.0f;
  p->unused[1] = static_cast<float>(((word >> 12) & 0x3f) + 1) / 16.0f;
  // Six bits plus one, times 8: the rate runs from 8 to 512 and cannot be 0. The amplitude below
  // has no such offset, so 0 turns the wobble off.
  p->wobbleRate = 8.0f * static_cast<float>(((word >> 18) & 0x3f) + 1);
  p->wobbleAmplitude = 0.5f * static_cast<float>((word >> 24) & 0x3f);
  // The low nine bits are degrees, scaled so that 360 makes 65536. The mask wraps larger values:
  // 450 gives 81920, which becomes 16384, the same as 90.
  p->driftAngle = static_cast<uint32_t>(182.04445f * static_cast<float>(drift & 0x1ff)) & 0xffff;
  p->driftSpeed = 0.5f * static_cast<float>((drift >> 9) & 0x1f);
}

// Room for the waves: the box's bottom lowered and its top raised by the lift in world y.
void Lift(Mesh* mesh, const WorldOb* ob, float lift)
{
  EachLevel(mesh,
            [&](Mesh* m)
            {
              mesh_EnsureBox(m);
              if (m->bounds.cornerCount != 8)
                return;
              for (int c = 0; c < 8; ++c)
              {
                float w[3];
                orient_LocalToWorld(w, m->bounds.corners[c], &ob->orient);
                // Bit 1 of a corner's number marks the top of the box. Corners 0 and 7 move by
                // opposite amounts, so their mean, which the height code takes as the still water
                // level, does not change.
                w[1] += (c & 2) ? lift : -lift;
                orient_WorldToLocal(m->bounds.corners[c], w, &ob->orient);
              }
              mesh_UpdateBounds(m, true, false);
            });
}
} // namespace

void puddle_Add(WorldOb* ob, void* instanceWord)
{
  if (level_BytesFree() < sizeof(Puddle))
  {
    debug_Print("puddle_Add: Not enough memory to allocate Puddle_t\n");
    return;
  }
  void* mark = level_GetMark();
  auto* p = static_cast<Puddle*>(level_AllocClear(sizeof(Puddle)));
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  p->object = ob;
  // On failure the puddle record itself has been released with the heap, so the function must
  // leave before ob->record points at it.
  if (mesh && !LoadFrames(p, mesh, mark))
    return;
  auto* instance = static_cast<R2Instance*>(instanceWord);
  Decode(p, instance ? instance->value : 0, instance ? instance->argument : 0);
  ob->record = p;
  if (instance)
  {
    p->wave = static_cast<WaveRecord*>(instance->wave.get());
    // The instance gives up its pointer, so a later puddle_Add on the same instance would find no
    // wave.
    instance->wave = nullptr;
  }
  if (Intensity(p) == 0.0f)
    debug_Print("Puddle: wavegen has 0 intensity!\n");
  ob->flags |= WOB_HIDDEN;
  if (mesh)
  {
    // The sphere is copied after the lift so that it covers the raised and lowered box. An
    // amplitude of 0.25 lifts by 8.
    Lift(mesh, ob, 32.0f * Intensity(p));
    std::memcpy(ob->localSphere, mesh->bounds.centre, 12);
    ob->localSphere[3] = mesh->bounds.radius;
  }
  worldob_UpdateBounds(ob, 1);
  for (void* n = list_First(&ob->membership.links); n != nullptr;
       n = list_Next(&ob->membership.links, n))
  {
    Sector* s = static_cast<TwsLink*>(n)->sector.get();
    if (!s || !s->cache)
      continue;
    if (level_BytesFree() < sizeof(PuddleLink))
    {
      debug_Print("puddle_Add: Not enough memory to allocate sector intersection\n");
      return;
    }
    // One link is made for each sector, since a list link can sit in one list at a time. If the
    // heap runs out midway, the links already added stay in place.
    auto* link = static_cast<PuddleLink*>(level_AllocClear(sizeof(PuddleLink)));
    link->puddle = p;
    list_AddTail(&s->cache->lists[SECTOR_LIST_PUDDLES], link);
  }
}

void puddle_Init(void* object)
{
  auto* ob = static_cast<WorldOb*>(object);
  puddle_Add(ob, ob->instance.get());
}

// Moves the mesh's positions in place and swaps in a changed copy of its texture coordinates. The
// copy lies on the level heap until puddle_RestoreTexCoords releases it, so the two calls must
// enclose the draw.
void puddle_AnimateTexCoords(Puddle* p, Mesh* mesh)
{
  const WorldOb* ob = p->object.get();
  const float frame = gameloop_Clock.frameCounterF, s = ob->scale;
  const int32_t phase = math_PhaseAngle(frame * (259.0f + p->wobbleRate));
  const int32_t phase3 = 3 * phase;
  float du = 0.0f, dv = 0.0f;
  if (p->driftSpeed != 0.0f)
  {
    // The drift is worked out from the frame counter, not added up from draw to draw, so it needs
    // no state in the puddle. An angle of 0 moves v alone.
    du = frame * p->driftSpeed * math_Sin(static_cast<int32_t>(p->driftAngle));
    dv = frame * p->driftSpeed * math_Cos(static_cast<int32_t>(p->driftAngle));
  }
  wavegen_SetCurrent(p->wave.get());
  wavegen_Update(WaveType(p));
  // The still water level in world y. With the object at 10, scale 2 and corner heights -1 and 3,
  // it is 10 + 0.5 * 2 * 2 = 12.
  const float base =
      ob->orient.pos[1] + 0.5f * s * (mesh->bounds.corners[0][1] + mesh->bounds.corners[7][1]);
  s_anim.mark = level_GetMark();
  const uint32_t coords = mesh->coords ? mesh->coordCount : 0;
  if (level_BytesFree() < 8 * mesh->positionCount || level_BytesFree() < 8 * coords)
  {
    debug_Print("Puddle: Not enough mem for saving TCs, animation aborted\n");
    // With the mark cleared, the restore after the draw leaves the mesh alone, and the puddle is
    // drawn with its positions and coordinates as they were.
    s_anim.mark = nullptr;
    return;
  }
  auto* fresh = static_cast<float*>(level_Alloc(8 * coords));
  // Copied whole first, so coordinates that no triangle uses keep their values.
  if (coords)
    std::memcpy(fresh, mesh->coords.get(), 8 * coords);
  const int type = WaveType(p);
  const float amp = Intensity(p), inverse = s != 0.0f ? 1.0f / s : 1.0f;
  for (uint32_t i = 0; i < mesh->positionCount; ++i)
  {
    PositionRecord& r = mesh->positions[i];
    const float local[3] = {r.x, r.y, r.z};
    float w[3], back[3];
    orient_LocalToWorldScaled(w, local, &ob->orient, s);
    // The world height is replaced, not added to, so waves do not pile up from draw to draw and
    // the old positions need no saving.
    w[1] = base + s * wavegen_GetHeight(type, w[0], w[2], amp);
    orient_WorldToLocalScaled(back, w, &ob->orient, inverse);
    r.x = back[0], r.y = back[1], r.z = back[2];
  }
  // Coordinates are indexed apart from positions: each takes the wobble at the position a
  // triangle corner pairs it with.
  const float* old = mesh->coords.get();
  for (uint32_t pi = 0; coords && pi < mesh->partCount; ++pi)
    for (uint32_t gi = 0; gi < mesh->parts[pi].groupCount; ++gi)
    {
      const MeshGroup& g = mesh->parts[pi].groups[gi];
      for (uint32_t t = 0; t < g.triangleCount; ++t)
        for (const auto& corner : g.triangles[t].corner)
        {
          const uint16_t c = corner[2];
          // An index past the end would write outside the copy.
          if (c >= coords)
            continue;
          const PositionRecord& r = mesh->positions[corner[0]];
          const float local[3] = {r.x, r.y, r.z};
          float w[3];
          orient_LocalToWorldScaled(w, local, &ob->orient, s);
          const int32_t x = math_PhaseAngle(752.0f * w[0]);
          const int32_t z = math_PhaseAngle(1327.0f * w[2]);
          // Computed from the old value, so a coordinate shared by several corners is not shifted
          // several times; if they pair it with different positions, the last corner decides.
          fresh[2 * c] =
              old[2 * c] + p->wobbleAmplitude * (math_Sin(phase3 + x) + math_Sin(phase + z)) + du;
          fresh[2 * c + 1] = old[2 * c + 1] +
                             p->wobbleAmplitude * (math_Sin(phase3 + z) + math_Sin(phase + x)) + dv;
        }
    }
  // The old pointer must be kept before the swap, as it is the sole way back to the mesh's own
  // coordinates.
  s_anim.saved = mesh->coords;
  if (coords)
    mesh->coords = fresh;
  mesh_UpdateBounds(mesh, false, true);
}

void puddle_RestoreTexCoords(Mesh* mesh)
{
  if (!s_anim.mark)
    return;
  if (mesh->coords)
    mesh->coords = s_anim.saved;
  // The mesh must be off the copy before this release. Anything else taken from the level heap
  // since the mark goes with it.
  level_Release(s_anim.mark);
  s_anim = Animating{};
}

// Counts down by 2 a draw and returns true when the frame number has changed.
bool puddle_StepFrame(Puddle* p)
{
  if (p->frameCount < 2)
    return false;
  p->frameCounter = static_cast<int8_t>(p->frameCounter - 2);
  if (p->frameCounter > 0)
    return false;
  // A delay of 0 or 1 would count down through the 8-bit range between steps: it steps every
  // draw, as a delay of 2.
  p->frameCounter = static_cast<int8_t>(p->frameCounter + (p->frameDelay < 2 ? 2 : p->frameDelay));
  const uint32_t n = p->frameCount;
  if (!(p->animFlags & PUDDLE_PING_PONG))
    p->frame = static_cast<uint8_t>(p->frame + 1u >= n ? 0 : p->frame + 1);
  else if (!(p->animFlags & PUDDLE_BACKWARDS))
  {
    p->frame = static_cast<uint8_t>(p->frame + 1);
    if (p->frame >= n)
    {
      p->animFlags |= PUDDLE_BACKWARDS;
      // The end frames show once per turn: four frames run 0, 1, 2, 3, 2, 1, 0, 1.
      p->frame = static_cast<uint8_t>(n - 2);
    }
  }
  else if (p->frame > 0)
    p->frame = static_cast<uint8_t>(p->frame - 1);
  else
  {
    p->animFlags &= static_cast<uint8_t>(~PUDDLE_BACKWARDS);
    p->frame = 1;
  }
  return true;
}

void puddle_Draw(Puddle* p)
{
  WorldOb* ob = p ? p->object.get() : nullptr;
  if (!ob)
    return;
  const uint32_t frame = frame_GetCounter();
  // A puddle is linked from each sector it lies in, so it may be reached several times in a frame;
  // the stamp stops the repeats.
  if (ob->frameStamp == frame)
    return;
  ob->frameStamp = gameloop_Paused ? gameloop_PausedFrames - 1 : frame;
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  if (!mesh)
    return;
  Xform placed, scale;
  orient_ToXform(&placed, &ob->orient);
  mstack_Push(&placed);
  int pushed = 1;
  if (ob->scale != 1.0f)
  {
    mstack_Push(xform_UniformScale(&scale, ob->scale));
    ++pushed;
  }
  Mesh* level = mesh3d_SelectLOD(mesh, nullptr);
  // Tested before animating, so an unprepared or culled level costs no wave work and no heap copy.
  // The matrices are already pushed and must be popped here too.
  const int mask = mesh3d_IsPrepared(level) ? mesh3d_GetClipMask(&level->bounds, 15) : -1;
  if (mask == -1)
  {
    mstack_PopN(pushed);
    return;
  }
  puddle_AnimateTexCoords(p, level);
  // The step comes first in the condition, so the counter runs even for a level without materials.
  if (puddle_StepFrame(p) && level->materialCount != 0 && level->materials && p->textures)
    level->materials[0].texture = p->textures.get()[p->frame].get();
  {
    // The braces end the lighting object's life before the coordinates and matrices are put back.
    WorldObLighting lit(ob);
    mesh3d_DrawMeshCulled(level, mask, nullptr);
  }
  puddle_RestoreTexCoords(level);
  mstack_PopN(pushed);
}

void puddle_GetHeight(Puddle* p, float point[3])
{
  const WorldOb* ob = p->object.get();
  const auto* mesh = static_cast<const Mesh*>(ob->mesh.get());
  // The generator is shared, so this puddle's wave must be selected and updated before a height is
  // read.
  wavegen_SetCurrent(p->wave.get());
  wavegen_Update(WaveType(p));
  const float middle = mesh ? 0.5f * (mesh->bounds.corners[0][1] + mesh->bounds.corners[7][1]) : 0;
  point[1] =
      ob->orient.pos[1] + middle + wavegen_GetHeight(WaveType(p), point[0], point[2], Intensity(p));
}

Puddle* puddle_FindAtPoint(float point[3], const TwsRecord* membership)
{
  for (void* n = list_First(&membership->links); n != nullptr; n = list_Next(&membership->links, n))
  {
    Sector* s = static_cast<TwsLink*>(n)->sector.get();
    if (!s || !s->cache)
      continue;
    List* puddles = &s->cache->lists[SECTOR_LIST_PUDDLES];
    for (void* k = list_First(puddles); k != nullptr; k = list_Next(puddles, k))
    {
      Puddle* p = static_cast<PuddleLink*>(k)->puddle.get();
      const WorldOb* ob = p->object.get();
      const auto* mesh = static_cast<const Mesh*>(ob->mesh.get());
      if (!mesh || mesh->bounds.cornerCount != 8)
        continue;
      float d2 = 0.0f;
      for (int i = 0; i < 3; ++i)
      {
        const float d = point[i] - (ob->localSphere[i] + ob->orient.pos[i]);
        d2 += d * d;
      }
      const float r = ob->localSphere[3];
      // The sphere test weeds out distant puddles before the costlier transform. Written as a
      // negation, it also rejects a distance that is not a number.
      if (!(d2 < r * r))
        continue;
      float local[3];
      orient_WorldToLocalScaled(local, point, &ob->orient,
                                ob->scale != 0.0f ? 1.0f / ob->scale : 1.0f);
      const auto& c = mesh->bounds.corners;
      // Corners 0 and 1 span local x, corners 0 and 4 local z. Local y is not tested, so a point
      // above or below the water counts while it is inside the sphere.
      if (local[0] > c[0][0] && local[0] < c[1][0] && local[2] > c[0][2] && local[2] < c[4][2])
      {
        puddle_GetHeight(p, point);
        return p;
      }
    }
  }
  return nullptr;
}
