// particle.cpp -- emitters, groups, particles, the two-ended pool and their drawing.
#include "boat/engine/particle.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/ps2draw.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sector.h"
#include "boat/engine/tmu.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"
#include "console/base/fuzz_mark.h"

using console::ee::AddrOf;
using console::ee::HostPtr;

// Runs two separate particle systems that share the sector lookup and the drawing state. In the
// first, an emitter owns one group per sector its particles are in, and each group also hangs in
// that sector's list, so drawing can go sector by sector. The second is a pool of loose records
// filled from both ends, each with its own update and draw callbacks. Particles found outside the
// sectors are dropped. particle_Reset must run before anything is created, since it builds the
// free lists and the pool bounds.
int32_t particle_LowCount;
int32_t particle_HighTop;
int32_t particle_FreeCount;
// Live records fill slots 0 to particle_LowCount - 1 and particle_HighTop + 1 to the last slot;
// the gap between them is free and its size is particle_FreeCount.
PoolParticle particle_Pool[PARTICLE_POOL];
uint32_t particle_EmitsDropped;
uint32_t particle_AllocsDropped;
Xform particle_Xform;

namespace
{
Emitter s_emitters[PARTICLE_EMITTERS];
EmitterGroup s_groups[PARTICLE_GROUPS];
Particle s_particles[PARTICLE_PARTICLES];
List s_freeEmitters, s_activeEmitters, s_freeGroups, s_freeParticles;
// The frame of the last "no free group" warning: one a frame at most.
uint32_t s_groupWarnFrame;
// Needed beside the frame number, which starts at 0 and would otherwise suppress a warning on
// frame 0.
bool s_groupWarned;

// Offsets that tell the list code where the link sits in a record. A group has two links because
// it is in its emitter's list and its sector's list at once; the free list reuses the emitter
// link.
constexpr uint32_t EMITTER_LINK = offsetof(Emitter, link);
constexpr uint32_t GROUP_SECTOR_LINK = offsetof(EmitterGroup, sectorLink);
constexpr uint32_t GROUP_EMITTER_LINK = offsetof(EmitterGroup, emitterLink);
constexpr uint32_t PARTICLE_LINK = offsetof(Particle, link);
static_assert(GROUP_SECTOR_LINK == 28);

// Texture extents by aspect-ratio code 0..6 (8:1 .. 1:8).
constexpr float kExtentU[7] = {256, 256, 256, 256, 128, 64, 32};
constexpr float kExtentV[7] = {32, 64, 128, 256, 256, 256, 256};

SectorCache* CacheOf(const Sector* s)
{
  return &sector_Caches[sector_Index(s)];
}

EmitterGroup* GroupFor(Emitter* e, Sector* s)
{
  // Callers search here before they call NewGroup, which keeps an emitter to one group per sector.
  for (auto* g = static_cast<EmitterGroup*>(list_First(&e->groups)); g;
       g = static_cast<EmitterGroup*>(list_Next(&e->groups, g)))
    if (g->sector.get() == s)
      return g;
  return nullptr;
}

// A new group of the emitter in the sector; with all groups in use the caller's particle is
// dropped, with one warning a frame.
EmitterGroup* NewGroup(Emitter* e, Sector* s)
{
  auto* g = static_cast<EmitterGroup*>(list_RemoveTail(&s_freeGroups));
  if (!g)
  {
    if (!s_groupWarned || s_groupWarnFrame != gameloop_FrameCounter)
    {
      std::printf("WARNING: all %d particle groups in use; particle dropped.\n", PARTICLE_GROUPS);
      s_groupWarned = true;
      s_groupWarnFrame = gameloop_FrameCounter;
    }
    return nullptr;
  }
  list_AddTail(&e->groups, g);
  list_AddTail(&CacheOf(s)->particles, g);
  g->flags = 0;
  g->sector = s;
  g->emitter = e;
  list_Init(&g->particles, PARTICLE_LINK);
  return g;
}

void ReleaseGroup(Emitter* e, EmitterGroup* g)
{
  // The group must already be empty, as its particles are not given back here. It has to leave the
  // emitter's list before it joins the free list, since both use the same link, and its sector
  // must still be set to find the other list.
  list_Remove(&e->groups, g);
  list_Remove(&CacheOf(g->sector.get())->particles, g);
  list_AddTail(&s_freeGroups, g);
}

void FreeParticle(EmitterGroup* g, Particle* p)
{
  list_Remove(&g->particles, p);
  list_AddTail(&s_freeParticles, p);
}

void Refile(Emitter* e, EmitterGroup* g)
{
  Sector* here = g->sector.get();
  for (auto* p = static_cast<Particle*>(list_First(&g->particles)); p;)
  {
    // Fetched first because the particle may be relinked into another list below.
    auto* next = static_cast<Particle*>(list_Next(&g->particles, p));
    if (p->flags & PARTICLE_DEAD)
      FreeParticle(g, p);
    else
    {
      // The search starts from the group's own sector and uses only x and z, so height never moves
      // a particle to another group.
      Sector* s = sector_Find(here, p->x, p->z);
      if (!s)
        FreeParticle(g, p);
      else if (s != here)
      {
        EmitterGroup* to = GroupFor(e, s);
        // The mark makes particle_UpdateEmitters pass over the group on its next visit, as the
        // particles in it have just been filed.
        if (!to && (to = NewGroup(e, s)))
          to->flags |= GROUP_NEW;
        list_Remove(&g->particles, p);
        if (to)
          list_AddTail(&to->particles, p);
        else
          list_AddTail(&s_freeParticles, p);
      }
    }
    p = next;
  }
}

FUZZ_NO_HOOKS void Cross(float* out, const float* a, const float* b)
{
  // Written one component at a time from the inputs, so out must not be a or b.
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

FUZZ_NO_HOOKS float Dot(const float* n, const QuadVertex& v)
{
  return n[0] * v.x + n[1] * v.y + n[2] * v.z;
}

float Snap(float a)
{
  // Rounds to sixteenths of a pixel: 10.3 gives 164.8 + 0.5 = 165.3, cut to 165, hence 10.3125.
  return std::trunc(0.5f + 16.0f * a) / 16.0f;
}

void DrawTriangle(const QuadVertex& a, const QuadVertex& b, const QuadVertex& c)
{
  ScreenVertex v[3];
  particle_Project(&v[0], a);
  particle_Project(&v[1], b);
  particle_Project(&v[2], c);
  ps2draw_Particles(v);
}

// Pool release: each end kept packed by moving its edge record into the hole.
void Release(int32_t i)
{
  // The index alone tells which end the record belongs to. With particle_LowCount 5, releasing
  // slot 2 copies slot 4 into it and leaves 4 records; with particle_HighTop 100, releasing slot
  // 105 copies slot 101 into it and the top becomes 101. A pointer from particle_Alloc may
  // therefore name a different particle after any release.
  if (i < particle_LowCount)
  {
    if (particle_LowCount < 2)
      particle_LowCount = 0;
    else
    {
      if (i != particle_LowCount - 1)
        particle_Pool[i] = particle_Pool[particle_LowCount - 1];
      --particle_LowCount;
    }
  }
  else
  {
    if (particle_HighTop >= PARTICLE_POOL - 2)
      particle_HighTop = PARTICLE_POOL - 1;
    else
    {
      if (i != particle_HighTop + 1)
        particle_Pool[i] = particle_Pool[particle_HighTop + 1];
      ++particle_HighTop;
    }
  }
  ++particle_FreeCount;
}

void UpdatePool(int32_t i)
{
  PoolParticle& p = particle_Pool[i];
  // The flag uses up one update: the record neither moves, ages nor changes sector this time, and
  // is updated normally from the next call.
  if (p.flags & POOL_SKIP_UPDATE)
  {
    p.flags &= ~POOL_SKIP_UPDATE;
    return;
  }
  if (!p.update)
    return;
  // A non-zero answer from the callback ends the particle. p must not be used after Release, as
  // the slot may already hold another record.
  if (p.update.get()(&p))
  {
    Release(i);
    return;
  }
  Sector* s = sector_Find(p.sector.get(), p.x, p.z);
  if (!s)
  {
    Release(i);
    return;
  }
  p.sector = s;
  ++p.age;
}
} // namespace

// ---- emitters ---------------------------------------------------------------------------------

int particle_Init()
{
  particle_Reset();
  return 1;
}

void particle_Reset()
{
  // Everything live is forgotten at once, so emitter and particle pointers kept by callers are
  // stale after this.
  particle_EmitsDropped = particle_AllocsDropped = 0;
  std::memset(static_cast<void*>(s_emitters), 0, sizeof(s_emitters));
  std::memset(static_cast<void*>(s_groups), 0, sizeof(s_groups));
  std::memset(static_cast<void*>(s_particles), 0, sizeof(s_particles));
  std::memset(static_cast<void*>(particle_Pool), 0, sizeof(particle_Pool));
  for (PoolParticle& p : particle_Pool)
    p.f[4] = 1.0f;
  list_Init(&s_freeEmitters, EMITTER_LINK);
  list_Init(&s_activeEmitters, EMITTER_LINK);
  list_Init(&s_freeGroups, GROUP_EMITTER_LINK);
  list_Init(&s_freeParticles, PARTICLE_LINK);
  // Taking removes the tail, so the records go in backwards: the first taken is record 0.
  for (int i = PARTICLE_EMITTERS - 1; i >= 0; --i)
    list_AddTail(&s_freeEmitters, &s_emitters[i]);
  for (int i = PARTICLE_GROUPS - 1; i >= 0; --i)
    list_AddTail(&s_freeGroups, &s_groups[i]);
  for (int i = PARTICLE_PARTICLES - 1; i >= 0; --i)
    list_AddTail(&s_freeParticles, &s_particles[i]);
  // The sector lists still name the old groups: empty them.
  if (sector_Caches)
    for (uint32_t i = 0; i < sector_Count; ++i)
      list_Init(&sector_Caches[i].particles, GROUP_SECTOR_LINK);
  particle_LowCount = 0;
  particle_HighTop = PARTICLE_POOL - 1;
  particle_FreeCount = PARTICLE_POOL;
  xform_Identity(&particle_Xform);
  s_groupWarned = false;
}

Emitter* particle_CreateEmitter(EmitterUpdate update, GroupDraw draw, uint32_t pass, uint32_t mode,
                                const char* textureName, uint32_t lit, int centred, float width,
                                float height)
{
  // Checked before the load so that a full emitter table costs no texture load. The record is in
  // turn taken only after the load succeeds, so a failure leaves nothing to undo.
  if (!s_freeEmitters.count)
    return nullptr;
  auto* texture = static_cast<TmuTexture*>(obsys_Load(textureName));
  if (!texture)
    return nullptr;
  auto* e = static_cast<Emitter*>(list_RemoveTail(&s_freeEmitters));
  list_AddTail(&s_activeEmitters, e);
  e->flags = 0;
  e->mode = mode;
  e->pass = pass;
  e->lit = lit;
  e->texture = texture;
  e->owner = nullptr;
  e->update = update;
  e->draw = draw;
  list_Init(&e->groups, GROUP_EMITTER_LINK);
  e->depthOffset = 0.0f;
  std::memset(e->viewQuad, 0, sizeof(e->viewQuad));
  // The unsigned cast turns a negative code into a large one, so one comparison sends every code
  // outside 0..6 to 256 by 256.
  const uint32_t aspect = static_cast<uint32_t>(texture->info.aspect);
  const float U = aspect < 7 ? kExtentU[aspect] : 256.0f;
  const float V = aspect < 7 ? kExtentV[aspect] : 256.0f;
  const float w = width / 2.0f, h = height / 2.0f;
  // A height of 4 spans -2..2 when centred and 0..4 otherwise, which puts the particle's position
  // at the middle or at the bottom edge.
  const float lo = centred ? -h : 0.0f, hi = centred ? h : height;
  // Corner order is right low, right high, left low, left high; particle_DrawQuad builds its two
  // triangles on this order.
  e->templ[0] = {w, lo, 0.0f, U, 0.0f};
  e->templ[1] = {w, hi, 0.0f, U, V};
  e->templ[2] = {-w, lo, 0.0f, 0.0f, 0.0f};
  e->templ[3] = {-w, hi, 0.0f, 0.0f, V};
  return e;
}

void particle_FreeEmitter(Emitter* e)
{
  if (!e)
    return;
  for (auto* g = static_cast<EmitterGroup*>(list_First(&e->groups)); g;)
  {
    auto* next = static_cast<EmitterGroup*>(list_Next(&e->groups, g));
    // Particles go back before the group does, because ReleaseGroup leaves them alone.
    while (auto* p = list_RemoveTail(&g->particles))
      list_AddTail(&s_freeParticles, p);
    ReleaseGroup(e, g);
    g = next;
  }
  list_Remove(&s_activeEmitters, e);
  list_AddTail(&s_freeEmitters, e);
}

Particle* particle_Emit(Emitter* e, float x, float y, float z)
{
  // The first group's sector is only a starting point for the search; an emitter without groups
  // passes null.
  auto* first = static_cast<EmitterGroup*>(list_First(&e->groups));
  Sector* s = sector_Find(first ? first->sector.get() : nullptr, x, z);
  if (!s)
    return nullptr;
  // A full pool drops the new particle (counted); the effect emits again next frame, once the
  // frame's particles have aged out.
  if (!s_freeParticles.count)
  {
    ++particle_EmitsDropped;
    return nullptr;
  }
  // The group is sought only once a free particle is known to exist, so a full pool never leaves
  // an empty group behind. Running out of groups also returns null but is not counted in
  // particle_EmitsDropped.
  EmitterGroup* g = GroupFor(e, s);
  if (!g && !(g = NewGroup(e, s)))
    return nullptr;
  auto* p = static_cast<Particle*>(list_RemoveTail(&s_freeParticles));
  // Linking comes before the fill below, which therefore has to carry p->link over; clearing it
  // would break the group's list.
  list_AddTail(&g->particles, p);
  *p = Particle{0, x, y, z, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0, 1.0f, 0, 1.0f, nullptr, p->link};
  return p;
}

void particle_UpdateEmitters()
{
  if (!s_activeEmitters.count)
    return;
  // All callbacks run before any refiling, so particles they move or mark dead are sorted out in
  // the same call. The next emitter is read from e after its callback, so a callback must leave e
  // in the active list.
  for (auto* e = static_cast<Emitter*>(list_First(&s_activeEmitters)); e;
       e = static_cast<Emitter*>(list_Next(&s_activeEmitters, e)))
    if (e->update)
      e->update.get()(e);
  for (auto* e = static_cast<Emitter*>(list_First(&s_activeEmitters)); e;
       e = static_cast<Emitter*>(list_Next(&s_activeEmitters, e)))
    for (auto* g = static_cast<EmitterGroup*>(list_First(&e->groups)); g;)
    {
      // Taken before Refile and ReleaseGroup, since the release relinks the group into the free
      // list.
      auto* next = static_cast<EmitterGroup*>(list_Next(&e->groups, g));
      if (g->flags & GROUP_NEW)
        g->flags &= ~GROUP_NEW;
      else
      {
        Refile(e, g);
        if (!g->particles.count)
          ReleaseGroup(e, g);
      }
      g = next;
    }
}

void particle_DrawSectorGroups(List* groups)
{
  // One walk of the list per pass makes lower pass numbers draw first across all emitters of the
  // sector; within a pass the list order holds. An emitter whose pass is PARTICLE_PASSES or more
  // is not drawn.
  for (uint32_t pass = 0; pass < PARTICLE_PASSES; ++pass)
    for (auto* g = static_cast<EmitterGroup*>(list_First(groups)); g;
         g = static_cast<EmitterGroup*>(list_Next(groups, g)))
    {
      Emitter* e = g->emitter.get();
      if (e->pass == pass && e->draw)
        e->draw.get()(g);
    }
}

// ---- drawing ----------------------------------------------------------------------------------

void particle_PushMatrix(const Particle* p, const EmitterGroup* g)
{
  // Only the low 16 bits of the angle count, so 65536 is a whole turn and keeps the identity sine
  // and cosine.
  float s = 0.0f, c = 1.0f;
  if (p->angle & 0xFFFF)
    math_SinCos(p->angle, &s, &c);
  // The unit direction from particle to eye; the x axis stands in when there is no view or the
  // particle sits exactly at the eye.
  float d[3] = {1.0f, 0.0f, 0.0f};
  if (view_Current)
  {
    const float* eye = view_Current->invTrans;
    float t[3] = {eye[0] - p->x, eye[1] - p->y, eye[2] - p->z};
    const float len = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    if (len > 0.0f)
      for (int k = 0; k < 3; ++k)
        d[k] = t[k] / len;
  }
  float X[3], Y[3], Z[3];
  switch (g->emitter->mode)
  {
  case PARTICLE_TURN_X:
  {
    // X is fixed by the angle and Y is u x d. Y is as long as the sine of the angle between them,
    // so the quad flattens as the eye nears the X axis.
    const float u[3] = {c, -s, 0.0f};
    std::memcpy(X, u, sizeof(X));
    Cross(Y, u, d);
    Cross(Z, Y, u);
    break;
  }
  case PARTICLE_UPRIGHT:
  {
    // Y is fixed and X turns toward the eye: at angle 0 with d = (0, 0, 1), u is (0, 1, 0) and X
    // is (1, 0, 0). Seen straight along u, X shrinks to nothing.
    const float u[3] = {s, c, 0.0f};
    float ud[3];
    Cross(X, u, d);
    std::memcpy(Y, u, sizeof(Y));
    Cross(ud, u, d);
    Cross(Z, u, ud);
    break;
  }
  case PARTICLE_FACING:
  {
    // X and Y both come out across d, so the quad faces the eye from above and below as well; the
    // angle spins it by turning u.
    const float u[3] = {s, c, 0.0f};
    Cross(X, d, u);
    Cross(Y, d, X);
    std::memcpy(Z, d, sizeof(Z));
    break;
  }
  case PARTICLE_STREAK:
  {
    // The long axis follows the velocity's direction only. Speed has no effect on length, which
    // comes from scaleY, and a particle at rest lies along the x axis.
    float a[3] = {1.0f, 0.0f, 0.0f};
    const float len = std::sqrt(p->vx * p->vx + p->vy * p->vy + p->vz * p->vz);
    if (len > 0.0f)
    {
      a[0] = p->vx / len;
      a[1] = p->vy / len;
      a[2] = p->vz / len;
    }
    float ad[3];
    Cross(X, a, d);
    std::memcpy(Y, a, sizeof(Y));
    Cross(ad, a, d);
    Cross(Z, a, ad);
    break;
  }
  default:
    // Other modes ignore the eye and turn the quad within the xy plane.
    X[0] = c, X[1] = -s, X[2] = 0.0f;
    Y[0] = s, Y[1] = c, Y[2] = 0.0f;
    Z[0] = 0.0f, Z[1] = 0.0f, Z[2] = 1.0f;
    break;
  }
  Xform& xf = particle_Xform;
  for (int k = 0; k < 3; ++k)
  {
    xf.mtx[k] = X[k] * p->scaleX;
    xf.mtx[3 + k] = Y[k] * p->scaleY;
    xf.mtx[6 + k] = Z[k];
  }
  xf.trans[0] = p->x;
  xf.trans[1] = p->y;
  xf.trans[2] = p->z;
  // The inverse half: the transpose with the translation taken back through it.
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col)
      xf.invMtx[3 * col + r] = xf.mtx[3 * r + col];
  for (int r = 0; r < 3; ++r)
    xf.invTrans[r] = -(xf.invMtx[r] * p->x + xf.invMtx[3 + r] * p->y + xf.invMtx[6 + r] * p->z);
  // The particle's scales are already multiplied into the matrix, so the separate scale stays 1.
  xf.scale = xf.invScale = 1.0f;
  xf.kind = XFORM_GENERAL;
  // The matrix is still pushed on return; the caller has to pop it after drawing.
  mstack_PushGeneral(&xf);
}

FUZZ_NO_HOOKS void particle_Project(ScreenVertex* out, const QuadVertex& v)
{
  const ProjectionState& ps = gfx_Projection;
  std::memset(out, 0, sizeof(*out));
  float q = ps.nearZ / v.z;
  out->x = Snap(ps.depthScale * q * v.x - ps.screenOffsetX);
  out->y = Snap(ps.depthScale * q * v.y - ps.screenOffsetY);
  // Depth runs inversely to distance: z = 4 gives a quarter of PS2DRAW_FAR_DEPTH, and anything
  // nearer than 1 gets the full value.
  out->z = v.z < 1.0f ? PS2DRAW_FAR_DEPTH : PS2DRAW_FAR_DEPTH / v.z;
  // Clamped only now, after x and y have used the unclamped quotient, so the limit touches the
  // texture perspective and not the position.
  q = math_Clamp(q, 1.5260652e-05f, 1.0f);
  out->oow = q;
  out->oow0 = out->oow1 = q;
  out->s0 = out->s1 = v.u;
  out->t0 = out->t1 = v.v;
}

int particle_TestTriangle(const QuadVertex* a, const QuadVertex* b, const QuadVertex* c,
                          uint32_t* mask)
{
  // Starts with a bit for each of the four planes and clears those that have all three corners
  // inside. A triangle crossing only plane 2 ends with 4, and 0 means it can be drawn whole. The
  // mask is written only when the answer is 1.
  uint32_t m = 15;
  if (a->z < 0.0f && b->z < 0.0f && c->z < 0.0f)
    return 0;
  for (int k = 0; k < 4; ++k)
  {
    const float* n = gfx_Projection.frustumNormals[k];
    const int out =
        (Dot(n, *a) - 1e-8f < 0.0f) + (Dot(n, *b) - 1e-8f < 0.0f) + (Dot(n, *c) - 1e-8f < 0.0f);
    if (out == 3)
      return 0;
    if (out == 0)
      m &= ~(1u << k);
  }
  *mask = m;
  return 1;
}

void particle_ClipAndDrawTriangle(const QuadVertex* a, const QuadVertex* b, const QuadVertex* c,
                                  uint32_t mask)
{
  // Each plane adds at most one vertex: 3 + 4 fit easily in the two buffers.
  QuadVertex buf[2][12];
  int n = 3;
  buf[0][0] = *a;
  buf[0][1] = *b;
  buf[0][2] = *c;
  int cur = 0;
  for (int k = 0; k < 4 && n; ++k)
  {
    // A cleared bit means the whole triangle is inside that plane. cur flips only for planes
    // actually clipped, so buf[cur] is the latest polygon.
    if (!(mask & (1u << k)))
      continue;
    const float* nrm = gfx_Projection.frustumNormals[k];
    const QuadVertex* in = buf[cur];
    QuadVertex* out = buf[cur ^ 1];
    int m = 0;
    for (int i = 0; i < n; ++i)
    {
      const QuadVertex& p0 = in[i];
      const QuadVertex& p1 = in[(i + 1) % n];
      const float d0 = Dot(nrm, p0) - 1e-8f, d1 = Dot(nrm, p1) - 1e-8f;
      if (d0 > 0.0f)
        out[m++] = p0;
      if ((d0 > 0.0f) != (d1 > 0.0f) && d0 != d1)
      {
        // The share of the edge up to the plane: distances 3 and -1 give 0.75. Texture coordinates
        // are cut at the same share, so the picture does not shift.
        const float t = d0 / (d0 - d1);
        out[m++] = {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z),
                    p0.u + t * (p1.u - p0.u), p0.v + t * (p1.v - p0.v)};
      }
    }
    n = m;
    cur ^= 1;
  }
  // The result is drawn as a fan from corner 0: five corners give (0,1,2), (0,2,3) and (0,3,4),
  // and fewer than three give nothing.
  for (int i = 1; i + 1 < n; ++i)
    DrawTriangle(buf[cur][0], buf[cur][i], buf[cur][i + 1]);
}

namespace
{
// A colour scale times 255 to its byte: the conversion's low 8 bits, as before; a value no
// unsigned 32-bit conversion can take (a damaged effect's huge or negative alpha or
// brightness, NaN) gives 0.
uint32_t ColourByte(float scaled)
{
  // Values above 255 wrap instead of saturating: 300 gives 44.
  return scaled > -1.0f && scaled < 4294967296.0f ? static_cast<uint32_t>(scaled) & 0xFF : 0;
}
} // namespace

void particle_DrawQuad(Emitter* e, const Particle* p, int colourFromParticle)
{
  // With the flag 0 the constant colour is left as it stands, so the caller must have set it.
  if (colourFromParticle)
  {
    const uint32_t a = ColourByte(255.0f * p->alpha);
    uint32_t r, g, b;
    if (!e->lit)
      r = g = b = ColourByte(255.0f * p->brightness);
    else
    {
      const float origin[3] = {0.0f, 0.0f, 0.0f};
      const float normal[3] = {0.0f, 0.7071f, -0.7071f};
      float l[4];
      mesh3d_LightPoint(origin, normal, l, 0);
      // Moves a light value from -1..1 to 0..1 before the brightness: 0 at full brightness gives
      // 127.5, stored as 127.
      auto byte = [&](float v) { return ColourByte(255.0f * p->brightness * ((v + 1.0f) / 2.0f)); };
      r = byte(l[2]);
      g = byte(l[1]);
      b = byte(l[0]);
    }
    rstate_SetConstantColor(a << 24 | r << 16 | g << 8 | b);
  }
  // The particle's matrix must be on top of the stack by now, normally through
  // particle_PushMatrix.
  const Xform* v = mstack_ViewTop;
  for (int i = 0; i < 4; ++i)
  {
    const QuadVertex& t = e->templ[i];
    QuadVertex& o = e->viewQuad[i];
    // Template corners have z = 0, so the matrix's third axis drops out of the sums. viewQuad is
    // overwritten for each particle drawn.
    o.x = v->mtx[0] * t.x + v->mtx[3] * t.y + v->trans[0];
    o.y = v->mtx[1] * t.x + v->mtx[4] * t.y + v->trans[1];
    o.z = v->mtx[2] * t.x + v->mtx[5] * t.y + v->trans[2] + e->depthOffset;
    o.u = t.u;
    o.v = t.v;
  }
  const QuadVertex* q = e->viewQuad;
  const QuadVertex* tris[2][3] = {{&q[0], &q[1], &q[2]}, {&q[1], &q[2], &q[3]}};
  for (auto& t : tris)
  {
    uint32_t mask = 0;
    if (!particle_TestTriangle(t[0], t[1], t[2], &mask))
      continue;
    if (!mask)
      DrawTriangle(*t[0], *t[1], *t[2]);
    else
      particle_ClipAndDrawTriangle(t[0], t[1], t[2], mask);
  }
}

// ---- the loose-particle pool ------------------------------------------------------------------

PoolParticle* particle_Alloc(const PoolParticle* templ, int fromLow)
{
  if (particle_FreeCount <= 0)
  {
    ++particle_AllocsDropped;
    return nullptr;
  }
  // Looked up before a slot is taken, so a position outside the sectors leaves the counts
  // untouched.
  Sector* s = sector_Find(templ->sector.get(), templ->x, templ->z);
  if (!s)
    return nullptr;
  PoolParticle* p =
      fromLow ? &particle_Pool[particle_LowCount++] : &particle_Pool[particle_HighTop--];
  *p = *templ;
  // Sector and age override what the template copy brought; the other fields are the template's.
  p->sector = s;
  p->age = 0;
  --particle_FreeCount;
  return p;
}

void particle_UpdateAll()
{
  // Walks from the inner edge outward, so the edge record moved by a release has had its turn. A
  // particle that a callback allocates at the same end lands behind the walk and waits for the
  // next call.
  for (int32_t i = particle_LowCount - 1; i >= 0; --i)
    UpdatePool(i);
  // A release moves the end's edge record, already updated, into the hole.
  for (int32_t i = particle_HighTop + 1; i < PARTICLE_POOL; ++i)
    UpdatePool(i);
}

void particle_DrawPass(int lowEnd, Sector* sector)
{
  uint32_t colour[9];
  // Saved around the whole pass, so draw callbacks may change the colour state freely.
  mesh3d_SaveColorState(colour);
  if (lowEnd)
  {
    for (int32_t i = particle_LowCount - 1; i >= 0; --i)
      if (particle_Pool[i].sector.get() == sector && particle_Pool[i].draw)
        particle_Pool[i].draw.get()(&particle_Pool[i]);
  }
  else
  {
    // High-end records draw under depth mode 2 and dither mode 1. The previous depth mode is put
    // back afterwards, while dithering is set to 2 whatever it was before.
    const int depth = gfx_SetDepthMode(2);
    grDitherMode(1);
    for (int32_t i = particle_HighTop + 1; i < PARTICLE_POOL; ++i)
      if (particle_Pool[i].sector.get() == sector && particle_Pool[i].draw)
        particle_Pool[i].draw.get()(&particle_Pool[i]);
    gfx_SetDepthMode(depth);
    grDitherMode(2);
  }
  mesh3d_RestoreColorState(colour);
}

uint32_t particle_ActiveEmitters()
{
  return s_activeEmitters.count;
}

uint32_t particle_FreeGroups()
{
  return s_freeGroups.count;
}

uint32_t particle_FreeParticles()
{
  // At 0, particle_Emit drops new particles until some are freed.
  return s_freeParticles.count;
}
