// waterspray.cpp -- spray emitters, their groups and the particle pool.
#include "boat/sim/waterspray.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/water.h"

namespace
{
const float kSpacing[2] = {5.0f, 2.5f};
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
int s_farthest = -1;
void* s_texture;

void Perp(float* out, const float* a, const float* b)
{
  const float dx = b[0] - a[0], dz = b[2] - a[2];
  const float l = std::sqrt(dz * dz + dx * dx);
  out[0] = l > 0.0f ? dz / l : 0.0f;
  out[1] = 0.0f;
  out[2] = l > 0.0f ? -dx / l : 0.0f;
}

void RecomputeFarthest()
{
  s_farthest = -1;
  for (uint32_t i = 0; i < s_live; ++i)
    if (!(s_pool[i].visFlags & 2) &&
        (s_farthest < 0 || s_pool[i].distance > s_pool[s_farthest].distance))
      s_farthest = static_cast<int>(i);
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
  s_texture = nullptr;
  return 1;
}

uint32_t waterspray_Init(uint32_t count)
{
  const uint32_t n = count ? count : WATERSPRAY_DEFAULT_POOL;
  const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(SprayParticle);
  s_live = 0;
  s_farthest = -1;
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
    while (next <= len)
    {
      if (e->pointCount >= WATERSPRAY_POINTS)
      {
        std::printf("WARNING: Out of water spray emitters.\n");
        i = n;
        break;
      }
      const float f = len > 0.0f ? next / len : 0.0f;
      float* p = e->points[e->pointCount++];
      for (int k = 0; k < 3; ++k)
      {
        p[k] = pts[i][k] + d[k] * f;
        p[3 + k] = normals[i][k] + (normals[i + 1][k] - normals[i][k]) * f;
      }
      next += spacing;
    }
    next -= len;
  }
  e->phase = 2;
  e->countdown = 2;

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
      if (e.group && e.group->count > 0)
        --e.group->count;
      e = SprayEmitter{};
    }
}

void waterspray_Reset()
{
  for (SprayEmitter& e : s_emitters)
    e = SprayEmitter{};
  for (SprayGroup& g : s_groups)
    g = SprayGroup{};
  s_pool = nullptr;
  s_capacity = s_live = 0;
  s_farthest = -1;
}

SprayParticle* waterspray_TakeParticle(float d, uint32_t visFlags)
{
  if (!s_pool || s_capacity == 0)
    return nullptr;
  if (s_live < s_capacity)
  {
    SprayParticle* p = &s_pool[s_live];
    *p = SprayParticle{};
    p->distance = d;
    p->visFlags = visFlags;
    if (!(visFlags & 2) && (s_farthest < 0 || d > s_pool[s_farthest].distance))
      s_farthest = static_cast<int>(s_live);
    ++s_live;
    return p;
  }
  SprayParticle* reuse = nullptr;
  for (uint32_t i = 0; i < s_live && !reuse; ++i)
    if (!(s_pool[i].visFlags & 2) && s_pool[i].notDrawn)
      reuse = &s_pool[i];
  if (!reuse && s_farthest >= 0 && s_pool[s_farthest].distance > d)
    reuse = &s_pool[s_farthest];
  if (!reuse)
    return nullptr;
  *reuse = SprayParticle{};
  reuse->distance = d;
  reuse->visFlags = visFlags;
  RecomputeFarthest();
  return reuse;
}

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
    const float* t = s.p[1] <= s.q[1] ? s.q : s.p;
    s.sector = sector_Find(s.sector, t[0], t[2]);
    const bool dead = !s.sector || (t[1] < water_GetHeight(s.sector, t[0], t[2]) &&
                                    s.vp[1] < 0.0f && s.vq[1] < 0.0f);
    if (dead)
    {
      --s_live;
      if (i != s_live)
        s_pool[i] = s_pool[s_live];
      continue;
    }
    ++i;
  }
  RecomputeFarthest();
}

SprayEmitter* waterspray_Emitter(int index)
{
  return index >= 0 && index < WATERSPRAY_EMITTERS ? &s_emitters[index] : nullptr;
}
SprayParticle* waterspray_Particle(int index)
{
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
