// physcraft.cpp -- the ambient physics craft and the animated parts they share with the
// circling craft.
#include "boat/sim/physcraft.h"

#include <cstdio>
#include <cstring>

#include "boat/engine/gamecoll.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/track.h"
#include "boat/engine/util.h"
#include "boat/engine/worldob.h"
#include "boat/sim/craftkind.h"
#include "boat/sim/path.h"
#include "boat/sim/physdata.h"
#include "boat/sim/racectl.h"
#include "boat/sim/waterspray.h"

namespace ee = console::ee;

namespace
{
// Length of an asset name; buffers for derived names take one byte more for the closing zero.
constexpr int NAME_CHARS = 11;
constexpr int TRACK_LONG_ESCORT = 4;
// Waiting craft start their physics once the leading human is this far behind.
constexpr float WAKE_GAP = 4000.0f;

// Entries 0 to 5 belong to subtypes 1 to 6. The last entry replaces entry 0 on one track, so
// inserting a rule means changing the indices in physcraft_EscortRule too.
const EscortRule kRules[7] = {
    {750.0f, 6666.6f, racectl_AmbientLeadTrack4},  {1000.0f, 2000.0f, racectl_AmbientLead5},
    {1000.0f, 2000.0f, racectl_AmbientLead4},      {1000.0f, 2000.0f, racectl_AmbientLead3},
    {1000.0f, 2000.0f, racectl_AmbientLead2},      {1000.0f, 2000.0f, racectl_AmbientLead1},
    {1750.0f, 6666.6f, racectl_AmbientLeadTrack4},
};

// A created craft is known by its update callback; its record is in the rig word.
bool IsCraft(const WorldOb* ob)
{
  // The rig word is untyped, so the update callback is what proves that it holds a Physicscraft.
  // Giving a craft another update callback would make physcraft_Get return null for it, and
  // drawing and hits would then do nothing.
  return ob && ob->rig && ob->update.get() == physcraft_Update;
}

// One frame of the escort's state machine. steer and throttle are passed to a controller only
// while escorting; in the other states they keep the zeros physcraft_Update put there.
void Drive(Physicscraft* c, const EscortRule* rule, float* steer, float* throttle)
{
  PathTracker* own = &c->physBoat.path;
  const float distance = own->distanceToGo;
  switch (c->chaseState)
  {
  case PHYSCRAFT_WAITING:
  {
    // Distance to go shrinks along the course, so a positive difference means the human is behind.
    // With 9000 to go against the craft's 4500 the difference is 4500, above 4000, and the skip
    // flag is cleared. The slot is checked before it indexes the table.
    if ((c->physBoat.controlFlags & PHYS_CTRL_SKIP) && leadingHumanSlot < RACER_COUNT &&
        racer_Table[leadingHumanSlot].physBoat.path.distanceToGo - distance > WAKE_GAP)
      c->physBoat.controlFlags &= ~PHYS_CTRL_SKIP;
    uint32_t slot = 0;
    float gap = 0.0f;
    // gap is filled in only on success, so the search must come first. With a start gap of 1000, a
    // human 999 behind starts the escort and one exactly 1000 behind does not.
    if (!physcraft_FindTarget(c->caughtMask, distance, &slot, &gap) || !(gap < rule->startGap))
      return;
    c->chaseStartDistance = distance;
    c->droneControl.target = ee::AddrOf(&racer_Table[slot].physBoat);
    c->chaseState = PHYSCRAFT_ESCORTING;
    // The lane, look-ahead and steering values are stored after this call so that nothing it
    // writes can replace them.
    racectl_LoadBoatParams(0, &c->droneControl);
    c->droneControl.routeStyle = 1;
    c->droneControl.preferredLane = 0.5f;
    c->droneControl.lookAhead = 200.0f;
    c->droneControl.lane = 0.5f;
    c->droneControl.steerBias = 0.0f;
    c->physBoat.speedAdjust = 0.1f;
    // A kind of -1 has no table entry, so each hook call needs this test.
    if (c->kind >= 0)
      craftkind_Table[c->kind].escortStart(c);
    return;
  }
  case PHYSCRAFT_ESCORTING:
  {
    // The racer is chosen afresh on every escorting frame, by race placing and not by distance, so
    // it can differ from the one whose approach began the escort. Those who knocked the craft off
    // are passed over.
    const RacerRecord* chosen = nullptr;
    for (uint32_t i = 0; i < placeCount && !chosen; ++i)
    {
      const uint32_t slot = placeOrder[i];
      if (slot < RACER_COUNT && (racer_Table[slot].flags & RACER_FLAG_HUMAN) &&
          !(c->caughtMask & (1u << slot)))
        chosen = &racer_Table[slot];
    }
    if (chosen)
    {
      c->droneControl.target = ee::AddrOf(&chosen->physBoat);
      rule->lead(&chosen->physBoat.path, own, &c->droneControl, steer, throttle);
    }
    else
      racectl_AmbientFollow(own, own, &c->droneControl, steer, throttle);
    // The length is counted from where the escort began. For subtype 2, starting at 9000 to go, it
    // ends once less than 7000 remains. This frame's controls still apply; the next update leaves
    // them at zero.
    if (c->chaseStartDistance - own->distanceToGo > rule->length)
    {
      c->chaseState = PHYSCRAFT_FINISHED;
      c->physBoat.speedAdjust = 0.0f;
      if (c->kind >= 0)
        craftkind_Table[c->kind].escortEnd(c);
    }
    return;
  }
  default:
    return;
  }
}
} // namespace

const EscortRule* physcraft_EscortRule(int subtype, int track)
{
  if (subtype < 1 || subtype > 6)
    return nullptr;
  // The replacement differs from entry 0 only in its start gap, 1750 instead of 750.
  if (subtype == 1 && track == TRACK_LONG_ESCORT)
    return &kRules[6];
  return &kRules[subtype - 1];
}

void physcraft_DeriveName(char* out, const char* meshName, char type, const char* part)
{
  // Clearing all 12 bytes first leaves a closing zero after a name of any length up to 11.
  std::memset(out, 0, NAME_CHARS + 1);
  for (int i = 0; i < NAME_CHARS && meshName[i]; ++i)
    out[i] = meshName[i];
  // With type 'A' and part "MA", "GABCDEFXY01" becomes "AABCDEFMA01".
  out[0] = type;
  if (part)
  {
    out[7] = part[0];
    out[8] = part[1];
  }
}

void physcraft_LoadParts(CraftParts* parts, const char* meshName, WorldOb* owner)
{
  char name[NAME_CHARS + 1];
  // Writes over the shared name buffer, so a mesh must be loaded by its name before its animation
  // is asked for. A part without an animation object gets null.
  auto loadAnim = [&](const char* part) -> AnimState*
  {
    physcraft_DeriveName(name, meshName, 'A', part);
    if (!obsys_Exists(name))
      return nullptr;
    auto* state = static_cast<AnimState*>(level_AllocClear(sizeof(AnimState)));
    return state ? anim_Load(name, state) : nullptr;
  };
  parts->hullAnim = loadAnim(nullptr);
  physcraft_DeriveName(name, meshName, 'G', "MA");
  if (obsys_Exists(name))
  {
    parts->mastMesh = static_cast<Mesh3dObject*>(obsys_Load(name));
    if (parts->mastMesh)
      parts->mastAnim = loadAnim("MA");
  }
  parts->partCount = 0;
  // The numbering must have no gaps: with P1, P2 and P4 present, only the first two are loaded.
  for (int n = 1; n <= 5; ++n)
  {
    const char part[2] = {'P', static_cast<char>('0' + n)};
    physcraft_DeriveName(name, meshName, 'G', part);
    if (!obsys_Exists(name))
      break;
    auto* mesh = static_cast<Mesh3dObject*>(obsys_Load(name));
    if (!mesh)
      break;
    // Counted only after the mesh has loaded, so the entries below partCount have a mesh, though
    // their animation may be null.
    const uint32_t k = parts->partCount++;
    parts->partMesh[k] = mesh;
    parts->partAnim[k] = loadAnim(part);
  }
  physcraft_DeriveName(name, meshName, 'G', "SE");
  if (obsys_Exists(name))
    waterspray_LoadMesh(name, nullptr, owner, nullptr, nullptr);
}

void physcraft_StepParts(CraftParts* parts)
{
  if (parts->hullAnim)
    anim_NextFrame(parts->hullAnim.get());
  if (parts->mastMesh && parts->mastAnim)
    anim_NextFrame(parts->mastAnim.get());
  for (uint32_t k = 0; k < parts->partCount && k < 5; ++k)
    if (parts->partMesh[k] && parts->partAnim[k])
      anim_NextFrame(parts->partAnim[k].get());
}

namespace
{
void DrawPart(Mesh3dObject* mesh, AnimState* anim)
{
  if (!mesh)
    return;
  // A state that holds no animation is treated like no state: the mesh is drawn by its levels of
  // detail.
  if (anim && anim->anim)
    anim_DrawFrame(mesh, anim, anim->frame);
  else
    mesh3d_DrawObjectLODs(mesh, 15, 1);
}
} // namespace

void physcraft_DrawParts(Mesh3dObject* hull, CraftParts* parts)
{
  DrawPart(hull, parts->hullAnim.get());
  DrawPart(parts->mastMesh.get(), parts->mastAnim.get());
  for (uint32_t k = 0; k < parts->partCount && k < 5; ++k)
    DrawPart(parts->partMesh[k].get(), parts->partAnim[k].get());
}

int physcraft_Create(WorldOb* ob, int instance)
{
  if (!track_AmbientCraftSwitch || !ob->mesh)
    return 1;
  char meshName[32] = {};
  if (!obsys_GetName(ob->mesh.get(), meshName))
    return 1;
  char dataName[NAME_CHARS + 1];
  physcraft_DeriveName(dataName, meshName, 'p', nullptr);
  const char* craftName = physdata_FindObject(dataName);
  if (!craftName)
  {
    std::printf(">>>Error: Physicscraft physics file %s not found for mesh, world ob not added.\n",
                dataName);
    return 1;
  }
  // Taken before the record is allocated, so that releasing it on failure gives the record back as
  // well.
  void* mark = level_GetMark();
  auto* c = static_cast<Physicscraft*>(level_AllocClear(sizeof(Physicscraft)));
  if (!c)
    return 1;
  c->worldOb = ob;
  ob->flags = (ob->flags & ~uint32_t(WORLDOB_FLOATS)) | WORLDOB_NO_PHYSICS;
  worldob_Add(ob);
  ob->body = &c->body;
  auto* hull = static_cast<Mesh3dObject*>(ob->mesh.get());
  if (!phys_InitBoat(craftName, &c->physBoat, hull, ob, 0, 1, 4))
  {
    std::printf(">>>Error: Physicscraft phys_InitBoat failed, world ob not added.\n");
    // ob->body points into the record, so the object is taken out and the pointer cleared before
    // the heap is released.
    worldob_Remove(ob);
    ob->body = nullptr;
    level_Release(mark);
    return 1;
  }
  gamecoll_AddForId(ob->collisionId, ob, nullptr, nullptr,
                    hull->pointTable ? ee::HostPtr<CollSphereList>(hull->pointTable) : nullptr);
  ob->update = physcraft_Update;
  ob->draw = physcraft_Draw;
  c->physBoat.controlFlags |= PHYS_CTRL_SKIP;

  PathTracker* tracker = &c->physBoat.path;
  // The tracker starts at the course start and moves to the craft's own place if a sector is found
  // there; otherwise it stays at the start.
  path_InitTrackerAtStart(&c->physBoat);
  c->homeX = ob->orient.pos[0];
  c->homeZ = ob->orient.pos[2];
  PathSector* sector = nullptr;
  if (path_FindSector(&sector, c->homeX, c->homeZ, tracker->sector.get()))
  {
    const float point[3] = {c->homeX, ob->orient.pos[1], c->homeZ};
    path_InitTracker(sector, point, tracker);
  }
  c->chaseStartDistance = tracker->distanceToGo;

  // A craft beyond the list's capacity is still created and updated, just not listed.
  if (racectl_State.craftCount < RACECTL_CRAFT_MAX)
    racectl_State.craft[racectl_State.craftCount++] = ob;
  racectl_InitDroneControl(&c->droneControl);

  physcraft_LoadParts(&c->parts, meshName, ob);
  c->kind = craftkind_Find(meshName);
  // The behaviour record: the rig word, which only floating objects read (the flag is off).
  ob->rig = c;
  // Runs last, so the hook finds the parts, tracker and drone control set up and physcraft_Get
  // already answers for this object.
  if (c->kind >= 0)
    craftkind_Table[c->kind].setup(c, instance, c->kind);
  return 1;
}

int physcraft_OnObject(WorldOb* ob, int instance)
{
  return physcraft_Create(ob, instance);
}

Physicscraft* physcraft_Get(WorldOb* ob)
{
  return IsCraft(ob) ? static_cast<Physicscraft*>(ob->rig.get()) : nullptr;
}

PhysBoat* physcraft_Target(const Physicscraft* craft)
{
  // Drive does not clear the target when an escort ends, so a finished craft can still report its
  // last racer.
  return craft->droneControl.target ? ee::HostPtr<PhysBoat>(craft->droneControl.target) : nullptr;
}

void physcraft_Update(WorldOb* ob)
{
  Physicscraft* c = physcraft_Get(ob);
  if (!c)
    return;
  PathTracker* tracker = &c->physBoat.path;
  PathSector* sector = nullptr;
  // The tracker must be brought up to date before Drive compares distances. If no sector is found,
  // it keeps its previous position.
  if (path_FindSector(&sector, ob->tws.x, ob->tws.z, tracker->sector.get()))
  {
    const float point[3] = {ob->tws.x, ob->orient.pos[1], ob->tws.z};
    path_InitTracker(sector, point, tracker);
  }
  float steer = 0.0f, throttle = 0.0f;
  if (const EscortRule* rule = physcraft_EscortRule(ob->obSubtype, track_Current))
    Drive(c, rule, &steer, &throttle);
  // Stored on every update, so a craft without a rule or with a finished escort has its controls
  // released instead of holding the last input.
  c->physBoat.steer = steer;
  c->physBoat.steerRaw = steer;
  c->physBoat.throttle = throttle;
  physcraft_StepParts(&c->parts);
  if (c->kind >= 0)
    craftkind_Table[c->kind].update(c);
}

void physcraft_Draw(WorldOb* ob)
{
  Physicscraft* c = physcraft_Get(ob);
  if (!c)
    return;
  physcraft_DrawParts(static_cast<Mesh3dObject*>(ob->mesh.get()), &c->parts);
  if (c->kind >= 0)
    craftkind_Table[c->kind].draw(c);
}

int physcraft_FindTarget(uint32_t caughtMask, float craftDistance, uint32_t* slot, float* gap)
{
  const RacerRecord* best = nullptr;
  float bestGap = 0.0f;
  for (uint32_t i = 0; i < racerCount && i < RACER_COUNT; ++i)
  {
    // The slot is tested against 32 before the shift, because shifting a 32-bit value that far is
    // undefined.
    const RacerRecord* r = racerList[i];
    if (!r || !(r->flags & RACER_FLAG_HUMAN) || r->slot >= 32 || (caughtMask & (1u << r->slot)))
      continue;
    // For a craft with 5000 to go, humans at 5600 and 5300 give gaps of 600 and 300, and the
    // second wins. One at 4900 is already ahead and is ignored.
    const float d = r->physBoat.path.distanceToGo - craftDistance;
    if (d > 0.0f && (!best || d < bestGap))
    {
      best = r;
      bestGap = d;
    }
  }
  // slot and gap are left untouched when nobody qualifies.
  if (!best)
    return 0;
  *slot = best->slot;
  *gap = bestGap;
  return 1;
}

void physcraft_OnHit(WorldOb* craft, int knockedOff, RacerRecord* by)
{
  Physicscraft* c = physcraft_Get(craft);
  if (!c)
    return;
  // The flags accumulate, so a craft can carry both; the count rises by one for either sort of
  // hit.
  c->hitFlags |= knockedOff ? PHYSCRAFT_KNOCKED_OFF : PHYSCRAFT_HIT;
  c->hitCount += 1;
  // Knocked off by the racer in slot 3, the mask gains 0x8, and both the search and the escort
  // then pass that racer over. An ordinary bump excludes nobody.
  if (knockedOff && by && by->slot < 32)
    c->caughtMask |= 1u << by->slot;
}
