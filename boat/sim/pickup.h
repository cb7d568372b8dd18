// pickup.h -- booster pickups: the class-1 object behaviour (creation by subtype, swinging and
// floating, the faded draw once taken), the collection rule and the racers' booster timers.
#pragma once

#include <cstdint>

#include "boat/sim/game.h"

struct RacerRecord;
struct WorldOb;

constexpr uint16_t PICKUP_TAKEN_LOCAL = 0x1; // drawn faded
constexpr uint16_t PICKUP_FLOATS = 0x2;
constexpr uint16_t PICKUP_STATIONARY = 0x4;

struct PickupState
{
  uint16_t motion;
  uint16_t size;    // 0 small (4.5 s), 1 large (9 s)
  uint32_t takenBy; // bit n: the racer in slot n took it
  float baseX, baseY, baseZ;
  float swingX, swingZ;
};
static_assert(sizeof(PickupState) == 28);

// A racer's booster timer (its record's two pickup words).
struct PickupTimer
{
  uint32_t flags; // bit 0 burning
  float seconds;  // in store, 0..18
};
PickupTimer* powerup_Timer(RacerRecord* racer);

constexpr float PICKUP_MAX_SECONDS = 18.0f;

// 1 while computer racers may collect (the attract demo).
extern uint32_t dronesCollect;

// Object-id handler of class 1: 0 (added, with the pickup's callbacks), or 2 with flag bit 0
// for a subtype outside 1..16 or a full level heap.
int pickup_Create(WorldOb* ob);
void pickup_Update(WorldOb* ob);
void pickup_Draw(WorldOb* ob);
// The pickup object's behaviour record.
PickupState* pickup_State(WorldOb* ob);
// A boat touching a pickup, or (without one) an earned small boost.
void powerup_OnCollect(WorldOb* pickup, WorldOb* boat);
// 1 when heightB > heightA - 30: the collision filter's pickup test.
int powerup_HeightTest(float heightA, float heightB);
// The same two under the names the engine's object-id table and pair filter call.
int pickup_OnObject(WorldOb* ob, int instance);
int pickup_HeightTest(float pickupHeight, float racerHeight);
void powerup_Activate(PickupTimer* timer, int announce);
// Burns the frame's time while burning and the booster button is held; 1 when it did.
int powerup_TickTimer(PickupTimer* timer, const Controls* controls);
void powerup_ClearTimer(PickupTimer* timer);
void powerup_SetDronesCollect(int on);
// Start-up entry: drones do not collect. Returns 1.
int powerup_Startup();
