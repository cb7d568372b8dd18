// spark.cpp -- spark showers (see spark.h).
#include "truck/engine/spark.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/mtx3.h"
#include "truck/engine/gfx.h"
#include "truck/engine/glide.h"
#include "truck/engine/level.h"
#include "truck/engine/mstack.h"
#include "truck/engine/ps2draw.h"
#include "truck/engine/rand.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/tmu.h"
#include "truck/engine/view.h"
#include "truck/engine/worldob.h"
#include "truck/engine/xlucent.h"

namespace
{
// Runs spark showers: spark_Emit takes a shower from the free list, scatters its sparks around one
// direction and links it to an object's list if one is given. spark_Process then moves, bounds and
// draws it through spark_Update, and unlinks and frees an ended shower that has an object. The
// free list is the state these calls share; it hands out nothing until spark_InitPool has filled
// it, which must come after spark_EngineInit. Drawing belongs between spark_BeginDraw and
// spark_EndDraw, which set up the texture and the depth bias.
List s_free;
bool s_on = false;

// Keys from young to old, red, green, blue (stored blue first below).
struct Ramp
{
  // How many of the five rows count; a four-key ramp leaves its last row zero, and
  // spark_RampColour stops before it.
  int keys;
  uint8_t rgb[5][3];
};
constexpr Ramp RAMPS[SPARK_RAMPS] = {
    {5, {{255, 255, 64}, {255, 255, 0}, {255, 192, 0}, {255, 96, 0}, {255, 64, 0}}},
    {4, {{228, 244, 255}, {0, 212, 255}, {0, 112, 255}, {0, 0, 255}}},
    {4, {{250, 255, 250}, {64, 255, 64}, {16, 255, 16}, {0, 255, 0}}},
    {4, {{255, 0, 0}, {255, 0, 0}, {255, 64, 0}, {212, 16, 0}}},
    {4, {{0, 0, 255}, {0, 112, 255}, {0, 212, 255}, {228, 244, 255}}}};

float Dot(const float* a, const float* b)
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

const float* Eye()
{
  return mstack_View[0].invTrans;
}

// Returns -1 when the sphere lies outside a view plane, else a mask of the planes it straddles, so
// PointVisible tests only those. The signed square t * |t| is compared with radius2 to spare a
// square root: at radius2 4, t = -3 gives -9 and is outside, t = 3 gives 9 and clears the plane's
// bit, t = 1 keeps it.
int SphereMask(const float* centre, float radius2)
{
  int mask = 15;
  const float* eye = Eye();
  const float d[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
  for (int plane = 0; plane < 4; ++plane)
  {
    const float t = Dot(d, gfx_Projection.worldNormals[plane]);
    const float q = t * std::fabs(t);
    if (q <= -radius2)
      return -1;
    if (q >= radius2)
      mask &= ~(1 << plane);
  }
  return mask;
}

bool PointVisible(const float* p, int mask)
{
  const float* eye = Eye();
  const float d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
  for (int plane = 0; plane < 4; ++plane)
    if ((mask & (1 << plane)) && Dot(d, gfx_Projection.worldNormals[plane]) < 0.0f)
      return false;
  return true;
}

// The immediate path's screen (512 x 400 about its centre, y up) of a view-space point; the
// depth as the trail strips have it.
void Project(GrVertex* v, const float* c)
{
  ClipVertex cv{};
  cv.x = c[0], cv.y = c[1], cv.z = c[2];
  xlucent_Project(&cv, 0.0f);
  *v = cv.screen;
}

bool DrawStreak(const Spark& s, const float* head, const float* tail, const float* base, int mask)
{
  float p[3];
  for (int i = 0; i < 3; ++i)
    p[i] = s.position[i] + (base != nullptr ? base[i] : 0.0f);
  if (mask > 0 && !PointVisible(p, mask))
    return false;
  float h[3];
  gfx_WorldToView(h, p);
  if (h[2] <= 1.0f)
    return false;
  const float* m = mstack_View[0].mtx;
  const float* v = s.velocity;
  // The tail trails opposite the velocity, turned into view space and scaled to the streak's
  // length; a spark at rest keeps d at zero and its tail on its head.
  float d[3] = {-(m[0] * v[0] + m[3] * v[1] + m[6] * v[2]),
                -(m[1] * v[0] + m[4] * v[1] + m[7] * v[2]),
                -(m[2] * v[0] + m[5] * v[1] + m[8] * v[2])};
  const float l = std::sqrt(Dot(d, d));
  if (l > 0.0f)
    for (float& x : d)
      x *= s.length / l;
  const float t[3] = {h[0] + d[0], h[1] + d[1], h[2] + d[2]};
  if (t[2] <= 1.0f)
    return false;
  GrVertex a, b, c;
  Project(&c, t);
  // Only the spark's own point went through the plane tests, so the tail is held to the 512 x 400
  // screen with a margin of 10.
  if (c.x < -10.0f || c.x > 522.0f || c.y < -10.0f || c.y > 410.0f)
    return false;
  Project(&a, h);
  b = a;
  // The head is one unit wide across the streak's main screen direction: d = (0.2, 3) runs mostly
  // up the screen, so a and b part by 0.5 each way in x.
  const bool across = std::fabs(d[0]) < std::fabs(d[1]);
  const float ox = across ? 0.5f : 0.0f, oy = across ? 0.0f : 0.5f;
  a.x += ox, a.y += oy, b.x -= ox, b.y -= oy;
  for (GrVertex* q : {&a, &b})
    q->b = head[0], q->g = head[1], q->r = head[2], q->a = 255.0f;
  c.b = tail[0], c.g = tail[1], c.r = tail[2], c.a = 255.0f;
  grDrawTriangle(&a, &b, &c);
  return true;
}
} // namespace

int spark_InitPool(uint32_t count)
{
  // level_AllocNoCheck follows, so room is checked here first, in 64 bits so that a large count
  // cannot wrap the product.
  if (level_BytesFree() < uint64_t{sizeof(SparkShower)} * count)
    return 0;
  auto* pool = static_cast<SparkShower*>(level_AllocNoCheck(sizeof(SparkShower) * count));
  if (pool == nullptr)
    return 0;
  list_Init(&s_free, 0);
  for (uint32_t i = 0; i < count; ++i)
  {
    pool[i] = SparkShower{};
    list_AddTail(&s_free, &pool[i]);
  }
  s_on = true;
  return 1;
}

int spark_EngineInit()
{
  s_on = false;
  list_Init(&s_free, 0);
  return 1;
}

void spark_ClearPool()
{
  list_Init(&s_free, 0);
}

uint32_t spark_FreeCount()
{
  return s_free.count;
}

SparkShower* spark_Emit(WorldOb* object, const float* origin, const float* velocity,
                        const float* acceleration, const float* carrier, int16_t life, int ramp,
                        float spread, float drag, float length, float lengthVariance)
{
  if (!s_on)
    return nullptr;
  auto* s = static_cast<SparkShower*>(list_RemoveHead(&s_free));
  if (s == nullptr)
    return nullptr;
  *s = SparkShower{};
  // One frame back, so that an update in the very frame of emission still moves and draws the
  // shower.
  s->lastUpdate = frame_GetCounter() - 1;
  s->life = s->left = life;
  s->invLife = life != 0 ? 1.0f / static_cast<float>(life) : 0.0f;
  s->ramp = static_cast<uint8_t>(ramp >= 0 && ramp < SPARK_RAMPS ? ramp : 0);
  s->object = object;
  std::memcpy(s->acceleration, acceleration, 12);
  s->drag = drag;
  float v[3];
  // Only a shower with an object is linked here; without one the caller must file the returned
  // pointer and free it later.
  if (object != nullptr)
  {
    mtx3_MulVecTransposed(v, object->orient.rot, velocity);
    list_AddTail(&object->sparks, s);
  }
  else
    std::memcpy(v, velocity, 12);
  if (carrier != nullptr)
    std::memcpy(s->carrier, carrier, 12);
  const float speed = std::sqrt(Dot(v, v));
  float u[3] = {0, 0, 0};
  if (speed > 0.0f)
    for (int i = 0; i < 3; ++i)
      u[i] = v[i] / speed;
  // Scatter is weakest along the flight axis: u = (0, 0, 1) with spread 0.2 gives 0.2, 0.2, 0, so
  // sparks fan out sideways. Each direction is then normalised again, which leaves the sparks with
  // one common speed.
  const float across[3] = {spread * (1.0f - std::fabs(u[0])), spread * (1.0f - std::fabs(u[1])),
                           spread * (1.0f - std::fabs(u[2]))};
  for (Spark& k : s->sparks)
  {
    std::memcpy(k.position, origin, 12);
    float d[3];
    for (int i = 0; i < 3; ++i)
      d[i] = u[i] + across[i] * rand_SignedFloat();
    const float l = std::sqrt(Dot(d, d));
    for (int i = 0; i < 3; ++i)
      k.velocity[i] = l > 0.0f ? d[i] / l * speed : 0.0f;
    k.length = length + lengthVariance * rand_Float();
  }
  return s;
}

// Ramp 1 has four keys, so t = 0.5 gives f = 1.5: halfway from key 1 to key 2, which is blue 255,
// green 162, red 0.
void spark_RampColour(int ramp, float t, float out[4])
{
  const Ramp& r = RAMPS[ramp >= 0 && ramp < SPARK_RAMPS ? ramp : 0];
  const float f = t * static_cast<float>(r.keys - 1);
  int i = static_cast<int>(f);
  i = i < 0 ? 0 : i;
  // At t = 1 there is no key after i to blend with, so the last key is returned as it is.
  if (i >= r.keys - 1)
  {
    for (int k = 0; k < 3; ++k)
      out[k] = r.rgb[r.keys - 1][2 - k];
    out[3] = 255.0f;
    return;
  }
  const float w = f - static_cast<float>(i);
  for (int k = 0; k < 3; ++k)
    out[k] = (1.0f - w) * r.rgb[i][2 - k] + w * r.rgb[i + 1][2 - k];
  out[3] = 255.0f;
}

int spark_Update(void* shower)
{
  auto* s = static_cast<SparkShower*>(shower);
  --s->left;
  const uint32_t now = frame_GetCounter();
  // A shower already moved in this frame is neither moved nor drawn again; the call reports only
  // whether its time has run out.
  if (s->lastUpdate == now)
    return s->left < 0;
  s->lastUpdate = now;
  // With life 10 the first update leaves left at 9 and age at 0.1, so the head colour is read at
  // 0.25 and the tail at 0, held there by the clamp.
  const float age = 1.0f - static_cast<float>(s->left) * s->invLife;
  float head[4], tail[4];
  spark_RampColour(s->ramp, std::fmin(age + 0.15f, 1.0f), head);
  spark_RampColour(s->ramp, std::fmax(age - 0.15f, 0.0f), tail);
  const float dt = gameloop_Clock.frameSeconds;
  float sum[3] = {0, 0, 0};
  for (Spark& k : s->sparks)
  {
    // Position moves with the velocity from before this frame's drag and acceleration. The carrier
    // velocity is added to the movement only, so drag does not slow it; drag is a fraction per
    // update, not per second.
    for (int i = 0; i < 3; ++i)
      k.position[i] += dt * (k.velocity[i] + s->carrier[i]);
    if (s->drag != 0.0f)
      for (float& v : k.velocity)
        v *= 1.0f - s->drag;
    for (int i = 0; i < 3; ++i)
      k.velocity[i] += dt * s->acceleration[i];
    for (int i = 0; i < 3; ++i)
      sum[i] += k.position[i];
  }
  // 0.083333336 is 1/12, tied to the twelve sparks of a shower.
  for (int i = 0; i < 3; ++i)
    s->centre[i] = sum[i] * 0.083333336f;
  s->radius2 = 0.0f;
  for (const Spark& k : s->sparks)
  {
    const float d[3] = {k.position[0] - s->centre[0], k.position[1] - s->centre[1],
                        k.position[2] - s->centre[2]};
    s->radius2 = std::fmax(s->radius2, Dot(d, d) + k.length * k.length);
  }
  const WorldOb* ob = s->object.get();
  const float* base = ob != nullptr ? ob->orient.pos : nullptr;
  float c[3];
  for (int i = 0; i < 3; ++i)
    c[i] = s->centre[i] + (base != nullptr ? base[i] : 0.0f);
  const int mask = SphereMask(c, s->radius2);
  // A shower out of view ends at once, whatever life it has left; so does one for which no streak
  // is drawn below.
  if (mask < 0)
    return 1;
  int drawn = 0;
  for (const Spark& k : s->sparks)
    drawn += DrawStreak(k, head, tail, base, mask);
  return drawn == 0 ? 1 : s->left < 0;
}

int spark_Process(SparkShower* s)
{
  const int ended = spark_Update(s);
  if (ended && s->object)
  {
    // Unlink before freeing, as the same link field carries the shower in the free list. Because
    // the link is rewritten, a caller walking the object's list must fetch the next shower before
    // the call.
    list_Remove(&s->object->sparks, s);
    spark_Free(s);
  }
  return ended;
}

void spark_Free(void* shower)
{
  list_AddHead(&s_free, shower);
}

void spark_BeginDraw()
{
  // The streaks carry their own colours; the triangle path always samples the bound texture,
  // so the white picture stands in for the untextured combine.
  if (ps2draw_WhiteTexture != nullptr)
    tex_Bind(ps2draw_WhiteTexture);
  // Must be matched by spark_EndDraw, since the bias is added, not set.
  gfx_AddDepthBias(25);
}

void spark_EndDraw()
{
  gfx_AddDepthBias(-25);
}
