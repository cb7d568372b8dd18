// ghostrec.h -- the race against ghosts (game type 2): each human car's controls recorded tick
// by tick, and up to three chosen ghosts replayed as human-driven cars of the field at the rate
// they were recorded at. The stored ghost file, its packing and the ghost list are the profiles'.
#pragma once

#include <cstddef>
#include <cstdint>

#include "car/sim/carstate.h"

// One tick of a car's controls. A recording of N ticks is one buffer of 3 x N bytes: the control
// bytes, then the steering bytes, then the pedal bytes.
struct GhostTick
{
  uint8_t control; // gear input + 1 in bits 0-2, the reset request in bit 3, air control in 4
  int8_t steering; // 127 x the steering input, rounded away from zero
  uint8_t pedals;  // throttle in fifteenths in the high nibble, brake in the low
};

// The 84-byte header of a recording or of a stored ghost. Offsets 72-79 are run-time words the
// stored file keeps zero.
struct GhostHeader
{
  uint8_t head[5];
  int8_t mode; // -1 recording, 0 off, above 0 replaying
  uint8_t track;
  uint8_t backward;
  uint8_t carType;
  uint8_t transmission;
  int8_t
      choices[10]; // handling, engine, grip, weight, air control, paint, fifth, seventh, 2 factors
  char name[13];
  uint8_t pad[3];
  uint8_t profileTag[8];
  uint32_t trackRecord;
  float secondsPerTick;
  float finishTime;
  uint8_t reserved[16];
  uint32_t dataWord; // the game keeps the data in the list entry: host addresses are 64-bit
  uint32_t index;    // the next tick to record or to replay
  uint32_t count;    // N, the length of each of the three arrays
};
static_assert(sizeof(GhostHeader) == 84);
static_assert(offsetof(GhostHeader, name) == 20 && offsetof(GhostHeader, profileTag) == 36);
static_assert(offsetof(GhostHeader, secondsPerTick) == 48 && offsetof(GhostHeader, index) == 76);

// A ghost list entry: the input data (the three arrays) and the header.
struct GhostEntry
{
  uint8_t* data;
  GhostHeader* header;
};

constexpr int GHOST_SLOTS = 4;
// Per car slot, the ghost list entry of its car (null for none): the car selection puts the
// chosen ghosts from the number of players on; the set-up puts the humans' recordings before.
extern GhostEntry* g_ghostSlots[GHOST_SLOTS];
// The recording of a human who finished, for the high-score flow to pack and save; null for none.
extern GhostEntry* g_ghostToSave;
// The blank profiles of the ghost cars: their names.
extern char g_ghostNames[GHOST_SLOTS][13];

GhostTick ghost_EncodeTick(const CarState& car);
// Into the car's gear, reset request, air-control button, steering, throttle and brake inputs.
void ghost_DecodeTick(GhostTick tick, CarState* car);
// The ticks a recording on track `track` holds: its game type 2 time limit and 10 s more (600 s
// on tracks without a limit), at the race's tick rate. The profiles' packer uses the same rule.
uint32_t ghostrec_Capacity(int track);
// A loaded ghost the set-up can race: its car type, transmission and tuning bytes inside their
// tables, a step length above 0 and at most 0.05 s, data for every tick it counts.
bool ghostrec_Usable(const GhostEntry& entry);

// Game type 2 only. The set-up of the recordings and ghost cars, before the field is built.
void ghostrec_Init();
// Before human-list car `car`'s step of the tick: its step length, and -1 (no step this tick),
// 0 (one step) or 1 (a second step in the same tick). Records a human's inputs or replays a
// ghost's.
int ghostrec_PlayTick(int car, float* stepLength);
// Ends every recording and replay: a finished human's recording goes to g_ghostToSave.
void ghostrec_Finish();
// The car in `slot` replays a ghost.
bool ghostrec_IsReplay(int slot);

// The profiles' side, stand-ins until that module lands: a ghost's file loaded and unpacked (the
// header then replaying with its count and the entry's data), its data freed, the transmission
// preference of a profile, and the profile's fields a recording's header copies (name, tag,
// the per-track record `record`, the set-up choices of car type `carType`).
int ghost_Load(GhostEntry* entry);
void ghost_FreeData(GhostEntry* entry);
uint8_t profile_GetPrefByte2(uint32_t profile);
void profile_GhostFields(uint32_t profile, int record, int carType, GhostHeader* header);
