// waterspray.cpp -- spray emitters, their groups and the particle pool.
#include "boat/sim/waterspray.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/mtx3.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/camera.h"
#include "boat/sim/water.h"

namespace
{
// Throws ribbon-like spray from outlines attached to world objects and moves it until it falls
// back into the water. waterspray_AddEmitter spreads points with normals along an outline; each
// update first advances the particle pool, then runs the emitters, which compare every point's
// place with the previous run and release particles where it lies under water and moves fast
// enough. Emitters of one owner share a group that holds the tilt of the water surface.
// waterspray_Init must supply the pool and waterspray_SetEye a viewpoint before anything is
// released.
const float kSpacing[2] = {5.0f, 2.5f};
// Added to both edges' vertical speed at every update, per emitter kind.
const float kGravity[2] = {-0.1f, -0.025f};
constexpr float kDamping = 0.95f;

const uint32_t kNoFlags = 0;
const float kNoOffset = 0.0f;
const float kUnitScale = 1.0f;

SprayEmitter s_emitters[WATERSPRAY_EMITTERS];
SprayGroup s_groups[WATERSPRAY_EMITTERS];
SprayParticle* s_pool;
uint32_t s_capacity;
uint32_t s_live;
// Index of the most distant particle that may be replaced, or -1 when there is none.
int s_farthest = -1;
void* s_texture;
// The search for a slot in a full pool runs for every release: a copy of each live particle's
// distance and keep flag side by side (pools up to kKeyed), and the first index that may hold a
// not-drawn particle. Both are rebuilt after anyone was handed a particle to change.
constexpr uint32_t kKeyed = 1024;
float s_keys[kKeyed];
uint8_t s_kept[kKeyed];
uint32_t s_notDrawnFrom = 0;
bool s_stale = true;
float s_eye[3];
bool s_haveEye = false;

// Unit ground-plane normal of the segment from a to b: a segment along +z gives (1,0,0). Points
// with the same x and z give a zero normal.
void Perp(float* out, const float* a, const float* b)
{
  const float dx = b[0] - a[0], dz = b[2] - a[2];
  const float l = std::sqrt(dz * dz + dx * dx);
  out[0] = l > 0.0f ? dz / l : 0.0f;
  out[1] = 0.0f;
  out[2] = l > 0.0f ? -dx / l : 0.0f;
}

void SetKey(uint32_t i)
{
  // Larger pools would overrun the two arrays, so they are searched directly in RecomputeFarthest.
  if (s_capacity <= kKeyed)
  {
    s_keys[i] = s_pool[i].distance;
    s_kept[i] = (s_pool[i].visFlags & 2) ? 1 : 0;
  }
}

void Refresh()
{
  if (!s_stale)
    return;
  s_stale = false;
  s_notDrawnFrom = 0;
  for (uint32_t i = 0; i < s_live; ++i)
    SetKey(i);
}

// Passes over particles with flag 2, which must not be replaced. On equal distances the lowest
// index wins.
void RecomputeFarthest()
{
  Refresh();
  int f = -1;
  if (s_capacity <= kKeyed)
  {
    for (uint32_t i = 0; i < s_live; ++i)
      if (!s_kept[i] && (f < 0 || s_keys[i] > s_keys[f]))
        f = static_cast<int>(i);
  }
  else
    for (uint32_t i = 0; i < s_live; ++i)
      if (!(s_pool[i].visFlags & 2) && (f < 0 || s_pool[i].distance > s_pool[f].distance))
        f = static_cast<int>(i);
  s_farthest = f;
}
} // namespace

int waterspray_Startup()
{
  for (SprayEmitter& e : s_emitters)
    e = SprayEmitter{};
  for (SprayGroup& g : s_groups)
    g = SprayGroup{};
  s_pool = nullptr;
  s_capacity = s_live = 0;
  s_farthest = -1;
  s_stale = true;
  s_texture = nullptr;
  s_haveEye = false;
  return 1;
}

// Returns the bytes taken, or 0 on failure. Earlier particles are forgotten, and a count of 0 asks
// for the default size.
uint32_t waterspray_Init(uint32_t count)
{
  const uint32_t n = count ? count : WATERSPRAY_DEFAULT_POOL;
  // Computed in 64 bits so that a huge count cannot wrap to a small size and pass the free-memory
  // test.
  const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(SprayParticle);
  s_live = 0;
  s_farthest = -1;
  s_stale = true;
  // Without the memory the capacity goes to 0 with the pool, so no release writes anywhere.
  if (bytes > levelheap_BytesFree())
  {
    s_pool = nullptr;
    s_capacity = 0;
    return 0;
  }
  s_pool = static_cast<SprayParticle*>(levelheap_Alloc(static_cast<uint32_t>(bytes), 1));
  if (!s_pool)
  {
    s_capacity = 0;
    return 0;
  }
  s_capacity = n;
  std::printf("Allocated %i bytes for waterspray system.\n", static_cast<int>(bytes));
  return static_cast<uint32_t>(bytes);
}

void waterspray_SetTexture(void* texture)
{
  s_texture = texture;
}

// Keeps the flag, height and scale pointers rather than their values, so what they point to must
// outlive the emitter. The owner's scale, by contrast, is applied once, to the outline here.
SprayEmitter* waterspray_AddEmitter(int kind, const uint32_t* visFlags, WorldOb* owner, int count,
                                    const float* points, const float* heightOffset,
                                    const float* scale)
{
  if (count < 2 || !points)
    return nullptr;
  SprayEmitter* e = nullptr;
  for (SprayEmitter& slot : s_emitters)
    if (!slot.inUse)
    {
      e = &slot;
      break;
    }
  if (!e)
    return nullptr;
  *e = SprayEmitter{};
  e->inUse = 1;
  e->kind = kind & 1;
  e->owner = owner;
  e->visFlags = visFlags ? visFlags : &kNoFlags;
  e->heightOffset = heightOffset ? heightOffset : &kNoOffset;
  e->scale = scale ? scale : &kUnitScale;
  const float s = owner ? owner->scale : 1.0f;

  // Outline points scaled; the normals at its points.
  float pts[64][3];
  // Points past the 64th are ignored, which keeps the local arrays in bounds.
  const int n = count < 64 ? count : 64;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k)
      pts[i][k] = points[3 * i + k] * s;
  float normals[64][3];
  for (int i = 0; i < n; ++i)
  {
    float a[3], b[3];
    if (i == 0)
      Perp(normals[0], pts[0], pts[1]);
    else if (i == n - 1)
      Perp(normals[i], pts[i - 1], pts[i]);
    else
    {
      Perp(a, pts[i - 1], pts[i]);
      Perp(b, pts[i], pts[i + 1]);
      // An inner point gets the normalised sum of its two segments' normals; if they cancel out,
      // it stays zero.
      const float mx = a[0] + b[0], mz = a[2] + b[2];
      const float l = std::sqrt(mx * mx + mz * mz);
      normals[i][0] = l > 0.0f ? mx / l : 0.0f;
      normals[i][1] = 0.0f;
      normals[i][2] = l > 0.0f ? mz / l : 0.0f;
    }
  }
  const float spacing = kSpacing[e->kind];
  float next = 0.0f; // arc length of the next emission point from the segment's start
  for (int i = 0; i + 1 < n; ++i)
  {
    const float d[3] = {pts[i + 1][0] - pts[i][0], pts[i + 1][1] - pts[i][1],
                        pts[i + 1][2] - pts[i][2]};
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The remainder carries over corners, so the spacing stays even along the outline. With a
    // spacing of 5 and segments of 12 and 6, points fall at 0, 5 and 10, then at 3 on the second
    // segment.
    while (next <= len)
    {
      if (e->pointCount >= WATERSPRAY_POINTS)
      {
        std::printf("WARNING: Out of water spray emitters.\n");
        // Ends the outer loop too once the point table is full.
        i = n;
        break;
      }
      const float f = len > 0.0f ? next / len : 0.0f;
      float* p = e->points[e->pointCount++];
      for (int k = 0; k < 3; ++k)
      {
        p[k] = pts[i][k] + d[k] * f;
        // The blended normal is not unit length; Release normalises it after turning it to world
        // space.
        p[3 + k] = normals[i][k] + (normals[i + 1][k] - normals[i][k]) * f;
      }
      next += spacing;
    }
    next -= len;
  }
  // Phase 2 means no earlier positions are stored; 0 and 1 name the position buffer to be written
  // next.
  e->phase = 2;
  e->countdown = 2;

  // Joining the owner's existing group lets the surface tilt be worked out once for all its
  // emitters.
  for (SprayEmitter& other : s_emitters)
    if (&other != e && other.inUse && other.owner == owner && other.group)
    {
      e->group = other.group;
      ++e->group->count;
      return e;
    }
  for (SprayGroup& g : s_groups)
    if (g.count == 0)
    {
      g = SprayGroup{};
      g.count = 1;
      // Last frame's number, so the first release computes the tilt instead of trusting the empty
      // one.
      g.tiltFrame = gameloop_FrameCounter - 1;
      e->group = &g;
      break;
    }
  return e;
}

void waterspray_RemoveForObject(WorldOb* owner)
{
  for (SprayEmitter& e : s_emitters)
    if (e.inUse && e.owner == owner)
    {
      // A group whose count falls to 0 is free for waterspray_AddEmitter to reuse.
      if (e.group && e.group->count > 0)
        --e.group->count;
      e = SprayEmitter{};
    }
}

// Unlike waterspray_Startup this keeps the texture and the eye. The pool is dropped as well, so
// waterspray_Init has to run again before any spray appears.
void waterspray_Reset()
{
  for (SprayEmitter& e : s_emitters)
    e = SprayEmitter{};
  for (SprayGroup& g : s_groups)
    g = SprayGroup{};
  s_pool = nullptr;
  s_capacity = s_live = 0;
  s_farthest = -1;
  s_stale = true;
}

// Takes a free slot first, then a particle marked as not drawn, then the farthest one if it is
// farther than d, and otherwise returns null. d is a squared distance, and particles with flag 2
// are not replaced. The caller gets a cleared particle with just its distance and flags set.
SprayParticle* waterspray_TakeParticle(float d, uint32_t visFlags)
{
  if (!s_pool || s_capacity == 0)
    return nullptr;
  Refresh();
  if (s_live < s_capacity)
  {
    SprayParticle* p = &s_pool[s_live];
    *p = SprayParticle{};
    p->distance = d;
    p->visFlags = visFlags;
    SetKey(s_live);
    // Appending can only raise the maximum, so one comparison replaces a full search.
    if (!(visFlags & 2) && (s_farthest < 0 || d > s_pool[s_farthest].distance))
      s_farthest = static_cast<int>(s_live);
    ++s_live;
    return p;
  }
  SprayParticle* reuse = nullptr;
  uint32_t i = s_notDrawnFrom;
  for (; i < s_live; ++i)
    if (!(s_pool[i].visFlags & 2) && s_pool[i].notDrawn)
    {
      reuse = &s_pool[i];
      break;
    }
  // The next search starts here, as the slots before it were found unsuitable.
  s_notDrawnFrom = i;
  if (!reuse && s_farthest >= 0 && s_pool[s_farthest].distance > d)
    reuse = &s_pool[s_farthest];
  if (!reuse)
    return nullptr;
  *reuse = SprayParticle{};
  reuse->distance = d;
  reuse->visFlags = visFlags;
  SetKey(static_cast<uint32_t>(reuse - s_pool));
  // The replaced particle may have been the farthest, so the index has to be found again.
  RecomputeFarthest();
  return reuse;
}

// Moves both edges of each particle, then slows them and adds gravity. A particle ends when its
// sector is lost or when its higher edge is under water with both edges falling.
void waterspray_UpdateParticles()
{
  uint32_t i = 0;
  while (i < s_live)
  {
    SprayParticle& s = s_pool[i];
    const int k = s.kind & 1;
    for (int c = 0; c < 3; ++c)
    {
      s.p[c] += s.vp[c];
      s.q[c] += s.vq[c];
      s.vp[c] *= kDamping;
      s.vq[c] *= kDamping;
    }
    s.vp[1] += kGravity[k];
    s.vq[1] += kGravity[k];
    s.width += s.growth;
    // The higher edge decides, so a ribbon stays while part of it is still above the surface.
    const float* t = s.p[1] <= s.q[1] ? s.q : s.p;
    s.sector = sector_Find(s.sector, t[0], t[2]);
    const bool dead = !s.sector || (t[1] < water_GetHeight(s.sector, t[0], t[2]) &&
                                    s.vp[1] < 0.0f && s.vq[1] < 0.0f);
    if (dead)
    {
      --s_live;
      if (i != s_live)
      {
        // The last particle fills the hole and i stays put, so the moved one is updated in this
        // same pass. The search start drops back because that particle may be marked as not drawn.
        s_pool[i] = s_pool[s_live];
        SetKey(i);
        s_notDrawnFrom = i < s_notDrawnFrom ? i : s_notDrawnFrom;
      }
      continue;
    }
    ++i;
  }
  // Removals have shifted indices, so s_farthest is not valid until this runs.
  RecomputeFarthest();
}

namespace
{
// The emitter's local point i as it is placed: kind 0 scaled across and lifted by its height
// offset, kind 1 as stored.
void LocalPoint(const SprayEmitter& e, int i, float* out)
{
  const float* p = e.points[i];
  if (e.kind == 0)
  {
    // Read through the pointers at every run, so changes by their owner take effect at once.
    const float s = *e.scale;
    out[0] = p[0] * s;
    out[1] = p[1] + *e.heightOffset;
    out[2] = p[2] * s;
  }
  else
  {
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
  }
}

// Local to world through an Orient (its rotation's rows are the local axes).
void ToWorld(const Orient& o, const float* p, float* out)
{
  const float* R = o.rot;
  for (int k = 0; k < 3; ++k)
    out[k] = R[k] * p[0] + R[3 + k] * p[1] + R[6 + k] * p[2] + o.pos[k];
}

bool InList(const Sector* list, const Sector* s)
{
  const uint32_t* v = list->visible.get();
  if (!v)
    return false;
  for (uint32_t i = 0; i < list->visibleCount; ++i)
    if (sector_ListEntry(v[i]) == s)
      return true;
  return false;
}

// An emitter works while it and its object are enabled, the object is near or in the water, and
// its sector is on the camera sector's visible list. Without a camera sector the last test is
// skipped.
bool Active(const SprayEmitter& e, const WorldOb* o)
{
  if (!o || (*e.visFlags & 1) || (o->flags & 3))
    return false;
  const Sector* s = o->tws.sector.get();
  if (!s)
    return false;
  const float h = water_GetHeight(s, o->orient.pos[0], o->orient.pos[2]);
  // Unknown radius comparisons (NaN) count as out of the water.
  if (!(o->orient.pos[1] - h <= o->sphere[3] * o->scale))
    return false;
  // The camera's sector lists the sectors whose spray is worth making.
  const Sector* camera = camera_State.cameraSector;
  return !camera || InList(camera, s);
}

// The rotation (rows the tilted axes) whose up axis is the surface normal n, by the shortest
// turn from the vertical.
bool Tilt(const float* n, float* t)
{
  const float c = n[1];
  // A normal pointing straight down has no single shortest turn, and the division below would blow
  // up.
  if (!(1.0f + c > 1e-6f))
    return false;
  const float f = 1.0f / (1.0f + c);
  // R = I + [v]x + [v]x^2 / (1 + c) with v = up x n = (nz, 0, -nx); t holds its transpose.
  const float nx = n[0], nz = n[2];
  // clang-format off
  const float R[9] = {1.0f - nx * nx * f, nx,  -nx * nz * f,
                      -nx,                c,   -nz,
                      -nx * nz * f,       nz,  1.0f - nz * nz * f};
  // clang-format on
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col)
      t[3 * r + col] = R[3 * col + r];
  return true;
}

// Throws one particle from point i if it moved enough along its normal since the previous run.
// Both position buffers must be filled, which waterspray_RunEmitter ensures.
void Release(const SprayEmitter& e, WorldOb* o, int i, const float* w, float h, int phase)
{
  if (!s_haveEye)
    return;
  const float* R = o->orient.rot;
  const float* ln = e.points[i] + 3;
  float nx = R[0] * ln[0] + R[3] * ln[1] + R[6] * ln[2];
  float nz = R[2] * ln[0] + R[5] * ln[1] + R[8] * ln[2];
  const float nl = std::sqrt(nx * nx + nz * nz);
  if (nl > 0.0f)
  {
    nx /= nl;
    nz /= nl;
  }
  else
  {
    nx = 1.0f;
    nz = 0.0f;
  }
  const float dx = e.positions[phase][i][0] - e.positions[phase ^ 1][i][0];
  const float dz = e.positions[phase][i][1] - e.positions[phase ^ 1][i][1];
  // Movement along the outward normal: kind 0 needs more than 0.2 outwards, kind 1 more than 0.5
  // inwards.
  const float s = dx * nx + dz * nz;
  const float depth = h - w[1] < 10.0f ? h - w[1] : 10.0f;
  float k, alpha = 0.0f, lift, rise;
  if (e.kind == 0)
  {
    if (!(s > 0.2f))
      return;
    k = math_Clamp(0.5f * s, 0.0f, 1.0f);
    // k is at most 1 here, so alpha runs from 0.1 to about 0.21; a movement of 1 gives k = 0.5 and
    // about 0.15.
    alpha = 0.1f * (1.0f - k / 6.0f) + 0.75f * (k / 6.0f);
    lift = 2.0f;
    rise = 0.075f;
  }
  else
  {
    if (!(s < -0.5f))
      return;
    k = math_Clamp(-0.1342775f * s, 0.0f, 6.0f);
    lift = 1.0f;
    rise = 0.15f;
  }
  const float ex = w[0] - s_eye[0], ez = w[2] - s_eye[2];
  SprayParticle* p = waterspray_TakeParticle(ex * ex + ez * ez, *e.visFlags);
  if (!p)
    return;
  p->kind = e.kind;
  p->alpha = alpha;
  p->q[0] = w[0];
  p->q[1] = h + lift;
  p->q[2] = w[2];
  p->vq[0] = nx * k + dx;
  // Deeper points throw higher, up to the depth cap of 10: kind 0 with k = 0.5 at depth 4 starts
  // at 0.15.
  p->vq[1] = rise * depth * k;
  p->vq[2] = nz * k + dz;
  for (int c = 0; c < 3; ++c)
  {
    // The p edge starts one step ahead and 20% faster, so the ribbon stretches as it flies.
    p->p[c] = p->q[c] + p->vq[c];
    p->vp[c] = 1.2f * p->vq[c];
  }
  p->vp[1] += 0.5f * k * kGravity[e.kind & 1];
  p->width = 3.0f;
  p->growth = 0.1f;
  // Turns both velocities from the vertical onto the water's slope; the starting positions are
  // left as they are.
  if (e.group && e.group->tilted)
  {
    float v[3];
    mtx3_MulVecTransposed(v, e.group->tilt, p->vp);
    std::memcpy(p->vp, v, sizeof(v));
    mtx3_MulVecTransposed(v, e.group->tilt, p->vq);
    std::memcpy(p->vq, v, sizeof(v));
  }
  p->sector = sector_Find(o->tws.sector.get(), p->p[0], p->p[2]);
  p->owner = o;
}
} // namespace

void waterspray_RunEmitter(SprayEmitter* emitter)
{
  SprayEmitter& e = *emitter;
  WorldOb* o = e.owner;
  if (!Active(e, o))
  {
    // Discards the stored positions, or the first run after a break would measure the whole
    // distance travelled meanwhile as one movement.
    e.phase = 2;
    return;
  }
  const int phase = e.phase == 2 ? 0 : e.phase;
  for (int i = 0; i < e.pointCount; ++i)
  {
    float l[3], w[3];
    LocalPoint(e, i, l);
    ToWorld(o->orient, l, w);
    e.positions[phase][i][0] = w[0];
    e.positions[phase][i][1] = w[2];
  }
  if (e.phase == 2)
  {
    e.phase = 1;
    return;
  }
  // Positions are stored at every run but spray is released at every second one. From a fresh
  // start the first run fills buffer 0, the second buffer 1, and the third refills 0 and releases
  // against 1.
  if (--e.countdown != 0)
  {
    e.phase ^= 1;
    return;
  }
  e.countdown = 2;
  Sector* s = o->tws.sector.get();
  // The first emitter of the group to release in a frame computes the tilt. Flat water clears the
  // flag, so Release skips the rotation.
  if (SprayGroup* g = e.group; g && g->tiltFrame != gameloop_FrameCounter)
  {
    g->tiltFrame = gameloop_FrameCounter;
    float n[3];
    sector_GetSurfaceNormal(n, s, o->orient.pos[0], o->orient.pos[2]);
    g->tilted = (n[0] != 0.0f || n[1] != 1.0f || n[2] != 0.0f) && Tilt(n, g->tilt) ? 1 : 0;
  }
  for (int i = 0; i < e.pointCount; ++i)
  {
    float l[3], w[3];
    LocalPoint(e, i, l);
    ToWorld(o->orient, l, w);
    const float h = water_GetHeight(s, w[0], w[2]);
    if (w[1] < h)
      Release(e, o, i, w, h, phase);
  }
  e.phase ^= 1;
}

// Particles move before emitters run, so new spray stays where it was released until the next
// update.
void waterspray_Update()
{
  waterspray_UpdateParticles();
  for (SprayEmitter& e : s_emitters)
    if (e.inUse)
      waterspray_RunEmitter(&e);
}

const float* waterspray_Eye()
{
  return s_haveEye ? s_eye : nullptr;
}

// Copies the position; passing null stops further releases while existing particles keep moving.
void waterspray_SetEye(const float* eye)
{
  s_haveEye = eye != nullptr;
  if (eye)
    std::memcpy(s_eye, eye, sizeof(s_eye));
}

void* waterspray_Texture()
{
  return s_texture;
}

SprayEmitter* waterspray_Emitter(int index)
{
  return index >= 0 && index < WATERSPRAY_EMITTERS ? &s_emitters[index] : nullptr;
}
// The pointer holds until the next update or release, since either may put another particle in the
// slot.
SprayParticle* waterspray_Particle(int index)
{
  // The caller may change it.
  s_stale = true;
  return index >= 0 && static_cast<uint32_t>(index) < s_live ? &s_pool[index] : nullptr;
}
uint32_t waterspray_Capacity()
{
  return s_capacity;
}
uint32_t waterspray_Live()
{
  return s_live;
}
int waterspray_Farthest()
{
  return s_farthest;
}
