// animob.cpp -- spinners and the start frame of the animated objects.
#include "boat/sim/animob.h"

#include "boat/engine/sim.h"

#include <cstring>

#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"

namespace
{
// rows of r = rows of a x b
void Mul3(float* r, const float* a, const float* b)
{
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}
} // namespace

uint32_t spinner_Speed(int variant)
{
  static constexpr uint32_t SPEEDS[4] = {2184, 436, 218, 109};
  return variant >= 1 && variant <= 4 ? SPEEDS[variant - 1] : 0;
}

bool spinner_AxisRotation(float* rot, uint32_t code, int32_t angle)
{
  // (x, y, z) angles of the three-angle rotation for each code
  int32_t x = 0, y = 0, z = 0;
  switch (code)
  {
  case 1: x = angle; break;
  case 2: y = angle; break;
  case 4: z = angle; break;
  case 3: x = angle; y = angle; break;
  case 5: y = angle; z = angle; break;
  case 6: x = angle; z = angle; break;
  default: return false;
  }
  Orient o{};
  orient_SetEuler(&o, y, x, z);
  std::memcpy(rot, o.rot, sizeof(o.rot));
  return true;
}

void spinner_Create(uint32_t flags, WorldOb* ob, int variant, int instance)
{
  auto* s = static_cast<Spinner*>(level_AllocClear(sizeof(Spinner)));
  if (!s)
    return;
  s->speed = spinner_Speed(variant);
  s->angle = s->speed * static_cast<uint32_t>(instance);
  s->flags = flags;
  std::memcpy(s->base, ob->orient.rot, sizeof(s->base));
  ob->racer = reinterpret_cast<RacerRecord*>(s);
  ob->update = spinner_Update;
}

void spinner_Update(WorldOb* ob)
{
  auto* s = reinterpret_cast<Spinner*>(ob->racer.get());
  if (!s)
    return;
  float spin[9];
  if (s->flags & SPINNER_OWN_AXIS)
  {
    s->angle += s->speed;
    if (!spinner_AxisRotation(spin, s->flags & 7, static_cast<int32_t>(s->angle & 0xFFFF)))
      return;
    Mul3(ob->orient.rot, spin, s->base);
  }
  else if (s->flags & SPINNER_WORLD_AXIS)
  {
    s->angle += s->speed;
    if (!spinner_AxisRotation(spin, (s->flags & 0x38) / 8, static_cast<int32_t>(s->angle & 0xFFFF)))
      return;
    Mul3(ob->orient.rot, s->base, spin);
  }
  else
    return;
  worldob_UpdateBounds(ob, 0);
}

int spinner_OnObject(WorldOb* ob, int instance)
{
  static constexpr uint32_t GROUP_FLAGS[6] = {0x41, 0x42, 0x44, 0x88, 0x90, 0xA0};
  const int sub = ob->obSubtype;
  int group = -1, variant = 0;
  if (sub >= 1 && sub <= 18)
  {
    group = (sub - 1) / 3;
    variant = (sub - 1) % 3 + 1;
  }
  else if (sub >= 19 && sub <= 24)
  {
    group = sub - 19;
    variant = 4;
  }
  if (group >= 0)
    spinner_Create(GROUP_FLAGS[group], ob, variant, instance);
  return 0;
}

int animob_StartFrame(int instance, int frameCount)
{
  if (frameCount < 2)
    return 1;
  int64_t f = (instance & 1) ? 2 * static_cast<int64_t>(instance) + 1
                             : 4 * static_cast<int64_t>(instance) + 2;
  const int64_t step = frameCount - 1;
  if (f >= frameCount)
    f -= ((f - frameCount) / step + 1) * step;
  return static_cast<int>(f);
}

int flipbook_Count(int subtype)
{
  switch (subtype)
  {
  case 20: return 30;
  case 21: return 45;
  case 22: return 60;
  default: return 0;
  }
}

uint16_t flipbook_StartCounter(int instance, int count)
{
  if (count <= 0)
    return 0;
  return static_cast<uint16_t>(static_cast<uint16_t>(7 * instance) % count);
}

int flipbook_Create(WorldOb* ob, int instance)
{
  auto* fb = static_cast<FlipBook*>(level_AllocClear(sizeof(FlipBook)));
  if (!fb)
    return 0;
  char name[64] = {};
  if (!ob->mesh.get() || !obsys_GetName(ob->mesh.get(), name) || std::strlen(name) < 9)
    return 1;
  const int count = flipbook_Count(ob->obSubtype);
  if (count == 0)
    return 1;
  for (int k = 0; k < count; ++k)
  {
    name[7] = static_cast<char>('0' + k / 10);
    name[8] = static_cast<char>('0' + k % 10);
    auto* mesh = static_cast<Mesh3dObject*>(obsys_Load(name));
    if (!mesh)
      return 1;
    fb->meshes[k] = mesh;
  }
  fb->counter = flipbook_StartCounter(instance, count);
  fb->count = static_cast<uint16_t>(count);
  ob->racer = reinterpret_cast<RacerRecord*>(fb);
  ob->draw = flipbook_Draw;
  return 0;
}

void flipbook_Draw(WorldOb* ob)
{
  auto* fb = reinterpret_cast<FlipBook*>(ob->racer.get());
  if (!fb || fb->count == 0)
    return;
  const int k = fb->counter / 2;
  if (k < fb->count && fb->meshes[k].get())
    mesh3d_DrawObjectLODs(fb->meshes[k].get(), 15, 1);
  if (++fb->counter >= 2 * fb->count)
    fb->counter = 0;
}

// Class 12: the flip-books; the animated kinds stay still objects until their playback lands.
int animob_OnObject(WorldOb* ob, int instance)
{
  if (ob->obSubtype >= 20 && ob->obSubtype <= 22)
    return flipbook_Create(ob, instance);
  return 0;
}
