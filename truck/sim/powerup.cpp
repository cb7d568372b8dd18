// powerup.cpp -- power-ups (see powerup.h).
#include "truck/sim/powerup.h"

#include <algorithm>
#include <cstring>

#include "engine/mesh3d.h"
#include "truck/engine/actsys.h"
#include "truck/engine/genanim.h"
#include "truck/engine/gfx.h"
#include "truck/engine/level.h"
#include "truck/engine/math.h"
#include "truck/engine/mesh3d.h"
#include "truck/engine/orient.h"
#include "truck/engine/render_calls.h"
#include "truck/engine/objcoll.h"
#include "truck/engine/obsys.h"
#include "truck/engine/syscoll.h"
#include "truck/engine/worldob.h"
#include "truck/sim/physics.h"
#include "truck/sim/racer.h"
#include "truck/sim/racer_calls.h"

namespace
{
// Feeds a truck's power-up slots when it takes an object on the track, and decides which objects
// the local racer sees. powerup_Init links one record per object onto a single list, and the lap
// each racer slot last took it on then governs both display in powerup_Work and collection.
// Contacts pass gamecoll_PowerupPairTest and reach powerup_CollideCallback, while
// powerup_CollectUnder walks the list itself; both end in powerup_Collect, which marks the lap
// before paying out. Bob offsets and spin angle are shared by the objects, so powerup_AnimateBobs
// must keep running for the bobs to move.
int s_disabled = 0;
int s_droneCollect = 0;
PowerupRecord* s_head = nullptr;
int s_count = 0;
float s_bobs[3][3];
float s_spin = 0.0f;
// Frame on which the shared spin last advanced; the start value is one no early frame has, so the
// first powerup_Work that spins an object advances it.
uint32_t s_spinFrame = 0xFFFFFFFFu;
// While this is null, powerup_Work neither hides nor ghosts anything.
const RacerRecord* s_local = nullptr;

constexpr uint32_t RACE_POWERUPS = 0x1;

bool Driven(const RacerRecord* racer)
{
  // A converted racer may collect like a human one, yet powerup_Collect scales its amount by the
  // human flag alone.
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
  // Only single-lap records vanish once taken; the others stay available here and are refused by
  // powerup_Take instead, which is what makes them ghosts rather than hidden. The mask keeps the
  // index inside the 16 entries.
  if (single && record->lapsTaken[slot & 15] >= lap)
    return false;
  const int a = record->appearanceLap;
  if (a == 0 || a == lap)
    return true;
  if (a > lap)
    return false;
  // Here the appearance lap has passed. With appearance lap 2, a plain record is refused on lap 1
  // and offered on laps 2, 3 and on; a single-lap one is offered on lap 2 only.
  return !single;
}

int powerup_Take(PowerupRecord* record, int lap, int slot, int store)
{
  // The lap test limits every record to one take per racer slot per lap: after a take on lap 2 the
  // entry holds 2, so lap 2 is refused and lap 3 passes.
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
  // With store 0 nothing is written, which is what makes casting away const harmless here.
  return powerup_Take(const_cast<PowerupRecord*>(record), racer->lap, racer->slot, 0) == 0;
}

int powerup_Collect(uint32_t type, WorldOb* powerup, WorldOb* truck)
{
  auto* racer = static_cast<RacerRecord*>(truck->owner.get());
  if (racer == nullptr || (!Driven(racer) && !s_droneCollect))
    return 0;
  const float scale = (racer->flags & RACER_HUMAN) ? 1.0f : 10.0f;
  // A null power-up skips the lap bookkeeping, the game flag, the demo test and the pickup sound;
  // powerup_CollectStart relies on this.
  if (powerup != nullptr)
    if (auto* record = static_cast<PowerupRecord*>(powerup->owner.get()))
    {
      // powerup_Take comes last because it stores the lap: with power-ups off or in a demo the
      // test ends earlier and the record stays untaken.
      if (!(race_GetGameFlags() & RACE_POWERUPS) || race_IsDemo() ||
          powerup_Take(record, racer->lap, racer->slot, 1) != 0)
        return 0;
      if (racer->flags & RACER_LOCAL)
        raceflow_PickupSound();
    }
  if (type < 1 || type > 18)
    return 0;
  // Seconds by size, nitro first and the second slot after it. Type 3 gives size 2 and 6.0; type
  // 11 gives size 1, index 3 + 1, and 7.0.
  static const float AMOUNTS[6] = {3.0f, 3.0f, 6.0f, 4.0f, 7.0f, 10.0f};
  const uint32_t size = (type - 1) % 3;
  const bool nitro = type <= 9;
  PowerupSlot* slot = nitro ? &racer->nitro : &racer->second;
  const float took = racer_UsePowerupSlot(slot, AMOUNTS[(nitro ? 0 : 3) + size] * scale);
  if ((racer->flags & RACER_LOCAL) && nitro)
  {
    // The audit counts what the slot really accepted, cut to a whole number, not the amount
    // offered.
    audits_AddPowerups(static_cast<int>(took));
    race_MsgNitro(static_cast<int>(size));
  }
  return 1;
}

int powerup_CollideCallback(ObjColl* a, ObjColl* b, const float*, const float*, const float*)
{
  if (s_disabled)
    return 0;
  // The pair may come in either order, so the power-up is found by its class 4 and the other side
  // is taken as the truck.
  const bool aIsPowerup = a->sphereRecord->descriptor.pairClass == 4;
  ObjColl* p = aIsPowerup ? a : b;
  ObjColl* truck = aIsPowerup ? b : a;
  powerup_Collect(p->sphereRecord->descriptor.id, p->object.get(), truck->object.get());
  return 0;
}

namespace
{
// The game-collision type a power-up object was given (0 without a record).
uint32_t TypeOf(const WorldOb* ob)
{
  const auto* rec = static_cast<const ObjColl*>(ob->collision.get());
  const SysColl* sc = rec != nullptr ? rec->sphereRecord.get() : nullptr;
  return sc != nullptr ? sc->descriptor.id : 0;
}

float FirstSphereRadius(const WorldOb* ob)
{
  const auto* mesh = static_cast<const Mesh*>(ob->mesh.get());
  const auto* spheres =
      mesh != nullptr ? static_cast<const CollSphereSet*>(mesh->attachments.get()) : nullptr;
  return spheres != nullptr && spheres->count != 0 ? spheres->spheres.get()[0].radius : 0.0f;
}
} // namespace

void powerup_CollectUnder(RacerRecord* racer)
{
  WorldOb* truck = racer != nullptr ? racer->truck.get() : nullptr;
  auto* truckRec =
      truck != nullptr ? static_cast<ObjColl*>(racer->physics->gameColl.get()) : nullptr;
  if (truckRec == nullptr)
    return;
  const float reach = truck->localSphere[3];
  for (PowerupRecord* r = s_head; r != nullptr; r = r->next.get())
  {
    WorldOb* ob = r->object.get();
    const uint32_t type = ob != nullptr ? TypeOf(ob) : 0;
    // TypeOf gives 0 for an object without a collision record, so this range test also guards the
    // collision pointer used below.
    if (type < 1 || type > 9 || !powerup_CanCollect(ob, truck))
      continue;
    float d[3];
    for (int k = 0; k < 3; ++k)
      d[k] = ob->orient.pos[k] - truck->orient.pos[k];
    const float radius = reach + FirstSphereRadius(ob);
    // The plain and float cans by their distance across the ground, a float one also only
    // while it hangs less than the truck's radius above it; the ext kinds in full.
    float dist2 = d[0] * d[0] + d[2] * d[2];
    if (type >= 7)
      dist2 += d[1] * d[1];
    else if (type >= 4 && !(d[1] < reach))
      continue;
    // Squares are compared to spare a root. The callback checks the lap again and stores it, so a
    // later pass on the same lap skips this can.
    if (dist2 < radius * radius)
      powerup_CollideCallback(truckRec, static_cast<ObjColl*>(ob->collision.get()), nullptr,
                              nullptr, nullptr);
  }
}

void powerup_CollectStart(RacerRecord* racer)
{
  // Type 3 is the largest nitro, worth 6 seconds for a human racer and 60 for others.
  if (racer != nullptr && racer->truck)
    powerup_Collect(3, nullptr, racer->truck.get());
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
  // Compares the lowest point of the power-up's sphere with the top of the truck's: at height 10
  // with radius 2, a truck at height 3 needs a reach of at least 5.
  return powerup->orient.pos[1] - powerup->localSphere[3] <= truck->orient.pos[1] + reach;
}

void powerup_Init(WorldOb* ob, R2Instance* instance)
{
  if (s_disabled)
    ob->flags |= WOB_INACTIVE;
  const auto* mesh = static_cast<const Mesh*>(ob->mesh.get());
  // The sphere only ever enlarges the radius; a mesh without spheres leaves it as it was.
  if (const auto* spheres =
          mesh != nullptr ? static_cast<const CollSphereSet*>(mesh->attachments.get()) : nullptr;
      spheres != nullptr && spheres->count != 0)
    ob->localSphere[3] = std::max(ob->localSphere[3], spheres->spheres.get()[0].radius);
  auto* r = static_cast<PowerupRecord*>(level_AllocClearChecked(sizeof(PowerupRecord)));
  if (r == nullptr)
  {
    ob->flags |= WOB_INACTIVE;
    return;
  }
  // Every byte becomes -1, below any real lap, so the first take passes even on lap 0.
  std::memset(r->lapsTaken, -1, sizeof(r->lapsTaken));
  // Without an instance the word is 0: every lap, no bob, no animation. As an example, 0x740000
  // holds appearance lap 2, the single-lap flag and bob 3.
  const uint32_t word = instance != nullptr ? instance->value : 0;
  r->appearanceLap = static_cast<uint8_t>((word >> 17) & 7);
  r->flags = (word >> 20) & 1 ? POWERUP_SINGLE_LAP : 0;
  r->bob = static_cast<uint8_t>((word >> 21) & 15);
  // Bit 0: the mesh's generic animation, at the speed of bits 1-16 in hundredths (0 is 1.0).
  char name[12] = {};
  if ((word & 1) && mesh != nullptr && obsys_GetName(mesh, name))
  {
    Ptr32<GenAnimRecord> animation;
    genanim_LoadMesh(name, &animation, const_cast<Mesh*>(mesh), instance);
    if (GenAnimRecord* a = animation.get())
    {
      const uint32_t speed = (word >> 1) & 0xFFFF;
      genanim_SetRate(a, speed == 0 ? 1.0f : static_cast<float>(speed) * 0.01f);
      r->animation = a;
    }
  }
  r->object = ob;
  // The starting placement is kept because powerup_Work rewrites the object's own each frame and
  // must derive it from a fixed base, or the motion would pile up.
  r->home = ob->orient;
  ob->owner = r;
  r->next = s_head;
  s_head = r;
  ++s_count;
}

void powerup_Work(WorldOb* ob)
{
  auto* r = static_cast<PowerupRecord*>(ob->owner.get());
  if (r == nullptr)
    return;
  // Both flags are worked out afresh on each call, so an object returns by itself when the racer's
  // lap moves on.
  ob->flags &= ~(WOB_HIDDEN | POWERUP_GHOST);
  if (const RacerRecord* me = s_local)
  {
    if (!powerup_IsAvailable(r, me->lap, me->slot))
      ob->flags |= WOB_HIDDEN;
    if (powerup_Take(r, me->lap, me->slot, 0) != 0)
      ob->flags |= POWERUP_GHOST;
  }
  // The field can hold 0 to 15, but only 1 to 3 have an offset; other values leave the object at
  // home. Bounds must follow the moved position.
  if (r->bob >= 1 && r->bob <= 3)
  {
    orient_LocalToWorld(ob->orient.pos, s_bobs[r->bob - 1], &r->home);
    worldob_UpdateBounds(ob, 0);
  }
  if (!r->animation)
  {
    const uint32_t frame = frame_GetCounter();
    // Many objects run this in one frame; only the first advances the angle, which keeps them
    // turning together at the same speed.
    if (frame != s_spinFrame)
    {
      s_spinFrame = frame;
      // 65536 is a full turn, so this is about 0.67 turns a second; a frame of 1/60 s adds about
      // 732, or 4 degrees.
      s_spin += 43909.0f * gameloop_Clock.frameSeconds;
      if (s_spin >= 65536.0f)
        s_spin -= 65536.0f;
    }
    const Orient home = r->home;
    orient_SetRotationY(&ob->orient, static_cast<int32_t>(s_spin));
    // The spin turns the home's own rotation.
    float turned[9];
    // The product goes into a separate array because the object's rotation is still being read as
    // the left factor. Spin times home turns the object about its own up axis, even on a slope.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
      {
        float v = 0.0f;
        for (int k = 0; k < 3; ++k)
          v += ob->orient.rot[3 * i + k] * home.rot[3 * k + j];
        turned[3 * i + j] = v;
      }
    std::memcpy(ob->orient.rot, turned, sizeof(turned));
  }
}

void powerup_Draw(WorldOb* ob)
{
  auto* mesh = static_cast<Mesh*>(ob->mesh.get());
  if (mesh == nullptr)
    return;
  uint32_t first[9], second[9];
  mesh3d_SaveColorState(first);
  mesh3d_SaveColorState2(second);
  const bool ghost = (ob->flags & POWERUP_GHOST) != 0;
  const float w = mesh3d_GetColorW();
  if (ghost)
  {
    mesh3d_SetColorW(0.1f);
    mesh3d_SetAlpha(0.3f);
  }
  mesh3d_SetColor(1, 1, 1, 1);
  mesh3d_SetColor2(1, 1, 1, 1);
  const auto* r = static_cast<const PowerupRecord*>(ob->owner.get());
  if (r != nullptr && r->animation)
  {
    // The animation's draw finds its record in the object's record word.
    const Ptr32<void> record = ob->record;
    // The object's own record word is put back right after the call, since it is only lent to the
    // animation.
    ob->record = r->animation;
    genanim_Draw(ob);
    ob->record = record;
  }
  else
    mesh3d_DrawObjectLODs(mesh, 15, nullptr, 0);
  if (ghost)
    mesh3d_SetColorW(w);
  mesh3d_RestoreColorState(first);
  mesh3d_RestoreColorState2(second);
}

void powerup_AnimateBobs()
{
  // One cycle takes 65536 / 768, about 85 frames. The unsigned product wraps on a whole number of
  // turns, so the motion does not jump there.
  const auto t = static_cast<int32_t>(frame_GetCounter() * 768u);
  float c;
  // All three paths stay level: the first slides 96 to either side, the second draws a figure of
  // eight because its sideways swing runs at half rate, the third is a circle of radius 96.
  s_bobs[0][0] = 96.0f * math_Sin(t), s_bobs[0][1] = 0.0f, s_bobs[0][2] = 0.0f;
  s_bobs[1][0] = 128.0f * math_Sin(t >> 1), s_bobs[1][1] = 0.0f;
  s_bobs[1][2] = 64.0f * math_Sin(t);
  // The comma operators fix the order, so c is filled before the last element reads it.
  s_bobs[2][0] = 96.0f * math_SinStoreCos(t, &c), s_bobs[2][1] = 0.0f, s_bobs[2][2] = 96.0f * c;
}

const float* powerup_BobOffset(int n)
{
  // The pointer leads into the shared table, whose values change with the next
  // powerup_AnimateBobs.
  return n >= 1 && n <= 3 ? s_bobs[n - 1] : nullptr;
}

PowerupRecord* powerup_First()
{
  return s_head;
}

int powerup_ListCount()
{
  return s_count;
}

void powerup_SetLocalRacer(const RacerRecord* racer)
{
  s_local = racer;
}

void powerup_SetDisabled(int disabled)
{
  // Read when an object is set up and again at each contact, so a later change stops collection by
  // contact but does not alter the inactive flag of existing objects.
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
  // The list is simply let go, without visiting its records, which belong to the level heap.
  s_head = nullptr;
  s_count = 0;
  std::memset(s_bobs, 0, sizeof(s_bobs));
  s_spin = 0.0f;
  s_spinFrame = 0xFFFFFFFFu;
  s_local = nullptr;
}
