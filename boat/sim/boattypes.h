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
