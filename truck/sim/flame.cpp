// flame.cpp -- the FLAME module.
#include "truck/sim/flame.h"

#include <algorithm>
#include <cstring>

#include "engine/xform.h"
#include "truck/engine/cbstrip.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/mstack.h"
#include "truck/engine/obsys.h"
#include "truck/engine/rand.h"
#include "truck/engine/xform.h"
#include "truck/sim/truckanim.h"

// Makes a flame from a prepared mesh by moving a private copy of its positions and drawing that
// through the callback strip draw. The base mesh stays unchanged and is read again at every
// update, so the movement never drifts. The vertex callback has no flame argument: it finds its
// flame through the module's current pointer, which is set just for the length of a draw. The
// module reset must have registered the render state before flames are drawn, since the draw
// passes its handle on.
FlameModule flame_State;

namespace
{
void BindMaterial(const Material* m)
{
  // The alpha and combine set-ups are empty entry points here: the binding is what counts.
  FlameDrawState state{};
  // A null material binds a state of zeroes, so nothing stays bound from the part before.
  if (m != nullptr)
  {
    state.flags = m->mode;
    state.texture = m->texture.get();
  }
  flame_SetPartState(&state);
}

float Channel(uint32_t word, int shift)
{
  return static_cast<float>((word >> shift) & 0xFF);
}

void Vertex(ClipVertex* corners[3], const uint16_t positions[3])
{
  const FlameRecord* f = flame_State.current.get();
  if (f == nullptr)
    return;
  const Mesh* base = f->base.get();
  for (int k = 0; k < 3; ++k)
  {
    // A corner without a vertex record keeps the values it came with.
    if (positions[k] >= f->count)
      continue;
    const FlameVertex& e = f->vertices[positions[k]];
    ClipVertex& c = *corners[k];
    // Bright at rest, darker when stretched: amplitude 1 gives 256 at d = 0, capped to 255, and
    // 83.2 at d = 1.
    const float bright =
        std::min(192.0f * (0.1f + 0.9f * (1.0f - e.d)) + 64.0f * e.amplitude, 255.0f);
    c.r = c.g = c.b = bright;
    // Either flag replaces the computed brightness with the mesh's own colour, blue in the lowest
    // byte, and leaves coordinate and alpha alone.
    if (f->flags[0] != 0 || f->flags[1] != 0)
    {
      const uint32_t w = base->positions[e.index].colorWord;
      c.b = Channel(w, 0), c.g = Channel(w, 8), c.r = Channel(w, 16);
    }
    else
    {
      // The clipper divides by depth itself: the coordinate and alpha are taken as they are.
      c.s = static_cast<float>(e.angle) * 0.0038910506f;
      // Fades with the stretch: d = 0.25 gives 191.25. At the root, where d stays within 0.2,
      // alpha does not fall below 204.
      c.a = std::clamp(255.0f * (1.0f - e.d), 0.0f, 255.0f);
    }
  }
}
} // namespace

int flame_ModuleInit()
{
  flame_State.current = nullptr;
  // No state is registered yet; flame_ModuleReset fetches the handle.
  flame_State.handle = -1;
  flame_State.enabled = 1;
  return 1;
}

void flame_ModuleReset()
{
  flame_State.current = nullptr;
  RenderState& s = flame_State.state;
  s = RenderState{};
  s.blendSrc = 1, s.blendDst = 5;
  s.alphaCombine[0] = 3, s.alphaCombine[1] = 1, s.alphaCombine[2] = 0, s.alphaCombine[3] = 1;
  s.colorCombine[0] = 3, s.colorCombine[1] = 1, s.colorCombine[2] = 0, s.colorCombine[3] = 1;
  flame_State.handle = xlucent_RegisterState(&s);
}

FlameRecord* flame_Create(Mesh* base, float size, float stretch, float rate, float widthGain)
{
  // Vertex indices and the count are kept in 16 bits, hence the upper limit.
  if (base == nullptr || !mesh3d_IsPrepared(base) || base->positionCount == 0 ||
      base->positionCount > 0xFFFF)
    return nullptr;
  const uint32_t n = base->positionCount;
  // Taken before the first allocation, so one release gives back whichever of the four blocks were
  // obtained.
  const ObjectMark mark = obsys_GetMark();
  auto* f = static_cast<FlameRecord*>(obsys_AllocLow(sizeof(FlameRecord)));
  auto* mesh = static_cast<Mesh*>(obsys_AllocLow(sizeof(Mesh)));
  auto* positions = static_cast<PositionRecord*>(obsys_AllocLow(sizeof(PositionRecord) * n));
  auto* vertices = static_cast<FlameVertex*>(obsys_AllocLow(sizeof(FlameVertex) * n));
  if (f == nullptr || mesh == nullptr || positions == nullptr || vertices == nullptr)
  {
    obsys_Release(mark);
    return nullptr;
  }
  *mesh = *base;
  std::memcpy(positions, base->positions.get(), sizeof(PositionRecord) * n);
  // The struct copy still pointed at the base's positions; without this, animating would move the
  // base mesh itself.
  mesh->positions = positions;
  mesh->nextLod = nullptr;
  float nearZ = positions[0].z, farZ = positions[0].z;
  for (uint32_t i = 1; i < n; ++i)
    nearZ = std::max(nearZ, positions[i].z), farZ = std::min(farZ, positions[i].z);
  const float length = nearZ - farZ;
  for (uint32_t i = 0; i < n; ++i)
  {
    FlameVertex& v = vertices[i];
    v = FlameVertex{};
    v.index = static_cast<uint16_t>(i);
    // 0 at the largest z, 1 at the tip. With z from 0 to -4, a vertex at -1 gets 0.25 and so
    // amplitude 0.4. A flat mesh has no length to divide by and takes 1 throughout.
    const float along = length > 0.0f ? (nearZ - positions[i].z) / length : 1.0f;
    v.amplitude = 0.2f + 0.8f * along;
    v.phase = rand_Float();
    v.speed = rate * rand_Float();
    // 600 to 999 a step, so a full turn takes about 66 to 109 updates.
    v.angleStep = static_cast<uint16_t>(600 + rand_Below(400));
  }
  *f = FlameRecord{};
  f->size = size, f->stretch = stretch, f->rate = rate, f->widthGain = widthGain;
  // The base is referenced, not copied, and must live as long as the flame.
  f->base = base, f->animated = mesh;
  f->count = static_cast<uint16_t>(n);
  f->vertices = vertices;
  return f;
}

void flame_Animate(FlameRecord* flame)
{
  const Mesh* base = flame->base.get();
  Mesh* mesh = flame->animated.get();
  const float r = flame->rate;
  for (uint32_t i = 0; i < flame->count; ++i)
  {
    FlameVertex& v = flame->vertices[i];
    v.phase += v.speed;
    // The phase bounces between 0 and 1: at either end it is clamped and gets a new random speed
    // leading back inside.
    if (v.phase < 0.0f)
    {
      v.speed = r * rand_Float();
      v.phase = 0.0f;
    }
    else if (v.phase <= 1.0f)
    {
      // Now and then the speed changes midway, in either direction: at rate 0.2 the chance is 0.04
      // an update.
      if (rand_Float() < r * r)
        v.speed = rand_Float() - 0.5f;
    }
    else
    {
      v.speed = -r * rand_Float();
      v.phase = 1.0f;
    }
    v.d = v.phase * v.amplitude;
    if (v.index >= base->positionCount)
      continue;
    const PositionRecord& b = base->positions[v.index];
    PositionRecord& a = mesh->positions[v.index];
    a.z = b.z - v.d * flame->stretch;
    v.angle = static_cast<uint16_t>(v.angle + v.angleStep);
    // The less a vertex is stretched, the wider it gets: with gain 0.5, d = 0.2 scales x and y by
    // 1.4, d = 1 leaves them as they are.
    const float s = 1.0f + (1.0f - v.d) * flame->widthGain;
    a.x = b.x * s, a.y = b.y * s;
  }
}

void flame_Draw(FlameRecord* flame)
{
  if (!flame_State.enabled || flame == nullptr)
    return;
  // Must be set before the strip draw, as Vertex leaves the corners untouched without it.
  flame_State.current = flame;
  Xform scale;
  xform_UniformScale(&scale, flame->size);
  mstack_Push(&scale);
  // The draw parameters (the flame's word, render flags 1539) have no state of their own here:
  // the registered render state carries the blending.
  cbstrip_Select(flame->animated.get(), 15, flame_State.handle);
  cbstrip_Draw(&BindMaterial, &Vertex, 1.0f);
  mstack_Pop();
  flame_State.current = nullptr;
}

void flame_DrawFlames(FlameRecord* flame)
{
  // Tested here too because flame_Animate reads the record at once.
  if (flame == nullptr)
    return;
  // Runs even while the module is off, so the flicker goes on unseen.
  flame_Animate(flame);
  flame_Draw(flame);
}
