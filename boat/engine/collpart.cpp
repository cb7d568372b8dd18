// collpart.cpp -- collision particle kinds, their sources, updates and draws.
#include "boat/engine/collpart.h"

#include <cmath>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gfx.h"
#include "boat/engine/glide.h"
#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "boat/engine/rand.h"
#include "boat/engine/rbody.h"
#include "boat/engine/rstate.h"
#include "boat/engine/sim.h"
#include "boat/engine/tmu.h"
#include "boat/engine/worldob.h"
#include "console/base/fuzz_mark.h"

// Columns C6..C23: x/y scale spread, x/y scale factor, rate, brightness base/spread/factor,
// alpha base/spread/factor, speed base/spread, velocity factor, spin, spin spread, centred,
// gravity.
#define C(...)                                                                                     \
  {                                                                                                \
    0, 0, 0, 0, 0, 0, __VA_ARGS__                                                                  \
  }
// Runs the particles thrown up by collisions and spray, in six kinds that each have a row here, a
// pool of sources and an emitter. collpart_Load creates the emitters and points each one's owner
// at its pool, which is how the update callbacks find their kind. The spawn functions claim an
// idle source and fill it in; each update then moves the living particles and lets the active
// sources emit new ones. The draw callbacks turn a particle's brightness and alpha into a colour
// and draw it as a quad. A kind is the row index, and it does not match the number in its
// callbacks' names.
const CollKind collpart_Kinds[COLLPART_KINDS] = {
    {"TBFCOLLPA20", collpart_Update5, collpart_Draw5, 2, 4, 7, 7,
     C(3.5f, 3.5f, 0.925f, 0.925f, 6.75f, 1, 0, 1, 0.8225f, 0.055f, 0.8425f, 2.5f, 3.5f, 0.975f,
       4567, 60000, 1, -0.5333334f)},
    {"T_FICE_PA00", collpart_Update4, collpart_Draw4, 4, 1, 0.65f, 3,
     C(0.25f, 0.25f, 0.955f, 0.955f, 2.5f, 0, 1, 1, 0.5f, 0.5f, 0.725f, 1, 2, 0.975f, 0, 0, 0,
       -0.7333333f)},
    {"T_FSPAR_A00", collpart_Update3, collpart_Draw3, 4, 1, 0.17f, 1.5f,
     C(0.05f, 0.2f, 1, 1.006f, 5.67f, 0.3f, 0.7f, 0.9f, 0.5f, 0.5f, 0.69f, 1, 2, 0.965f, 0, 0, 0,
       -0.7333333f)},
    {"T_XSTEA_A01", collpart_Update2, collpart_Draw2, 2, 1, 2, 2,
     C(2.5f, 2.5f, 0.92f, 0.92f, 1.35f, 0.25f, 0.75f, 0.93f, 0.35f, 0.3f, 0.69f, 1, 1.25f, 0.965f,
       4567, 60000, 1, -0.5f)},
    {"T_FSPAR_A00", collpart_Update1, collpart_Draw1, 4, 1, 0.5f, 6,
     C(0.5f, 1, 1.001f, 1.006f, 2, 0.99f, 0.01f, 0.95f, 0.5f, 0.5f, 0.6f, 0.75f, 1.75f, 0.97f, 0, 0,
       0, -0.7f)},
    {"T_FSPAR_A00", collpart_Update3, collpart_Draw1, 4, 1, 0.17f, 0.7f,
     C(0.08f, 0.1f, 1.001f, 1.001f, 3.56f, 0.99f, 0.01f, 0.995f, 0.75f, 0.25f, 0.51f, 0.55f, 0.55f,
       0.9f, 0, 0, 0, -0.03333334f)},
};
#undef C

CollKindPool collpart_Pools[COLLPART_KINDS];
Emitter* collpart_Emitters[COLLPART_KINDS];
int32_t collpart_Loaded;

namespace
{
// What sets one update callback apart from the others.
struct UpdateShape
{
  // The number of the update callback, not of the kind: kind 0 runs update 5, and kinds 2 and 5
  // both run update 3.
  int number; // 1..5
  float k;    // drift factor of the particle pass
  float m;    // rate factor of the source pass
  float jc, j;
};

// The mask keeps the angle in 16 bits, so the wave repeats without a jump: a factor of 2048 comes
// round every 32 frames, 4096 every 16.
float FrameSin(uint32_t mul)
{
  return math_Sin(static_cast<int32_t>((gameloop_FrameCounter * mul) & 0xFFFF));
}
float FrameCos(uint32_t mul)
{
  return math_Cos(static_cast<int32_t>((gameloop_FrameCounter * mul) & 0xFFFF));
}

void Normalise(float* out, const float* v)
{
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0.0f)
    for (int k = 0; k < 3; ++k)
      out[k] = v[k] / len;
  else
  {
    out[0] = 1.0f;
    out[1] = out[2] = 0.0f;
  }
}

// Does not claim the source: it stays free until the caller sets COLLSOURCE_ACTIVE. When all are
// busy the spawn functions drop the request.
CollSource* FreeSource(uint32_t kind)
{
  for (CollSource& s : collpart_Pools[kind].sources)
    if (!(s.flags & COLLSOURCE_ACTIVE))
      return &s;
  return nullptr;
}

float ColourMean()
{
  const float* c = racer_SteamColour();
  return c ? (c[0] + c[1] + c[2]) / 3.0f : 1.0f;
}

void ParticlePass(Emitter* e, const CollKind& C, const UpdateShape& u)
{
  const float* c = C.c;
  const float mean = u.number == 2 ? ColourMean() : 1.0f;
  const uint32_t frame = gameloop_FrameCounter;
  for (auto* g = static_cast<EmitterGroup*>(list_First(&e->groups)); g;
       g = static_cast<EmitterGroup*>(list_Next(&e->groups, g)))
    for (auto* p = static_cast<Particle*>(list_First(&g->particles)); p;
         p = static_cast<Particle*>(list_Next(&g->particles, p)))
    {
      // The factor 16384 leaves only four possible angles. While frame and age advance together,
      // frame - age stands still, so a particle keeps one phase for its alpha, and frame + age
      // steps by two, which swings the x wobble below by 32768 each time.
      if (u.number == 5)
        p->alpha = p->alpha * c[16] +
                   0.07f * math_Sin(static_cast<int32_t>(((frame - p->age) * 16384u) & 0xFFFF));
      else if (u.number != 1 || p->age >= 21)
        p->alpha *= c[16];
      // Written as "not greater than", so an alpha that is not a number also ends the particle.
      const bool dead = u.number == 5
                            ? (!(p->alpha > 0.08f) || p->scaleX < 0.35f || p->scaleY < 0.35f)
                            : !(p->alpha > 0.075f);
      if (dead)
      {
        // Only marked here and left in the list, so the walk can go on from it.
        p->flags |= PARTICLE_DEAD;
        continue;
      }
      p->x += p->vx;
      p->y += p->vy;
      p->z += p->vz;
      if (u.number == 5)
      {
        p->x += 2.0f * math_Cos(static_cast<int32_t>(((frame + p->age) * 16384u) & 0xFFFF));
        p->z += 2.0f * math_Sin(static_cast<int32_t>(((frame - p->age) * 16384u) & 0xFFFF));
      }
      // The owner is the source that emitted the particle. Its drift is read afresh on each pass
      // and scaled by the callback's k, so the particle is carried along with whatever struck or
      // threw it.
      if (const auto* src = static_cast<const CollSource*>(p->owner.get()))
      {
        p->x += u.k * src->drift[0];
        p->y += u.k * src->drift[1];
        p->z += u.k * src->drift[2];
      }
      if (c[19] != 1.0f)
      {
        p->vx *= c[19];
        p->vy *= c[19];
        p->vz *= c[19];
      }
      // Gravity comes after the move and the damping, so it first shows in the position on the
      // next pass.
      p->vy += c[23];
      p->scaleX *= c[8];
      p->scaleY *= c[9];
      // A mean colour of 1 leaves the plain factor; a mean of 0.5 multiplies it by 0.95. Update 5
      // leaves brightness alone, and its draw does not use it.
      if (u.number == 2)
        p->brightness *= c[13] * (0.9f + 0.1f * mean);
      else if (u.number != 5)
        p->brightness *= c[13];
      // Added as unsigned so that the angle wraps round instead of overflowing a signed integer.
      if (u.number == 2 || u.number == 5)
        p->angle =
            static_cast<int32_t>(static_cast<uint32_t>(p->angle) + static_cast<uint32_t>(c[20]));
      ++p->age;
    }
}

// The first active source from `s` on, `end` when none: most of a pool's sources sit idle, and
// every kind's pool is walked every frame. Out of line, so the fuzz build can leave this scan
// without coverage hooks (the active sources' work keeps them).
FUZZ_NO_HOOKS CollSource* NextActiveSource(CollSource* s, CollSource* end)
{
  while (s != end && !(s->flags & COLLSOURCE_ACTIVE))
    ++s;
  return s;
}

void SourcePass(Emitter* e, CollKindPool& pool, const CollKind& C, const UpdateShape& u)
{
  const float* c = C.c;
  const float step = u.number == 4 ? 0.9876543f : 0.999f;
  CollSource* const end = pool.sources + COLLPART_SOURCES;
  for (CollSource* at = NextActiveSource(pool.sources, end); at != end;
       at = NextActiveSource(at + 1, end))
  {
    CollSource& s = *at;
    // Fractions of a particle carry over between passes. Kind 3 at strength 1 adds 2 * 1.35 = 2.7,
    // emits two and keeps 0.702; the next pass reaches 3.402 and emits three.
    s.accumulator += u.m * c[10] * s.strength;
    while (s.accumulator >= 1.0f)
    {
      // r1 is used again below for scale, brightness or speed and for some of the jitter, so these
      // vary together. Changing the number or order of the draws changes every later value of the
      // random sequence.
      const float r1 = rand_Float();
      const float f = u.number == 5 ? 0.33f + 0.33f * r1 : r1;
      // The source's velocity is not a motion here: it is the stretch, starting at the position,
      // along which new particles are placed.
      float off[3] = {s.velocity[0] * f, s.velocity[1] * f, s.velocity[2] * f};
      // Update 3 is the one callback that can go without jitter, for sources whose scatter is 0,
      // as collpart_SpawnBoatSpray leaves them.
      if (u.number != 3 || s.scatter)
      {
        float ry, rz;
        if (u.number == 2)
        {
          ry = rand_Float();
          rz = r1;
        }
        else if (u.number == 4 || u.number == 5)
        {
          ry = r1;
          rz = rand_Float();
        }
        else
        {
          ry = rand_Float();
          rz = rand_Float();
        }
        off[0] += u.jc * FrameCos(2048);
        off[1] += u.j * (ry - 0.5f);
        off[2] += u.j * (0.5f - rz);
      }
      Particle* p =
          particle_Emit(e, s.position[0] + off[0], s.position[1] + off[1], s.position[2] + off[2]);
      // Leaves the accumulator as it is, so the unsent particles are tried again on the next pass
      // if the source is still active.
      if (!p)
        break;
      p->owner = &s;
      // Update 5 ignores the source's direction: particles spread evenly about x and z, and the
      // upward part is never negative for a random value from 0 up.
      if (u.number == 5)
      {
        const float ra = rand_Float(), rb = rand_Float();
        const float speed = c[17] + r1 * c[18];
        p->vx = (rb - 0.5f) * speed;
        p->vy = ra * speed;
        p->vz = (r1 - 0.5f) * speed;
      }
      else
      {
        const float ra = rand_Float(), rb = rand_Float(), rc = rand_Float(), rd = rand_Float();
        const float sn = FrameSin(2048), cs = FrameCos(4096), st = s.strength;
        float jx, jy, jz;
        switch (u.number)
        {
        case 1:
          jx = -0.11f * sn * rc + 0.11f * st;
          jy = 0.5f * (0.5f - rb);
          jz = 0.11f * cs * ra - 0.11f * st;
          break;
        case 2:
          jx = -0.33f * sn * rc + 0.69f * st;
          jy = 0.75f * rb;
          jz = 0.33f * cs * ra - 0.61f * st;
          break;
        case 3:
          jx = -0.33f * sn * rc + 0.33f * st;
          jy = 0.5f - rb;
          jz = 0.33f * cs * ra - 0.33f * st;
          break;
        default:
          jx = -0.25f * sn * rc;
          jy = 0.5f - rb;
          jz = 0.35f * cs * ra;
          break;
        }
        const float speed = c[17] + rd * c[18];
        p->vx = (s.direction[0] + jx) * speed;
        p->vy = (s.direction[1] + jy) * speed;
        p->vz = (s.direction[2] + jz) * speed;
        p->brightness = c[11] + r1 * c[12];
      }
      p->scaleX = 1.0f + r1 * c[6];
      const float re = rand_Float();
      p->scaleY = 1.0f + re * c[7];
      p->alpha = std::fmin(1.0f, c[14] + re * c[15]);
      p->angle =
          (u.number == 2 || u.number == 5) ? static_cast<int32_t>(std::trunc(re * c[21])) : 0;
      s.accumulator -= step;
    }
    ++s.age;
    for (int k = 0; k < 3; ++k)
      s.position[k] += s.drift[k];
    // Age has just been raised, so a source spawned at age 0 emits in four passes, and one spawned
    // at age 1 in three.
    if ((s.flags & COLLSOURCE_EXPIRES) && s.age >= 4)
      s.flags &= ~COLLSOURCE_ACTIVE;
  }
}

void Update(Emitter* e, const UpdateShape& u)
{
  auto* pool = static_cast<CollKindPool*>(e->owner.get());
  if (!pool || pool->kind >= COLLPART_KINDS)
    return;
  const CollKind& C = collpart_Kinds[pool->kind];
  // Particles go first, so those emitted by the source pass are drawn where they were placed and
  // move from the next update on.
  ParticlePass(e, C, u);
  SourcePass(e, *pool, C, u);
}

uint32_t Byte(float v)
{
  // The negated test also turns a value that is not a number into 0, which the integer cast could
  // not take.
  if (!(v > 0.0f))
    return 0;
  return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

uint32_t Argb(float a, float r, float g, float b)
{
  return Byte(a) << 24 | Byte(r) << 16 | Byte(g) << 8 | Byte(b);
}

uint32_t Fire(float b, float a)
{
  const float c = (a + b) / 2.0f;
  if (c <= 0.7f)
    return Argb(55.0f + 200.0f * a, 255.0f, 128.0f * c * 1.4285715f, 0.0f);
  const float t = (c - 0.7f) * 3.3333333f;
  return Argb(55.0f + 200.0f * a, 255.0f, 128.0f + 127.0f * t, 128.0f * t);
}

void Draw(EmitterGroup* g, int number, int depthMode, int textured)
{
  Emitter* e = g->emitter.get();
  // The mode returned here is put back at the end, after the render state is popped. Dither gets
  // no such treatment: it is left at 2 whatever it was before.
  const int depth = gfx_SetDepthMode(depthMode);
  rstate_Push();
  rstate_Reset();
  rstate_SetAlphaTestRef(0);
  grDitherMode(1);
  if (textured)
    rstate_SetColorCombine(3, 1, 1, 1, 0);
  else
    rstate_SetColorCombine(1, 0, 1, 2, 0);
  rstate_SetAlphaCombine(3, 1, 1, 1, 0);
  tex_Bind(e->texture.get());
  tex_SetClamp(e->texture.get(), 1, 1);
  for (auto* p = static_cast<Particle*>(list_First(&g->particles)); p;
       p = static_cast<Particle*>(list_Next(&g->particles, p)))
  {
    // Pushes a matrix for this particle, which the pop at the end of the loop body must match.
    particle_PushMatrix(p, g);
    rstate_SetConstantColor(collpart_Colour(number, p->brightness, p->alpha));
    particle_DrawQuad(e, p, 0);
    mstack_Pop();
  }
  grDitherMode(2);
  rstate_Pop(1);
  gfx_SetDepthMode(depth);
}

// The physics-data flags that let an object start collision particles.
bool Allows(WorldOb* ob)
{
  return collpart_Loaded && ob && (physdata_FlagsOf(ob) & 0x2);
}
} // namespace

uint32_t collpart_Colour(int draw, float b, float a)
{
  switch (draw)
  {
  case 1:
  case 3:
    return Fire(b, a);
  case 2:
    // 53 + 57 + b, as the kind's colour has always been.
    return Argb(255.0f * a, 53.0f + 57.0f + b, 50.0f + 58.0f * b, 13.0f + 65.0f * b);
  case 4:
  {
    // Brightness picks one of four fixed shades. Kind 1, which draws with this, has a brightness
    // factor of 1, so a particle keeps the shade it was emitted with.
    const uint32_t rgb = b > 0.75f   ? 0xFFFFFF
                         : b > 0.5f  ? 0xAFBEC8
                         : b > 0.25f ? 0x7381AA
                                     : 0x8881A0;
    return Byte(30.0f + 225.0f * a) << 24 | rgb;
  }
  default:
    return Byte(255.0f * a) << 24 | 0xFFFFFF;
  }
}

void collpart_Update1(Emitter* e)
{
  Update(e, {1, 1.0f, 1.0f, 1.0f, 2.0f});
}
void collpart_Update2(Emitter* e)
{
  Update(e, {2, 1.035f, 2.0f, 3.0f, 3.0f});
}
void collpart_Update3(Emitter* e)
{
  Update(e, {3, 1.0f, 1.0f, 1.0f, 2.0f});
}
void collpart_Update4(Emitter* e)
{
  Update(e, {4, 1.1f, 2.0f, 1.0f, 2.0f});
}
void collpart_Update5(Emitter* e)
{
  Update(e, {5, 1.165f, 1.0f, 1.0f, 2.0f});
}
void collpart_Draw1(EmitterGroup* g)
{
  Draw(g, 1, 2, 0);
}
void collpart_Draw2(EmitterGroup* g)
{
  Draw(g, 2, 0, 0);
}
void collpart_Draw3(EmitterGroup* g)
{
  Draw(g, 3, 0, 0);
}
void collpart_Draw4(EmitterGroup* g)
{
  Draw(g, 4, 0, 0);
}
void collpart_Draw5(EmitterGroup* g)
{
  Draw(g, 5, 0, 1);
}

void collpart_Reset()
{
  // Zeroed flags make every source idle. The pools all read as kind 0 until collpart_Load numbers
  // them.
  std::memset(static_cast<void*>(collpart_Pools), 0, sizeof(collpart_Pools));
  for (Emitter*& e : collpart_Emitters)
    e = nullptr;
  collpart_Loaded = 0;
}

int collpart_Init()
{
  collpart_Reset();
  return 1;
}

void collpart_Load()
{
  for (uint32_t k = 0; k < COLLPART_KINDS; ++k)
  {
    CollKindPool& pool = collpart_Pools[k];
    pool.kind = k;
    for (CollSource& s : pool.sources)
    {
      std::memset(static_cast<void*>(&s), 0, sizeof(s));
      s.kind = k;
    }
    const CollKind& C = collpart_Kinds[k];
    Emitter* e = particle_CreateEmitter(C.update, C.draw, C.pass, C.mode, C.texture, 0,
                                        C.c[22] != 0.0f, C.width, C.height);
    // A kind whose emitter could not be created keeps a null entry, and the load goes on with the
    // others.
    if (e)
      e->owner = &pool;
    collpart_Emitters[k] = e;
  }
  collpart_Loaded = 1;
}

int collpart_KindOfMaterial(uint32_t material)
{
  switch (material)
  {
  case 11:
  case 21:
    return 3;
  case 10:
  case 13:
  case 20:
  case 23:
    return 2;
  case 12:
  case 22:
    return 1;
  default:
    return -1;
  }
}

void collpart_SpawnContact(WorldOb* ob, uint32_t material, const float* point, const float* normal,
                           float strength)
{
  int kind;
  float s = strength;
  // Exactly -1 is a marker, not a strength: it picks kind 0 at full strength and passes over both
  // the material and the object's 0x4 flag.
  if (strength == -1.0f)
  {
    kind = 0;
    s = 1.0f;
  }
  else
  {
    if (ob && (physdata_FlagsOf(ob) & 0x4))
      return;
    kind = collpart_KindOfMaterial(material);
    if (kind < 0)
      return;
  }
  CollSource* src = FreeSource(static_cast<uint32_t>(kind));
  if (!src)
    return;
  // An object without a rigid body moves with nothing.
  float v[3] = {0.0f, 0.0f, 0.0f};
  if (ob && ob->body.get())
    for (int k = 0; k < 3; ++k)
      v[k] = ob->body->LinearVelocity_WS[k] * gameloop_TicksPerFrame;
  // Grows with the square of the movement per frame. At s 1 a squared speed of 4 gives about 0.56,
  // and the limit of 1 is reached near 7.2; an object at rest or without a body gets 0.05.
  src->strength =
      math_Clamp(s * 3.33f * 0.041838843f * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0.05f, 1.0f);
  const float* n = normal;
  // Crossing with the normal twice leaves the reverse of the sliding part of v. For n (0,1,0) and
  // v (3,-1,0), nv is (0,0,-3) and nnv is (-3,0,0), so particles fly back along -x. With no
  // sliding, Normalise falls back to +x.
  const float nv[3] = {n[1] * v[2] - n[2] * v[1], n[2] * v[0] - n[0] * v[2],
                       n[0] * v[1] - n[1] * v[0]};
  const float nnv[3] = {n[1] * nv[2] - n[2] * nv[1], n[2] * nv[0] - n[0] * nv[2],
                        n[0] * nv[1] - n[1] * nv[0]};
  Normalise(src->direction, nnv);
  for (int k = 0; k < 3; ++k)
  {
    // Starting 2.5 behind the contact with a stretch of 5 centres the emission line on the point.
    src->position[k] = point[k] - 2.5f * src->direction[k];
    src->velocity[k] = 5.0f * src->direction[k];
    src->drift[k] = v[k];
  }
  src->age = 0;
  src->accumulator = 0.0f;
  src->scatter = 1;
  src->kind = static_cast<uint32_t>(kind);
  src->flags = COLLSOURCE_ACTIVE | COLLSOURCE_EXPIRES;
}

void collpart_SpawnBoatHit(WorldOb* ob, const float* point, const float* normal, uint32_t material,
                           float strength)
{
  if (Allows(ob))
    collpart_SpawnContact(ob, material, point, normal, strength);
}

void collpart_SpawnHull(WorldOb* a, WorldOb* b, const float* point, const float* normal,
                        uint32_t material, float strength)
{
  // One object at most gives particles: b is asked only when a is not allowed, even if a then
  // yields none because of its material.
  if (Allows(a))
    collpart_SpawnContact(a, material, point, normal, strength);
  else if (Allows(b))
    collpart_SpawnContact(b, material, point, normal, strength);
}

void collpart_SpawnBoatBoat(WorldOb* ob, WorldOb* other, const float* point, const float* normal,
                            uint32_t material, float strength)
{
  (void)other;
  if (Allows(ob))
    collpart_SpawnContact(ob, material, point, normal, strength);
}

void collpart_SpawnBoatSpray(const float* position, const float* direction, const float* velocity,
                             const float* baseVelocity, uint32_t kind, float strength)
{
  if (kind >= COLLPART_KINDS)
    return;
  CollSource* s = FreeSource(kind);
  if (!s)
    return;
  s->flags = COLLSOURCE_ACTIVE | COLLSOURCE_EXPIRES;
  Normalise(s->direction, direction);
  for (int k = 0; k < 3; ++k)
  {
    s->position[k] = position[k];
    s->velocity[k] = velocity[k];
    // Turned into movement per frame, since the source pass adds drift once per update. The
    // velocity above is a placement stretch and stays unscaled.
    s->drift[k] = baseVelocity[k] * gameloop_TicksPerFrame;
  }
  s->strength = strength;
  s->kind = kind;
  s->age = 0;
  s->accumulator = 0.0f;
  s->scatter = 0;
}

void collpart_SpawnObject(const float* position, uint32_t seed, float strength)
{
  CollSource* s = FreeSource(4);
  if (!s)
    return;
  s->flags = COLLSOURCE_ACTIVE | COLLSOURCE_EXPIRES;
  s->strength = math_Clamp(strength, 0.1f, 1.0f);
  std::memcpy(s->position, position, sizeof(s->position));
  const float r = 0.5f - rand_Float();
  // Multiples of 2048 within 16 bits give 32 possible headings, all level because the y part is 0.
  const int32_t a = static_cast<int32_t>(((seed + rand_Next()) * 2048u) & 0xFFFF);
  s->direction[0] = math_Cos(a);
  s->direction[1] = 0.0f;
  s->direction[2] = -math_Sin(a);
  for (int k = 0; k < 3; ++k)
    s->velocity[k] = s->direction[k] * (3.0f + 5.0f * r);
  // Starts one step into its life, so it emits in three passes where the other spawns emit in
  // four.
  s->age = 1;
  s->accumulator = 0.0f;
  s->scatter = 1;
  s->drift[0] = r;
  s->drift[1] = -2.0f;
  s->drift[2] = -r;
  s->kind = 4;
}
