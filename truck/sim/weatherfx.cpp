// weatherfx.cpp -- the weather's rain, clouds and debris (weatherfx.h).
#include "truck/sim/weatherfx.h"

#include <cmath>
#include <cstring>

#include "engine/mesh3d.h"
#include "engine/orient.h"
#include "engine/xform.h"
#include "truck/engine/actsys.h"
#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/mtx3.h"
#include "truck/engine/obsys.h"
#include "truck/engine/particle.h"
#include "truck/engine/path.h"
#include "truck/engine/rand.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/view.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xform.h"
#include "truck/engine/xlucent.h"
#include "truck/sim/camera.h"
#include "truck/sim/racer.h"
#include "truck/sim/weather.h"

// Runs three effects out of one shared state, with drops and debris pieces moving between a free
// and an active list. Rain is spawned, moved and drawn in view space, while debris lives in world
// space and is brought into the view on drawing. The reset has to come first, because it links the
// free lists, and debris meshes have to be registered after it. The rain update rebuilds the
// shelter circles that the debris drawing also reads, and the debris drawing records the depth by
// which the debris update retires pieces. Clouds keep their own record on the world object and
// advance as they are drawn.
WeatherFx weather_Fx;

namespace
{
WeatherFx& F = weather_Fx;
constexpr uint16_t RAIN_STATE = 1539;
constexpr uint16_t PUFF_STATE = 515;
constexpr float RAIN_ALPHA = 70.0f;

// Intrusive lists: a free list through next, an active list through next and prev.
template <typename T> void Unlink(Ptr32<T>& head, T* item)
{
  // An item with no predecessor is taken for the head, so the item must be on the list that is
  // passed in; otherwise that list's head would be overwritten.
  if (T* p = item->prev.get())
    p->next = item->next;
  else
    head = item->next;
  if (T* n = item->next.get())
    n->prev = item->prev;
  // The links are cleared here, so a loop that unlinks while walking has to read next beforehand.
  item->next = nullptr, item->prev = nullptr;
}

template <typename T> void PushFront(Ptr32<T>& head, T* item)
{
  item->prev = nullptr;
  item->next = head;
  if (T* h = head.get())
    h->prev = item;
  head = item;
}

// Pops the first free item, or returns null when the pool is used up. The item's next still points
// into the free list until the caller overwrites it.
template <typename T> T* Take(Ptr32<T>& freeList)
{
  T* t = freeList.get();
  if (t != nullptr)
    freeList = t->next;
  return t;
}

template <typename T, int N> void Refill(T (&pool)[N], Ptr32<T>& freeList, Ptr32<T>& active)
{
  active = nullptr, freeList = nullptr;
  // Filling from the back makes pool[0] the first item handed out. Each item is rewritten, so
  // whatever was active simply returns to the pool.
  for (int i = N - 1; i >= 0; --i)
  {
    pool[i] = T{};
    pool[i].next = freeList;
    freeList = &pool[i];
  }
}

const Xform* ViewEntry()
{
  // Entry 0 is the bottom of the stack, which later pushes leave alone. Without a view the
  // conversions below copy their input unchanged.
  return mstack_CurrentView != nullptr && mstack_Depth > 0 ? &mstack_View[0] : nullptr;
}

// World and view through the view's own entry: a draw callback runs with its object's
// placement pushed on top of it.
void ToView(float out[3], const float p[3])
{
  const Xform* x = ViewEntry();
  if (x == nullptr)
  {
    std::memcpy(out, p, 12);
    return;
  }
  for (int i = 0; i < 3; ++i)
    out[i] = x->mtx[i] * p[0] + x->mtx[i + 3] * p[1] + x->mtx[i + 6] * p[2] + x->trans[i];
}

void ToWorld(float out[3], const float p[3])
{
  const Xform* x = ViewEntry();
  if (x == nullptr)
  {
    std::memcpy(out, p, 12);
    return;
  }
  for (int i = 0; i < 3; ++i)
    out[i] =
        x->invMtx[i] * p[0] + x->invMtx[i + 3] * p[1] + x->invMtx[i + 6] * p[2] + x->invTrans[i];
}

// Turns without adding the translation, as a velocity has a direction but no place.
void TurnToWorld(float out[3], const float v[3])
{
  const Xform* x = ViewEntry();
  if (x == nullptr)
  {
    std::memcpy(out, v, 12);
    return;
  }
  for (int i = 0; i < 3; ++i)
    out[i] = x->invMtx[i] * v[0] + x->invMtx[i + 3] * v[1] + x->invMtx[i + 6] * v[2];
}

float InverseProjection()
{
  const float f = gfx_Projection.focal;
  // A zero focal length yields 0 instead of a division by zero, which puts the spawn heights at
  // the view's centre line.
  return f != 0.0f ? 1.0f / f : 0.0f;
}

void BuildShelters()
{
  F.shelterCount = 0;
  const RacerRecord* local = racer_State.local.get();
  PathSector* s = local != nullptr ? local->pathSector.get() : nullptr;
  // Starts at the local racer's own sector. Each sector adds at most one circle, so bounding the
  // walk by WEATHER_SHELTERS also bounds the array index. Without a local racer the count stays 0
  // and nothing is sheltered.
  for (int k = 0; k < WEATHER_SHELTERS && s != nullptr; ++k)
  {
    const PathPoint* edges[2] = {s->nearEdge.get(), s->farEdge.get()};
    if ((s->flags & PATH_COVERED) && edges[0] != nullptr && edges[1] != nullptr)
    {
      float cx[4], cz[4];
      for (int e = 0; e < 2; ++e)
      {
        const PathPoint* p = edges[e];
        cx[2 * e] = p->x, cz[2 * e] = p->z;
        cx[2 * e + 1] = p->x + p->dirX * p->width, cz[2 * e + 1] = p->z + p->dirZ * p->width;
      }
      // Each edge gives two corners: its point, and that point moved by width along its direction.
      // The circle is centred on the mean of the four and reaches the farthest one, so it covers
      // them all and bulges past the sides. A 40 by 30 rectangle gets radius 25, kept squared as
      // 625.
      Shelter& h = F.shelters[F.shelterCount++];
      h.x = 0.25f * (cx[0] + cx[1] + cx[2] + cx[3]);
      h.z = 0.25f * (cz[0] + cz[1] + cz[2] + cz[3]);
      h.radius2 = 0.0f;
      for (int c = 0; c < 4; ++c)
      {
        const float dx = cx[c] - h.x, dz = cz[c] - h.z;
        const float d2 = dx * dx + dz * dz;
        if (d2 > h.radius2)
          h.radius2 = d2;
      }
    }
    // Cleared before the call, so the walk ends if no next sector is stored.
    PathSector* next = nullptr;
    pathsector_GetNext(&next, s, nullptr);
    s = next;
  }
}

// Drops a spawning frame makes from the rain level and the frame counter.
int DropsThisFrame(float r, uint32_t frame)
{
  if (!(r > 0.0f))
    return 0;
  float rate;
  uint32_t every;
  if (r < 0.1f)
    rate = 30.0f, every = 3;
  else if (r < 0.3f)
    rate = 40.0f, every = 3;
  else if (r < 0.5f)
    rate = 40.0f, every = 1;
  else if (r < 0.7f)
    rate = 50.0f, every = 1;
  else
    rate = 60.0f, every = 0;
  // The mask picks the spawning frames: 3 lets one frame in four through, 1 every other frame and
  // 0 each frame. A level of 0.2 gives 40 * 0.2 = 8, so 2 drops every fourth frame; a level of 1
  // gives 60 / 4 = 15 drops each frame.
  if ((frame & every) != 0)
    return 0;
  return static_cast<int>(rate * r) / 4;
}

ClipVertex* Slot(float x, float y, float z, float s, float t, float rgb, float alpha)
{
  ClipVertex* v = particle_AllocSlot();
  if (v == nullptr)
    return nullptr;
  // Fields not set below stay zero. Texture coordinates and colour are written twice, once for the
  // vertex and once for its screen part.
  std::memset(v, 0, sizeof(*v));
  v->x = x, v->y = y, v->z = z;
  v->s = v->screen.s0 = v->screen.s1 = s;
  v->t = v->screen.t0 = v->screen.t1 = t;
  v->r = v->g = v->b = rgb;
  v->a = alpha;
  v->screen.r = v->screen.g = v->screen.b = rgb;
  v->screen.a = alpha;
  return v;
}

void Begin(TmuTexture* texture, uint16_t state)
{
  TranslucentContext& c = xlucent_Context;
  c.queuing = 1;
  c.texture = texture;
  c.mode = state;
  c.colorSource = nullptr;
  c.stateIndex = weather_State.renderState;
  c.recordFlags = XLUCENT_NO_DEPTH_WRITE;
}

void End()
{
  TranslucentContext& c = xlucent_Context;
  // The context is shared with other translucent drawing, so each Begin needs its End, or the
  // texture and state set here would stay in force.
  c.queuing = 0, c.texture = nullptr, c.mode = 0, c.stateIndex = -1;
  c.recordFlags &= ~static_cast<uint32_t>(XLUCENT_NO_DEPTH_WRITE);
}

// The mask of the side planes a view-space point of this radius straddles; -1 outside one.
int SideMask(const float* p, float radius)
{
  // Starts with all four planes marked and clears the bit of each plane the sphere is wholly
  // inside. With radius 5 and distances 20, 3, 9 and -2, planes 1 and 3 remain, giving mask 10. A
  // mask of 0 means no side plane is near.
  int mask = 15;
  for (int k = 0; k < 4; ++k)
  {
    const float* n = gfx_Projection.clipNormals[k];
    const float t = n[0] * p[0] + n[1] * p[1] + n[2] * p[2];
    if (t < -radius)
      return -1;
    if (t > radius)
      mask &= ~(1 << k);
  }
  return mask;
}

void DrawPuff(const float* c, float w, float h, float alpha, uint16_t phase, TmuTexture* texture)
{
  if (c[2] < 0.0f)
    return;
  const float hw = 0.5f * w, hh = 0.5f * h;
  const float rx = 0.25f * hw * math_Sin(phase), ry = 0.25f * hh * math_Cos(phase);
  // The left edge's angle runs backwards against the right edge's, so the two sides wobble
  // differently. Each corner shifts by at most a quarter of the half size.
  const auto back = static_cast<int32_t>(65535 - phase);
  const float lx = 0.25f * hw * math_Sin(back), ly = 0.25f * hh * math_Cos(back);
  ClipVertex* v[4];
  const float corner[4][4] = {{-hw + lx, hh + ly, 0, 255},
                              {hw + rx, hh + ry, 255, 255},
                              {-hw + lx, -hh + ly, 0, 0},
                              {hw + rx, -hh + ry, 255, 0}};
  // All four corners are obtained before Begin, so running out of slots drops the whole puff and
  // leaves the context untouched.
  for (int k = 0; k < 4; ++k)
    if ((v[k] = Slot(c[0] + corner[k][0], c[1] + corner[k][1], c[2], corner[k][2], corner[k][3],
                     64.0f, alpha)) == nullptr)
      return;
  Begin(texture, PUFF_STATE);
  // The corners run top left, top right, bottom left, bottom right, so the two triangles share the
  // diagonal from v[1] to v[2].
  ClipVertex* a[3] = {v[0], v[1], v[2]};
  ClipVertex* b[3] = {v[1], v[2], v[3]};
  xlucent_ClipTriangle(a, 15);
  xlucent_ClipTriangle(b, 15);
  End();
}

void LaunchDebris()
{
  WeatherModule& w = weather_State;
  const int count = static_cast<int>(w.debrisMeshes);
  // Registration order matters: at a debris level up to 0.5 the draw is limited to the first part
  // of the table, with 10 meshes to the range 0 to 5 instead of 0 to 9.
  const int mesh = w.debris <= 0.5f ? rand_Range(0, count / 2) : rand_Range(0, count - 1);
  if (mesh < 0 || mesh >= count || F.meshes[mesh] == nullptr || F.freePieces == nullptr)
    return;
  DebrisPiece* p = Take(F.freePieces);
  *p = DebrisPiece{};
  p->mesh = static_cast<uint16_t>(mesh);
  p->orient[0] = p->orient[4] = p->orient[8] = 1.0f;
  const float v = 5.0f + 0.8f * camera_State.speed;
  const int32_t half = gfx_Projection.fieldOfView / 2;
  int32_t angle;
  float velocity[3];
  // A quarter turn, 16384, points straight ahead. Adding half the field of view gives the left
  // edge of the view and subtracting it the right edge; the sideways velocity then carries the
  // piece inwards from either.
  if (rand_Next() & 0x1000)
  {
    angle = half + 16384;
    velocity[0] = 0.707f * v, velocity[1] = 0.2f, velocity[2] = 0.707f * v;
  }
  else
  {
    angle = 16384 - half;
    velocity[0] = -0.707f * v, velocity[1] = 0.2f, velocity[2] = 0.707f * v;
  }
  // The first draw picks a near or a far band. For draws between 0 and 1 the near one spans 80 to
  // about 386 and the far one about 356 to 725, with roughly three pieces in four in the near
  // band.
  const float r = rand_GameFloat();
  const float d = r <= 0.75f ? 80.0f + 75.0f * r + 250.0f * rand_GameFloat()
                             : 300.0f + 75.0f * r + 350.0f * rand_GameFloat();
  float at[3];
  at[0] = d * math_Cos(angle), at[2] = d * math_Sin(angle);
  // Half the screen height over the focal length, times depth, is the top of the view at that
  // depth; pieces start between 0.4 and 1.0 of it.
  at[1] = gfx_Projection.halfScreenHeightF * InverseProjection() * at[2] *
          (0.4f + 0.6f * rand_GameFloat());
  ToWorld(p->pos, at);
  TurnToWorld(p->vel, velocity);
  // Farther pieces get more frames to cross the view: a distance of 300 gives 20 + 30 = 50.
  p->life = static_cast<int16_t>(20.0f + 0.1f * d);
  // The spin axis is horizontal, at right angles to the travel, and has length 5. A world velocity
  // of 3 in x and 4 in z gives the spin (4, 0, -3).
  const float ax = p->vel[2], az = -p->vel[0];
  const float len = std::sqrt(ax * ax + az * az);
  if (len > 0.0f)
    p->spin[0] = 5.0f * ax / len, p->spin[2] = 5.0f * az / len;
  // Zero marks a piece that flies straight; any other value is its starting angle on a circle.
  p->circling = rand_GameFloat() < 0.55f ? 0 : static_cast<uint16_t>(rand_GameNext());
  p->radius = 15.0f + 15.0f * rand_Float();
  PushFront(F.activePieces, p);
}
} // namespace

void weatherfx_Reset()
{
  Refill(F.drops, F.freeDrops, F.activeDrops);
  Refill(F.pieces, F.freePieces, F.activePieces);
  F.shelterCount = 0;
  for (Ptr32<Mesh>& m : F.meshes)
    m = nullptr;
  weather_State.debrisMeshes = 0;
  char name[] = "TGFSMO__A2.";
  static const char SUFFIX[] = "123456789ABCDEFG";
  for (int k = 0; k < WEATHER_PUFF_TEXTURES; ++k)
  {
    // Replaces the last character of the name, so the index depends on the name's length. There is
    // one suffix for each texture, so a larger WEATHER_PUFF_TEXTURES needs a longer SUFFIX.
    name[10] = SUFFIX[k];
    F.puffs[k] = static_cast<TmuTexture*>(obsys_Load(name));
  }
}

// Takes a world position and ignores its height, so points above a covered sector count as
// sheltered too.
bool weather_IsSheltered(const float* p)
{
  for (uint32_t k = 0; k < F.shelterCount; ++k)
  {
    const float dx = p[0] - F.shelters[k].x, dz = p[2] - F.shelters[k].z;
    if (dx * dx + dz * dz < F.shelters[k].radius2)
      return true;
  }
  return false;
}

void weather_UpdateRain()
{
  const WeatherModule& w = weather_State;
  // The circles must be current before the spawn loop tests against them.
  BuildShelters();
  const int n = DropsThisFrame(w.rain, frame_GetCounter());
  // The faster the camera, the farther ahead the drops begin; the cap is reached at speed 50.
  float nearest = 10.0f * camera_State.speed;
  if (nearest > 500.0f)
    nearest = 500.0f;
  const int32_t fov = gfx_Projection.fieldOfView;
  for (int i = 0; i < n; ++i)
  {
    const auto angle = static_cast<int32_t>(
        fov / 2 + 16384 - static_cast<int32_t>(1.5f * static_cast<float>(fov) * rand_GameFloat()));
    const float d = nearest + rand_GameFloat() * 400.0f;
    float at[3];
    at[0] = d * math_Cos(angle), at[2] = d * math_Sin(angle);
    at[1] = gfx_Projection.halfScreenHeightF * InverseProjection() * at[2];
    float world[3];
    ToWorld(world, at);
    // The world position serves this test alone; the drop itself keeps the view-space one. A
    // sheltered drop is given up, not placed elsewhere, so fewer drops appear near cover.
    if (weather_IsSheltered(world))
      continue;
    RainDrop* drop = Take(F.freeDrops);
    if (drop == nullptr)
      break;
    std::memcpy(drop->pos, at, sizeof(at));
    drop->vel[0] = w.windDirection[0] * w.windSpeed;
    drop->vel[1] = -6.0f;
    drop->vel[2] = w.windDirection[1] * w.windSpeed - 1.0f;
    drop->direction[0] = w.windDirection[0], drop->direction[1] = w.windDirection[1];
    // The cap of 45 matches the 45 in the fall below, where it keeps the added speed from turning
    // upwards.
    const auto life = static_cast<int32_t>(15.0f + 0.003f * at[2]);
    drop->life = life > 45 ? 45 : life;
    drop->size = 2.0f;
    PushFront(F.activeDrops, drop);
  }
  for (RainDrop* d = F.activeDrops.get(); d != nullptr;)
  {
    RainDrop* next = d->next.get();
    if (--d->life >= 0)
    {
      // The pull grows as the drop ages. One starting with life 18 has 17 left at its first step,
      // so 0.05 * 28 = 1.4 takes its speed from -6 to -7.4. New drops take this step in the frame
      // they are spawned.
      d->vel[1] -= 0.05f * static_cast<float>(45 - d->life);
      d->size += 0.25f;
      for (int k = 0; k < 3; ++k)
        d->pos[k] += d->vel[k];
    }
    else
    {
      Unlink(F.activeDrops, d);
      d->next = F.freeDrops;
      F.freeDrops = d;
    }
    d = next;
  }
}

void weather_DrawRain()
{
  const Xform* view = ViewEntry();
  if (view == nullptr || camera_BuildPass)
    return;
  auto* texture = static_cast<TmuTexture*>(weather_State.rainTexture.get());
  // The world z axis as the view sees it, in view x and z: the streaks lean with the wind.
  const float a = view->mtx[6], b = view->mtx[8];
  for (RainDrop* d = F.activeDrops.get(); d != nullptr; d = d->next.get())
  {
    const float* p = d->pos;
    // Written as a negation so that a depth that is not a number is skipped as well.
    if (!(p[2] >= 30.0f))
      continue;
    const float length = 2.5f * d->size;
    const int mask = SideMask(p, length);
    if (mask < 0)
      continue;
    // 65536 is a full turn, so 4550 limits the lean to about 25 degrees, reached when the wind
    // lies along the axis.
    const auto theta = static_cast<int32_t>(4550.0f * (a * d->direction[0] + b * d->direction[1]));
    const float s = math_Sin(theta), c = math_Cos(theta);
    // Narrows near streaks: the factor is 0.51 at depth 30 and rises to 1 at depth 100, where the
    // two branches meet.
    const float k = p[2] > 100.0f ? 1.0f : 0.3f + 0.007f * p[2];
    const float h = 0.78125f * k;
    ClipVertex* v[3] = {
        Slot(p[0] - length * s, p[1] + length * c, p[2], 128, 255, 100, RAIN_ALPHA),
        Slot(p[0] + length * s - h * c, p[1] - length * c - h * s, p[2], 88, 0, 100, RAIN_ALPHA),
        Slot(p[0] + length * s + h * c, p[1] - length * c + h * s, p[2], 168, 0, 100, RAIN_ALPHA)};
    // Comes before Begin, so stopping here leaves the context closed. With no slots left the
    // remaining drops would fare no better.
    if (v[0] == nullptr || v[1] == nullptr || v[2] == nullptr)
      break;
    Begin(texture, RAIN_STATE);
    xlucent_ClipTriangle(v, mask);
    End();
  }
}

// Keeps the pointer itself, so the mesh must stay loaded until the reset clears the table.
int weather_AddDebrisMesh(Mesh* mesh, const float* vector)
{
  WeatherModule& w = weather_State;
  if (w.debrisMeshes >= WEATHER_DEBRIS_MESHES)
  {
    debug_Print("Weather: Too many debris meshes, the mesh is left out\n");
    return 0;
  }
  F.meshes[w.debrisMeshes] = mesh;
  for (int k = 0; k < 3; ++k)
    F.meshVectors[w.debrisMeshes][k] = vector != nullptr ? vector[k] : 0.0f;
  ++w.debrisMeshes;
  return 1;
}

void weather_UpdateDebris()
{
  const WeatherModule& w = weather_State;
  if (w.debrisMeshes == 0)
    return;
  // The product is the chance of one launch in this frame: strength 0.5 and level 0.4 give about
  // one frame in five.
  if (w.windStrength * w.debris > rand_GameFloat())
    LaunchDebris();
  for (DebrisPiece* p = F.activePieces.get(); p != nullptr;)
  {
    DebrisPiece* next = p->next.get();
    p->vel[0] += 0.1f * w.windDirection[0] * w.windSpeed;
    p->vel[2] += 0.1f * w.windDirection[1] * w.windSpeed;
    for (int k = 0; k < 3; ++k)
      p->pos[k] += p->vel[k];
    if (p->circling != 0)
    {
      // Turns about 5 degrees a frame, plus up to 30 more at full wind strength.
      p->circling =
          static_cast<uint16_t>(p->circling + 910 + static_cast<int32_t>(5461.0f * w.windStrength));
      // The angle may wrap to exactly 0, which would stop the circling for good.
      if (p->circling == 0)
        p->circling = 1;
    }
    // The cross-product matrix of a thirtieth of the spin. At spin length 5 that is a sixth of a
    // radian, or about 9.5 degrees, a frame.
    const float* s = p->spin;
    const float skew[9] = {0.0f,         s[2] / 30.0f, -s[1] / 30.0f, -s[2] / 30.0f, 0.0f,
                           s[0] / 30.0f, s[1] / 30.0f, -s[0] / 30.0f, 0.0f};
    float step[9];
    // P = O W, both row by row: the engine's b^T a with the arguments taken as stored.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        step[3 * r + c] = p->orient[3 * r] * skew[c] + p->orient[3 * r + 1] * skew[3 + c] +
                          p->orient[3 * r + 2] * skew[6 + c];
    // Adding the step is only a first-order turn and stretches the axes slightly, so they are made
    // orthonormal again each frame to keep the error from building up.
    mtx3_AddTo(p->orient, step);
    mtx3_Orthonormalize(p->orient);
    // An expired piece stays while its last drawn depth is between 0 and 300, so it does not
    // vanish close in front of the camera. A new piece has depth 0 and counts as near until it is
    // drawn.
    if (--p->life < 1 && !(p->depth >= 0.0f && p->depth <= 300.0f))
    {
      Unlink(F.activePieces, p);
      p->next = F.freePieces;
      F.freePieces = p;
    }
    p = next;
  }
}

void weather_DrawDebris()
{
  if (ViewEntry() == nullptr || camera_BuildPass)
    return;
  // The second colour is the one set here; the first is saved with it, as the draws may touch it.
  uint32_t saved[9], saved2[9];
  mesh3d_SaveColorState(saved);
  mesh3d_SaveColorState2(saved2);
  mesh3d_SetColor2(0.5f, 0.5f, 0.5f, 0.5f);
  Xform scale;
  xform_UniformScale(&scale, 0.05f);
  for (DebrisPiece* p = F.activePieces.get(); p != nullptr; p = p->next.get())
  {
    Mesh* mesh = p->mesh < weather_State.debrisMeshes ? F.meshes[p->mesh].get() : nullptr;
    if (mesh == nullptr || weather_IsSheltered(p->pos))
      continue;
    Orient o;
    std::memcpy(o.pos, p->pos, sizeof(o.pos));
    std::memcpy(o.rot, p->orient, sizeof(o.rot));
    if (p->circling != 0)
    {
      // The circle is added to the drawing copy only; the stored position keeps following the
      // wind.
      o.pos[0] += p->radius * math_Cos(p->circling);
      o.pos[2] += p->radius * math_Sin(p->circling);
    }
    float v[3];
    ToView(v, o.pos);
    // Stored before the test below, so that a piece behind the camera gets the negative depth that
    // lets the update retire it.
    p->depth = v[2];
    if (!(p->depth >= 0.0f))
      continue;
    Xform placed;
    orient_ToXform(&placed, &o);
    mstack_Push(&placed);
    // Pushed after the placement, so the scale shrinks the mesh about its own origin and not its
    // position. The pop must match both pushes.
    mstack_Push(&scale);
    mesh3d_DrawMeshCulled(mesh, 15, nullptr);
    mstack_PopN(2);
  }
  mesh3d_RestoreColorState2(saved2);
  mesh3d_RestoreColorState(saved);
}

void weather_CloudInit(WorldOb* ob, R2Instance* instance)
{
  if (ob == nullptr)
    return;
  // Cleared first, so that each early return leaves an object that the draw recognises as having
  // no cloud.
  ob->record = nullptr;
  if (level_BytesFree() < sizeof(OrthoCloud))
  {
    debug_Print("Not enough memory to alloc ortho cloud\n");
    return;
  }
  auto* c = static_cast<OrthoCloud*>(level_AllocClear(sizeof(OrthoCloud)));
  if (c == nullptr)
  {
    debug_Print("Not enough memory to alloc ortho cloud\n");
    return;
  }
  // Packed from the low bits up: three 5-bit extents, 8 bits of size, 6 of puff count and 3 of
  // phase speed. 0x46051483 holds extents 3, 4 and 5, size 10, 12 puffs and speed 2, which becomes
  // 32 a draw, or a full turn in 2048 draws.
  const uint32_t a = instance != nullptr ? instance->value : 0;
  const float k = instance != nullptr ? instance->scale : 1.0f;
  std::memcpy(c->centre, ob->orient.pos, sizeof(c->centre));
  for (int i = 0; i < 3; ++i)
    c->extent[i] = static_cast<float>((a >> (5 * i)) & 0x1F) * k;
  c->size = static_cast<float>((a >> 15) & 0xFF) * k;
  c->puffs = (a >> 23) & 0x3F;
  c->phase = 0;
  c->phaseSpeed = static_cast<uint16_t>((a >> 29) * 16);
  ob->record = c;
  // The ring reaches size x extent from the centre and each puff as far again: the object's
  // bounds, so the world draw culls the cloud as a whole.
  float reach = 0.0f;
  for (float e : c->extent)
    reach = e > reach ? e : reach;
  std::memset(ob->localSphere, 0, 12);
  // The 1.5 is half the puff's width of 3 * size. Size 10 with a largest extent of 4 gives 10 *
  // 5.5 + 1 = 56.
  ob->localSphere[3] = c->size * (reach + 1.5f) + 1.0f;
}

void weather_CloudDraw(WorldOb* ob)
{
  const auto* cloudOf = ob != nullptr ? static_cast<OrthoCloud*>(ob->record.get()) : nullptr;
  if (cloudOf == nullptr)
  {
    // Limits the message to one frame in 64.
    if (frame_GetCounter() % 64 == 0)
      debug_Print("Weather: Nonexistant cloud object\n");
    return;
  }
  if (ViewEntry() == nullptr || camera_BuildPass)
    return;
  auto* c = static_cast<OrthoCloud*>(ob->record.get());
  uint16_t p = c->phase;
  // Advances per draw, so a cloud that is not drawn stands still.
  c->phase = static_cast<uint16_t>(c->phase + c->phaseSpeed);
  const uint32_t n = c->puffs;
  uint16_t q = 0;
  for (uint32_t i = 0; i < n; ++i)
  {
    // Covers half a turn, so the sine takes the radius from 0 up to the full size and back down.
    // With 4 puffs the radii are about 0, 0.71, 1 and 0.71 of the size.
    const auto a = static_cast<int32_t>(32767.0f * static_cast<float>(i) / static_cast<float>(n));
    const float r = c->size * math_Sin(a);
    const float world[3] = {c->centre[0] + r * c->extent[0] * math_Sin(p) * math_Cos(q),
                            c->centre[1] + r * c->extent[1] * math_Cos(p),
                            c->centre[2] + r * c->extent[2] * math_Sin(p) * math_Sin(q)};
    // Over the whole ring p makes one turn and q six, winding the puffs into a spiral. A cloud
    // with no puffs never enters the loop, so n is not zero in these divisions.
    p = static_cast<uint16_t>(p + 65535 / n);
    q = static_cast<uint16_t>(q + 393210 / n);
    float v[3];
    ToView(v, world);
    if (v[2] > 0.0f)
    {
      // Fades puffs out as they approach the camera: alpha is 64 at depth 50 and 128 from 100 on.
      const float alpha = v[2] <= 100.0f
                              ? static_cast<float>(static_cast<int32_t>(128.0f * (0.01f * v[2])))
                              : 128.0f;
      DrawPuff(v, 3.0f * c->size, c->size, alpha, p, F.puffs[i % WEATHER_PUFF_TEXTURES].get());
    }
  }
}

// Has nothing to step, since the phase moves on in weather_CloudDraw.
void weather_CloudWork(WorldOb*) {}

int weather_DropCount()
{
  int n = 0;
  for (const RainDrop* d = F.activeDrops.get(); d != nullptr; d = d->next.get())
    ++n;
  return n;
}

int weather_PieceCount()
{
  int n = 0;
  for (const DebrisPiece* p = F.activePieces.get(); p != nullptr; p = p->next.get())
    ++n;
  return n;
}
