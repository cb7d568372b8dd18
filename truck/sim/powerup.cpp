// powerup.cpp -- power-ups (see powerup.h).
#include "truck/sim/powerup.h"

#include "truck/engine/mesh3d.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/syscoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"

namespace
{
int s_disabled = 0;
int s_droneCollect = 0;

constexpr uint32_t RACE_POWERUPS = 0x1;

bool Driven(const RacerRecord* racer)
{
  return (racer->flags & (RACER_HUMAN | RACER_CONVERTED)) != 0;
}

const PowerupRecord* RecordOf(const WorldOb* ob)
{
  return static_cast<const PowerupRecord*>(ob->owner.get());
}
} // namespace

bool powerup_IsAvailable(const PowerupRecord* record, int lap, int slot)
{
  const bool single = (record->flags & POWERUP_SINGLE_LAP) != 0;
  if (single && record->lapsTaken[slot & 15] >= lap)
    return false;
  const int a = record->appearanceLap;
  if (a == 0 || a == lap)
    return true;
  if (a > lap)
    return false;
  return !single;
}

int powerup_Take(PowerupRecord* record, int lap, int slot, int store)
{
  if (!powerup_IsAvailable(record, lap, slot) || !(record->lapsTaken[slot & 15] < lap))
    return 1;
  if (store)
    record->lapsTaken[slot & 15] = static_cast<int8_t>(lap);
  return 0;
}

bool powerup_CanCollect(const WorldOb* powerup, const WorldOb* truck)
{
  const auto* racer = static_cast<const RacerRecord*>(truck->owner.get());
  const PowerupRecord* record = RecordOf(powerup);
  if (racer == nullptr || record == nullptr)
    return false;
  if (!Driven(racer) && !s_droneCollect)
    return false;
  return powerup_Take(const_cast<PowerupRecord*>(record), racer->lap, racer->slot, 0) == 0;
}

int powerup_Collect(uint32_t type, WorldOb* powerup, WorldOb* truck)
{
  auto* racer = static_cast<RacerRecord*>(truck->owner.get());
  if (racer == nullptr || (!Driven(racer) && !s_droneCollect))
    return 0;
  const float scale = (racer->flags & RACER_HUMAN) ? 1.0f : 10.0f;
  if (powerup != nullptr)
    if (auto* record = static_cast<PowerupRecord*>(powerup->owner.get()))
    {
      if (!(race_GetGameFlags() & RACE_POWERUPS) || race_IsDemo() ||
          powerup_Take(record, racer->lap, racer->slot, 1) != 0)
        return 0;
      if (racer->flags & RACER_LOCAL)
        raceflow_PickupSound();
    }
  if (type < 1 || type > 18)
    return 0;
  static const float AMOUNTS[6] = {3.0f, 3.0f, 6.0f, 4.0f, 7.0f, 10.0f};
  const uint32_t size = (type - 1) % 3;
  const bool nitro = type <= 9;
  PowerupSlot* slot = nitro ? &racer->nitro : &racer->second;
  const float took = racer_UsePowerupSlot(slot, AMOUNTS[(nitro ? 0 : 3) + size] * scale);
  if ((racer->flags & RACER_LOCAL) && nitro)
  {
    audits_AddPowerups(static_cast<int>(took));
    race_MsgNitro(static_cast<int>(size));
  }
  return 1;
}

int powerup_CollideCallback(ObjColl* a, ObjColl* b, const float*, const float*, const float*)
{
  if (s_disabled)
    return 0;
  const bool aIsPowerup = a->sphereRecord->descriptor.pairClass == 4;
  ObjColl* p = aIsPowerup ? a : b;
  ObjColl* truck = aIsPowerup ? b : a;
  powerup_Collect(p->sphereRecord->descriptor.id, p->object.get(), truck->object.get());
  return 0;
}

int gamecoll_PowerupPairTest(SysColl* own, SysColl* other)
{
  // Only trucks take power-ups.
  const uint8_t kind = other->descriptor.pairClass;
  if (kind != 2 && kind != 3)
    return 0;
  const WorldOb* powerup = own->record->object.get();
  const WorldOb* truck = other->record->object.get();
  if (!powerup_CanCollect(powerup, truck))
    return 0;
  if (own->descriptor.unused5 != 1)
    return 1;
  // A float kind hangs in the air: the truck must reach up to it.
  const auto* mesh = static_cast<const Mesh*>(truck->mesh.get());
  const float reach = mesh != nullptr ? mesh->bounds.radius : 0.0f;
  return powerup->orient.pos[1] - powerup->localSphere[3] <= truck->orient.pos[1] + reach;
}

void powerup_SetDisabled(int disabled)
{
  s_disabled = disabled;
}

void powerup_SetDroneCollect(int on)
{
  s_droneCollect = on;
}

int powerup_ModuleInit()
{
  powerup_ModuleReset();
  return 1;
}

void powerup_ModuleReset()
{
  s_disabled = 0;
}
