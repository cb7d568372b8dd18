// tripwire.h -- the registry of tripwire ids carried by sector links: per id the game's
// handler, its argument, the crossings that reach it and how often; dispatched when a world
// object that crosses tripwires moves between sectors.
#pragma once

#include <cstdint>

#include "boat/engine/fn32.h"
#include "boat/engine/sim.h"

enum : uint8_t
{
  TRIPWIRE_FORWARDS = 0x1,
  TRIPWIRE_BACKWARDS = 0x2,
  TRIPWIRE_RACER = 0x4,    // only for a crosser whose racer record has RACER_LOCAL
  TRIPWIRE_NO_LIMIT = 0x8, // in the limit byte
};

struct TripwireEntry
{
  uint32_t id; // 0 ends the table
  Fn32<TripwireHandler> handler;
  uint8_t argument;
  uint8_t flags;
  uint8_t limit;
  uint8_t one;
  uint32_t count; // calls since the last reset
};
static_assert(sizeof(TripwireEntry) == 16);

constexpr int TRIPWIRE_ENTRIES = 111;
extern TripwireEntry tripwire_Table[TRIPWIRE_ENTRIES + 1];

void tripwire_Dispatch(WorldOb* ob, uint32_t id, int forward);
void tripwire_ResetAll();
int tripwire_Init();
// Disarms the tripwires: only the finish line (id 6) still fires.
void tripwire_ClearTriggered();
int tripwire_Armed();
