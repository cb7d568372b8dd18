// strobe.cpp -- STROBE (strobe.h).
#include "truck/sim/strobe.h"

#include "truck/engine/actsys.h"
#include "truck/engine/flow.h"
#include "truck/engine/level.h"
#include "truck/engine/light.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/sector.h"
#include "truck/engine/worldlight.h"
#include "truck/engine/worldob.h"

float strobe_Scale = 1.0f;

namespace
{
StrobeData* DataOf(WorldOb* ob)
{
  return static_cast<StrobeData*>(ob->record.get());
}

// The world lights are made from the mesh's light table in its order, so the k-th light on the
// object's list is the k-th record.
template <typename F> void ForEachObjectLight(WorldOb* ob, F f)
{
  uint32_t k = 0;
  for (void* n = list_First(&ob->lights); n != nullptr; n = list_Next(&ob->lights, n), ++k)
    f(static_cast<WorldLight*>(n), k);
}
} // namespace

float strobe_CycleIntensity(uint32_t t, uint32_t onTime, uint32_t offTime)
{
  // A cycle of no length has nothing to flash: the light stays full. An on time of 0 has no
  // rise to divide by, so its cycle starts falling.
  if (onTime + offTime == 0)
    return 1.0f;
  if (t <= onTime && onTime != 0)
  {
    const float f = static_cast<float>(t) / static_cast<float>(onTime);
    return 2.0f * f - f * f;
  }
  const float g = static_cast<float>(t - onTime) / static_cast<float>(offTime);
  return (1.0f - g) * (1.0f - g);
}

void Strobe_Init(WorldOb* ob, R2Instance* instance)
{
  if (level_BytesFree() < sizeof(StrobeData))
  {
    debug_Print("Strobe_Init: Not enough memory to init data\n");
    return;
  }
  auto* d = static_cast<StrobeData*>(level_AllocClear(sizeof(StrobeData)));
  if (d == nullptr)
  {
    debug_Print("Strobe_Init: Not enough memory to init data\n");
    return;
  }
  const uint32_t w = instance != nullptr ? instance->value : 0;
  d->onTime = w & 0xFF;
  d->offTime = (w >> 8) & 0xFF;
  d->phase = ((w >> 16) & 0x1F) * (((w >> 21) & 0x1F) + 1);
  d->animType = static_cast<int32_t>(w >> 26);
  d->intensity = strobe_Scale;
  const auto* mesh = static_cast<const Mesh*>(ob->mesh.get());
  if (mesh != nullptr && !mesh3d_IsRefused(mesh) && mesh->lightCount > 0 && mesh->lights)
  {
    d->baseIntensity = mesh->lights.get()[0].intensity;
    d->baseRange = mesh->lights.get()[0].range;
    if (d->animType > 0)
      d->flags |= STROBE_SET_LIGHTS;
  }
  ob->record = d;
}

void strobe_Work(WorldOb* ob)
{
  StrobeData* d = DataOf(ob);
  if (d == nullptr)
    return;
  float i;
  if (d->animType > 0)
  {
    i = light_GetAnimScale(d->animType, 1.0f);
    if (d->flags & STROBE_SET_LIGHTS)
    {
      d->flags &= ~STROBE_SET_LIGHTS;
      ForEachObjectLight(ob, [&](WorldLight* l, uint32_t)
                         { l->colourSource = static_cast<uint8_t>(d->animType); });
    }
  }
  else
  {
    const uint32_t period = d->onTime + d->offTime;
    const uint32_t t = period != 0 ? (frame_GetCounter() + d->phase) % period : 0;
    i = strobe_CycleIntensity(t, d->onTime, d->offTime);
  }
  d->intensity = i * strobe_Scale;
}

void strobe_Draw(WorldOb* ob)
{
  StrobeData* d = DataOf(ob);
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  if (d == nullptr || mesh == nullptr)
    return;
  float c[3] = {};
  // Type 1 would scale a colour nothing has set: its lights keep their own, their intensity
  // carrying the strobe.
  const bool recolour = d->animType > 1;
  if (recolour)
  {
    static const float WHITE[3] = {1.0f, 1.0f, 1.0f};
    light_GetScaledColor(c, d->animType, WHITE, d->intensity);
  }
  if (!mesh3d_IsRefused(mesh) && mesh->lights)
  {
    LightDef* defs = mesh->lights.get();
    for (uint32_t k = 0; k < mesh->lightCount; ++k)
    {
      defs[k].intensity = d->intensity * d->baseIntensity;
      defs[k].range = d->intensity * d->baseRange;
      if (recolour)
        for (int j = 0; j < 3; ++j)
          defs[k].colour[j] = c[j];
    }
    // What lights the world is the object's own lights, made from the table when it was
    // placed: they take the table's values. A light of no range lights nothing, so a dark
    // strobe's lights keep a foot of it.
    ForEachObjectLight(ob,
                       [&](WorldLight* l, uint32_t k)
                       {
                         if (k >= mesh->lightCount)
                           return;
                         l->intensity = defs[k].intensity;
                         l->range = defs[k].range > 1.0f ? defs[k].range : 1.0f;
                         if (recolour)
                           for (int j = 0; j < 3; ++j)
                             l->colour[j] = c[j];
                       });
  }
  mesh3d_DrawLod(mesh, 15, 1, ob->flags & WOB_MESH_FLAG);
}

int strobe_ModuleInit()
{
  strobe_ModuleReset();
  return 1;
}

void strobe_ModuleReset()
{
  strobe_Scale = 1.0f;
}
