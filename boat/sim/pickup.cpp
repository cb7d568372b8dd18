// pickup.cpp -- booster pickups and booster timers.
#include "boat/sim/pickup.h"

#include <cstddef>

#include "boat/engine/flow.h"
#include "boat/engine/math.h"
#include "boat/engine/mesh3d.h"
#include "boat/engine/obsys.h"
#include "boat/engine/orient.h"
#include "boat/engine/worldob.h"
#include "boat/sim/racer.h"
#include "boat/sim/water.h"

// Booster pickups put seconds into a racer's store, and the booster button burns them.
// pickup_Create hangs a PickupState on the object and installs the update and draw callbacks,
// which then read it every frame. powerup_OnCollect links the two halves: it adds time to the
// PickupTimer inside the racer record and marks the pickup as taken. powerup_Activate then arms
// that timer and powerup_TickTimer spends it. dronesCollect decides whether computer racers may
// collect at all.
uint32_t dronesCollect;

// powerup_Timer views these two fields as one PickupTimer, so no field may come between them.
static_assert(offsetof(RacerRecord, pickupSeconds) == offsetof(RacerRecord, pickupFlags) + 4);

namespace
{
// swing is the distance to either side of the placed position; the stationary rows leave it 0.
struct Subtype
{
  uint16_t motion;
  uint16_t size;
  float swing;
};
// By subtype 1..16.
constexpr Subtype kSubtypes[16] = {
    {PICKUP_FLOATS | PICKUP_STATIONARY, 0, 0},
    {PICKUP_FLOATS | PICKUP_STATIONARY, 1, 0},
    {PICKUP_STATIONARY, 0, 0},
    {PICKUP_STATIONARY, 1, 0},
    {PICKUP_FLOATS, 0, 25},
    {PICKUP_FLOATS, 1, 25},
    {PICKUP_FLOATS, 0, 50},
    {PICKUP_FLOATS, 1, 50},
    {PICKUP_FLOATS, 0, 100},
    {PICKUP_FLOATS, 1, 100},
    {0, 0, 25},
    {0, 1, 25},
    {0, 0, 50},
    {0, 1, 50},
    {0, 0, 100},
    {0, 1, 100},
};

constexpr uint32_t kSortedPass = 0x4000;
} // namespace

PickupTimer* powerup_Timer(RacerRecord* racer)
{
  return racer ? reinterpret_cast<PickupTimer*>(&racer->pickupFlags) : nullptr;
}

// Valid only for objects pickup_Create has accepted; on a boat the same word points to a real
// racer record.
PickupState* pickup_State(WorldOb* ob)
{
  // The behaviour record sits in the object's owner word.
  return ob ? reinterpret_cast<PickupState*>(ob->racer.get()) : nullptr;
}

int pickup_Create(WorldOb* ob)
{
  const uint32_t subtype = ob->obSubtype;
  auto* state = subtype >= 1 && subtype <= 16
                    ? static_cast<PickupState*>(level_AllocClear(sizeof(PickupState)))
                    : nullptr;
  // A bad subtype and a failed allocation both end here, before any callback is installed.
  if (!state)
  {
    ob->flags |= WORLDOB_FROZEN;
    return 2;
  }
  const Subtype& t = kSubtypes[subtype - 1];
  state->motion = t.motion;
  state->size = t.size;
  state->takenBy = 0;
  state->baseX = ob->orient.pos[0];
  state->baseY = ob->orient.pos[1];
  state->baseZ = ob->orient.pos[2];
  // Along the object's own x axis.
  state->swingX = ob->orient.rot[0] * t.swing;
  // Both components must be read before the first pickup_Update, which replaces the placed
  // rotation with the spin.
  state->swingZ = ob->orient.rot[2] * t.swing;
  ob->racer = reinterpret_cast<RacerRecord*>(state);
  ob->update = pickup_Update;
  ob->draw = pickup_Draw;
  ob->flags &= ~kSortedPass;
  // Runs last because it needs the state record and the base position set above.
  pickup_Update(ob);
  return 0;
}

// The engine's object-id table names the class-1 handler so.
int pickup_OnObject(WorldOb* ob, int /*instance*/)
{
  return pickup_Create(ob);
}

void pickup_Update(WorldOb* ob)
{
  PickupState* s = pickup_State(ob);
  if (!s)
    return;
  // Position and spin come from the frame counter rather than from the last pose, so a missed
  // update causes no drift.
  const uint32_t frame = gameloop_FrameCounter;
  float pos[3] = {ob->orient.pos[0], ob->orient.pos[1], ob->orient.pos[2]};
  if (!(s->motion & PICKUP_STATIONARY))
  {
    // One swing every 128 frames.
    const float k = math_Sin(static_cast<int32_t>((frame % 128) * 512));
    // A full turn is 65536: frame 32 gives 32 * 512 = 16384, a quarter turn, so the pickup is at
    // its full swing.
    pos[0] = s->baseX + k * s->swingX;
    pos[2] = s->baseZ + k * s->swingZ;
  }
  if (s->motion & PICKUP_FLOATS)
    pos[1] = water_GetHeight(ob->tws.sector.get(), pos[0], pos[2]) + 17.0f;
  // A turn every 64 frames.
  orient_SetRotationY(&ob->orient, static_cast<int32_t>((frame * 1024) & 0xFFFF));
  ob->orient.pos[0] = pos[0];
  ob->orient.pos[1] = pos[1];
  ob->orient.pos[2] = pos[2];
  if (!(s->motion & PICKUP_STATIONARY))
    worldob_UpdateBounds(ob, 0);
}

void pickup_Draw(WorldOb* ob)
{
  PickupState* s = pickup_State(ob);
  auto* mesh = static_cast<Mesh3dObject*>(ob->mesh.get());
  if (!s || !mesh)
    return;
  if (!(s->motion & PICKUP_TAKEN_LOCAL))
  {
    mesh3d_DrawObjectLODs(mesh, 15, 1);
    return;
  }
  uint32_t colors[9];
  mesh3d_SaveColorState(colors);
  mesh3d_SetColorW(0.1f);
  mesh3d_SetAlpha(0.25f);
  mesh3d_DrawObjectLODs(mesh, 15, 1);
  mesh3d_RestoreColorState(colors);
}

// Without a pickup this grants the small 4.5 s and marks nothing as taken.
void powerup_OnCollect(WorldOb* pickup, WorldOb* boat)
{
  RacerRecord* racer = boat ? boat->racer.get() : nullptr;
  if (!racer || !((racer->flags & RACER_FLAG_HUMAN) || dronesCollect == 1))
    return;
  // Shifting by 32 or more is undefined, so such a slot gets an empty mask.
  const uint32_t bit = racer->slot < 32 ? 1u << racer->slot : 0;
  PickupState* s = pickup ? pickup_State(pickup) : nullptr;
  if (pickup && !s)
    return;
  if (s && (s->takenBy & bit))
    return;
  const bool large = s && s->size == 1;
  PickupTimer* timer = powerup_Timer(racer);
  // A full store returns before takenBy is set, so the pickup stays available to this racer.
  if (!(timer->seconds < PICKUP_MAX_SECONDS))
    return;
  // With 12 s in store a large pickup makes 21, which is cut to 18.
  timer->seconds += large ? 9.0f : 4.5f;
  if (timer->seconds >= PICKUP_MAX_SECONDS)
    timer->seconds = PICKUP_MAX_SECONDS;
  if (s)
    s->takenBy |= bit;
  const bool local = (racer->flags & RACER_FLAG_LOCAL) != 0;
  if (local)
  {
    audio_Call(0x11, 200, 127, 8, 0);
    hud_ShowMessage(1, large ? 0x4000u : 0x2000u);
    audio_PickupSound();
    if (s)
    {
      // Faded for this player; the others can still take it.
      s->motion |= PICKUP_TAKEN_LOCAL;
      pickup->flags |= kSortedPass;
    }
  }
}

// With heightA 100 any heightB above 70 passes, exactly 70 fails, and there is no upper limit.
int powerup_HeightTest(float heightA, float heightB)
{
  return heightB > heightA - 30.0f ? 1 : 0;
}

// The engine's pair filter calls it by this name (pickup height, racer height).
int pickup_HeightTest(float pickupHeight, float racerHeight)
{
  return powerup_HeightTest(pickupHeight, racerHeight);
}

void powerup_Activate(PickupTimer* timer, int announce)
{
  if (!timer)
    return;
  timer->flags |= 1;
  if (announce)
    audio_Announce(18);
}

// Letting go of the button only pauses the burn, since bit 0 stays set. The frame that empties the
// store still returns 1.
int powerup_TickTimer(PickupTimer* timer, const Controls* controls)
{
  if (!timer || !controls || !(timer->seconds > 0.0f) || !(timer->flags & 1) ||
      !(controls->buttons & 2))
    return 0;
  timer->seconds -= gameloop_FrameTime;
  if (timer->seconds <= 0.0f)
  {
    // An emptied timer is disarmed, so time collected later needs another powerup_Activate.
    timer->flags &= ~1u;
    timer->seconds = 0.0f;
  }
  return 1;
}

void powerup_ClearTimer(PickupTimer* timer)
{
  if (timer)
    *timer = PickupTimer{};
}

void powerup_SetDronesCollect(int on)
{
  dronesCollect = on ? 1u : 0u;
}

int powerup_Startup()
{
  dronesCollect = 0;
  return 1;
}
