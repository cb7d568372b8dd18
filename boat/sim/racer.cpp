// racer.cpp -- the racer table: clearing and set-up for a race, the grid, adding and removing
// the boats, hiding, the out-of-time cut, headlights and the free-race award.
#include "boat/sim/racer.h"

#include <cstring>

#include "boat/engine/collpart.h"
#include "boat/engine/light.h"
#include "boat/sim/boats.h"
#include "boat/engine/worldlight.h"
#include "boat/engine/worldob.h"

// Keeps the sixteen racer records with the counts, list and flags of the current race.
// racer_Startup picks the local slot and racer_InitAll rebuilds the rest around it; the grid
// functions then adjust start positions, and racer_AddAll and racer_RemoveAll pass the listed
// racers to the boats module and back. The free-race award works in two steps: the offer is
// decided first, and the check refuses without it.
RacerRecord racer_Table[RACER_COUNT];

const float* racer_SteamColour()
{
  // The viewed racer's boat in the light where it is: the steam puffs take its lit colour.
  const int32_t slot = race_State.viewedHuman;
  if (slot < 0 || slot >= RACER_COUNT)
    return nullptr;
  const WorldOb* ob = racer_Table[slot].worldOb.get();
  // The pointer leads into the WorldOb itself, so it is good only as long as that object exists.
  return ob ? ob->litColor : nullptr;
}
RacerRecord* racerList[RACER_COUNT];
uint32_t racerCount, humanCount, droneCount, localSlot;
uint32_t humanSlots[4];
uint8_t placeOrder[RACER_COUNT];
uint8_t placeCount;
uint32_t leaderSlot, leadingHumanSlot, localHumanPlace;
uint32_t humanCatchUp, freeRaceOffered, freeRaceWon;
RacerRecord* racer_Records[2];

namespace
{
// The headlights of racers 0 and 1, as world lights so they follow the boat.
WorldLight s_headlights[2];

constexpr uint32_t WORLDOB_NO_NORMAL_DRAW = 0x2;
} // namespace

int racer_Startup()
{
  // The slot comes first, because racer_InitAll flags the record at localSlot as the local human.
  // The remainder keeps it inside the table: unit 17 gives slot 1.
  localSlot = static_cast<uint32_t>(race_State.linkUnit) % RACER_COUNT;
  racer_InitAll();
  return 1;
}

void racer_Clear(RacerRecord* record)
{
  // This wipes the slot number too, so the caller has to write it back, as racer_InitAll does.
  std::memset(static_cast<void*>(record), 0, sizeof(RacerRecord));
  record->place = 1;
  record->gridPosition = 1;
  controls_Clear(&record->controls);
}

void racer_InitAll()
{
  for (int i = 0; i < RACER_COUNT; ++i)
  {
    racer_Clear(&racer_Table[i]);
    racer_Table[i].slot = static_cast<uint16_t>(i);
  }
  // Two players on this machine take records 0 and 1: the local slot must then be 0.
  const bool two = race_State.twoPlayer != 0;
  if (two)
    localSlot = 0;
  racer_Table[localSlot].flags = RACER_FLAG_HUMAN | RACER_FLAG_LOCAL;
  if (two)
    racer_Table[1].flags = RACER_FLAG_HUMAN | RACER_FLAG_LOCAL;
  // One player gives 1 + 15 = 16 racers; two players race alone, and the rest of racerList stays
  // null.
  humanCount = two ? 2 : 1;
  droneCount = two ? 0 : 15;
  racerCount = humanCount + droneCount;
  std::memset(racerList, 0, sizeof(racerList));
  for (uint32_t i = 0; i < racerCount; ++i)
    racerList[i] = &racer_Table[i];
  std::memset(humanSlots, 0, sizeof(humanSlots));
  std::memset(placeOrder, 0, sizeof(placeOrder));
  placeCount = 0;
  freeRaceOffered = freeRaceWon = 0;
  leaderSlot = leadingHumanSlot = localHumanPlace = 0;
  humanCatchUp = 1;
  racer_Records[0] = &racer_Table[localSlot];
  racer_Records[1] = two ? &racer_Table[1] : nullptr;
}

void racer_ShiftGrid()
{
  // Expects the humans on the first positions, and a second call would shift everyone again. One
  // human goes from 1 to 16 while drones on 2 to 16 move to 1 to 15; two humans go from 1 and 2 to
  // 15 and 16.
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    if (droneCount == 0)
      r->gridPosition += RACER_COUNT - humanCount;
    else if (r->flags & RACER_FLAG_HUMAN)
      r->gridPosition += droneCount;
    else
      r->gridPosition -= humanCount;
  }
}

void racer_SeparateGrid()
{
  // Covers the whole table, listed or not. With all sixteen on 1, the first record pushes the
  // others to 2, the second pushes the rest to 3, and so on up to 16.
  for (RacerRecord& r : racer_Table)
    for (RacerRecord& other : racer_Table)
      if (&other != &r && other.gridPosition == r.gridPosition)
        ++other.gridPosition;
}

void racer_AddAll()
{
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    RacerRecord* r = racerList[i];
    int kind = BOAT_KIND_COMPUTER;
    // A local racer carries the human flag too, so this test has to come first.
    if (r->flags & RACER_FLAG_LOCAL)
      kind = BOAT_KIND_PLAYER;
    else if (r->flags & RACER_FLAG_HUMAN)
      kind = BOAT_KIND_LINKED;
    boats_AddRacer(r->boat, kind, r->slot, r, 0);
    if (kind == BOAT_KIND_PLAYER)
      r->physBoat.visFlags |= 0x2;
  }
}

void racer_RemoveAll()
{
  for (uint32_t i = 0; i < racerCount; ++i)
    boats_RemoveRacer(racerList[i]);
}

void racer_SetHidden(RacerRecord* record, int on)
{
  WorldOb* ob = record->worldOb.get();
  if (on)
  {
    if (ob)
      ob->flags |= WORLDOB_NO_NORMAL_DRAW;
    // Set even without a WorldOb, since the boats' update functions read this flag to hold back
    // their effects.
    record->flags |= RACER_FLAG_HIDDEN;
    return;
  }
  if (ob)
    ob->flags &= ~WORLDOB_NO_NORMAL_DRAW;
  record->flags &= ~RACER_FLAG_HIDDEN;
}

void racer_SetAllOutOfTime(int on)
{
  for (uint32_t i = 0; i < racerCount; ++i)
  {
    uint32_t& f = racerList[i]->physBoat.controlFlags;
    f = on ? (f | PHYS_CTRL_OUT_OF_TIME) : (f & ~PHYS_CTRL_OUT_OF_TIME);
  }
}

void racer_InitHeadlight(int slot)
{
  if (slot < 0 || slot > 1)
    return;
  RacerRecord& r = racer_Table[slot];
  WorldOb* ob = r.worldOb.get();
  // A boat that was never put into the world has nothing to carry the light.
  if (r.headlight || !ob)
    return;
  WorldLight* light = &s_headlights[slot];
  std::memset(static_cast<void*>(light), 0, sizeof(WorldLight));
  worldlight_Attach(light, ob);
  light_InitSpot(&light->light, 0.0f, 5.0f, 2.5f, 0.0f, 0.0f, 1.0f, 1000.0f, 1.0f);
  const float local[6] = {0.0f, 15.0f, 0.0f, 0.0f, 0.0f, -1.0f};
  std::memcpy(light->local, local, sizeof(local));
  worldob_AddLight(ob, light);
  light_Enable(&light->light, 0);
  r.headlight = &light->light;
}

void racer_SetCatchUp(int on)
{
  humanCatchUp = on ? 1 : 0;
}

void racer_SetFreeRaceOffer(uint32_t seedOptions, uint32_t humans)
{
  if ((seedOptions & 0x3) || race_State.freePlay)
  {
    freeRaceOffered = 0;
    return;
  }
  freeRaceOffered = race_State.freeRaceForFirst ? 1 : 0;
  // A minimum of 0 turns this route off, and a lone human gets no offer from it even with a
  // minimum of 1.
  if (humans > 1 && !race_State.freeRaceForFirst && race_State.freeRaceMinHumans != 0 &&
      humans >= static_cast<uint32_t>(race_State.freeRaceMinHumans))
    freeRaceOffered = 1;
}

int racer_CheckFreeRace(uint32_t place, uint32_t humanPlace)
{
  if (!freeRaceOffered)
    return 0;
  if (race_State.freeRaceForFirst && place == 1)
    return 1;
  // Here the best human wins even behind drones, as long as humanCount reaches the minimum.
  return race_State.freeRaceMinHumans != 0 &&
                 humanCount >= static_cast<uint32_t>(race_State.freeRaceMinHumans) &&
                 humanPlace == 1
             ? 1
             : 0;
}
