// boats.cpp -- the racers' boat objects.
#include "boat/sim/boats.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "boat/engine/flow.h"
#include "boat/engine/gamecoll.h"
#include "boat/engine/gfx.h"
#include "boat/engine/light.h"
#include "boat/engine/math.h"
#include "boat/engine/mstack.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/track.h"
#include "boat/engine/view.h"
#include "boat/engine/xform.h"
#include "boat/sim/boattypes.h"
#include "boat/sim/racectl.h"
#include "boat/sim/racer.h"

// Puts the racers' boats into the world and draws the markers that tell players where the other
// boats are. boats_AddRacer fills one slot of the fixed tables, takes the boat type's callbacks
// from the boattypes tables, then runs placement, hull loading, physics and collision in that
// order, as each step uses what the one before it wrote. While loading, a type's set-up calls back
// here for its private record and for copies of hull bounds. The markers have their own shared
// state: loading sets one flag, showing sets another, and drawing needs both.
WorldOb boats_Slots[BOATS_SLOTS];
RigidBody boats_Bodies[BOATS_SLOTS];
BoatsMarkerState boats_Markers;

// The engine's start placement writes the start heading into the PhysBoat's heading.
static_assert(offsetof(RacerRecord, physBoat) + offsetof(PhysBoat, yaw) == 82 * 4);

namespace
{
// One copy only, so a second save replaces the first. A save has to come before the first restore.
float s_savedColors[2][3];
uint32_t s_savedRenderMode;

// Indexed by speed band in boats_PropellerStep. The last entry, a half turn, is also the step by
// which the propeller drawing picks the blurred texture, so the two must change together.
constexpr int32_t kPropellerSteps[5] = {-4551, -6371, -9102, -11104, -32768};

constexpr uint32_t WOB_FIRES_TRIPWIRES = 0x4;
constexpr uint32_t WOB_LIT_AT_POINT = 0x100;
constexpr uint32_t WOB_KEPT_OUTSIDE = 0x400;
constexpr uint32_t WOB_NO_INTEGRATION = 0x800;

bool Paused()
{
  return gameloop_PauseFlags[0] != 0 || gameloop_PauseFlags[1] != 0;
}
} // namespace

int boats_Init()
{
  boats_Markers.loaded = 0;
  boats_Markers.shown = 0;
  for (WorldOb& ob : boats_Slots)
    worldob_Init(&ob);
  return 1;
}

void boats_AddRacer(int boat, int kind, int slot, RacerRecord* racer, int startOffset)
{
  if (!racer || slot < 0 || slot >= BOATS_SLOTS || boat < 0 || boat >= BOAT_TYPES)
    return;
  // 1-2. The slot's world object, linked both ways, with the boat type's callbacks.
  WorldOb* ob = &boats_Slots[slot];
  // Clears whatever an earlier boat left in the slot, so the flags and links below start from a
  // known state.
  worldob_Init(ob);
  ob->flags = WOB_FIRES_TRIPWIRES | WOB_KEPT_OUTSIDE | WOB_NO_INTEGRATION;
  if (kind == BOAT_LOD_PLAYER)
    ob->flags |= WOB_LIT_AT_POINT;
  ob->racer = racer;
  racer->worldOb = ob;
  ob->update = boatFrameFns[boat];
  ob->draw = boatDrawFns[boat];
  // 3-4. At the start, heading alone.
  track_PlaceAtStart(racer, startOffset, 1);
  // The heading is the one track_PlaceAtStart has just written into the PhysBoat, so this cannot
  // move above that call. The other two angles start at zero.
  orient_SetEuler(&ob->orient, racer->physBoat.yaw, 0, 0);
  // Points into the slot's own rotation and is no copy, so it follows the boat's later turns.
  racer->boatXform = &ob->orient.rot[6];
  // 5-6. The boat type loads its hull.
  racer->boatObject = nullptr;
  // boatObject was cleared just above, so a set-up that gives up early is seen as null below. The
  // last argument asks for a light for the player and high kinds, not for drones.
  if (boatLoadFns[boat])
    boatLoadFns[boat](kind, slot, racer, kind != BOAT_LOD_DRONE ? 1 : 0);
  auto* hull = static_cast<Mesh3dObject*>(racer->boatObject.get());
  // Returning here skips the world, physics and collision steps, which all need the hull.
  if (!hull)
  {
    std::printf("ERROR: COULD NOT LOAD A BOAT, THIS COULD SPELL TROUBLE!\n");
    return;
  }
  // 7-8. Into the world with the slot's rigid body.
  worldob_SetSphere(ob, hull);
  ob->lightNormal[0] = 0.0f;
  ob->lightNormal[1] = 1.0f;
  ob->lightNormal[2] = -1.0f;
  worldob_Add(ob);
  ob->body = &boats_Bodies[slot];
  // 9-10. Physics, held until the start releases it.
  const int human = (racer->flags & RACER_FLAG_HUMAN) != 0;
  // The boat's name selects its physics record. The last argument is 0 for a human and 1 for a
  // computer racer.
  phys_InitBoat(boatNames[boat], &racer->physBoat, hull, ob, 1, 1, human ? 0 : 1);
  PhysBoat& p = racer->physBoat;
  p.controlFlags |= PHYS_CTRL_HELD;
  if (human)
  {
    p.controlFlags |=
        PHYS_CTRL_HUMAN | PHYS_CTRL_GUIDE | PHYS_CTRL_RECOVER_FORWARD | PHYS_CTRL_RECOVER_REVERSE;
    p.noReverseDistance = 800.0f;
  }
  // 11. Collision with the hull's spheres.
  gamecoll_AddBoat(racer, hull->pointTable ? console::ee::HostPtr<CollSphereList>(hull->pointTable)
                                           : nullptr);
}

void boats_RemoveRacer(RacerRecord* racer)
{
  if (racer)
    phys_RemoveBoat(&racer->physBoat);
}

int boats_UsesAltSelectSound(int boat)
{
  return boat == 0 || boat == 2 || boat == 5 || boat == 11 ? 1 : 0;
}

void boats_ExchangeLightColors(int restore)
{
  for (int i = 0; i < 2; ++i)
  {
    float* live = light_ColorSlots[17 + i];
    if (restore)
      std::memcpy(live, s_savedColors[i], sizeof(s_savedColors[i]));
    else
      std::memcpy(s_savedColors[i], live, sizeof(s_savedColors[i]));
  }
}

int32_t boats_PropellerStep(float engineSpeed)
{
  // A zero step leaves the propeller at its present angle during a pause.
  if (Paused())
    return 0;
  // The factor is 1/1400, so each 1400 of engine speed moves one entry on. Speed 4900 gives 3.5 -
  // 1 = 2.5, entry 2, a step of -9102; speeds below 2800 stay on entry 0, and from about 7000 the
  // last entry holds.
  const float f = engineSpeed * 0.0007142857f - 1.0f;
  // Truncated toward zero; NaN and values out of range clamp like any other.
  int32_t i = 0;
  if (f >= 4.0f)
    i = 4;
  else if (f > 0.0f)
    i = static_cast<int32_t>(f);
  return kPropellerSteps[i];
}

// ---- player-number markers --------------------------------------------------------------------

void boats_LoadTrackingNumbers()
{
  static const char* const kNames[BOATS_MARKERS] = {"GHWPLAYIDH1", "GHWPLAYIDH2", "GHWPLAYIDH3",
                                                    "GHWPLAYIDH4", "GHWCPU_IDH1", "GHWCHASIDH0"};
  // Taken before anything loads, so that a failure part way can release the markers already
  // loaded.
  const ObjectMark mark = obsys_GetMark();
  boats_Markers.loaded = 0;
  boats_Markers.shown = 0;
  // The extra entry stays null and ends the list.
  ObsysLoadPair list[BOATS_MARKERS + 1] = {};
  for (int i = 0; i < BOATS_MARKERS; ++i)
  {
    boats_Markers.markers[i] = nullptr;
    list[i] = {reinterpret_cast<void**>(&boats_Markers.markers[i]), kNames[i]};
  }
  // -1 means that the whole list loaded; any other result is treated as a failure. loaded is then
  // still 0, so the drawing never touches the released meshes.
  if (obsys_LoadList(list) != -1)
  {
    obsys_Release(mark);
    std::printf(
        "Tracking numbers could not load,\n    no numbers will be drawn above the boats!\n");
    return;
  }
  xform_Translation(&boats_Markers.lift[0], 0.0f, 5.0f, 0.0f);
  xform_Translation(&boats_Markers.lift[1], 0.0f, 7.5f, 0.0f);
  boats_Markers.loaded = 1;
}

void boats_ShowTrackingNumbers(int on)
{
  boats_Markers.shown = on ? 1 : 0;
}

Mesh3dObject* boats_MarkerFor(const RacerRecord* racer)
{
  const bool human = racer && (racer->flags & RACER_FLAG_HUMAN) != 0;
  // A human in slot 2 gets markers[2]; a human in slot 5, a computer racer or a null racer gets
  // the computer marker.
  return boats_Markers.markers[human && racer->slot < 4 ? int(racer->slot) : BOATS_MARKER_CPU];
}

float boats_MarkerScale(float q)
{
  // 1600 is 40 squared, so nearer boats skip the square root. Beyond that the marker grows with
  // distance to stay readable: at 100 units q is 10000 and the scale 0.3525 + 0.0025 * 60 =
  // 0.5025.
  if (q < 1600.0f)
    return 0.35f;
  return 0.3525f + 0.0025f * (std::sqrt(q) - 40.0f);
}

namespace
{
// Forward, right and eye position in x and z only, since marker directions ignore height. The axes
// are not made unit length again, so a camera pitched up or down gives a smaller f.
struct ViewAxes
{
  float fx, fz, rx, rz, px, pz;
};

// The edge marker of a boat beside or behind the view, as a sprite by its direction.
void DrawEdgeMarker(Mesh3dObject* marker, float f, float r, float q, float depth)
{
  // A squared distance, so markers end at about 837 units.
  if (q > 700000.0f)
    return;
  // The second factor is 1/700000, so the size falls from 2.75 close by to 1.165 at the limit.
  const float k = 2.75f - 1.585f * (q * 1.4285714e-06f);
  // Behind the view the marker slides sideways with r at a fixed height. Beside it, x is fixed and
  // the height follows f: f = 0.5 to the right gives x 253 and y -190 + 55 = -135.
  if (f <= 0.0f)
    mesh3d_DrawSprite(marker, 0, 245.0f * r, -198.0f, depth, k);
  else if (r < 0.0f)
    mesh3d_DrawSprite(marker, 0xC000, -253.0f, -190.0f + 110.0f * f, depth, k);
  else
    mesh3d_DrawSprite(marker, 0x4000, 253.0f, -190.0f + 110.0f * f, depth, k);
}

void Direction(const ViewAxes& v, float x, float z, float* f, float* r)
{
  float dx = x - v.px, dz = z - v.pz;
  const float len = std::sqrt(dx * dx + dz * dz);
  if (len > 0.0f)
  {
    dx /= len;
    dz /= len;
  }
  else
  {
    // A boat exactly at the eye has no direction; world +z stands in and avoids a division by
    // zero.
    dx = 0.0f;
    dz = 1.0f;
  }
  *f = v.fx * dx + v.fz * dz;
  *r = v.rx * dx + v.rz * dz;
}
} // namespace

void boats_DrawTrackingNumbers()
{
  if (!boats_Markers.loaded || !boats_Markers.shown || !view_Current)
    return;
  // The camera's axes are the columns of the camera-to-world rotation, the eye its translation.
  const Xform& cam = *view_Current;
  const ViewAxes v{cam.invMtx[6], cam.invMtx[8],   cam.invMtx[0],
                   cam.invMtx[2], cam.invTrans[0], cam.invTrans[2]};
  const int viewed = race_State.viewedHuman;
  const WorldOb* mine =
      viewed >= 0 && viewed < RACER_COUNT ? racer_Table[viewed].worldOb.get() : nullptr;
  // Distances are measured from the viewed player's boat, or from the eye when there is none.
  // Directions are taken from the eye in both cases.
  const float lx = mine ? mine->orient.pos[0] : v.px, lz = mine ? mine->orient.pos[2] : v.pz;
  // Boats and craft whose stamp differs from this pass's get no marker, so the world must be drawn
  // first in the same view.
  const uint32_t stamp = worldob_CurrentPass();
  // The light range and the colour state are put back at the end. The loops below use only
  // continue, so an early return added there would leave both changed.
  const uint32_t range = mesh3d_GetLightRange();
  mesh3d_NextLightRange();
  uint32_t colors[9];
  mesh3d_SaveColorState(colors);
  mesh3d_SetColor(1.0f, 1.0f, 1.0f, 1.0f);
  mesh3d_SetAlpha(1.0f);
  mesh3d_SetSpriteColor(1.0f, 1.0f, 1.0f, 1.0f, 0.0f);

  for (uint32_t i = 0; i < racerCount; ++i)
  {
    const RacerRecord* r = racerList[i];
    const WorldOb* ob = r ? r->worldOb.get() : nullptr;
    if (!ob || (r->flags & RACER_FLAG_LOCAL) || ob->drawStamp != stamp)
      continue;
    const bool human = (r->flags & RACER_FLAG_HUMAN) != 0;
    Mesh3dObject* marker = boats_MarkerFor(r);
    float f, rr;
    Direction(v, ob->orient.pos[0], ob->orient.pos[2], &f, &rr);
    const float dx = ob->orient.pos[0] - lx, dz = ob->orient.pos[2] - lz;
    const float q = dx * dx + dz * dz;
    // With a level camera this is within about 48 degrees of straight ahead. Humans there get a
    // marker over the boat itself, computer racers none.
    if (f > 0.67f)
    {
      if (!human)
        continue;
      const float s = boats_MarkerScale(q);
      Xform at, face, half, scale, a, b, c, d;
      xform_Translation(&at, ob->orient.pos[0], ob->orient.pos[1], ob->orient.pos[2]);
      // Boats 10 to 12 take the higher lift of 7.5, the others 5.
      const Xform& lift = boats_Markers.lift[r->boat >= 10 && r->boat <= 12 ? 1 : 0];
      xform_Mul(&a, &at, &lift);
      // Turned about the vertical to face the viewer, then a half turn.
      const int32_t yaw = math_Atan2(v.px - ob->orient.pos[0], v.pz - ob->orient.pos[2]);
      xform_RotationY(&face, yaw);
      xform_Mul(&b, &a, &face);
      xform_RotationY(&half, 0x8000);
      xform_Mul(&c, &b, &half);
      xform_UniformScale(&scale, s);
      // Scale and turns are the innermost factors, so they act about the marker's own origin and
      // do not shift its place above the boat.
      xform_Mul(&d, &c, &scale);
      mstack_Push(&d);
      mesh3d_DrawObject(marker, 1, 0);
      mstack_Pop();
      continue;
    }
    // A charged hull makes the edge marker blink: hidden in frames 0 to 3 of every eight, drawn in
    // 4 to 7.
    if ((r->physBoat.status & 0x1000) && (gameloop_FrameCounter % 8) < 4)
      continue;
    // The depth differs by slot, so markers that overlap do not share one.
    DrawEdgeMarker(marker, f, rr, q, 1.0f + static_cast<float>(r->slot));
  }
  // The radar's physics craft: edge markers only.
  for (uint32_t i = 0; i < racectl_State.craftCount && i < RACECTL_CRAFT_MAX; ++i)
  {
    const WorldOb* ob = racectl_State.craft[i].get();
    if (!ob || ob->drawStamp != stamp)
      continue;
    // A craft with a rigid body is placed by the body's cached position, otherwise by the object's
    // own.
    const float* pos = ob->body ? ob->body->OrientCache.pos : ob->orient.pos;
    float f, rr;
    Direction(v, pos[0], pos[2], &f, &rr);
    if (f > 0.67f)
      continue;
    const float dx = pos[0] - lx, dz = pos[2] - lz;
    DrawEdgeMarker(boats_Markers.markers[BOATS_MARKER_CHASE], f, rr, dx * dx + dz * dz, 10.0f);
  }
  mesh3d_RestoreColorState(colors);
  mesh3d_SetLightRange(range);
}

// ---- headlights -------------------------------------------------------------------------------

void boats_HeadlightTripwire(WorldOb* ob, int on, int /*forward*/)
{
  RacerRecord* racer = ob ? ob->racer.get() : nullptr;
  // A linked machine's player has no headlight of its own: nothing to switch.
  if (!racer || !racer->headlight)
    return;
  Light* light = racer->headlight.get();
  const bool human = (racer->flags & RACER_FLAG_HUMAN) != 0;
  if (on)
  {
    light_Enable(light, 1);
    if (human)
    {
      // Read before the mode changes, because the off branch puts this value back.
      s_savedRenderMode = mesh3d_GetRenderMode();
      mesh3d_SetRenderMode(3);
      light_Enable(light, 1);
    }
  }
  else if (human)
  {
    mesh3d_SetRenderMode(s_savedRenderMode);
    light_Enable(light, 0);
  }
}

// ---- the boat set-up's services ---------------------------------------------------------------

void* boats_AllocState(RacerRecord* racer, uint32_t bytes, const char* boatName)
{
  if (!racer)
    return nullptr;
  void* state = level_AllocClear(bytes);
  // Stored even when null, so the racer never keeps a pointer to an earlier record.
  racer->boatState = state;
  if (!state)
  {
    racer->loadStatus = 0;
    racer->boatObject = nullptr;
    std::printf("NOT ENOUGH MEMORY FOR ALL OF %s!\n", boatName ? boatName : "A BOAT");
  }
  return state;
}

void boats_SaveHullBounds(BoatHullBounds* out, const MeshBounds* src)
{
  // Cleared first, so a null source leaves a count of 0 and unused points read as zero.
  std::memset(out, 0, sizeof(*out));
  if (!src)
    return;
  std::memcpy(out->center, src->center, sizeof(out->center));
  out->radius = src->radius;
  // The count comes from the data: never more points than either side holds.
  uint32_t n = src->cornerCount;
  constexpr uint32_t kSource = sizeof(src->corners) / sizeof(src->corners[0]);
  n = n > kSource ? kSource : n;
  n = n > BOATS_HULL_POINTS ? BOATS_HULL_POINTS : n;
  // Keeps the clamped count, which boats_RestoreHullBounds later copies by.
  out->count = n;
  std::memcpy(out->points, src->corners, n * sizeof(out->points[0]));
}

void boats_RestoreHullBounds(MeshBounds* dst, const BoatHullBounds* saved)
{
  if (!dst || !saved)
    return;
  std::memcpy(dst->center, saved->center, sizeof(dst->center));
  dst->radius = saved->radius;
  constexpr uint32_t kDest = sizeof(dst->corners) / sizeof(dst->corners[0]);
  // Clamped again because the destination's capacity is a separate limit from the saved block's.
  const uint32_t n = saved->count > kDest ? kDest : saved->count;
  dst->cornerCount = n;
  std::memcpy(dst->corners, saved->points, n * sizeof(dst->corners[0]));
}
