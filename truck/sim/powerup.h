// powerup.h -- power-ups: track objects (nitro canisters, spiked tyres) a truck collects by
// driving through them, each remembering per racer slot the lap it was last taken on, some
// only from or only on a given lap. Collection comes through the collision pass's power-up
// pairs. Main thread only.
#pragma once

#include <cstdint>

#include "console/ee/memory.h"
#include "engine/orient.h"

using console::ee::Ptr32;

struct ObjColl;
struct R2Instance;
struct RacerRecord;
struct SysColl;
struct WorldOb;

constexpr uint16_t POWERUP_SINGLE_LAP = 0x1;
constexpr int POWERUP_SLOTS = 16;

// One power-up object's record (the object's owner word).
struct PowerupRecord
{
  Ptr32<void> animation;
  Ptr32<WorldOb> object;
  Ptr32<PowerupRecord> next;
  Orient home;
  uint8_t appearanceLap; // 0 every lap; n from lap n on, or only on it when single-lap
  uint8_t bob;
  uint16_t flags;                  // POWERUP_SINGLE_LAP
  int8_t lapsTaken[POWERUP_SLOTS]; // per racer slot, -1 none
};

// Available to the racer in slot s on lap L.
bool powerup_IsAvailable(const PowerupRecord* record, int lap, int slot);
// 0 when it can be taken (and, storing, the lap is kept as taken), else 1.
int powerup_Take(PowerupRecord* record, int lap, int slot, int store);
// The pair filter's test: the truck's racer may take it now.
bool powerup_CanCollect(const WorldOb* powerup, const WorldOb* truck);
// 1 when a slot was fed: types 1-9 the nitro (3, 3, 6 s), 10-18 the second slot (4, 7, 10),
// ten times as much for a racer not human-driven, within the slot's capacity.
int powerup_Collect(uint32_t type, WorldOb* powerup, WorldOb* truck);
// The power-up pairs' handler: the power-up's type through powerup_Collect.
int powerup_CollideCallback(ObjColl* a, ObjColl* b, const float* point, const float* normal,
                            const float* push);
// A lifted truck takes the nitro cans it passes over (types 1-9 its racer may take): the plain
// and float ones within the truck's radius and the can's first sphere's across the ground (a
// float one hanging less than the truck's radius above it), the ext ones within it in full.
void powerup_CollectUnder(RacerRecord* racer);
// The start line's reward: a large nitro, as if a canister was taken.
void powerup_CollectStart(RacerRecord* racer);
// The class-4 pair filter: a power-up pairs with a truck whose racer may take it, a float kind
// only when it hangs no higher than the truck reaches.
int gamecoll_PowerupPairTest(SysColl* own, SysColl* other);
// The class's init: hidden while power-ups are disabled, the object's radius at least its
// mesh's first sphere's, a record from the level heap (none: the object hidden) with no lap
// taken, and from the instance's flag word (its `value`) the appearance lap (bits 17-19), the
// single-lap flag (bit 20) and the bob motion (bits 21-24); with bit 0 the mesh's generic
// animation at the speed of bits 1-16 in hundredths (0 is 1.0), when its data exists.
void powerup_Init(WorldOb* ob, R2Instance* instance);
// The class's work: hidden unless available to this unit's racer, ghosted while it cannot take
// it; a bob motion carries it about its home, one without an animation spins on the shared
// angle, which advances once a frame.
void powerup_Work(WorldOb* ob);
// The class's draw: white, a ghost at colour W 0.1 and alpha 0.3, the generic animation when
// the record has one (the object's record word pointing at it for the call), else the mesh's
// levels.
void powerup_Draw(WorldOb* ob);
// The race-loop process: the three bob offsets at the frame counter's time.
void powerup_AnimateBobs();
// The bob offset n (1-3), in the power-up's own frame.
const float* powerup_BobOffset(int n);
// The module's list, newest first.
PowerupRecord* powerup_First();
int powerup_ListCount();
// This unit's racer, whose sight the power-ups keep to (its availability and its ghosts).
void powerup_SetLocalRacer(const RacerRecord* racer);
constexpr uint32_t POWERUP_GHOST = 0x80000;
void powerup_SetDisabled(int disabled);
void powerup_SetDroneCollect(int on);
int powerup_ModuleInit();
void powerup_ModuleReset();
