// physboat.cpp -- physics records: start-up, set-up of a craft from its physics data and
// hull meshes, the physics list, placing, re-sectoring, marking and removing craft, and the
// shadow slots.
#include "boat/sim/physboat.h"
#include "boat/sim/physcoll.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/mtx3.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/quat.h"
#include "boat/engine/rbody.h"
#include "boat/engine/sector.h"
#include "boat/engine/worldob.h"
#include "boat/sim/physdata.h"
#include "boat/sim/waterspray.h"

// Sets up and maintains the physics records of the craft, which share one list in phys_State and a
// fixed pool of shadow slots. phys_Startup must run first, because it prepares the list and clears
// the pool. phys_InitBoat then builds a record from named data and a hull mesh and appends it to
// the list. While a boat is listed, other calls can re-read its mass data, move it or update its
// sector. Removal gives back the shadow slot and unlinks the record, but does not free the
// record's memory.
PhysState phys_State;

namespace
{
ShadowSlot s_shadows[PHYS_SHADOW_SLOTS];

constexpr uint32_t MESH_VERTEX_COUNT_WORD = 2;

int FramesPerSecond()
{
  // Adding a half before the cast rounds to the nearest whole rate: 59.94 gives 60, where plain
  // truncation would give 59.
  return static_cast<int>(gameloop_FrameRate + 0.5f);
}

void FreeShadow(PhysBoat* boat)
{
  // Clearing the pointer makes a second call harmless, so a slot since handed to another boat
  // can't be freed through this one.
  if (boat->shadow)
  {
    shadow_Free(boat->shadow.get());
    boat->shadow = nullptr;
  }
}

bool OnList(const PhysBoat* boat)
{
  // Only addresses are compared, so the boat's own link fields are not read and may hold anything.
  for (void* n = list_First(&phys_State.list); n; n = list_Next(&phys_State.list, n))
    if (n == boat)
      return true;
  return false;
}

// The sector under the WorldOb from the path head's sector; the old one kept when none.
void FindSector(PhysBoat* boat)
{
  WorldOb* ob = boat->worldOb.get();
  Sector* s = sector_Find(boat->path.worldSector.get(), ob->orient.pos[0], ob->orient.pos[2]);
  if (s)
    boat->path.worldSector = s;
  // The bounds are refreshed even when no sector was found, since the object may still have moved.
  worldob_UpdateBounds(ob, 0);
}

// Step 9: the collision mass and inertia of the record's data.
void SetCollisionMass(PhysBoat* boat)
{
  const PhysData& d = *boat->data;
  const RigidBody& body = *boat->body;
  // body.Mass is read here, so the body's mass must be set before this function is called.
  boat->collMass = body.Mass * d.COLL_MASS_MULTIPLIER;
  boat->collInvMass = 1.0f / boat->collMass;
  // The two mass arguments share out twice the mass: with a collision mass of 100 and a
  // distribution of 0.25 they are 150 and 50. The call yields the inverse tensor, and the plain
  // one is then derived by inverting it.
  rbody_CalcScaledInertiaTensor(boat->collInvInertia, boat->hullMesh.get(),
                                d.MASS_WIDTH_SCALE * d.COLL_MASS_WIDTH_MULTIPLIER,
                                d.MASS_HEIGHT_SCALE * d.COLL_MASS_HEIGHT_MULTIPLIER,
                                d.MASS_LENGTH_SCALE * d.COLL_MASS_LENGTH_MULTIPLIER,
                                2.0f * boat->collMass * (1.0f - d.MASS_DISTRIBUTION),
                                2.0f * boat->collMass * d.MASS_DISTRIBUTION);
  mtx3_Invert(boat->collInertia, boat->collInvInertia);
}
} // namespace

ShadowSlot* shadow_Alloc()
{
  // The first free slot is wiped before it is handed out, so nothing of its last user remains.
  // Null means that every slot is taken, and callers must cope with that.
  for (ShadowSlot& s : s_shadows)
    if (!s.inUse)
    {
      s = ShadowSlot{};
      s.inUse = 1;
      return &s;
    }
  return nullptr;
}

void shadow_Free(ShadowSlot* slot)
{
  if (slot)
    *slot = ShadowSlot{};
}

int phys_Startup()
{
  phys_State = PhysState{};
  // The link sits inside PhysBoat, so the list needs its offset to turn links back into boat
  // pointers.
  list_Init(&phys_State.list, offsetof(PhysBoat, link));
  // A squared distance can't be negative, so -1 can't be mistaken for a measured one.
  phys_State.nearestDistance2 = -1.0f;
  phys_State.boosterSoundHandle[0] = phys_State.boosterSoundHandle[1] = -1;
  phys_State.sectorReuse = 1;
  phys_State.reducedPoints = 1;
  phys_State.recoverTarget[4] = 1.0f;
  for (ShadowSlot& s : s_shadows)
    s = ShadowSlot{};
  return 1;
}

uint32_t phys_MeshVertexCount(const Mesh3dObject* mesh, uint32_t dataSize)
{
  // The count stored in the mesh is cut down to what the loaded data can hold. If a vertex took 32
  // bytes, 1000 bytes of data with the array at offset 200 would allow (1000 - 200) / 32 = 25
  // vertices, whatever larger count the header gives.
  uint32_t words[3];
  std::memcpy(words, mesh, sizeof(words));
  const uint32_t count = words[MESH_VERTEX_COUNT_WORD];
  const uint32_t base = console::ee::AddrOf(mesh);
  const uint32_t array = mesh->vertices;
  // The order matters: the test against base comes before the unsigned subtraction, which would
  // otherwise wrap for an array lying below the mesh. The array must also be aligned to four
  // bytes.
  if (!array || array < base + sizeof(Mesh3dObject) || array - base >= dataSize || (array & 3))
    return 0;
  const uint32_t fits = (dataSize - (array - base)) / sizeof(MeshVertex);
  return count < fits ? count : fits;
}

// Returns 1 when the boat is set up and listed. Every failing return comes before the record is
// first written, so a 0 leaves the boat as it was. A missing shadow or spray mesh does not fail
// the set-up.
int phys_InitBoat(const char* name, PhysBoat* boat, Mesh3dObject* hullMesh, WorldOb* worldOb,
                  int wantShadow, int wantSpray, int useKind)
{
  // 1. The craft's record.
  PhysData* data = physdata_FindBoat(name);
  if (!data)
  {
    std::printf("ERROR: Phys - Boat name '%s' unknown.\n", name);
    return 0;
  }
  // 2. The water-collision mesh, loaded only for its points.
  const char* meshName = data->waterCollisionMesh.get();
  // Both marks are taken before the load, so releasing to them drops whatever the load brought in.
  const ObjectMark objectMark = obsys_GetMark();
  const ObjectMark meshMark = obsys_GetMeshMark();
  auto* mesh = obsys_Exists(meshName) ? static_cast<Mesh3dObject*>(obsys_Load(meshName)) : nullptr;
  if (!mesh)
  {
    std::printf("ERROR: Phys - Water collision mesh '%s' not found.\n", meshName);
    obsys_Release(objectMark);
    obsys_ReleaseMeshMem(meshMark);
    return 0;
  }
  // The object header lies directly before the mesh in memory, and the low 24 bits of kindSize
  // serve as the data size that bounds the vertex array.
  const auto* header = reinterpret_cast<const LoadedObjectHeader*>(mesh) - 1;
  const uint32_t count = phys_MeshVertexCount(mesh, header->kindSize & 0x00FFFFFF);
  if (count == 0)
  {
    std::printf("ERROR: Phys - Water collision mesh '%s' has no points.\n", meshName);
    obsys_Release(objectMark);
    obsys_ReleaseMeshMem(meshMark);
    return 0;
  }
  // 3. The test points, scaled, in the level heap.
  void* const heapMark = level_GetMark();
  // Each point takes three floats, 12 bytes. The points stay on the level heap because the boat
  // keeps a pointer to them.
  auto* points = static_cast<float*>(level_Alloc(count * 12));
  if (!points)
  {
    std::printf("ERROR: Phys - No level heap for the %u water test points of '%s'.\n", count, name);
    obsys_Release(objectMark);
    obsys_ReleaseMeshMem(meshMark);
    level_Release(heapMark);
    return 0;
  }
  const auto* vertices = console::ee::HostPtr<const MeshVertex>(mesh->vertices);
  float radius = 0.0f;
  for (uint32_t i = 0; i < count; ++i)
  {
    float* p = points + 3 * i;
    for (int k = 0; k < 3; ++k)
      p[k] = vertices[i].position[k] * worldOb->scale;
    if (phys_State.sectorReuse)
    {
      // The radius is the scaled distance from the mesh origin to its farthest point.
      const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      radius = length > radius ? length : radius;
    }
  }
  // The points are copied by now; vertices must not be read after this release.
  obsys_Release(objectMark);
  obsys_ReleaseMeshMem(meshMark);

  // 4. The record: everything from steer on zero, and the path head's sector words.
  const PathTracker path = boat->path;
  // The tracker was saved above and is put back below. Any field not assigned afterwards starts at
  // zero, including recoverState, which means no recovery is running.
  std::memset(static_cast<void*>(boat), 0, sizeof(PhysBoat));
  boat->path = path;
  boat->path.worldSector = nullptr;
  boat->path.driveInfo = 0;
  boat->path.sector = nullptr;
  const int fps = FramesPerSecond();
  boat->useKind = useKind;
  boat->body = worldOb->body;
  boat->hullMesh = hullMesh;
  boat->data = data;
  boat->dataChangeCount = data->changeCount;
  boat->hullPoints = points;
  boat->hullPointCount = count;
  // The weights of all points add up to 1; 40 points get 0.025 each. The zero count was refused
  // earlier, so the division holds.
  boat->hullPointWeight = 1.0f / static_cast<float>(count);
  boat->hullRadius = phys_State.sectorReuse ? radius : 0.0f;
  boat->worldOb = worldOb;
  boat->forwardLevel = 1.0f;
  boat->laneBonus = 1.0f;
  boat->gravityScale = 1.0f;
  boat->motorVolume = 1.0f;
  // Timers count frames: at 60 frames a second this is 60, one second, and the capsize timer is
  // 120, two seconds.
  boat->idleDelay = fps;
  boat->capsizeTimer = 2 * fps;
  quat_Identity(boat->spinBase);
  quat_Identity(boat->recoverStartRot);

  // 5. The sound point, three quarters of the way to the front of the hull's box.
  float hi[3], lo[3];
  mesh3d_GetBounds(&hullMesh->bounds, hi, lo);
  // With hi 4, lo -2 and scale 1 this gives 0.25 * (12 - 2) = 2.5, which is lo plus three quarters
  // of the length of 6.
  boat->soundPoint[2] = 0.25f * worldOb->scale * (3.0f * hi[2] + lo[2]);

  // 6. Shadow.
  const char* shadowName = data->shadowTexture.get();
  if (wantShadow && shadowName && shadowName[0])
  {
    ShadowSlot* slot = shadow_Alloc();
    // The texture is loaded only once a slot is held, and the slot goes back if the load fails.
    void* texture = slot ? obsys_LoadTexture(shadowName, 0) : nullptr;
    if (slot && !texture)
      shadow_Free(slot);
    else if (slot)
    {
      slot->texture = texture;
      // The slot keeps a pointer into the WorldOb, not a copy of the position, so the WorldOb must
      // outlive the slot's use.
      slot->center = &worldOb->tws.x;
      slot->fade[0] = slot->fade[1] = 0.5f;
      slot->scaleX = data->SHADOW_SCALE_X;
      slot->scaleZ = data->SHADOW_SCALE_Z;
      slot->offsetX = data->SHADOW_OFFSET_X;
      slot->offsetZ = data->SHADOW_OFFSET_Z;
      slot->radiusScale = data->SHADOW_RADIUS_SCALE;
      boat->shadow = slot;
    }
  }
  // 7. Spray.
  if (wantSpray && !waterspray_LoadMesh(data->sprayMesh.get(), &boat->visFlags, worldOb,
                                        &data->SPRAY_OFFSET_Y, &data->MIST_OFFSET_Y))
    std::printf("Waterspray emitter mesh '%s' could not be loaded for %s.\n", data->sprayMesh.get(),
                name);

  // 8. Body mass and inertia.
  float invInertia[9];
  rbody_CalcScaledInertiaTensor(invInertia, hullMesh, data->MASS_WIDTH_SCALE,
                                data->MASS_HEIGHT_SCALE, data->MASS_LENGTH_SCALE,
                                2.0f * data->MASS * (1.0f - data->MASS_DISTRIBUTION),
                                2.0f * data->MASS * data->MASS_DISTRIBUTION);
  // This must precede SetCollisionMass, which works from the body's mass.
  rbody_Init(worldOb->body.get(), &worldOb->orient, invInertia, 0, data->MASS, 0.0f);
  // 9. Collision mass and inertia.
  SetCollisionMass(boat);
  // 10. The chase camera's state.
  boat->viewState = BoatCamState{};
  boat->viewState.forwardZ = 1.0f;
  boat->viewState.lagFactor = 1.0f;
  // 11. Sector, bounds, the list.
  FindSector(boat);
  // Joining the list comes last, so a walk of the list never meets a half-built boat.
  list_AddTail(&phys_State.list, boat);
  return 1;
}

void phys_RemoveBoat(PhysBoat* boat)
{
  if (!boat)
    return;
  // The shadow is given back even when the boat is not on the list.
  FreeShadow(boat);
  // Removing a boat twice (or one never set up) must not unlink anything else.
  if (OnList(boat))
    list_Remove(&phys_State.list, boat);
}

void phys_RemoveAll()
{
  while (phys_State.list.count)
  {
    // The null test ends the loop should the count and the links ever disagree.
    auto* boat = static_cast<PhysBoat*>(list_RemoveTail(&phys_State.list));
    if (!boat)
      break;
    FreeShadow(boat);
  }
}

void phys_MarkFinished(PhysBoat* boat)
{
  boat->status |= PHYS_STATUS_FINISHED;
}

void phys_CancelRecovery(PhysBoat* boat)
{
  if (boat->recoverState == 0)
    return;
  boat->recoverState = 0;
  boat->recoverTime = 0.0f;
  boat->recoverSettle = 0.0f;
  boat->recoverRate = 0.0f;
}

void phys_RefreshMass(PhysBoat* boat)
{
  // Carries the current values of the boat's PhysData into the body, the collision mass and the
  // shadow. MASS must not be zero, as it is divided by.
  const PhysData* data = boat->data.get();
  RigidBody* body = boat->body.get();
  body->Mass = data->MASS;
  body->InvMass = 1.0f / data->MASS;
  float invInertia[9];
  rbody_CalcScaledInertiaTensor(invInertia, boat->hullMesh.get(), data->MASS_WIDTH_SCALE,
                                data->MASS_HEIGHT_SCALE, data->MASS_LENGTH_SCALE,
                                2.0f * data->MASS * (1.0f - data->MASS_DISTRIBUTION),
                                2.0f * data->MASS * data->MASS_DISTRIBUTION);
  // The body holds both tensors, so they have to be replaced together to stay each other's
  // inverse.
  mtx3_Copy(body->InvInertia_BS, invInertia);
  mtx3_Invert(body->Inertia_BS, invInertia);
  SetCollisionMass(boat);
  if (ShadowSlot* slot = boat->shadow.get())
  {
    slot->scaleX = data->SHADOW_SCALE_X;
    slot->scaleZ = data->SHADOW_SCALE_Z;
    slot->offsetX = data->SHADOW_OFFSET_X;
    slot->offsetZ = data->SHADOW_OFFSET_Z;
    slot->radiusScale = data->SHADOW_RADIUS_SCALE;
  }
}

void phys_UpdateSector(PhysBoat* boat)
{
  FindSector(boat);
}

void phys_PlaceBoat(PhysBoat* boat, const Orient* where)
{
  RigidBody* body = boat->body.get();
  phys_CancelRecovery(boat);
  // Only these two bits are cleared; a boat marked finished stays finished when it is placed
  // again.
  boat->status &= ~(PHYS_STATUS_CAPSIZED | PHYS_STATUS_COLLIDED_NOW);
  boat->capsizeTimer = 2 * FramesPerSecond();
  boat->hopFrames = 0;
  // The new position has to be in place before FindSector below, which looks up the sector from
  // the WorldOb's orient.
  std::memcpy(body->OrientRef.get(), where, sizeof(Orient));
  // The spin ends before the motion stops: its end sets the body turning, and a placed boat
  // must be at rest.
  physcoll_EndSpin(boat, 0);
  rbody_StopMotion(body);
  FindSector(boat);
  boat->viewState.uprightCountdown = 0;
  boat->viewState.launchBlend = 0.0f;
  boat->viewState.flags &= ~2u;
}
