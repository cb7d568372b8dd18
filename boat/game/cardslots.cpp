// cardslots.cpp -- the card-slot accessors.
#include "boat/game/cardslots.h"

#include "car/profiles/mcsave.h"
#include "port/ps2memcard.h"

// Answers questions about one memory-card slot, mostly from the record in g_mcSlots; a shared
// lookup turns a slot number outside the table into null, so those answers become 0.
int mcSaveSizeKB()
{
  return 196;
}

namespace
{
const McSlotRecord* Slot(int slot)
{
  return slot >= 0 && slot < MC_SLOT_RECORDS ? &g_mcSlots[slot] : nullptr;
}
} // namespace

int mcIsPresent(int slot)
{
  const McSlotRecord* r = Slot(slot);
  return r && r->present ? 1 : 0;
}

int mcIsFormatted(int slot)
{
  const McSlotRecord* r = Slot(slot);
  return r && r->formatted ? 1 : 0;
}

int mcHasGameSave(int slot)
{
  const McSlotRecord* r = Slot(slot);
  return r && r->hasSave ? 1 : 0;
}

int mcGetChangedFlag(int slot)
{
  return mcSlotChanged(slot);
}

int mcIsFull(int slot)
{
  const McSlotRecord* r = Slot(slot);
  return r && r->freeSpace == 0 ? 1 : 0;
}

int mcLacksRoom(int slot)
{
  const McSlotRecord* r = Slot(slot);
  // Exactly 196 KB free still counts as lacking room; 197 is the first amount that passes.
  return r && r->freeSpace <= mcSaveSizeKB() ? 1 : 0;
}
