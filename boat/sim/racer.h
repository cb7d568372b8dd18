// racer.h -- the sixteen racer records, the list of the racers in the current race, their
// counts, the local player's slot, the place order, the grid, headlights, hiding, the
// out-of-time cut and the free-race award.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boat/engine/sim.h"
#include "boat/sim/game.h"
#include "boat/sim/physboat.h"
#include "console/ee/memory.h"

struct Light;
struct WorldOb;

// The computer driver's record inside every racer record (and every ambient craft).
struct DroneControl
{
  uint32_t routeStyle; // 1, 2 or 4
  float preferredLane;
  float cruiseSpeed;
  float spare0;
  float throttleRate;
  float speedLookAhead;
  float lookAheadFullSpeed;
  float lookAheadLowSpeed;
  float lookAheadMax;
  float lookAheadMin;
  float lookAheadRate;
  float narrowChannel;
  float turnCheckAhead;
  float turnCheckSpan;
  float sharpTurn;
  float gentleTurn;
  float sharpTurnSpeed;
  float spare1;
  float laneRate;
  float steerGain;
  float steerRate;
  float spare2[5];
  float lookAhead;
  float lane;
  float steerBias;
  float steer;
  float throttle;
  uint32_t target;
};
static_assert(sizeof(DroneControl) == 32 * 4);

constexpr uint32_t RACER_FLAG_HUMAN = 0x1;
constexpr uint32_t RACER_FLAG_LOCAL = 0x2;
constexpr uint32_t RACER_FLAG_HIDDEN = 0x4;
constexpr uint32_t RACER_FLAG_OWES_CROSSING = 0x8;

struct RacerRecord
{
  uint32_t flags;
  uint16_t slot;
  uint16_t boat;
  console::ee::Ptr32<float> boatXform; // third row of the boat's orientation
  float speedometer;
  float tachometer;
  uint32_t place;
  uint32_t pickupFlags;  // the booster timer: bit 0 burning
  float pickupSeconds;   // seconds in store
  uint32_t gridPosition; // 1..16
  float finishTime;
  float finishDistance;
  Controls controls;
  uint32_t controlsSpare[2]; // keeps the boat's WorldOb at word 18, as the engine reads it
  console::ee::Ptr32<WorldOb> worldOb;
  console::ee::Ptr32<void> boatObject;
  int16_t lodKind;
  uint16_t loadStatus;
  console::ee::Ptr32<Light> headlight;
  console::ee::Ptr32<void> boatState;
  uint8_t controllerKind;
  uint8_t paceMode;
  uint8_t shadowedSlot;
  uint8_t droneOrder;
  DroneControl droneControl;
  PhysBoat physBoat;
  uint32_t spare[2]; // keeps the record at 816 bytes
};
// The engine core's view of the record (boat/engine/sim.h).
static_assert(RACER_FLAG_HUMAN == RACER_HUMAN && RACER_FLAG_LOCAL == RACER_LOCAL);
static_assert(offsetof(RacerRecord, flags) == RACER_FLAGS_AT);
static_assert(offsetof(RacerRecord, gridPosition) == RACER_START_NUMBER_AT);
static_assert(offsetof(RacerRecord, worldOb) == RACER_WORLD_OB_AT);
static_assert(offsetof(RacerRecord, physBoat) == RACER_PHYS_BOAT_AT);
static_assert(offsetof(RacerRecord, physBoat.yaw) == RACER_HEADING_AT);
static_assert(offsetof(RacerRecord, physBoat.path.sector) == RACER_PLACE_CLEAR_AT);
static_assert(sizeof(PathTracker) - offsetof(PathTracker, sector) == RACER_PLACE_CLEAR_BYTES);
static_assert(offsetof(PhysBoat, useKind) == RACER_SUB_VIBRATION_WORD * 4);
static_assert(sizeof(RacerRecord) == 816);

constexpr int RACER_COUNT = 16;

// The table and its module state.
extern RacerRecord racer_Table[RACER_COUNT];
extern RacerRecord* racerList[RACER_COUNT];
extern uint32_t racerCount, humanCount, droneCount, localSlot;
extern uint32_t humanSlots[4];
extern uint8_t placeOrder[RACER_COUNT];
extern uint8_t placeCount;
extern uint32_t leaderSlot, leadingHumanSlot, localHumanPlace;
extern uint32_t humanCatchUp, freeRaceOffered, freeRaceWon;

// Start-up entry: racer_InitAll, then the local slot from the link unit. Returns 1.
int racer_Startup();
void racer_InitAll();
void racer_Clear(RacerRecord* record);
// Humans to the last grid positions (after the boats are assigned).
void racer_ShiftGrid();
// The two-player pass: every later record on a taken grid position moves one back.
void racer_SeparateGrid();
void racer_AddAll();
void racer_RemoveAll();
void racer_SetHidden(RacerRecord* record, int on);
void racer_SetAllOutOfTime(int on);
void racer_InitHeadlight(int slot);
void racer_SetCatchUp(int on);
void racer_SetFreeRaceOffer(uint32_t seedOptions, uint32_t humans);
int racer_CheckFreeRace(uint32_t place, uint32_t humanPlace);

// Boat kinds of boats_AddRacer (boats.h).
constexpr int BOAT_KIND_PLAYER = 0;
constexpr int BOAT_KIND_LINKED = 1;
constexpr int BOAT_KIND_COMPUTER = 2;
