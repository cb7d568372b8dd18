// boattypes.h -- the boat-type tables by boat number (0..12): the boat's name (its physics
// record), its set-up, per-frame and draw functions, and the three detail kinds of the set-up.
#pragma once

#include <cstdint>

struct RacerRecord;
struct WorldOb;

constexpr int BOAT_TYPES = 13;

// Detail kinds of a boat's meshes.
constexpr int BOAT_LOD_PLAYER = 0; // the boat of the player on this machine
constexpr int BOAT_LOD_HIGH = 1;   // a linked player's boat, every attract boat
constexpr int BOAT_LOD_DRONE = 2;  // a computer racer's boat

// Set-up (kind, slot, racer, wantLight): loads the hull into the racer's boatObject (0 when it
// did not load) and writes lodKind, loadStatus and boatState.
using BoatLoadFn = void (*)(int kind, int slot, RacerRecord* racer, int wantLight);
using BoatFrameFn = void (*)(WorldOb* ob);
using BoatDrawFn = void (*)(WorldOb* ob);

extern const char* const boatNames[BOAT_TYPES];
extern const BoatLoadFn boatLoadFns[BOAT_TYPES];
extern const BoatFrameFn boatFrameFns[BOAT_TYPES];
extern const BoatDrawFn boatDrawFns[BOAT_TYPES];

// The kinds' names for the texture-space message: the three names, then three nulls.
extern const char* const boatLodNames[6];
// Letters 4 to 7 of each boat's asset names ("MISS"); the drone hull takes the first three.
extern const char* const boatAssetCodes[BOAT_TYPES];

// Every boat type's start-up entry (its fixed transforms), as the start-up table runs them.
int boattypes_InitAll();

// 0 for the boats whose set-up refuses the drone kind (9, 10, 11 and 12).
int boattypes_TakesDrone(int boat);
// The hull names of a boat at a kind ("GBB" + code + "HUP0".."HUP2"; "HUH0", "HUH1"; "GBBD" +
// three letters + "HUH0"); returns how many were written (0 for a kind the boat refuses).
int boattypes_HullNames(int boat, int kind, char names[3][12]);

// A boat without machinery of its own takes the common path: the hulls of its kind loaded (the
// high and drone kinds with the player hull's bounds and collision data), the kind's first hull
// drawn; no sequences, no effects, no light.
void boattypes_LoadCommon(int boat, int kind, int slot, RacerRecord* racer);
void boattypes_DrawCommon(WorldOb* ob);

// The private record of a common-path boat.
struct BoatCommonState
{
  int32_t phase; // slot x the boat's flash factor
  uint32_t hulls[3];
};

// A high or drone set-up's temporary player hull: loaded without textures or level links, its
// bounds and collision table kept, then released. 0 when it cannot be loaded.
int boattypes_BorrowPlayerHull(int boat, struct BoatHullBounds* bounds, void** collision);
// The kept bounds and collision table given to the kind's first hull.
void boattypes_GiveHullData(void* hull, const struct BoatHullBounds* bounds, void* collision);
// Loads the kind's hulls into hulls[] and the first as the racer's boatObject (a high or drone
// kind with the borrowed bounds and collision table). When one does not load, the racer keeps
// no boat object, `memoryMessage` is printed and the result is 0.
int boattypes_LoadHulls(int boat, int kind, uint32_t hulls[3], RacerRecord* racer,
                        const struct BoatHullBounds* bounds, void* collision,
                        const char* memoryMessage);
// The hull-charged flash colour: the grey of the frame counter plus phase.
float boattypes_FlashGrey(uint32_t frame, int32_t phase);
// The boat's flash phase factor (0: the flash uses the frame counter alone).
int boattypes_FlashFactor(int boat);

// The PhysBoat status bit of a charged hull, which makes the boat flash.
constexpr uint32_t BOAT_HULL_CHARGED = 0x1000;
